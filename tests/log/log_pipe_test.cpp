// log_pipe_test.cpp - the log pipe writer against a real pipe server in this process: one
// writer and one connection under concurrent first use, the exact line, percent signs, the
// length limits, lines of two threads, no heap use per line, the level ceiling, the writer
// after a trapped structured exception, how the client identifies a server of its own user, and
// which bytes a line carries escaped.
// The pipe name is fixed, so other test processes tracing with bit 2 may join this server
// too: every check looks only at lines that carry this file's marker "pipe-test:".
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "log/log_pipe.h"
#include "log/trace.h"
#include "platform/testing/fault_points.h"
#include "platform/testing/test_helpers.h"
#include "sink_recorder.h"

// Counts the C++ heap allocations of one chosen thread (the pipe server's threads allocate on
// their own), so that a line on its way to the pipe can show it takes none.
#include "counted_allocations.h"

namespace {

namespace zp = zorv::platform;
namespace zt = zorv::platform::testing;
using netDetect::CLOGFile;

constexpr uint32_t kWaitMs = 5000;

class LogPipeTest : public zorv::test::SinkRecorderTest {
protected:
    // One server for the whole process: the writer joins it once and keeps its connection.
    static void SetUpTestSuite() { server_ = new zt::PipeServer(netDetect::kLogPipeName, 8); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        SinkRecorderTest::SetUp();
        ASSERT_TRUE(server_->Listening());
    }
    // The lines that arrived holding text.
    static std::vector<std::string> LinesWith(const std::string& text) {
        std::vector<std::string> found;
        for (const std::string& line : server_->Messages()) {
            if (line.find(text) != std::string::npos) found.push_back(line);
        }
        return found;
    }
    static std::string ThreadHex() {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(zp::CurrentThreadId()));
        return hex;
    }

    static zt::PipeServer* server_;
};
zt::PipeServer* LogPipeTest::server_ = nullptr;

// Eight threads trace first at once: one writer, one connection attempt. That attempt finds
// the pipe busy three times in a row (other clients took each instance the server offered
// just before this one could open it); the writer keeps waiting for a free instance and joins.
TEST_F(LogPipeTest, ConcurrentFirstUseCreatesOneWriterThatJoinsOnceAlsoWhenThePipeIsBusy) {
    zt::ArmFault(zp::Fault::PipeBusy, 0, 3);
    std::atomic<bool> go{false};
    std::vector<CLOGFile*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&, i] {
            while (!go.load()) std::this_thread::yield();
            seen[i] = CLOGFile::GetInstance();
        });
    }
    go.store(true);
    for (std::thread& thread : threads) thread.join();
    for (CLOGFile* writer : seen) EXPECT_EQ(writer, seen[0]);
    ASSERT_NE(seen[0], nullptr);
    EXPECT_TRUE(seen[0]->IsConnected());
    EXPECT_FALSE(seen[0]->ConnectionFailed());
    EXPECT_EQ(zt::FaultPointHits(zp::Fault::OpenPipe), 1u);
    EXPECT_EQ(zt::FaultPointHits(zp::Fault::PipeBusy), 4u);
}

TEST_F(LogPipeTest, LineCarriesStampThreadLevelAndTagAndEndsInTwoCarriageReturns) {
    UseSettings(3, 4);
    netDetect::TraceLog(3, "netDetect::T::Pipe", "pipe-test: stamped\n");
    ASSERT_TRUE(server_->WaitForMessages("pipe-test: stamped", 1, kWaitMs));
    const std::string line = LinesWith("pipe-test: stamped").at(0);
    const std::regex form("[0-9]{2}:[0-9]{2}:[0-9]{2}:[0-9]{3},\\[t:0x" + ThreadHex() +
                          "\\] : pipe-test: stamped\n \\[L=3\\]\\[M=ZORV\\]\r\r");
    EXPECT_TRUE(std::regex_match(line, form)) << line;

    char stamp[16];
    netDetect::FormatLogTimeStamp(zp::LocalTime{9, 5, 3, 7}, stamp, sizeof stamp);
    EXPECT_STREQ(stamp, "09:05:03:007");
}

