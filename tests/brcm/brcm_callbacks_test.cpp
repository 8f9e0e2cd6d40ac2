// The Broadcom backend under an agent that reacts to its events: it tears the feature down from
// inside its unbind callback, calls the module from a callback while another thread
// uninitializes, hears no event once Uninitialize has begun, and arms after bind and unbind
// events that arrived in the middle of a discovery.
#include "brcm_fixture.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "brcm/brcm_backend.h"
#include "brcmlib/brcm_records.h"
#include "rules/event_callbacks.h"
#include "support/agent_reaction.h"
#include "support/resources.h"

namespace brcmtest {
namespace {

namespace zt = zorv::platform::testing;
using zorv::test::AgentReaction;
using zorv::test::ReactingCallback;
using zorv::test::SlowedWalk;
using zorv::test::WaitFor;

constexpr const char* kUnit = "netDetect::ELWAWLANBRCM::Uninitialize";

class BrcmCallbacks : public BrcmTest {
protected:
    void SetUp() override {
        BrcmTest::SetUp();
        AgentReaction::Reset();
    }
    void TearDown() override {
        AgentReaction::Reset();
        BrcmTest::TearDown();
    }
};

// The agent's unbind callback calls Uninitialize. Nothing is deregistered or unloaded under
// the callback; the library goes once it has returned, and a fresh Initialize arms. The test
// lets go of its own reference once its call that fires the event has left the library, and the
// callback waits for that: the module's reference is then the last one, and nothing of the
// test runs in the library when it goes.
TEST_F(BrcmCallbacks, UninitializeInsideTheUnbindCallbackReleasesTheLibraryOnceItHasReturned) {
    zorv::test::TraceCapture trace;
    ASSERT_EQ(facade_->Initialize(&PowerTest::Run), 0);
    auto fire = sim_.Export<int (*)(long, int)>("FireEvent");
    auto count = sim_.Export<unsigned (*)(const char*)>("CallCount");
    ASSERT_TRUE(fire && count);
    long answered = -1;
    unsigned deregistered = 99, uninitialized = 99;
    bool loaded = false;
    std::atomic<bool> closed{false};
    AgentReaction::reaction = [&] {
        WaitFor([&] { return closed.load(); });   // until this thread is out of the library
        answered = facade_->Uninitialize();
        deregistered = count("D3OPSDeregisterCallback");
        uninitialized = count("D3OPSUninitialize");
        loaded = zt::IsModuleLoaded(zorv::test::kBroadcomLibraryPath);
    };
    facade_->SetBindEventCallback(&ReactingCallback);
    ASSERT_EQ(fire(1, 0), 0);     // delivered without this thread waiting inside the library
    sim_.Close();                 // the module's reference is the library's only one
    closed = true;
    ASSERT_TRUE(WaitFor([] { return AgentReaction::returned.load(); }));
    EXPECT_EQ(answered, 0);
    EXPECT_EQ(deregistered, 0u) << "deregistered under the callback";
    EXPECT_EQ(uninitialized, 0u) << "the library was ended under the callback";
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(WaitFor([] { return !zt::IsModuleLoaded(zorv::test::kBroadcomLibraryPath); }))
        << "the library stayed loaded";
    // The deferred thread's end orders its unload before the load below: the loader's own lock,
    // which does it too, is one that ThreadSanitizer does not see.
    ASSERT_TRUE(netDetect::AwaitDeferredUninitializations());
    EXPECT_TRUE(trace.Contains(
        "Net Detect BRCM:  Uninitialize inside an event callback, the library is released once it has returned \n",
        kUnit, 6));

    AgentReaction::reaction = nullptr;
    ASSERT_TRUE(sim_.Open(zorv::test::kBroadcomLibraryPath));
    Scenario(kOneAdapter);
    ASSERT_EQ(facade_->Initialize(&PowerTest::Run), 0);
    EXPECT_EQ(facade_->ConfigNetDetectFeature(30, 10), 0);
    EXPECT_EQ(sim_.FireEvent(0), 0);   // registered again
}

// The library's deregistration waits for the callbacks in progress. One that calls the module
// while the agent's own thread uninitializes gets its answers at once, and Uninitialize ends.
TEST_F(BrcmCallbacks, ACallbackInProgressGetsItsAnswersWhileUninitializeWaitsForIt) {
    Scenario(std::string(R"({"faults": {"D3OPSDeregisterCallback": {"wait_for_callbacks": true}}, )") +
             (kOneAdapter + 1));
    ASSERT_EQ(facade_->Initialize(&PowerTest::Run), 0);
    std::atomic<bool> inside{false};
    long armed = 0, initialized = 0, uninitialized = 0;
    int done = -1;
    AgentReaction::reaction = [&] {
        inside = true;
        // Until the agent's own thread has begun to uninitialize.
        while (facade_->NetDetectInitializationDone() != 0) std::this_thread::yield();
        done = facade_->NetDetectInitializationDone();
        armed = facade_->ConfigNetDetectFeature(30, 10);
        initialized = facade_->Initialize(nullptr);
        uninitialized = facade_->Uninitialize();
    };
    facade_->SetBindEventCallback(&ReactingCallback);
    ASSERT_EQ(sim_.FireEvent(1, /*wait=*/false), 0);
    ASSERT_TRUE(WaitFor([&] { return inside.load(); }));
    const long result = zorv::test::RunBeside([&] { return facade_->Uninitialize(); });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(AgentReaction::returned.load());
    EXPECT_EQ(done, 0);
    EXPECT_EQ(armed, ND_E_NOT_INITIALIZED);
    EXPECT_EQ(initialized, ND_E_INIT_PENDING);
    EXPECT_EQ(uninitialized, ND_E_NOT_INITIALIZED);
    EXPECT_EQ(Count("D3OPSDeregisterCallback"), 1u);
    EXPECT_EQ(Count("D3OPSUninitialize"), 1u);
    EXPECT_FALSE(ModuleHoldsLibrary());
}

// An event that arrives while Uninitialize is in the library's deregistration (held there) finds
// the backend's events closed: the agent does not hear it, and Uninitialize ends as soon as the
// deregistration returns.
TEST_F(BrcmCallbacks, AnEventDuringTheDeregistrationNeverReachesTheAgent) {
    Scenario(std::string(R"({"faults": {"D3OPSDeregisterCallback": {"hold": true}}, )") + (kOneAdapter + 1));
    ASSERT_EQ(facade_->Initialize(&PowerTest::Run), 0);
    std::atomic<int> heard{0};
    AgentReaction::reaction = [&] { ++heard; };
    facade_->SetBindEventCallback(&ReactingCallback);
    ASSERT_EQ(sim_.FireEvent(0), 0);
    ASSERT_EQ(heard.load(), 1);
    uint64_t afterMs = 0;
    const long result = zorv::test::RunBesideWhile([&] { return facade_->Uninitialize(); }, [&] {
        EXPECT_TRUE(sim_.WaitHeld(1));
        EXPECT_EQ(sim_.FireEvent(1), 0);   // delivered on the library's thread, and returned
        EXPECT_EQ(heard.load(), 1) << "an event after Uninitialize began reached the agent";
        sim_.ReleaseHeld();
    }, afterMs);
    EXPECT_EQ(result, 0);
    EXPECT_LT(afterMs, 3000u);
    EXPECT_EQ(Count("D3OPSUninitialize"), 1u);
    EXPECT_FALSE(ModuleHoldsLibrary());
}

// A second event thread of the library (this test's thread stands in for it, calling the
// callback with the context the library was given) delivers while the first callback, in which
// the agent uninitialized, still runs: the backend is still there, its teardown waiting for that
// callback, but its events are closed, and the agent does not hear the second event.
TEST_F(BrcmCallbacks, AnEventBesideTheCallbackThatUninitializedNeverReachesTheAgent) {
    ASSERT_EQ(facade_->Initialize(&PowerTest::Run), 0);
    const std::vector<uint8_t> registration = Record("D3OPSRegisterCallback", "registration");
    ASSERT_EQ(registration.size(), 24u);
    void* context = reinterpret_cast<void*>(zorv::sim::ReadU32(registration, 16) |
                                            static_cast<uint64_t>(zorv::sim::ReadU32(registration, 20)) << 32);
    std::atomic<int> heard{0};
    long answered = -1;
    zorv::test::UninitializeThenDeliverBeside(heard, answered, [&] { return facade_->Uninitialize(); }, [context] {
        netDetect::BrcmEventData event{};
        event.eventCode = netDetect::kBrcmEventBind;
        netDetect::EventCallback(&event, context);
    });
    facade_->SetBindEventCallback(&ReactingCallback);
    ASSERT_EQ(sim_.FireEvent(1), 0);
    EXPECT_EQ(answered, 0);
    EXPECT_EQ(heard.load(), 1) << "an event after Uninitialize began reached the agent";
    ASSERT_TRUE(netDetect::AwaitDeferredUninitializations());
    EXPECT_EQ(Count("D3OPSDeregisterCallback"), 1u);
}

// A discovery held in one call of its walk while the adapter is unbound and bound again, coming
// back under another handle: the walk's result is stale and is not kept, so the arming right
// after the events finds the adapter as it is now.
class BrcmStaleDiscovery : public BrcmTest, public ::testing::WithParamInterface<SlowedWalk> {};

TEST_P(BrcmStaleDiscovery, AnEventDuringTheWalkLeavesTheAdapterArmable) {
    const SlowedWalk& walk = GetParam();
    ASSERT_EQ(facade_->Initialize(&PowerTest::Run), 0);
    sim_.Reset();   // the hold's window counts from here
    Scenario(std::string(R"({"adapters": [{"handle": 4097}], "faults": {")") + walk.entryPoint + R"(": {")" +
             walk.hold + R"(": true, "calls": 1}}})");
    ASSERT_EQ(sim_.FireEvent(0), 0);   // discovery forgotten
    std::thread discovery([&] { facade_->NetDetectSupported(); });
    ASSERT_TRUE(sim_.WaitHeld(1));
    Scenario(R"({"adapters": [{"handle": 4098}]})");
    ASSERT_EQ(sim_.FireEvent(1), 0);
    ASSERT_EQ(sim_.FireEvent(0), 0);
    sim_.ReleaseHeld();
    discovery.join();

    EXPECT_EQ(facade_->ConfigNetDetectFeature(30, 10), 0);
    auto states = Calls("D3OPSWifiSetNetDetectState");
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back()["args"]["handle"], 4098);
}

