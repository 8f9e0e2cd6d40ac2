// module_burst.cpp - a module process for the collector's tests: its first trace joins the log
// pipe, then two threads trace LINES lines each through the module's trace call. Every line
// names this process, its thread (0 or 1) and its number, and carries a padding whose length
// follows from those, so that the receiving end can tell a line that was cut or mixed.
//   module_burst LINES      prints "burst <process id> done <lines given up> <joined|absent>"
//                           at the end: the lines the module's writer gave up (the pipe did
//                           not take them in time), which no collector can show, and whether
//                           the writer joined the pipe at all
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "log/log_pipe.h"
#include "log/trace.h"
#include "platform/testing/test_helpers.h"
#include "settings/settings.h"

int main(int argc, char** argv) {
    const int lines = argc > 1 ? std::atoi(argv[1]) : 0;
    if (lines <= 0 || lines > 999) {
        std::fprintf(stderr, "usage: module_burst LINES (1 to 999)\n");
        return 2;
    }
    netDetect::ProductSettings.LoggingEnabled.store(2);   // the log pipe only
    netDetect::ProductSettings.LoggingLevel.store(6);
    const unsigned process = zorv::platform::testing::CurrentProcessId();
    auto trace = [&](int thread) {
        for (int n = 0; n < lines; ++n) {
            const std::string padding(static_cast<std::size_t>((n * 37 + thread * 11) % 300 + 1), 'x');
            netDetect::TraceLog(6, "probe::Burst", "burst p=%u t=%d n=%03d %s\n", process, thread, n,
                                padding.c_str());
        }
    };
    std::thread second(trace, 1);
    trace(0);
    second.join();
    std::printf("burst %u done %u %s\n", process, static_cast<unsigned>(netDetect::testing::LogPipeLinesGivenUp()),
                netDetect::CLOGFile::GetInstance()->IsConnected() ? "joined" : "absent");
    return 0;
}
