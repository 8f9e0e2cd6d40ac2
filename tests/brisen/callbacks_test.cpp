// The maker's backend under an agent that reacts to its events: it tears the feature down from
// inside its unbind callback, calls the module from a callback while another thread
// uninitializes, hears no event once Uninitialize has begun, and arms while bind and unbind
// events arrive in the middle of discoveries.
#include "brisen_fixture.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "brisen/brisen_backend.h"
#include "platform/testing/test_helpers.h"
#include "rules/event_callbacks.h"
#include "support/agent_reaction.h"
#include "wlanlib/call_thread.h"
#include "wlanlib/tarsk_records.h"

namespace zt = zorv::platform::testing;

namespace brisen_test {
namespace {

using zorv::test::AgentReaction;
using zorv::test::ReactingCallback;
using zorv::test::SlowedWalk;

constexpr const char* kResultTimeout = "BrisenIntf Interface Timeout Waiting for Result\n";
constexpr const char* kExecute = "netDetect::ExecuteTarskCall";

class Callbacks : public BrisenTest {
protected:
    void SetUp() override {
        BrisenTest::SetUp();
        AgentReaction::Reset();
    }
    void TearDown() override {
        AgentReaction::Reset();
        BrisenTest::TearDown();
    }
};

// The agent's unbind callback calls Uninitialize. Nothing is deregistered or unloaded under
// the callback; the library goes once it has returned, and a fresh Initialize arms. The test
// lets go of its own reference once its call that fires the event has left the library, and the
// callback waits for that: the module's reference is then the last one, and nothing of the
// test runs in the library when it goes.
TEST_F(Callbacks, UninitializeInsideTheUnbindCallbackReleasesTheLibraryOnceItHasReturned) {
    netDetect::testing::CallHooks().waitLimitMs = 1000;   // a wait under the callback would show quickly
    Start(kOneAdapter);
    auto fire = Sim().Export<int (*)(long, int)>("FireEvent");
    auto count = Sim().Export<unsigned (*)(const char*)>("CallCount");
    ASSERT_TRUE(fire && count);
    const std::string library = install_->DllPath();
    long answered = -1;
    unsigned deregistered = 99, uninitialized = 99;
    bool loaded = false;
    std::atomic<bool> closed{false};
    AgentReaction::reaction = [&] {
        WaitFor([&] { return closed.load(); });   // until this thread is out of the library
        answered = facade_->Uninitialize();
        deregistered = count("DeregisterHalvexCallback");
        uninitialized = count("UninitializeTarskApi");
        loaded = zt::IsModuleLoaded(library.c_str());
    };
    facade_->SetBindEventCallback(&ReactingCallback);
    ASSERT_EQ(fire(260, 0), 0);     // delivered without this thread waiting inside the library
    Sim().Close();                  // the module's reference is the library's only one
    closed = true;
    ASSERT_TRUE(WaitFor([] { return AgentReaction::returned.load(); }));
    EXPECT_EQ(answered, 0);
    EXPECT_EQ(deregistered, 0u) << "deregistered under the callback";
    EXPECT_EQ(uninitialized, 0u) << "the library was ended under the callback";
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(WaitFor([&] { return !zt::IsModuleLoaded(library.c_str()); })) << "the library stayed loaded";
    // The deferred thread's end orders the unload before the load below: the loader's own lock,
    // which does it too, is one that ThreadSanitizer does not see.
    ASSERT_TRUE(netDetect::AwaitDeferredUninitializations());
    EXPECT_EQ(trace_.Count(kResultTimeout, kExecute, 6), 0) << trace_.Dump();
    EXPECT_TRUE(trace_.Contains(
        "Net Detect:  Uninitialize inside an event callback, the library is released once it has returned \n",
        Fn("Uninitialize").c_str(), 6));

    AgentReaction::reaction = nullptr;
    ASSERT_TRUE(Sim().Open(library.c_str()));
    Start(kOneAdapter);
    EXPECT_EQ(facade_->ConfigNetDetectFeature(0, 10), 0);
    EXPECT_EQ(Sim().FireEvent(259), 0);   // registered again
}

// The library's deregistration waits for the callbacks in progress. One that calls the module
// while the agent's own thread uninitializes gets its answers at once, and Uninitialize ends
// without waiting out any limit.
TEST_F(Callbacks, ACallbackInProgressGetsItsAnswersWhileUninitializeWaitsForIt) {
    netDetect::testing::CallHooks().waitLimitMs = 1000;
    Start(R"({"adapters": [{"id": 1}], "faults": {"DeregisterHalvexCallback": {"wait_for_callbacks": true}}})");
    std::atomic<bool> inside{false};
    long armed = 0, initialized = 0, uninitialized = 0;
    int done = -1, wowlan = -1;
    AgentReaction::reaction = [&] {
        inside = true;
        // Until the agent's own thread has begun to uninitialize.
        while (facade_->NetDetectInitializationDone() != 0) std::this_thread::yield();
        done = facade_->NetDetectInitializationDone();
        armed = facade_->ConfigNetDetectFeature(0, 10);
        wowlan = facade_->IsNDWoWLANSupported();
        initialized = facade_->Initialize(nullptr);
        uninitialized = facade_->Uninitialize();
    };
    facade_->SetBindEventCallback(&ReactingCallback);
    ASSERT_EQ(Sim().FireEvent(260, /*wait=*/false), 0);
    ASSERT_TRUE(WaitFor([&] { return inside.load(); }));
    EXPECT_EQ(zorv::test::RunBeside([&] { return facade_->Uninitialize(); }), 0);
    EXPECT_TRUE(AgentReaction::returned.load());
    EXPECT_EQ(done, 0);
    EXPECT_EQ(armed, ND_E_NOT_INITIALIZED);
    EXPECT_EQ(wowlan, static_cast<int>(ND_E_NOT_INITIALIZED));
    EXPECT_EQ(initialized, ND_E_INIT_PENDING);
    EXPECT_EQ(uninitialized, ND_E_NOT_INITIALIZED);
    EXPECT_EQ(trace_.Count(kResultTimeout, kExecute, 6), 0) << trace_.Dump();
    EXPECT_FALSE(netDetect::TarskChannelInUse()) << "the call thread's stop timed out";
    EXPECT_EQ(Count("DeregisterHalvexCallback"), 1u);
    EXPECT_FALSE(install_->CallbackRegistered());
}

// An event that arrives while Uninitialize is in the library's deregistration (held there) finds
// the backend's events closed: the agent does not hear it, and Uninitialize ends as soon as the
// deregistration returns, far inside its limit.
TEST_F(Callbacks, AnEventDuringTheDeregistrationNeverReachesTheAgent) {
    Start(R"({"adapters": [{"id": 1}], "faults": {"DeregisterHalvexCallback": {"hold": true}}})");
    std::atomic<int> heard{0};
    AgentReaction::reaction = [&] { ++heard; };
    facade_->SetBindEventCallback(&ReactingCallback);
    ASSERT_EQ(Sim().FireEvent(259), 0);
    ASSERT_EQ(heard.load(), 1);
    uint64_t afterMs = 0;
    const long result = zorv::test::RunBesideWhile([&] { return facade_->Uninitialize(); }, [&] {
        EXPECT_TRUE(install_->WaitHeld(1));
        EXPECT_EQ(Sim().FireEvent(260), 0);   // delivered on the library's thread, and returned
        EXPECT_EQ(heard.load(), 1) << "an event after Uninitialize began reached the agent";
        install_->ReleaseHeld();
    }, afterMs);
    EXPECT_EQ(result, 0);
    EXPECT_LT(afterMs, 3000u);   // the answer's limit is 10000 ms
    EXPECT_EQ(trace_.Count(kResultTimeout, kExecute, 6), 0) << trace_.Dump();
    EXPECT_FALSE(install_->CallbackRegistered());
}

// A second event thread of the library (this test's thread stands in for it, calling the
// callback with the context the library was given) delivers while the first callback, in which
// the agent uninitialized, still runs: the backend is still there, its teardown waiting for that
// callback, but its events are closed, and the agent does not hear the second event.
TEST_F(Callbacks, AnEventBesideTheCallbackThatUninitializedNeverReachesTheAgent) {
    Scenario(kOneAdapter);
    ASSERT_EQ(Initialize(), 0);
    ASSERT_TRUE(WaitForDeferredEnd());
    const auto registrations = Calls("RegisterHalvexCallback");
    ASSERT_EQ(registrations.size(), 1u);
    void* context = reinterpret_cast<void*>(registrations[0]["args"]["context"].get<uintptr_t>());
    std::atomic<int> heard{0};
    long answered = -1;
    zorv::test::UninitializeThenDeliverBeside(heard, answered, [&] { return facade_->Uninitialize(); }, [context] {
        netDetect::WifiEventData event{};
        event.EventCode = 259;
        netDetect::QVRSEventCallback(&event, context);
    });
    facade_->SetBindEventCallback(&ReactingCallback);
    ASSERT_EQ(Sim().FireEvent(260), 0);
    EXPECT_EQ(answered, 0);
    EXPECT_EQ(heard.load(), 1) << "an event after Uninitialize began reached the agent";
    ASSERT_TRUE(netDetect::AwaitDeferredUninitializations());
    EXPECT_FALSE(install_->CallbackRegistered());
}

// A discovery held in one call of its walk while the adapter is unbound and bound again, coming
// back under another identifier: the walk's result is stale and is not kept, so the arming right
// after the events finds the adapter as it is now, and so do the Remote Wake operations.
class StaleDiscovery : public BrisenTest, public ::testing::WithParamInterface<SlowedWalk> {};

TEST_P(StaleDiscovery, AnEventDuringTheWalkLeavesTheAdapterArmable) {
    const SlowedWalk& walk = GetParam();
    Start(kOneAdapter);
    Scenario(std::string(R"({"adapters": [{"id": 1}], "faults": {")") + walk.entryPoint + R"(": {")" + walk.hold +
             R"(": true, "calls": 1}}})");
    ASSERT_EQ(Sim().FireEvent(259), 0);   // discovery forgotten
    std::thread discovery([&] { facade_->NetDetectSupported(); });
    ASSERT_TRUE(install_->WaitHeld(1));
    ASSERT_TRUE(install_->LoadScenarioText(R"({"adapters": [{"id": 2}]})"));
    ASSERT_EQ(Sim().FireEvent(260), 0);
    ASSERT_EQ(Sim().FireEvent(259), 0);
    install_->ReleaseHeld();
    discovery.join();

    EXPECT_EQ(facade_->ConfigNetDetectFeature(0, 10), 0);
    auto states = Calls("WifiSetNetDetectState");
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back()["args"]["adapter"], 2);
    int enabled = 0;
    EXPECT_EQ(facade_->IsAdapterEnabled(enabled), 0);
    EXPECT_EQ(enabled, 1);
    auto radio = Calls("GetHwRadioState");
    ASSERT_FALSE(radio.empty());
    EXPECT_EQ(radio.back()["args"]["adapter"], 2);
}

