// Calls that outlive their caller's wait, and stops, against the simulated library. The
// channel's limits are shortened for the process (the real 10000 ms limits are exercised in
// real_timeout_test.cpp and stop_timeout_test.cpp) and the library's delays straddle them.
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "netdetect/ELWAWLAN.h"
#include "support/trace_capture.h"
#include "wlanlib/tarsk_library.h"
#include "wlanlib/sim_channel_fixture.h"

namespace zp = zorv::platform;
namespace bi = netDetect::BrisenIntf;
using zorv::test::TraceCapture;
using zorv::test::TypedCallLine;

namespace {

constexpr const char* kThreadProc = "netDetect::TarskThreadProc";
constexpr const char* kExecute = "netDetect::ExecuteTarskCall";

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

class LateCallTest : public zorv::test::SimChannelFixture {
protected:
    // A scenario whose only rule delays (and possibly fails) one entry point.
    void DelayEntry(const std::string& entry, unsigned delayMs, const char* result = nullptr) {
        std::string rule = "\"delay_ms\": " + std::to_string(delayMs);
        if (result != nullptr) rule += std::string(", \"result\": ") + result;
        Scenario("{\"faults\": {\"" + entry + "\": {" + rule + "}}}");
    }
    void StartLoaded() { ASSERT_EQ(netDetect::StartTarskThread(), 0); }
};

// Each kind of output a late call can write: where the library stores a list or wake data,
// a record, an out value; and both kinds of late call: one that waits before it writes, and one
// that writes its outputs at once and then hangs. None of it may reach the caller's memory, and
// what the library allocated goes back through FreeListMemory.
TEST_F(LateCallTest, ALateCallWritesNothingOfTheCallersAndLeaksNothing) {
    StartLoaded();

    struct Outputs {
        netDetect::WifiRecordHeader header = netDetect::MakeHeader(156, 25124);
        netDetect::WifiAdapterList* list = nullptr;
        netDetect::WifiWakeData* wake = nullptr;
        netDetect::WifiTcpipConfigInfo tcpip;
        uint32_t state = 0xDEADBEEF;
        Outputs() { std::memset(&tcpip, 0xAA, sizeof tcpip); }
        bool Untouched() const {
            netDetect::WifiTcpipConfigInfo pattern;
            std::memset(&pattern, 0xAA, sizeof pattern);
            return list == nullptr && wake == nullptr && std::memcmp(&tcpip, &pattern, sizeof tcpip) == 0 &&
                   state == 0xDEADBEEF && header.Version == 156 && header.Size == 25124 && header.Reserved == 0;
        }
    };
    struct Case {
        const char* entry;
        long (*call)(Outputs&);
    } cases[] = {
        {"WifiGetAdapterList", [](Outputs& o) { return bi::WifiGetAdapterList(&o.header, &o.list); }},
        {"WifiQueryWakeData", [](Outputs& o) { return bi::WifiQueryWakeData(1, &o.header, &o.wake); }},
        {"WifiGetTcpipConfigInfo", [](Outputs& o) { return bi::WifiGetTcpipConfigInfo(1, &o.header, &o.tcpip); }},
        {"GetAdapterState", [](Outputs& o) { return bi::GetAdapterState(1, &o.state); }},
    };
    for (bool writesThenHangs : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.entry) + (writesThenHangs ? ", writes then hangs" : ", waits first"));
            if (writesThenHangs) {
                Scenario("{\"faults\": {\"" + std::string(c.entry) + "\": {\"hold_after_output\": true}}}");
            } else {
                DelayEntry(c.entry, 900);
            }
            netDetect::testing::CallHooks().waitLimitMs = 300;
            TraceCapture trace;
            Outputs outputs;
            EXPECT_EQ(c.call(outputs), ND_E_TIMEOUT);
            EXPECT_TRUE(trace.Contains("BrisenIntf Interface Timeout Waiting for Result\n", kExecute, 6)) << trace.Dump();
            EXPECT_TRUE(trace.Contains(TypedCallLine(c.entry, ND_E_TIMEOUT),
                                       ("netDetect::BrisenIntf::" + std::string(c.entry)).c_str(), 6));
            const std::string lateLine =
                "BrisenIntf: Tarsk Thread call ID has timed out " + Hex(netDetect::testing::TarskCallCounter()) + "\n";
            if (writesThenHangs) {
                // The library has written its outputs and holds the call: none of it is the caller's.
                ASSERT_TRUE(Installed().WaitHeld(1));
                EXPECT_TRUE(outputs.Untouched()) << "the outputs of a call that timed out reached its caller";
                Installed().ReleaseHeld();
                for (int i = 0; i < 500 && !trace.Contains(lateLine, kThreadProc, 6); ++i) zp::Sleep(10);
                EXPECT_TRUE(trace.Contains(lateLine, kThreadProc, 6)) << trace.Dump();
            }

