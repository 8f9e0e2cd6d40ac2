// The tail of the deferred initialization (discovery, the clearing of a Net Detect
// configuration left armed, the event registration) as the agent sees it: until the tail has
// ended the initialization is pending, and an agent that arms the moment
// NetDetectInitializationDone answers 1 stays armed and hears the next bind event.
#include "brisen_fixture.h"

#include <atomic>
#include <cstdint>
#include <ostream>
#include <string>
#include <thread>

#include "platform/testing/fault_points.h"
#include "support/agent_reaction.h"
#include "wlanlib/call_hooks.h"
#include "wlanlib/call_thread.h"

namespace zp = zorv::platform;
namespace zt = zorv::platform::testing;

namespace brisen_test {
namespace {

class InitTail : public BrisenTest {};

// One step of the tail, held inside the library while the agent asks.
struct TailStep {
    const char* name;
    const char* entryPoint;
};

void PrintTo(const TailStep& step, std::ostream* out) { *out << step.name; }

class TailHeld : public BrisenTest, public ::testing::WithParamInterface<TailStep> {};

TEST_P(TailHeld, TheAgentFindsItPendingUntilTheTailHasEnded) {
    const TailStep& step = GetParam();
    facade_->SetBindEventCallback(&BindEventCallback);
    Scenario(std::string(R"({"adapters": [{"id": 1}], "faults": {")") + step.entryPoint +
             R"(": {"hold": true, "calls": 1}}})");
    ASSERT_EQ(Initialize(), 0);
    ASSERT_TRUE(install_->WaitHeld(1));

    // Not ND_E_NO_ADAPTER while discovery walks the list, and nothing of the agent's reaches
    // the library while the tail is in it.
    EXPECT_EQ(facade_->NetDetectInitializationDone(), 0);
    EXPECT_EQ(facade_->ConfigNetDetectFeature(0, 10), ND_E_INIT_PENDING);
    EXPECT_EQ(facade_->ClearNetDetectConfig(), ND_E_INIT_PENDING);
    int enabled = 7;
    EXPECT_EQ(facade_->IsAdapterEnabled(enabled), ND_E_INIT_PENDING);
    EXPECT_EQ(facade_->GetWakeReason(), netDetect::ELWA_WAKE_ERROR);

    install_->ReleaseHeld();
    ASSERT_TRUE(WaitForDeferredEnd());
    // Registered by the time it is done: a bind event fired now reaches the agent.
    EXPECT_EQ(Sim().FireEvent(259), 0);   // 0: delivered
    EXPECT_EQ(g_bindEvents.calls, 1);
    EXPECT_TRUE(g_bindEvents.lastBound);

    EXPECT_EQ(facade_->ConfigNetDetectFeature(0, 10), 0);
    auto states = Calls("WifiSetNetDetectState");
    ASSERT_EQ(states.size(), 2u);
    ExpectNetDetectState(states[0], 1, 0, 10, 0);   // the tail's clearing
    ExpectNetDetectState(states[1], 1, 10, 0, 1);   // then the agent's arming
}

INSTANTIATE_TEST_SUITE_P(Steps, TailHeld,
                         ::testing::Values(TailStep{"Discovery", "WifiIsNetDetectSupported"},
                                           TailStep{"Clearing", "WifiSetNetDetectState"},
                                           TailStep{"Registration", "RegisterHalvexCallback"}),
                         [](const ::testing::TestParamInfo<TailStep>& info) { return std::string(info.param.name); });

// The agent's way: poll NetDetectInitializationDone and arm the moment it answers 1, polling
// without a pause or every few milliseconds. The library is slow in the last question of
// discovery (the Remote Wake walk) and in the registration, so that an agent let in during the
// tail would arm between the tail's discovery and its clearing, or find no adapter yet. Every
// round ends with the arming as the last Net Detect record the library saw, never the tail's
// clearing, and with the events registered.
TEST_F(InitTail, AnArmingTheMomentTheInitializationIsDoneStaysArmed) {
    constexpr uint32_t kPollPauseMs[] = {0, 5, 15, 25, 35};
    constexpr int kRounds = 25;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Scenario(R"({"adapters": [{"id": 1}], "faults": {)"
                 R"("WifiIsRemoteWakeSupported": {"delay_ms": 60}, "RegisterHalvexCallback": {"delay_ms": 20}}})");
        const uint32_t pause = kPollPauseMs[round % 5];
        ASSERT_EQ(Initialize(), 0);
        while (facade_->NetDetectInitializationDone() == 0) {
            if (pause == 0) {
                std::this_thread::yield();
            } else {
                zp::Sleep(pause);
            }
        }
        const unsigned registeredWhenDone = Count("RegisterHalvexCallback");
        EXPECT_EQ(facade_->ConfigNetDetectFeature(30, 10), 0);
        EXPECT_EQ(registeredWhenDone, 1u);

        // Should the tail still be running, let it end before judging the last record.
        WaitFor([&] { return Count("RegisterHalvexCallback") > 0; }, 2000);
        auto states = Calls("WifiSetNetDetectState");
        ASSERT_FALSE(states.empty());
        ExpectNetDetectState(states.back(), 1, 10, 30, 1);
        EXPECT_EQ(states.size(), 2u);
        ASSERT_EQ(facade_->Uninitialize(), 0);
    }
}

