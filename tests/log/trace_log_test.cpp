// trace_log_test.cpp - TraceLog's threshold, its sinks and their line forms, the event types,
// the cut of long messages, a lost event source, an exception inside the trace call, and no heap
// use on the way. The sinks are observed through the platform's observers, after the real Win32
// calls ran.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

#include "log/log_pipe.h"
#include "log/trace.h"
#include "platform/testing/fault_points.h"
#include "sink_recorder.h"

// Counts the C++ heap allocations of this process, so that the trace path can show it makes none.
#include "counted_allocations.h"

namespace {

namespace zt = zorv::platform::testing;
using zorv::test::SinkRecorderTest;

// Pins down which sinks a trace reaches for a given mask, threshold and level, and the exact text
// each sink gets. Most tests choose settings with UseSettings, call TraceLog and compare the copy
// that Recorded returns; ReportTraceEvent is also called directly, past the filtering. Armed fault
// points stand in for a failing pipe or event source. A trace observer sees the formatted message
// before the sinks do, and tests that set one take it out again. Two further tests check the
// allocation counter itself and then use it on the trace path.
constexpr uint16_t kSuccess = 0, kError = 1, kWarning = 2, kInformation = 4;

class TraceLogTest : public SinkRecorderTest {};

// Threshold 16 admits all four levels, so the mask alone does the dropping. The observer receives
// formatted messages; its count staying at 0 shows that the call returns before that step.
TEST_F(TraceLogTest, MaskZeroWritesNothingAnywhereNotEvenErrors) {
    UseSettings(0, 16);
    static int formatted = 0;
    zorv::log::testing::SetTraceObserver([](unsigned, const char*, const char*) { ++formatted; });
    for (unsigned level : {1u, 3u, 4u, 6u}) netDetect::TraceLog(level, "netDetect::T::Off", "dropped %d", 1);
    zorv::log::testing::SetTraceObserver(nullptr);
    EXPECT_EQ(formatted, 0);
    auto sinks = Recorded();
    EXPECT_TRUE(sinks.events.empty());
    EXPECT_TRUE(sinks.debugOutput.empty());
    EXPECT_TRUE(sinks.standardOutput.empty());
}

TEST_F(TraceLogTest, DefaultsSendErrorsToTheEventLogAndKeepTheDebuggerSilent) {
    UseSettings(3, 4);
    // Makes each attempt to open the pipe fail, so mask bit 2 leads nowhere and only the event log
    // is left to check.
    zt::ArmFault(zorv::platform::Fault::OpenPipe, 0, 0xFFFFFFFFu);   // no pipe in this process
    netDetect::TraceLog(6, "netDetect::T::Defaults", "information");
    EXPECT_TRUE(Recorded().events.empty());
    // The format ends in a backslash and the letter n, not a line feed, and the expected entry
    // keeps both characters.
    netDetect::TraceLog(3, "netDetect::T::Defaults", "failed with %d\\n", 87);
    auto sinks = Recorded();
    ASSERT_EQ(sinks.events.size(), 1u);
    EXPECT_EQ(sinks.events[0].type, kError);
    EXPECT_EQ(sinks.events[0].category, 1);
    EXPECT_EQ(sinks.events[0].eventId, 1000u);
    EXPECT_EQ(sinks.events[0].text, "ZORV - netDetect::T::Defaults   failed with 87\\n");
    EXPECT_TRUE(sinks.debugOutput.empty());
    EXPECT_TRUE(sinks.standardOutput.empty());
}

TEST_F(TraceLogTest, ThresholdIsInclusive) {
    UseSettings(8, 4);
    netDetect::TraceLog(4, "f", "at the threshold");
    netDetect::TraceLog(5, "f", "above the threshold");
    auto sinks = Recorded();
    ASSERT_EQ(sinks.standardOutput.size(), 1u);
    // Standard output gets the name, three spaces and the message, without the "ZORV - " prefix of
    // the other sinks, and a line feed is added because the message has none.
    EXPECT_EQ(sinks.standardOutput[0], "f   at the threshold\n");
    // A huge level is compared unsigned, it does not wrap below the threshold.
    UseSettings(8, 16);
    // Read as a signed number this level would be -1, which is below 16 and would pass.
    netDetect::TraceLog(0xFFFFFFFFu, "f", "huge level");
    // Nothing was cleared in between, so the one line counted here is still "at the threshold".
    EXPECT_EQ(Recorded().standardOutput.size(), 1u);
}

TEST_F(TraceLogTest, EventTypePerLevelAndOnlyLevelsOneThreeFourReachTheEventLog) {
    // Threshold 16 lets every level of the table through, so a missing entry comes from the event
    // log's own choice of levels.
    UseSettings(1, 16);
    struct Row { unsigned level; bool logged; uint16_t type; };
    const Row rows[] = {{1, true, kSuccess}, {3, true, kError}, {4, true, kWarning}, {2, false, 0},
                        {5, false, 0},       {6, false, 0},     {16, false, 0}};
    for (const Row& row : rows) {
        Clear();
        netDetect::TraceLog(row.level, "f", "level %u", row.level);
        auto events = Recorded().events;
        ASSERT_EQ(events.size(), row.logged ? 1u : 0u) << "level " << row.level;
        if (row.logged) {
            EXPECT_EQ(events[0].type, row.type) << "level " << row.level;
        }
    }
}

// Called directly, the function writes an entry for levels that TraceLog keeps out of the event
// log, such as 2, 5 and 6. Levels outside 3 to 6 fall back to the success type, as 0 and 7 show.
TEST_F(TraceLogTest, ReportTraceEventMapsEveryLevelAndStandsInForANullLine) {
    struct Row { unsigned level; uint16_t type; };
    const Row rows[] = {{0, kSuccess}, {1, kSuccess}, {2, kSuccess}, {3, kError}, {4, kWarning},
                        {5, kInformation}, {6, kInformation}, {7, kSuccess}};
    for (const Row& row : rows) {
        Clear();
        netDetect::ReportTraceEvent("line", row.level);
        auto events = Recorded().events;
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].type, row.type) << "level " << row.level;
        EXPECT_EQ(events[0].category, 1);
        EXPECT_EQ(events[0].eventId, 1000u);
    }
    Clear();
    netDetect::ReportTraceEvent(nullptr, 3);
    auto events = Recorded().events;
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text, "cannot log a null message");
}