TEST_F(LogPipeTest, PercentSignsTravelUnchanged) {
    UseSettings(2, 6);
    netDetect::TraceLog(6, "f", "%s", "pipe-test: 100% %d %s %n");
    ASSERT_TRUE(server_->WaitForMessages("pipe-test: 100%", 1, kWaitMs));
    EXPECT_NE(LinesWith("pipe-test: 100%").at(0).find(" : pipe-test: 100% %d %s %n [L=6][M=ZORV]\r\r"),
              std::string::npos);
}

// One byte between two letters, as the line carries it: every control byte and DEL as "\xHH",
// a tab, the blank, the last printable character and bytes above 127 as they are.
TEST(LogPipeLine, EscapesEveryControlByteAndDelOnly) {
    struct Row {
        char byte;
        const char* shown;
    };
    const Row rows[] = {
        {'\x01', "\\x01"}, {'\n', "\\x0A"}, {'\r', "\\x0D"}, {'\x1B', "\\x1B"}, {'\x1F', "\\x1F"}, {'\x7F', "\\x7F"},
        {'\t', "\t"}, {' ', " "}, {'~', "~"}, {'\x80', "\x80"}, {'\xFF', "\xFF"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<unsigned>(static_cast<unsigned char>(row.byte)));
        const char message[] = {'a', row.byte, 'b', '\n', '\0'};
        char line[128];
        ASSERT_TRUE(netDetect::FormatLogPipeLine(line, sizeof line, "09:05:03:007", 0x1A4, 6, message));
        EXPECT_EQ(std::string(line), std::string("09:05:03:007,[t:0x1A4] : a") + row.shown + "b\n [L=6][M=ZORV]\r\r");
    }
}

TEST_F(LogPipeTest, TooLongMessagesAndLinesAreDroppedWholeShortOnesSentWhole) {
    UseSettings(2, 6);
    // Everything of a level-6 line except the message: stamp, thread part, level and tag.
    const std::size_t overhead = std::string("hh:mm:ss:mmm,[t:0x] :  [L=6][M=ZORV]\r\r").size() +
                                 ThreadHex().size();
    const std::size_t longestMessage = 1023 - overhead;
    auto message = [](const char* tag, std::size_t length) {
        std::string text = std::string("pipe-test:") + tag + ":";
        return text + std::string(length - text.size(), 'y');
    };
    struct Row { const char* tag; std::size_t length; bool sent; };
    const Row rows[] = {{"fits", longestMessage, true},
                        {"over", longestMessage + 1, false},
                        {"1023", 1023, false},
                        {"3000", 3000, false}};
    for (const Row& row : rows) netDetect::TraceLog(6, "f", "%s", message(row.tag, row.length).c_str());
    netDetect::TraceLog(6, "f", "pipe-test:limits-done");
    // One connection delivers in order: once the last line is in, every earlier one would be.
    ASSERT_TRUE(server_->WaitForMessages("pipe-test:limits-done", 1, kWaitMs));
    for (const Row& row : rows) {
        auto lines = LinesWith(std::string("pipe-test:") + row.tag + ":");
        ASSERT_EQ(lines.size(), row.sent ? 1u : 0u) << row.tag;
        if (row.sent) {
            EXPECT_EQ(lines[0].size(), 1023u);
            EXPECT_NE(lines[0].find(message(row.tag, row.length) + " [L=6]"), std::string::npos);
        }
    }
}

TEST_F(LogPipeTest, LinesOfTwoThreadsArriveOneAfterTheOtherEachWhole) {
    UseSettings(2, 6);
    constexpr int kLines = 100;
    auto trace = [](char name) {
        for (int i = 0; i < kLines; ++i) {
            netDetect::TraceLog(6, "f", "pipe-test:burst %c %03d %s\n", name, i,
                                "................................................................");
        }
    };
    std::thread a(trace, 'A'), b(trace, 'B');
    a.join();
    b.join();
    ASSERT_TRUE(server_->WaitForMessages("pipe-test:burst", 2 * kLines, kWaitMs));
    const std::regex whole(
        "[0-9:]{12},\\[t:0x[0-9A-F]+\\] : pipe-test:burst [AB] [0-9]{3} \\.{64}\n \\[L=6\\]\\[M=ZORV\\]\r\r");
    auto lines = LinesWith("pipe-test:burst");
    EXPECT_EQ(lines.size(), 2u * kLines);
    for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, whole)) << line;
}