            // The next caller waits for the late call to end and gets its own answer.
            netDetect::testing::CallHooks().waitLimitMs = 5000;
            uint32_t radio = 7;
            EXPECT_EQ(bi::GetRadioState(1, &radio), 0);
            EXPECT_EQ(radio, 1u);
            if (!writesThenHangs) {
                // The late call ended while the next one waited: the line names the next request.
                EXPECT_TRUE(trace.Contains("BrisenIntf: Tarsk Thread call ID has timed out " +
                                               Hex(netDetect::testing::TarskCallCounter()) + "\n",
                                           kThreadProc, 6))
                    << trace.Dump();
            }
            // The late call has ended: the caller's memory is as it left it, and the library's
            // allocation went back.
            EXPECT_TRUE(outputs.Untouched());
            EXPECT_EQ(Installed().Outstanding(), 0u);
            EXPECT_EQ(Sim().CallCount(c.entry), 1u);
            Sim().Reset();
        }
    }
    // The lists and wake data handed out for the late calls were freed on the call thread.
    EXPECT_EQ(Installed().DoubleFrees(), 0u);
}

// A caller that gives up before the thread took its request withdraws it: it is never made.
TEST_F(LateCallTest, ARequestWaitingBehindALateCallIsWithdrawnByItsTimeout) {
    netDetect::testing::CallHooks().waitLimitMs = 300;
    StartLoaded();
    DelayEntry("GetRadioState", 1500);
    std::thread late([] {
        uint32_t radio = 0;
        EXPECT_EQ(bi::GetRadioState(1, &radio), ND_E_TIMEOUT);
    });
    while (Sim().CallCount("GetRadioState") == 0) zp::Sleep(5);   // the late call is in the library
    uint32_t state = 5;
    EXPECT_EQ(bi::GetAdapterState(1, &state), ND_E_TIMEOUT);   // waits behind the late call
    late.join();
    EXPECT_EQ(state, 5u);
    // Once the late call is over, the next request is served and the withdrawn one never was.
    netDetect::testing::CallHooks().Reset();
    uint32_t hw = 0;
    EXPECT_EQ(bi::GetHwRadioState(1, &hw), 0);
    EXPECT_EQ(Sim().CallCount("GetAdapterState"), 0u);
}

TEST_F(LateCallTest, AStopWinsOverAWaitingRequestWhichIsCancelledNotMade) {
    netDetect::testing::CallHooks().waitLimitMs = 300;
    StartLoaded();
    DelayEntry("GetRadioState", 1200);
    TraceCapture trace;
    uint32_t radio = 0;
    EXPECT_EQ(bi::GetRadioState(1, &radio), ND_E_TIMEOUT);   // still inside the library
    netDetect::testing::CallHooks().waitLimitMs = 5000;
    std::thread waiting([] {
        uint32_t state = 5;
        EXPECT_EQ(bi::GetAdapterState(1, &state), ND_E_CALL_CANCELLED);
        EXPECT_EQ(state, 5u);
    });
    while (!netDetect::testing::TarskCallPending()) zp::Sleep(5);   // the request waits
    EXPECT_EQ(Stop(), 0);
    waiting.join();
    EXPECT_FALSE(netDetect::TarskChannelInUse());
    EXPECT_TRUE(trace.Contains("BrisenIntf Tarsk Thread clearing pending call\n", kThreadProc, 6)) << trace.Dump();
    EXPECT_EQ(Sim().CallCount("GetAdapterState"), 0u);
}