INSTANTIATE_TEST_SUITE_P(Walks, BrcmStaleDiscovery,
                         ::testing::Values(SlowedWalk{"List", "D3OPSGetAdapterList", "hold_after_output"},
                                           SlowedWalk{"NetDetectSupport", "D3OPSGetAdapterFeaturesEx", "hold"}),
                         [](const ::testing::TestParamInfo<SlowedWalk>& info) { return std::string(info.param.name); });


// A discovery that gets no answer beside one held in its walk: only an event makes a walk
// stale, so the held walk's result is kept, its query answers it, and the arming uses it.
TEST_F(BrcmTest, AFailedDiscoveryBesideAWalkKeepsItsResult) {
    zorv::test::TraceCapture trace;
    ASSERT_EQ(facade_->Initialize(&PowerTest::Run), 0);
    ASSERT_EQ(sim_.FireEvent(0), 0);   // discovery forgotten
    sim_.Reset();                      // the windows count from here
    Scenario(R"({"adapters": [{"handle": 4097}], "faults": {"D3OPSGetAdapterFeaturesEx": {"hold": true, "calls": 1},
                 "D3OPSGetAdapterList": {"result": 5, "skip": 1, "calls": 1}}})");
    int supported = -1;
    std::thread discovery([&] { supported = facade_->NetDetectSupported(); });
    ASSERT_TRUE(sim_.WaitHeld(1));
    EXPECT_EQ(facade_->NetDetectSupported(), 0);   // its list fails
    sim_.ReleaseHeld();
    discovery.join();

    EXPECT_EQ(supported, 1);
    EXPECT_EQ(trace.Count("Net Detect BRCM:  Adapters bound or unbound during discovery, its result is not kept \n"), 0)
        << trace.Dump();
    EXPECT_EQ(facade_->ConfigNetDetectFeature(30, 10), 0);
    EXPECT_EQ(Count("D3OPSGetAdapterList"), 2u);   // the arming asked for no list of its own
}