INSTANTIATE_TEST_SUITE_P(Walks, StaleDiscovery,
                         ::testing::Values(SlowedWalk{"List", "WifiGetAdapterList", "hold_after_output"},
                                           SlowedWalk{"NetDetectSupport", "WifiIsNetDetectSupported", "hold"},
                                           SlowedWalk{"RemoteWakeSupport", "WifiIsRemoteWakeSupported", "hold"}),
                         [](const ::testing::TestParamInfo<SlowedWalk>& info) { return std::string(info.param.name); });

// An event during each of a discovery's three walks: none is kept, the query answers the last
// walk's finding, and the next operation discovers again.
TEST_F(Callbacks, ADiscoveryStaleInEachOfItsThreeWalksKeepsNothing) {
    Start(kOneAdapter);
    Scenario(R"({"adapters": [{"id": 1}], "faults": {"WifiIsNetDetectSupported": {"hold": true, "calls": 3}}})");
    ASSERT_EQ(Sim().FireEvent(259), 0);   // discovery forgotten
    int supported = -1;
    std::thread discovery([&] { supported = facade_->NetDetectSupported(); });
    for (unsigned walk = 1; walk <= 3; ++walk) {
        // The call thread makes the calls one after another: the one counted last is the one held.
        ASSERT_TRUE(WaitFor([&] { return Count("WifiIsNetDetectSupported") == walk; })) << "walk " << walk;
        ASSERT_TRUE(install_->WaitHeld(1));
        ASSERT_EQ(Sim().FireEvent(walk % 2 == 1 ? 260 : 259), 0);
        install_->ReleaseHeld();
    }
    discovery.join();

    EXPECT_EQ(supported, 1);
    EXPECT_EQ(Count("WifiGetAdapterList"), 3u);
    const std::string locate = Fn("LocateAdapters");
    EXPECT_EQ(trace_.Count("Net Detect:  Adapters bound or unbound during discovery, its result is not kept \n",
                           locate.c_str(), 6), 3)
        << trace_.Dump();
    EXPECT_TRUE(trace_.Contains("Net Detect:  Adapters bound or unbound during 3 discoveries, none is kept \n",
                                locate.c_str(), 6));
    EXPECT_EQ(facade_->ConfigNetDetectFeature(0, 10), 0);
    EXPECT_EQ(Count("WifiGetAdapterList"), 4u);
}