TEST_F(TraceLogTest, LostEventSourceDropsOnlyTheEventEntry) {
    UseSettings(1 | 8, 6);
    // Only the next registration fails, which lets the second trace below succeed.
    zt::ArmFault(zorv::platform::Fault::RegisterEventSource, 0);
    netDetect::TraceLog(3, "f", "error without event source");
    auto sinks = Recorded();
    EXPECT_TRUE(sinks.events.empty());
    ASSERT_EQ(sinks.standardOutput.size(), 1u);
    // The next entry opens the source afresh.
    netDetect::TraceLog(3, "f", "error with event source");
    // The first trace left no entry, so the single one counted here belongs to the second trace.
    EXPECT_EQ(Recorded().events.size(), 1u);
}

TEST_F(TraceLogTest, DebuggerMaskSendsEveryLevelAndNeverTouchesThePipe) {
    UseSettings(4, 6);
    // The hit count is compared with its value after the traces, because earlier tests in the
    // process may already have tried the pipe.
    unsigned pipeAttempts = zt::FaultPointHits(zorv::platform::Fault::OpenPipe);
    for (unsigned level : {1u, 3u, 4u, 6u}) netDetect::TraceLog(level, "netDetect::T::Dbg", "level %u\n", level);
    auto sinks = Recorded();
    ASSERT_EQ(sinks.debugOutput.size(), 4u);
    EXPECT_EQ(sinks.debugOutput[0], "ZORV - netDetect::T::Dbg   level 1\n");
    EXPECT_EQ(sinks.debugOutput[3], "ZORV - netDetect::T::Dbg   level 6\n");
    // Levels 1, 3 and 4 reach the event log although mask bit 1 is off; level 6 does not, which
    // gives three entries for four traces.
    EXPECT_EQ(sinks.events.size(), 3u);
    EXPECT_EQ(zt::FaultPointHits(zorv::platform::Fault::OpenPipe), pipeAttempts);
}

TEST_F(TraceLogTest, FormatsOnceSoPercentSignsInArgumentsStay) {
    UseSettings(8, 6);
    // The argument itself looks like a format. A second formatting pass would take its %d and %s
    // as conversions with no arguments behind them.
    netDetect::TraceLog(6, "f", "%s", "100% %d %s");
    ASSERT_EQ(Recorded().standardOutput.size(), 1u);
    EXPECT_EQ(Recorded().standardOutput[0], "f   100% %d %s\n");
}