// A stop asked for while the tail is in the library: the tail ends, the backend never becomes
// initialized, and the registration it made on the way out is undone.
TEST_F(InitTail, UninitializeDuringTheTailUndoesItsRegistration) {
    Scenario(R"({"adapters": [{"id": 1}], "faults": {"RegisterHalvexCallback": {"hold": true}}})");
    ASSERT_EQ(Initialize(), 0);
    ASSERT_TRUE(install_->WaitHeld(1));
    long result = -1;
    // The stopper's first wait is the one for the deferred initialization; the predicate tells
    // the test that it was reached (and fails nothing).
    struct Rendezvous {
        std::atomic<uint32_t> thread{0};
        zp::UniqueHandle reached{zp::CreateAutoResetEvent()};
    } stopperWait;
    ASSERT_TRUE(stopperWait.reached);
    zt::ArmFaultWhen(zp::Fault::WaitTimeout, [](void* context) {
        auto* rendezvous = static_cast<Rendezvous*>(context);
        if (rendezvous->thread.load() == zp::CurrentThreadId()) zp::SetEvent(rendezvous->reached.Get());
        return false;
    }, &stopperWait);
    std::thread stopper([&] {
        stopperWait.thread.store(zp::CurrentThreadId());
        result = facade_->Uninitialize();
    });
    EXPECT_EQ(zp::WaitOne(stopperWait.reached.Get(), 10000), zp::WaitResult::Object0);
    zt::DisarmFault(zp::Fault::WaitTimeout);
    install_->ReleaseHeld();
    stopper.join();
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(install_->CallbackRegistered());
    EXPECT_EQ(Count("DeregisterHalvexCallback"), 1u);
    EXPECT_EQ(Count("UninitializeTarskApi"), 1u);
}

// The withdrawal of the tail's calls ends with the tail: a later thread that the system gives the
// tail's id (the call layer's hook stands in for that id) has its calls served.
TEST_F(InitTail, TheWithdrawalOfTheTailsCallsEndsWithTheTail) {
    Scenario(R"({"adapters": [{"id": 1}], "faults": {"RegisterHalvexCallback": {"hold": true, "calls": 1}}})");
    ASSERT_EQ(Initialize(), 0);
    ASSERT_TRUE(install_->WaitHeld(1));
    uint32_t tail = 0;
    uint64_t afterMs = 0;
    const long result = zorv::test::RunBesideWhile([&] { return facade_->Uninitialize(); }, [&] {
        EXPECT_TRUE(WaitFor([&] { return (tail = netDetect::testing::WithdrawnTarskThread()) != 0; }));
        install_->ReleaseHeld();
    }, afterMs);
    EXPECT_EQ(result, 0);
    ASSERT_NE(tail, 0u) << "the tail's calls were never withdrawn";
    EXPECT_EQ(netDetect::testing::WithdrawnTarskThread(), 0u) << "the withdrawal outlived the tail";

    Start(kOneAdapter);
    netDetect::testing::CallHooks().callerThreadId = tail;
    EXPECT_EQ(facade_->ConfigNetDetectFeature(0, 10), 0);
    EXPECT_EQ(Count("WifiSetNetDetectState"), 1u);
}

// A stop while a call of the tail's discovery never returns from the library: the tail gives up
// at once. Only the call in progress waits out its limit; every later one of the tail (the rest
// of the walk, the list's give-back, the registration) would have waited out its own.
TEST_F(InitTail, UninitializeWhileATailCallNeverReturnsEndsWithThatCall) {
    netDetect::testing::CallHooks().waitLimitMs = 300;
    Scenario(R"({"adapters": [{"id": 1}], "faults": {"WifiIsNetDetectSupported": {"hold": true}}})");
    ASSERT_EQ(Initialize(), 0);
    ASSERT_TRUE(install_->WaitHeld(1));
    EXPECT_EQ(facade_->Uninitialize(), 0);
    EXPECT_EQ(trace_.Count("BrisenIntf Interface Timeout Waiting for Result\n", "netDetect::ExecuteTarskCall", 6), 1)
        << trace_.Dump();
    EXPECT_EQ(trace_.Count("Net BrisenIntf:  RegisterHalvexCallback returning 0x8004030e\n"), 0);
    EXPECT_FALSE(trace_.Contains("Net Detect:  No net detect adapter found 0x0 \n"));

    // Once the library lets the call go, the call thread gives the tail's list back and ends.
    install_->ReleaseHeld();
    EXPECT_TRUE(netDetect::testing::ResetTarskChannel(10000));
    EXPECT_EQ(Count("RegisterHalvexCallback"), 0u);
}


// The agent asks for support the moment Initialize has returned, while the deferred
// initialization waits for its first adapter list (at once, 300 ms, 2 s): the answers are the
// library's, no bind or unbind is reported where none came, and the arming that follows the
// initialization's end finds the adapter.
class SupportRightAfterInitialize : public BrisenTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(SupportRightAfterInitialize, AnswersWhatTheListSays) {
    Scenario(R"({"adapters": [{"id": 1, "type": 71}], "faults": {"WifiGetAdapterList": {"delay_ms": )" +
             std::to_string(GetParam()) + R"(, "calls": 1}}})");
    ASSERT_EQ(Initialize(), 0);
    EXPECT_EQ(facade_->NetDetectSupported(), 1);
    EXPECT_EQ(facade_->IsRemoteWakeSupported(), 1);
    EXPECT_EQ(facade_->IsNDWoWLANSupported(), 1);
    EXPECT_EQ(facade_->IsRWWoWLANSupported(), 1);
    ASSERT_TRUE(WaitForDeferredEnd());
    EXPECT_EQ(facade_->ConfigNetDetectFeature(0, 10), 0);
    EXPECT_EQ(trace_.Count("Net Detect:  Adapters bound or unbound during discovery, its result is not kept \n"), 0)
        << trace_.Dump();
}

INSTANTIATE_TEST_SUITE_P(FirstListDelays, SupportRightAfterInitialize, ::testing::Values(0u, 300u, 2000u),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                             return "List" + std::to_string(info.param) + "ms";
                         });

}  // namespace
}  // namespace brisen_test