TEST_F(LateCallTest, AStopDuringALibraryCallIsSeenWhenTheCallReturns) {
    netDetect::testing::CallHooks().waitLimitMs = 3000;
    StartLoaded();
    DelayEntry("GetRadioState", 600);
    TraceCapture trace;
    std::thread caller([] {
        uint32_t radio = 0;
        EXPECT_EQ(bi::GetRadioState(1, &radio), 0);   // its own answer, not a cancellation
        EXPECT_EQ(radio, 1u);
    });
    zp::Sleep(100);
    EXPECT_EQ(Stop(), 0);
    caller.join();
    EXPECT_FALSE(netDetect::TarskThreadRunning());
    EXPECT_FALSE(netDetect::TarskChannelInUse());
    EXPECT_FALSE(trace.Contains("BrisenIntf Tarsk Thread clearing pending call\n"));
    EXPECT_TRUE(trace.Contains("BrisenIntf Tarsk Freeing the library\n", kThreadProc, 6));
}

TEST_F(LateCallTest, ASecondStopWhileOneIsUnderWayReturnsAtOnce) {
    netDetect::testing::CallHooks().waitLimitMs = 3000;
    StartLoaded();
    DelayEntry("GetRadioState", 800);
    std::thread caller([] {
        uint32_t radio = 0;
        EXPECT_EQ(bi::GetRadioState(1, &radio), 0);
    });
    zp::Sleep(100);
    std::thread firstStop([this] { EXPECT_EQ(Stop(), 0); });
    zp::Sleep(200);
    EXPECT_EQ(Stop(), 0);
    // The first stop is still waiting: the thread is inside the library call.
    EXPECT_TRUE(netDetect::TarskChannelInUse());
    firstStop.join();
    caller.join();
    EXPECT_FALSE(netDetect::TarskChannelInUse());
}

// A stop whose wait for the thread's end ran out leaves the old thread with the channel; a
// new start is refused until that thread has ended.
TEST_F(LateCallTest, AStartIsRefusedWhileTheThreadOfATimedOutStopLives) {
    netDetect::testing::CallHooks().waitLimitMs = 300;
    StartLoaded();
    DelayEntry("GetRadioState", 1500);
    uint32_t radio = 0;
    EXPECT_EQ(bi::GetRadioState(1, &radio), ND_E_TIMEOUT);
    EXPECT_EQ(Stop(), 0);   // its wait for the thread's end runs out
    EXPECT_TRUE(netDetect::TarskChannelInUse());

    TraceCapture trace;
    EXPECT_EQ(netDetect::StartTarskThread(), ND_E_SYNC_CREATE);
    EXPECT_TRUE(trace.Contains("BrisenIntf Tarsk Thread of an earlier start is still running\n",
                               "netDetect::StartTarskThread", 3))
        << trace.Dump();
    // The old thread is still inside its call and still owns the library: a new backend's
    // reset leaves its table alone, and the old thread unloads the library when it ends.
    netDetect::ResetTarskLibraryState();
    EXPECT_NE(netDetect::TarskLibraryModule(), nullptr);
    EXPECT_NE(netDetect::TarskEntries().Slots[netDetect::kCallGetRadioState], nullptr);

    // Once that thread has really ended, a start replaces the old channel without a further
    // stop, and loads the library again.
    Sim().Reset();   // the next GetRadioState answers at once
    long started = netDetect::StartTarskThread();
    for (int attempt = 0; attempt < 100 && started == ND_E_SYNC_CREATE; ++attempt) {
        zp::Sleep(50);
        started = netDetect::StartTarskThread();
    }
    EXPECT_EQ(started, 0);
    EXPECT_TRUE(trace.Contains("BrisenIntf Tarsk Freeing the library\n", kThreadProc, 6));
    EXPECT_NE(netDetect::TarskLibraryModule(), nullptr);
    EXPECT_EQ(netDetect::testing::CallHooks().liveChannels.load(), 1) << "the old channel was not let go";
    EXPECT_EQ(bi::GetRadioState(1, &radio), 0);
    EXPECT_EQ(radio, 1u);
}

TEST_F(LateCallTest, ACallSlotNotFreeInTimeGivesTheTimeoutAndTheCallsOwnLine) {
    netDetect::testing::CallHooks().waitLimitMs = 200;
    StartLoaded();
    netDetect::TarskCallSlot slot;
    ASSERT_EQ(netDetect::AcquireTarskCallSlot(slot), 0);   // this thread holds the slot
    TraceCapture trace;
    std::thread caller([] {
        uint32_t radio = 0;
        EXPECT_EQ(bi::GetRadioState(1, &radio), ND_E_TIMEOUT);
    });
    caller.join();
    EXPECT_EQ(trace.Count("BrisenIntf Interface Timeout obtaining Semaphore\n", kExecute, 6), 1) << trace.Dump();
    EXPECT_TRUE(trace.Contains(TypedCallLine("GetRadioState", ND_E_TIMEOUT), "netDetect::BrisenIntf::GetRadioState", 6));
    EXPECT_FALSE(trace.Contains("BrisenIntf Interface Timeout Waiting for Result\n"));
    EXPECT_EQ(netDetect::ExecuteTarskCall(slot, nullptr, 22), ND_E_BAD_DATA);   // gives the slot back
    EXPECT_FALSE(slot.Held());
    EXPECT_EQ(Sim().CallCount("GetRadioState"), 0u);
}