TEST_F(LogPipeTest, LinesReachThePipeWithoutHeapUse) {
    if (!zta::kCounted) GTEST_SKIP() << zta::kNotCounted;
    UseSettings(2, 6);
    CLOGFile::GetInstance();   // the writer and its connection exist before the count
    const unsigned allocateCalls = zt::FaultPointHits(zp::Fault::Allocate);
    zta::g_ofChosenThread.store(0);
    zta::g_chosenThread.store(zp::CurrentThreadId());
    for (int i = 0; i < 5; ++i) netDetect::TraceLog(6, "f", "pipe-test:no heap %d %s\n", i, "text");
    zta::g_chosenThread.store(0);
    EXPECT_EQ(zta::g_ofChosenThread.load(), 0u);
    EXPECT_EQ(zt::FaultPointHits(zp::Fault::Allocate), allocateCalls);   // nor the module's malloc
    EXPECT_TRUE(server_->WaitForMessages("pipe-test:no heap", 5, kWaitMs));
}

TEST_F(LogPipeTest, LevelsAboveSixteenAreNeverSent) {
    UseSettings(2, 0xFFFFFFFFu);
    netDetect::TraceLog(17, "f", "pipe-test:level 17");
    netDetect::TraceLog(0xFFFFFFFFu, "f", "pipe-test:level max");
    netDetect::TraceLog(16, "f", "pipe-test:level 16");
    ASSERT_TRUE(server_->WaitForMessages("pipe-test:level 16", 1, kWaitMs));
    EXPECT_TRUE(LinesWith("pipe-test:level 17").empty());
    EXPECT_TRUE(LinesWith("pipe-test:level max").empty());
    // WriteLine applies the ceiling on its own too.
    CLOGFile::GetInstance()->WriteLine(17, "pipe-test:direct 17");
    CLOGFile::GetInstance()->WriteLine(16, "pipe-test:direct 16");
    ASSERT_TRUE(server_->WaitForMessages("pipe-test:direct 16", 1, kWaitMs));
    EXPECT_TRUE(LinesWith("pipe-test:direct 17").empty());
}

// A structured exception trapped inside CloseHandleSafely while the pipe is in use leaves the
// writer's lock free: its message and a later line of another thread both arrive.
TEST_F(LogPipeTest, TrappedExceptionInCloseHandleSafelyLeavesTheWriterUsable) {
    UseSettings(2, 6);
    zp::Handle event = zp::CreateAutoResetEvent();
    ASSERT_NE(event, nullptr);
    zt::RaiseInsideTrappedCall(0xC0000008u, 0);   // EXCEPTION_INVALID_HANDLE in the inspection
    EXPECT_EQ(netDetect::CloseHandleSafely(event), 0);
    std::thread other([] { netDetect::TraceLog(6, "f", "pipe-test:after the trap"); });
    other.join();
    ASSERT_TRUE(server_->WaitForMessages("pipe-test:after the trap", 1, kWaitMs));
    EXPECT_TRUE(server_->WaitForMessages("unable to inspect handle for validity, trapped error", 1, kWaitMs));
    EXPECT_NE(netDetect::CloseHandleSafely(event), 0);
}

// The server of this suite runs in this very process, so under this process's own user: the
// writer keeps it (the tests above show the lines arriving), and the identity check names it.
TEST_F(LogPipeTest, AServerOfThisProcessIsIdentifiedAsItsOwnUserAndTrusted) {
    zp::PipeClient client;
    ASSERT_TRUE(client.Open(netDetect::kLogPipeName, 0));
    uint32_t server = 0;
    EXPECT_EQ(client.IdentifyServer(&server), zp::PipeServerAccount::SameUser);
    EXPECT_EQ(server, zt::CurrentProcessId());
    EXPECT_TRUE(netDetect::IsTrustedLogCollector(zp::PipeServerAccount::SameUser));
    for (auto account : {zp::PipeServerAccount::Other, zp::PipeServerAccount::Unknown}) {
        EXPECT_FALSE(netDetect::IsTrustedLogCollector(account));
    }
}

}  // namespace
