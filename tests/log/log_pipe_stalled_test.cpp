// log_pipe_stalled_test.cpp - a collector that has joined clients but stopped reading: its
// pipe's buffer fills, yet tracing threads go on (the first line that does not fit waits, the
// later ones are dropped at once), the writer stays joined, and once the collector reads again
// new lines arrive whole.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "config/settings.h"
#include "log/log_pipe.h"
#include "log/trace.h"
#include "platform/fault_injection.h"

namespace {

namespace zp = zorv::platform;
namespace zt = zorv::platform::testing;

TEST(LogPipeStalled, TracingGoesOnWhileTheCollectorDoesNotReadAndResumesWhenItDoes) {
    netDetect::ProductSettings.LoggingEnabled.store(2);
    netDetect::ProductSettings.LoggingLevel.store(6);
    // A 1 KB buffer holds a handful of lines; every thread below writes far more than that.
    zt::PipeServerOptions options;
    options.instances = 2;
    options.inBufferSize = 1024;
    options.paused = true;
    zt::PipeServer server(netDetect::kLogPipeName, options);
    ASSERT_TRUE(server.Listening());

    const unsigned waitsBefore = zt::FaultPointHits(zp::Fault::PipeWriteWait);
    constexpr int kThreads = 4;
    constexpr int kLines = 40;
    std::mutex mutex;
    std::condition_variable finished;
    int done = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kLines; ++i) {
                netDetect::TraceLog(6, "f", "stalled-test: thread %d line %02d %s\n", t, i,
                                    std::string(150, '.').c_str());
            }
            std::lock_guard<std::mutex> lock(mutex);
            ++done;
            finished.notify_all();
        });
    }
    // Without a bound on the write, the first line that does not fit waits for good. The limit
    // is far above what the bounded writer needs (one wait, then immediate drops).
    bool allDone = false;
    {
        std::unique_lock<std::mutex> lock(mutex);
        allDone = finished.wait_for(lock, std::chrono::seconds(30), [&] { return done == kThreads; });
    }
    for (std::thread& thread : threads) {
        if (allDone) thread.join(); else thread.detach();
    }
    ASSERT_TRUE(allDone) << "tracing threads were held up by a collector that does not read";
    // A stall costs one wait: the line that found the pipe full waited, and every later line
    // was given up at once. (In the host build the socket's buffer holds every line: nothing
    // stalls, so nothing waits.)
    const unsigned waits = zt::FaultPointHits(zp::Fault::PipeWriteWait) - waitsBefore;
    EXPECT_EQ(waits, netDetect::testing::LogPipeLinesGivenUp() > 0 ? 1u : 0u);

    netDetect::CLOGFile* writer = netDetect::CLOGFile::GetInstance();
    EXPECT_TRUE(writer->IsConnected());
    EXPECT_FALSE(writer->ConnectionFailed());

    server.StartReading();
    // The writer still gives a line up at once while the pipe has no room: write only once the
    // collector has read what filled it.
    ASSERT_TRUE(server.WaitForMessages("stalled-test: thread", 1, 5000));
    netDetect::TraceLog(6, "f", "stalled-test: the collector reads again\n");
    ASSERT_TRUE(server.WaitForMessages("stalled-test: the collector reads again", 1, 5000));
    EXPECT_EQ(zt::FaultPointHits(zp::Fault::OpenPipe), 1u);   // the same connection throughout
    // What the pipe took before the stall arrives, and nothing arrives cut.
    const std::regex whole("[0-9:]{12},\\[t:0x[0-9A-F]+\\] : stalled-test: (thread [0-3] line [0-9]{2} \\.{150}|"
                           "the collector reads again)\n \\[L=6\\]\\[M=ZORV\\]\r\r");
    std::size_t stalledLines = 0;
    for (const std::string& message : server.Messages()) {
        if (message.find("stalled-test:") == std::string::npos) continue;
        EXPECT_TRUE(std::regex_match(message, whole)) << message;
        ++stalledLines;
    }
    EXPECT_GE(stalledLines, 2u);
    // Every line is either shown or counted as given up by the writer (what a collector's test
    // may leave out of its count).
    EXPECT_EQ(stalledLines + netDetect::testing::LogPipeLinesGivenUp(), kThreads * kLines + 1u);
}

}  // namespace