// A waiter whose time ran out just as the holder handed it the slot: the hand-over is taken
// and passed on, so the waiter answers ND_E_TIMEOUT and the slot is one place afterwards (free
// at once, and held by one caller, it keeps out the next).
TEST_F(LateCallTest, ASlotHandedToAWaiterWhoseTimeRanOutIsPassedOnAndStaysOnePlace) {
    netDetect::testing::CallHooks().waitLimitMs = 100;
    netDetect::testing::CallHooks().slotWithdrawDelayMs = 400;
    StartLoaded();
    netDetect::TarskCallSlot slot;
    ASSERT_EQ(netDetect::AcquireTarskCallSlot(slot), 0);
    std::thread waiter([] {
        netDetect::TarskCallSlot late;
        EXPECT_EQ(netDetect::AcquireTarskCallSlot(late), ND_E_TIMEOUT);
        EXPECT_FALSE(late.Held());
    });
    zp::Sleep(250);      // the waiter has timed out and not yet withdrawn
    slot.GiveBack();     // ... and is handed the slot
    waiter.join();
    netDetect::testing::CallHooks().slotWithdrawDelayMs = 0;

    netDetect::TarskCallSlot first;
    ASSERT_EQ(netDetect::AcquireTarskCallSlot(first), 0);
    std::thread second([] {
        netDetect::TarskCallSlot other;
        EXPECT_EQ(netDetect::AcquireTarskCallSlot(other), ND_E_TIMEOUT);   // no place left over
    });
    second.join();
    first.GiveBack();
    uint32_t radio = 0;
    EXPECT_EQ(bi::GetRadioState(1, &radio), 0);
    EXPECT_EQ(radio, 1u);
}

// After a stop that saw its thread end, callers still inside a call keep the old channel's
// objects open and end at once (one holding the slot publishes after the thread left, one waits
// for the slot), while a new start does not wait for them.
TEST_F(LateCallTest, CallersOfAStoppedChannelEndAtOnceAndDoNotHoldUpTheNextStart) {
    netDetect::testing::CallHooks().waitLimitMs = 3000;
    StartLoaded();
    netDetect::TarskCallSlot slot;
    ASSERT_EQ(netDetect::AcquireTarskCallSlot(slot), 0);   // this thread holds the slot
    std::thread waiting([] {
        uint32_t radio = 0;
        EXPECT_EQ(bi::GetRadioState(1, &radio), ND_E_NOT_INITIALIZED);   // gets the slot after the stop
    });
    zp::Sleep(100);
    EXPECT_EQ(Stop(), 0);   // the thread ends in time
    EXPECT_FALSE(netDetect::TarskThreadRunning());
    EXPECT_FALSE(netDetect::TarskChannelInUse());
    EXPECT_EQ(netDetect::testing::CallHooks().liveChannels.load(), 1) << "closed under two callers";

    EXPECT_EQ(netDetect::StartTarskThread(), 0);   // a new channel beside the old one
    EXPECT_EQ(netDetect::testing::CallHooks().liveChannels.load(), 2);
    TraceCapture trace;
    EXPECT_EQ(netDetect::ExecuteTarskCall(slot, nullptr, netDetect::kCallGetRadioState), ND_E_NOT_INITIALIZED);
    waiting.join();
    EXPECT_FALSE(trace.Contains("BrisenIntf Interface Timeout Waiting for Result\n"));
    EXPECT_EQ(netDetect::testing::CallHooks().liveChannels.load(), 1) << "the old channel outlived its last caller";
    EXPECT_EQ(Sim().CallCount("GetRadioState"), 0u);

    uint32_t radio = 0;
    EXPECT_EQ(bi::GetRadioState(1, &radio), 0);   // the new channel serves
    EXPECT_EQ(radio, 1u);
}

}  // namespace
