// An agent that frees the shipped DLL without Uninitialize (a crash path, a forgotten call):
// the module stays mapped while a thread of its own runs or a callback of its own is registered
// with a library, so the library's next event and the module's own threads find its code, and
// it unmaps once the last of them has ended.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "netdetect/ELWAWLAN.h"

#include "platform/fault_injection.h"
#include "platform/platform.h"
#include "sim_common/simulator_client.h"
#include "support/brcm_sim_install.h"
#include "support/resources.h"
#include "support/tarsk_sim_install.h"

namespace {

namespace zp = zorv::platform;
namespace zt = zorv::platform::testing;

std::atomic<int> g_events{0};
void CountEvent(bool) { ++g_events; }

// The agent's hold on the shipped DLL and the exports it starts with.
class Agent {
public:
    Agent() : path_(std::string(zt::ExecutableDirectory()) + "ZorvNetDetect.dll") {}
    ~Agent() { Free(); }
    Agent(const Agent&) = delete;
    Agent& operator=(const Agent&) = delete;

    bool Load() {
        module_ = zp::LoadLibrary(path_.c_str());
        if (module_ == nullptr) return false;
        getInstance_ = reinterpret_cast<GetInstanceFn>(zp::GetProcAddress(module_, "_ZN9netDetect8ELWAWLAN11GetInstanceEv"));
        freeInstance_ = reinterpret_cast<FreeInstanceFn>(zp::GetProcAddress(module_, "_ZN9netDetect8ELWAWLAN12FreeInstanceEv"));
        initialize_ = reinterpret_cast<InitializeFn>(
            zp::GetProcAddress(module_, "_ZN9netDetect8ELWAWLAN10InitializeEPFljPjE"));
        return getInstance_ && freeInstance_ && initialize_;
    }
    void Free() {
        if (module_ != nullptr) zp::FreeLibrary(module_);
        module_ = nullptr;
    }
    bool Mapped() const { return zt::IsModuleLoaded(path_.c_str()); }

    netDetect::ELWAWLAN* GetInstance() { return getInstance_(); }
    void FreeInstance() { freeInstance_(); }
    long Initialize(netDetect::ELWAWLAN* facade) { return initialize_(facade, nullptr); }
    // The sequence the agent skipped: Uninitialize and FreeInstance on the instance still held,
    // then the free; the module is unmapped at once.
    bool EndCleanly() {
        if (!Load()) return false;
        netDetect::ELWAWLAN* facade = GetInstance();
        facade->Uninitialize();
        FreeInstance();   // this Load's GetInstance
        FreeInstance();   // the one the agent never gave back
        Free();
        return !Mapped();
    }

private:
    using GetInstanceFn = netDetect::ELWAWLAN* (*)();
    using FreeInstanceFn = void (*)();
    using InitializeFn = long (*)(netDetect::ELWAWLAN*, netDetect::PowerTestCallback);
    std::string path_;
    zp::Module module_ = nullptr;
    GetInstanceFn getInstance_ = nullptr;
    FreeInstanceFn freeInstance_ = nullptr;
    InitializeFn initialize_ = nullptr;
};

// Initializes through the agent's freshly loaded DLL, waits until the backend is ready, sets
// the bind-event callback and frees the DLL without Uninitialize.
void InitializeAndFree(Agent& agent) {
    ASSERT_TRUE(agent.Load());
    netDetect::ELWAWLAN* facade = agent.GetInstance();
    ASSERT_NE(facade, nullptr);
    ASSERT_EQ(agent.Initialize(facade), 0);
    ASSERT_TRUE(zorv::test::WaitFor([&] { return facade->NetDetectInitializationDone() != 0; }));
    ASSERT_EQ(facade->ConfigNetDetectFeature(0, 10), 0);
    facade->SetBindEventCallback(&CountEvent);
    agent.Free();
}

class FreedReady : public ::testing::Test {
protected:
    void SetUp() override { g_events = 0; }
};

TEST_F(FreedReady, TheMakersLibrarysNextBindEventFindsTheModule) {
    zorv::test::TarskSimInstall install;
    ASSERT_TRUE(install.Ok()) << install.Error();
    Agent agent;
    InitializeAndFree(agent);
    EXPECT_TRUE(agent.Mapped()) << "unmapped under the call thread";
    ASSERT_EQ(install.Sim().FireEvent(259), 0);
    EXPECT_EQ(g_events.load(), 1);
    EXPECT_TRUE(agent.EndCleanly());
}

TEST_F(FreedReady, BroadcomsNextBindEventFindsTheModule) {
    zorv::test::ScopedBroadcomSimulator installed;
    ASSERT_TRUE(installed.installed());
    zorv::sim::SimulatorClient sim(zorv::test::kBroadcomSimulatorPrefix);
    ASSERT_TRUE(sim.Open(zorv::test::kBroadcomLibraryPath));
    Agent agent;
    InitializeAndFree(agent);
    EXPECT_TRUE(agent.Mapped()) << "unmapped under the library's registration";
    ASSERT_EQ(sim.FireEvent(0), 0);
    EXPECT_EQ(g_events.load(), 1);
    EXPECT_TRUE(agent.EndCleanly());
}

// The deferred initialization retries a library that never lists (5 attempts, 1000 ms apart):
// freed meanwhile, the module stays mapped until that thread and the call thread have ended.
TEST(FreedWhileRetrying, TheModuleGoesOnceItsThreadsHaveEnded) {
    zorv::test::TarskSimInstall install;
    ASSERT_TRUE(install.Ok()) << install.Error();
    ASSERT_TRUE(install.LoadScenarioText(R"({"faults": {"WifiGetAdapterList": {"result": 5}}})"));
    const uint32_t threads = zt::ProcessThreadCount();
    Agent agent;
    ASSERT_TRUE(agent.Load());
    ASSERT_EQ(agent.Initialize(agent.GetInstance()), 0);
    agent.Free();
    EXPECT_TRUE(agent.Mapped()) << "unmapped under the deferred initialization";
    EXPECT_TRUE(zorv::test::WaitFor([&] { return !agent.Mapped(); }, 20000)) << "never unmapped";
    EXPECT_EQ(install.Sim().CallCount("WifiGetAdapterList"), 5u);
    EXPECT_LE(zorv::test::Resources::Settled(threads).threads, threads);
}

}  // namespace