// An event during each of a discovery's three walks: none is kept, the query answers the last
// walk's finding, and the next operation locates again.
TEST_F(BrcmTest, ADiscoveryStaleInEachOfItsThreeWalksKeepsNothing) {
    zorv::test::TraceCapture trace;
    ASSERT_EQ(facade_->Initialize(&PowerTest::Run), 0);
    sim_.Reset();   // the hold's window counts from here
    Scenario(R"({"adapters": [{"handle": 4097}], "faults": {"D3OPSGetAdapterFeaturesEx": {"hold": true, "calls": 3}}})");
    ASSERT_EQ(sim_.FireEvent(0), 0);   // discovery forgotten
    int supported = -1;
    std::thread discovery([&] { supported = facade_->NetDetectSupported(); });
    for (unsigned walk = 1; walk <= 3; ++walk) {
        ASSERT_TRUE(WaitFor([&] { return Count("D3OPSGetAdapterFeaturesEx") == walk; })) << "walk " << walk;
        ASSERT_TRUE(sim_.WaitHeld(1));
        ASSERT_EQ(sim_.FireEvent(walk % 2 == 1 ? 1 : 0), 0);
        sim_.ReleaseHeld();
    }
    discovery.join();

    EXPECT_EQ(supported, 1);
    EXPECT_EQ(trace.Count("Net Detect BRCM:  Adapters bound or unbound during discovery, its result is not kept \n"), 3)
        << trace.Dump();
    EXPECT_EQ(trace.Count("Net Detect BRCM:  Adapters bound or unbound during 3 discoveries, none is kept \n"), 1);
    EXPECT_EQ(facade_->ConfigNetDetectFeature(30, 10), 0);
    EXPECT_EQ(Count("D3OPSGetAdapterList"), 4u);
}

}  // namespace
}  // namespace brcmtest
