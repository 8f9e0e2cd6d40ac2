// A library that delivers a bind event inside one of its own calls, on the thread that called it,
// to an agent whose bind-event callback calls back into the module. For each entry point of
// either backend and each thing the callback does, the outer operation and the callback answer
// as when the same event comes on a thread of the library's own during that call (the call held
// in the library meanwhile), nothing waits for the call layer's time limits, and every call ends
// far inside one second.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "netdetect/ELWAWLAN.h"
#include "platform/platform.h"
#include "platform/testing/test_helpers.h"
#include "rules/event_callbacks.h"
#include "sim_common/simulator_client.h"
#include "support/agent_reaction.h"
#include "support/brcm_sim_install.h"
#include "support/resources.h"
#include "support/tarsk_sim_install.h"
#include "support/trace_capture.h"

using netDetect::ELWAWLAN;

namespace {

using zorv::test::AgentReaction;
using zorv::test::WaitFor;

constexpr uint64_t kFarInsideMs = 1000;
constexpr uint32_t kSettleMs = 300;   // how long a held call lets a library thread's callback wait for it

enum class Backend { Makers, Broadcom };
// The agent's operation whose library call delivers the event.
enum class Outer { DeferredInitialization, Initialize, NetDetectWoWLAN, RemoteWakeWoWLAN, Discovery, Arm, WakeReason,
                   Uninitialize };
enum class Action { InitializationDone, Supported, Arm, Uninitialize };
enum class Delivery { OnCaller, OnLibraryThread };

struct EntryPoint {
    Backend backend;
    const char* name;
    Outer outer;
};

constexpr EntryPoint kEntryPoints[] = {
    {Backend::Makers, "RegisterHalvexCallback", Outer::DeferredInitialization},
    {Backend::Makers, "WifiGetAdapterList", Outer::NetDetectWoWLAN},
    {Backend::Makers, "GetAdapterFeatures", Outer::NetDetectWoWLAN},
    {Backend::Makers, "WifiIsNetDetectSupported", Outer::NetDetectWoWLAN},
    {Backend::Makers, "WifiIsRemoteWakeSupported", Outer::RemoteWakeWoWLAN},
    {Backend::Makers, "WifiSetNetDetectState", Outer::Arm},
    {Backend::Makers, "WifiQueryWakeData", Outer::WakeReason},
    {Backend::Makers, "DeregisterHalvexCallback", Outer::Uninitialize},
    {Backend::Broadcom, "D3OPSRegisterCallback", Outer::Initialize},
    {Backend::Broadcom, "D3OPSGetAdapterList", Outer::Discovery},
    {Backend::Broadcom, "D3OPSGetAdapterFeaturesEx", Outer::Discovery},
    {Backend::Broadcom, "D3OPSWifiSetNetDetectState", Outer::Arm},
    {Backend::Broadcom, "D3OPSWifiQueryWakeData", Outer::WakeReason},
    {Backend::Broadcom, "D3OPSDeregisterCallback", Outer::Uninitialize},
};
constexpr Action kActions[] = {Action::InitializationDone, Action::Supported, Action::Arm, Action::Uninitialize};
constexpr const char* kActionNames[] = {"NetDetectInitializationDone", "NetDetectSupported", "ConfigNetDetectFeature",
                                        "Uninitialize"};

long PowerTestPasses(unsigned int, unsigned int* powerEnabled) {
    *powerEnabled = 1;
    return 0;
}

// What one run saw.
struct Outcome {
    long outer = -1;
    uint64_t outerMs = 0;
    bool called = false;          // the agent's callback ran
    long answer = -1;             // what the module answered it
    uint64_t answerMs = 0;
    bool eventOnCaller = false;   // the library delivered it on the thread of the entry point's call
    int timeouts = 0;             // the call layer's time-out lines
};

uint64_t Now() { return zorv::platform::TickCount(); }

// One agent with one backend's simulator installed where the module looks.
class Bench {
public:
    explicit Bench(Backend backend) : backend_(backend) {
        if (backend == Backend::Makers) {
            tarsk_ = std::make_unique<zorv::test::TarskSimInstall>();
            ok_ = tarsk_->Ok();
        } else {
            brcm_ = std::make_unique<zorv::test::ScopedBroadcomSimulator>();
            ok_ = brcm_->installed() && brcmClient_.Open(zorv::test::kBroadcomLibraryPath);
        }
        facade_ = ELWAWLAN::GetInstance();
    }
    ~Bench() {
        facade_->Uninitialize();
        netDetect::AwaitDeferredUninitializations();
        while (ELWAWLAN::m_ClassReferenceCount > 0) ELWAWLAN::FreeInstance();
        brcmClient_.Close();
    }
    bool Ok() const { return ok_ && facade_ != nullptr; }
    zorv::sim::SimulatorClient& Sim() { return tarsk_ ? tarsk_->Sim() : brcmClient_; }
    ELWAWLAN& Facade() { return *facade_; }
    // The scenario of one healthy adapter, with `rule` (a JSON object's fields) for `entryPoint`;
    // the journal and the call counts start afresh.
    bool Scenario(const char* entryPoint, const std::string& rule) {
        const char* adapters = backend_ == Backend::Makers ? R"([{"id": 1, "type": 71}])"
                                                           : R"([{"handle": 4097, "type": 1, "net_detect": 1}])";
        Sim().Reset();
        return Sim().LoadScenarioText(std::string(R"({"adapters": )") + adapters + R"(, "faults": {")" + entryPoint +
                                      R"(": {)" + rule + "}}}") == 0;
    }
    unsigned Outstanding() { return tarsk_ ? tarsk_->Outstanding() : 0; }