TEST_F(TraceLogTest, LongMessageIsCutAtTheBufferInEverySink) {
    UseSettings(1 | 4 | 8, 6);
    std::string seen;
    static std::string* observed = &seen;
    zorv::log::testing::SetTraceObserver([](unsigned, const char*, const char* message) { *observed = message; });
    const std::string longText(3000, 'x');
    netDetect::TraceLog(3, "netDetect::T::Long", "%s", longText.c_str());
    zorv::log::testing::SetTraceObserver(nullptr);

    EXPECT_EQ(seen, std::string(2047, 'x'));
    // The prefix counts towards the limit here: "ZORV - " is 7 characters, the name 18 and the gap
    // 3, together 28. That leaves 2047 - 28 = 2019 of the message, so the whole line is 2047 long.
    const std::string eventLine = "ZORV - netDetect::T::Long   " + std::string(2047 - 28, 'x');
    auto sinks = Recorded();
    ASSERT_EQ(sinks.events.size(), 1u);
    EXPECT_EQ(sinks.events[0].text, eventLine);
    ASSERT_EQ(sinks.debugOutput.size(), 1u);
    EXPECT_EQ(sinks.debugOutput[0], eventLine);
    // Standard output shows the whole cut message, after the name, with its line feed.
    ASSERT_EQ(sinks.standardOutput.size(), 1u);
    // This line is not cut again: 18 + 3 + 2047 + 1 gives 2069 characters.
    EXPECT_EQ(sinks.standardOutput[0], "netDetect::T::Long   " + std::string(2047, 'x') + "\n");
}

// The count sees every form of new, as the module might write it (each block escapes, so that
// no compiler leaves a pair of new and delete out).
void* volatile g_escaped = nullptr;
// The flag must match the form of new that made the block, since int and int[] both arrive as int*
// and the type cannot tell them apart.
template <typename T>
void DeleteEscaped(T* memory, bool array) {
    g_escaped = memory;
    if (array) {
        delete[] memory;
    } else {
        delete memory;
    }
}

TEST(CountedAllocations, EveryFormOfNewIsCounted) {
    if (!zta::kCounted) GTEST_SKIP() << zta::kNotCounted;
    // An alignment of 64 is above what plain new guarantees on common platforms, so these
    // allocations go through the aligned forms of operator new.
    struct alignas(64) Wide {
        char bytes[64];
    };
    const unsigned before = zta::g_total.load();
    DeleteEscaped(new int(1), false);
    DeleteEscaped(new int[2], true);
    DeleteEscaped(new (std::nothrow) int(3), false);
    DeleteEscaped(new (std::nothrow) int[4], true);
    Wide* wide = new Wide;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 64, 0u);
    DeleteEscaped(wide, false);
    DeleteEscaped(new (std::nothrow) Wide[2], true);
    // One count for each of the six new expressions above, whether single, array, nothrow or
    // aligned.
    EXPECT_EQ(zta::g_total.load(), before + 6);
}

TEST_F(TraceLogTest, TracingAllocatesNothingOnTheHeap) {
    if (!zta::kCounted) GTEST_SKIP() << zta::kNotCounted;
    UseSettings(1 | 2 | 4 | 8, 16);
    netDetect::CLOGFile::GetInstance();   // the writer itself is made once, on first use
    zorv::platform::testing::SetEventLogObserver(nullptr);   // the recorder's observers allocate
    zorv::platform::testing::SetDebugOutputObserver(nullptr);
    zorv::platform::testing::SetStandardOutputObserver(nullptr);
    // Both baselines are taken after the writer exists and the observers are gone, so only the
    // trace calls fall between them and the checks.
    const unsigned before = zta::g_total.load();
    const unsigned allocateCalls = zt::FaultPointHits(zorv::platform::Fault::Allocate);
    // Level 20 is above the threshold of 16, so the path of a dropped message is covered as well.
    for (unsigned level : {1u, 3u, 4u, 6u, 20u}) {
        netDetect::TraceLog(level, "netDetect::T::Heap", "level %u %s %d", level, "text", -5);
    }
    EXPECT_EQ(zta::g_total.load(), before);
    EXPECT_EQ(zt::FaultPointHits(zorv::platform::Fault::Allocate), allocateCalls);   // nor malloc
}

// The observer throws before any sink has run. TraceLog catches the exception itself and sends one
// fixed line to the debugger in place of the message, while level 3 with this mask would otherwise
// have reached the event log and standard output too.
TEST_F(TraceLogTest, ExceptionInsideIsReportedOnTheDebuggerAndSkipsTheRemainingSinks) {
    UseSettings(4 | 8, 6);
    zorv::log::testing::SetTraceObserver([](unsigned, const char*, const char*) {
        throw std::runtime_error("inside the trace call");
    });
    EXPECT_NO_THROW(netDetect::TraceLog(3, "f", "message"));
    zorv::log::testing::SetTraceObserver(nullptr);
    auto sinks = Recorded();
    ASSERT_EQ(sinks.debugOutput.size(), 1u);
    EXPECT_EQ(sinks.debugOutput[0], "fault inside logging function, exception caught");
    EXPECT_TRUE(sinks.events.empty());
    EXPECT_TRUE(sinks.standardOutput.empty());
}

}  // namespace