// Bind and unbind events from several threads while the agent arms again and again, each
// discovery slowed in its last walk: once the storm is over the adapter is found and arms.
TEST_F(Callbacks, AStormOfEventsBesideAnArmingAgentLeavesTheAdapterArmable) {
    constexpr int kRounds = 5, kFirers = 3, kEventsEach = 16;
    Start(R"({"adapters": [{"id": 1}], "faults": {"WifiIsRemoteWakeSupported": {"delay_ms": 15}}})");
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::atomic<bool> storming{true};
        std::thread agent([&] {
            while (storming) facade_->ConfigNetDetectFeature(0, 10);
        });
        std::vector<std::thread> firers;
        for (int f = 0; f < kFirers; ++f) {
            firers.emplace_back([&, f] {
                for (int e = 0; e < kEventsEach; ++e) Sim().FireEvent((e + f) % 2 == 0 ? 260 : 259);
            });
        }
        for (std::thread& firer : firers) firer.join();
        storming = false;
        agent.join();
        EXPECT_EQ(facade_->ConfigNetDetectFeature(0, 10), 0);
        int enabled = 0;
        EXPECT_EQ(facade_->IsAdapterEnabled(enabled), 0);
        EXPECT_EQ(enabled, 1);
    }
}

}  // namespace
}  // namespace brisen_test
