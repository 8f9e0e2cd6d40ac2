// trace_bench.cpp - benchmarks 1 and 2: a filtered-out TraceLog against an empty out-of-line
// call; TraceLog to each sink against vsnprintf plus the sink's raw call of the same line.
#include <fcntl.h>
#include <io.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "bench.h"
#include "log/log_pipe.h"
#include "log/trace.h"
#include "platform/platform.h"
#include "platform/testing/test_helpers.h"
#include "settings/settings.h"

namespace zorv::bench {

namespace {

namespace zp = zorv::platform;
// Shared by both sides of each comparison, so that subject and baseline handle the same function
// name.
constexpr const char* kFunction = "netDetect::Bench::Run";

// Takes the same arguments as the TraceLog call, so the cost of passing them is on both sides of
// the ratio. The empty asm statement counts as a side effect, which keeps the compiler from
// dropping the calls along with the loop around them.
__attribute__((noinline)) void EmptyCall(unsigned, const char*, const char*, ...) { asm volatile(""); }

// The settings belong to the whole process and stay in force until the next call, so each
// measurement sets them before it starts timing.
void UseTrace(unsigned enabled, unsigned level) {
    netDetect::ProductSettings.LoggingEnabled.store(enabled);
    netDetect::ProductSettings.LoggingLevel.store(level);
}

// What TraceLog does for one sink, written out by hand: format the message, then the line.
__attribute__((noinline, format(printf, 2, 3))) void FormatMessage(char* message, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    // The bound is written out because the array's size is lost in the pointer; every caller must
    // pass a buffer of at least 2048 bytes.
    std::vsnprintf(message, 2048, format, arguments);
    va_end(arguments);
}

// Points the C runtime's standard output at the null device while it lives.
class StandardOutputToNull {
public:
    StandardOutputToNull() {
        // Text already buffered must reach the real output before descriptor 1 is redirected, or
        // it would end up in the null device.
        std::fflush(stdout);
        saved_ = _dup(1);
        const int null = _open("NUL", _O_WRONLY);
        _dup2(null, 1);
        // Descriptor 1 now refers to the null device by itself, so the extra descriptor can go.
        _close(null);
    }
    ~StandardOutputToNull() {
        // Flushing comes before the restore, so that lines still in the buffer go to the null
        // device and not into the report.
        std::fflush(stdout);
        _dup2(saved_, 1);
        _close(saved_);
    }

private:
    int saved_;
};

}  // namespace

void TraceBenchmarks() {
    const unsigned runs = Runs();
    // A filtered-out call is very short, so its batch is a hundred times larger than that of the
    // lines that are really written.
    const unsigned long calls = static_cast<unsigned long>(2000000 * Scale());
    const unsigned long lines = static_cast<unsigned long>(20000 * Scale());

    std::printf("1. filtered-out TraceLog against an empty out-of-line call (%lu calls)\n", calls);
    auto empty = [&] {
        for (unsigned long i = 0; i < calls; ++i) EmptyCall(6, kFunction, "value %lu\n", i);
    };
    auto trace = [&] {
        for (unsigned long i = 0; i < calls; ++i) netDetect::TraceLog(6, kFunction, "value %lu\n", i);
    };
    // Level 16 would let the level 6 message through, so the empty mask alone rejects it here. The
    // next measurement turns this round: the mask has bits set, and threshold 4 rejects level 6.
    UseTrace(0, 16);
    PrintRatio("TraceLog, mask 0", Ratios(runs, empty, trace), "goal: within noise of 1");
    UseTrace(3, 4);
    PrintRatio("TraceLog, level above the threshold", Ratios(runs, empty, trace), "goal: within noise of 1");

    std::printf("2. TraceLog to one sink against vsnprintf plus the raw call (%lu lines)\n", lines);
    // The same loop serves all three sinks; the mask set by UseTrace just before each measurement
    // decides where the lines go.
    auto traceLines = [&] {
        for (unsigned long i = 0; i < lines; ++i) netDetect::TraceLog(6, kFunction, "value %lu\n", i);
    };
    {
        auto raw = [&] {
            char message[2048], line[2048];
            for (unsigned long i = 0; i < lines; ++i) {
                FormatMessage(message, "value %lu\n", i);
                std::snprintf(line, sizeof line, "ZORV - %s   %s", kFunction, message);
                zp::OutputDebugString(line);
            }
        };
        UseTrace(1 | 4, 6);
        PrintRatio("debugger output", Ratios(runs, raw, traceLines), "goal: stays where it is");
    }
    {
        // A collector of this process's own user that drains the pipe as fast as lines come.
        zp::testing::PipeServer collector(netDetect::kLogPipeName, 4);
        zp::PipeClient client;
        // The collector has to be listening before the client connects, and the check stops at the
        // first failure, so Open is not tried without a server.
        if (!collector.Listening() || !client.Open(netDetect::kLogPipeName, netDetect::kLogPipeWaitMs)) {
            PrintFigure("log pipe", "skipped", "(no pipe server could be started)");
        } else {
            auto raw = [&] {
                char message[2048], line[2048];
                for (unsigned long i = 0; i < lines; ++i) {
                    FormatMessage(message, "value %lu\n", i);
                    char stamp[16];
                    // The time and the thread id are fetched anew for every line, inside the timed
                    // loop, so their cost is part of the baseline.
                    netDetect::FormatLogTimeStamp(zp::GetLocalTime(), stamp, sizeof stamp);
                    netDetect::FormatLogPipeLine(line, sizeof line, stamp, zp::CurrentThreadId(), 6, message);
                    uint32_t written = 0;
                    client.Write(line, static_cast<uint32_t>(std::strlen(line)), netDetect::kLogPipeWaitMs, &written);
                }
            };
            UseTrace(1 | 2, 6);
            PrintRatio("log pipe (a collector draining it)", Ratios(runs, raw, traceLines),
                       "goal: stays where it is (1.07)");
        }
    }
    {
        auto raw = [&] {
            char message[2048];
            for (unsigned long i = 0; i < lines; ++i) {
                FormatMessage(message, "value %lu\n", i);
                std::printf("%s   %s\n", kFunction, message);
                // Flushing each line makes the baseline pay for a write per line; otherwise the
                // runtime could gather many lines into one.
                std::fflush(stdout);
            }
        };
        UseTrace(1 | 8, 6);
        std::vector<double> ratios;
        {
            // The inner scope ends the redirection before PrintRatio runs, since the report itself
            // goes to standard output; the ratios are declared outside to outlive it.
            StandardOutputToNull quiet;
            ratios = Ratios(runs, raw, traceLines);
        }
        PrintRatio("standard output (to the null device)", ratios, "goal: stays where it is");
    }
    // Leaves the mask at 0, so that the benchmarks main runs next in this process do not inherit
    // the standard output sink.
    UseTrace(0, 16);
}

}  // namespace zorv::bench