private:
    Backend backend_;
    bool ok_ = false;
    std::unique_ptr<zorv::test::TarskSimInstall> tarsk_;
    std::unique_ptr<zorv::test::ScopedBroadcomSimulator> brcm_;
    zorv::sim::SimulatorClient brcmClient_{zorv::test::kBroadcomSimulatorPrefix};
    ELWAWLAN* facade_ = nullptr;
};

long RunAction(ELWAWLAN& facade, Action action) {
    switch (action) {
        case Action::InitializationDone: return facade.NetDetectInitializationDone();
        case Action::Supported: return facade.NetDetectSupported();
        case Action::Arm: return facade.ConfigNetDetectFeature(0, 10);
        case Action::Uninitialize: return facade.Uninitialize();
    }
    return -1;
}

// The outer operation. The deferred initialization's answer is NetDetectInitializationDone once
// its tail is over (after an Uninitialize in the callback, once the module has let go).
long RunOuter(ELWAWLAN& facade, Outer outer, Action action) {
    switch (outer) {
        case Outer::DeferredInitialization: {
            long started = facade.Initialize(&PowerTestPasses);
            if (started != 0) return started;
            if (action == Action::Uninitialize) {
                WaitFor([] { return AgentReaction::returned.load(); });
                netDetect::AwaitDeferredUninitializations();
            } else {
                WaitFor([&] { return facade.NetDetectInitializationDone() != 0; });
            }
            return facade.NetDetectInitializationDone();
        }
        case Outer::Initialize: return facade.Initialize(&PowerTestPasses);
        case Outer::NetDetectWoWLAN: return facade.IsNDWoWLANSupported();
        case Outer::RemoteWakeWoWLAN: return facade.IsRWWoWLANSupported();
        case Outer::Discovery: return facade.NetDetectSupported();
        case Outer::Arm: return facade.ConfigNetDetectFeature(0, 10);
        case Outer::WakeReason: return facade.GetWakeReason();
        case Outer::Uninitialize: return facade.Uninitialize();
    }
    return -1;
}

Outcome RunRow(const EntryPoint& entry, Action action, Delivery delivery) {
    Outcome outcome;
    Bench bench(entry.backend);
    EXPECT_TRUE(bench.Ok());
    if (!bench.Ok()) return outcome;
    ELWAWLAN& facade = bench.Facade();
    const bool makers = entry.backend == Backend::Makers;
    const long bindEvent = makers ? 259 : 0;
    const bool beforeInitialize = entry.outer == Outer::DeferredInitialization || entry.outer == Outer::Initialize;
    // On a library thread: the call waits in the library meanwhile (a registration once stored).
    const std::string rule = delivery == Delivery::OnCaller
                                 ? R"("calls": 1, "event_on_caller": )" + std::to_string(bindEvent)
                             : beforeInitialize ? R"("calls": 1, "hold_after_output": true)"
                                                : R"("calls": 1, "hold": true)";

    AgentReaction::Reset();
    AgentReaction::reaction = [&] {
        outcome.called = true;
        uint64_t start = Now();
        outcome.answer = RunAction(facade, action);
        outcome.answerMs = Now() - start;
    };
    if (beforeInitialize) {
        EXPECT_TRUE(bench.Scenario(entry.name, rule)) << bench.Sim().LastError();
        facade.SetBindEventCallback(&zorv::test::ReactingCallback);
    } else {
        EXPECT_TRUE(bench.Scenario(entry.name, "")) << bench.Sim().LastError();
        EXPECT_EQ(facade.Initialize(&PowerTestPasses), 0);
        EXPECT_TRUE(WaitFor([&] { return facade.NetDetectInitializationDone() != 0; }));
        // Broadcom's discovery is over once Initialize returns: an event forgets it, so that the
        // outer operation discovers.
        if (entry.outer == Outer::Discovery) {
            EXPECT_EQ(bench.Sim().FireEvent(bindEvent), 0);
        }
        EXPECT_TRUE(bench.Scenario(entry.name, rule)) << bench.Sim().LastError();
        facade.SetBindEventCallback(&zorv::test::ReactingCallback);
    }

    zorv::test::TraceCapture trace;
    std::thread outer([&] {
        uint64_t start = Now();
        outcome.outer = RunOuter(facade, entry.outer, action);
        outcome.outerMs = Now() - start;
    });
    if (delivery == Delivery::OnLibraryThread) {
        EXPECT_TRUE(bench.Sim().WaitHeld(1, 10000));
        EXPECT_EQ(bench.Sim().FireEvent(bindEvent, /*wait=*/false), 0);
        // A callback whose action needs the library waits for the held call: it is let go after a
        // moment. Every other one returns meanwhile (after Uninitialize began, none is called).
        const bool waitsForTheCall =
            action == Action::Supported || (action == Action::Arm && !beforeInitialize) || entry.outer == Outer::Uninitialize;
        WaitFor([] { return AgentReaction::returned.load(); }, waitsForTheCall ? kSettleMs : 10000);
        bench.Sim().ReleaseHeld();
    }
    outer.join();
    if (outcome.called) {
        EXPECT_TRUE(WaitFor([] { return AgentReaction::returned.load(); }));
    }
    netDetect::AwaitDeferredUninitializations();

    auto calls = bench.Sim().Journal(entry.name);
    auto events = bench.Sim().Journal("event");
    EXPECT_FALSE(calls.empty());
    EXPECT_FALSE(events.empty()) << "no event delivered";
    if (!calls.empty() && !events.empty()) {
        outcome.eventOnCaller = events[0]["thread"] == calls[0]["thread"];
    }
    outcome.timeouts = trace.Count("BrisenIntf Interface Timeout obtaining Semaphore\n") +
                       trace.Count("BrisenIntf Interface Timeout Waiting for Result\n");
    facade.Uninitialize();
    netDetect::AwaitDeferredUninitializations();
    EXPECT_EQ(bench.Outstanding(), 0u) << "lists or wake data were not given back";
    AgentReaction::Reset();
    return outcome;
}

// Every entry point of both backends times every action of the callback, one row each.
TEST(EventsInsideLibraryCalls, AnswerAsOnALibraryThreadAndNothingWaitsForItself) {
    // The call layer's time-out lines are information lines.
    ASSERT_TRUE(zorv::platform::testing::RegistrySetDword("Software\\Halvex\\Zorv\\Always Updated", "LoggingLevel", 6));
    ASSERT_TRUE(zorv::platform::testing::RegistrySetDword("Software\\Halvex\\Zorv\\Always Updated", "LoggingEnabled", 1));
    for (const EntryPoint& entry : kEntryPoints) {
        for (Action action : kActions) {
            SCOPED_TRACE(std::string(entry.name) + " x " + kActionNames[static_cast<int>(action)]);
            const Outcome reference = RunRow(entry, action, Delivery::OnLibraryThread);
            const Outcome inside = RunRow(entry, action, Delivery::OnCaller);
            EXPECT_TRUE(inside.eventOnCaller) << "the simulator did not deliver on the calling thread";
            EXPECT_FALSE(reference.eventOnCaller);
            EXPECT_EQ(inside.outer, reference.outer) << "the outer operation's answer";
            EXPECT_EQ(inside.called, entry.outer != Outer::Uninitialize) << "events are closed once it begins";
            EXPECT_EQ(reference.called, inside.called);
            EXPECT_EQ(inside.answer, reference.answer) << "the callback's answer";
            EXPECT_LT(inside.outerMs, kFarInsideMs);
            EXPECT_LT(inside.answerMs, kFarInsideMs);
            EXPECT_EQ(inside.timeouts, 0);
            EXPECT_EQ(reference.timeouts, 0);
        }
    }
}

}  // namespace
