// Soak: many Initialize/Uninitialize cycles of each backend through the facade, as an agent
// on a machine that sleeps and wakes runs them, with the simulator kept loaded (the test holds
// it), so that only the module's own use of threads, handles and heap is measured. After a
// warm-up, the process may not end the cycles with more of any of them than it began with.
// ZORV_SOAK_CYCLES sets the number of cycles (1000 by default; scripts/test-long.sh runs more).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "netdetect/ELWAWLAN.h"
#include "platform/platform.h"
#include "sim_common/simulator_client.h"
#include "support/brcm_sim_install.h"
#include "support/resources.h"
#include "support/tarsk_sim_install.h"
#include "wlanlib/call_block.h"
#include "wlanlib/call_thread.h"

namespace {

namespace zp = zorv::platform;
namespace zt = zorv::platform::testing;
using netDetect::ELWAWLAN;
using zorv::test::WaitFor;
using zorv::test::Resources;

constexpr int kWarmUpCycles = 20;
// The system creates a few objects of its own once, at a moment nobody chooses (under Wine one
// event and 256 bytes appear once somewhere in the first thousand maker's-library cycles and
// never again, also over 3000). The slack absorbs such one-time objects; a leak of one handle
// per 300 cycles, or of a few bytes per cycle, exceeds it over 1000 cycles.
constexpr uint32_t kHandleSlack = 2;
constexpr uint64_t kHeapSlackBytes = 4096;
constexpr const char* kOneTarskAdapter = R"({"adapters": [{"id": 1, "type": 71}]})";
constexpr const char* kOneBrcmAdapter =
    R"({"adapters": [{"handle": 4097, "mac": "00:10:18:5a:7e:01", "name": "wlan0", "type": 1, "net_detect": 1}]})";

int Cycles() {
    const char* text = std::getenv("ZORV_SOAK_CYCLES");
    const int cycles = text ? std::atoi(text) : 0;
    return cycles > 0 ? cycles : 1000;
}

// The warm-up, then Cycles() measured cycles. `fresh` runs before every cycle and empties the
// simulator's journal, which records every call and would otherwise grow the heap itself.
void Soak(const std::function<void()>& fresh, const std::function<void(int)>& cycle) {
    auto run = [&](int count) {
        for (int i = 0; i < count && !::testing::Test::HasFatalFailure(); ++i) {
            fresh();
            cycle(i);
        }
        fresh();
    };
    run(kWarmUpCycles);
    const Resources before = Resources::Now();
    run(Cycles());
    if (::testing::Test::HasFatalFailure()) return;
    const Resources after = Resources::Settled(before.threads);
    std::printf("%d cycles: %s -> %s\n", Cycles(), ToText(before).c_str(), ToText(after).c_str());
    EXPECT_LE(after.threads, before.threads) << before << " -> " << after;
    EXPECT_LE(after.handles, before.handles + kHandleSlack) << before << " -> " << after;
    EXPECT_LE(after.heapBytes, before.heapBytes + kHeapSlackBytes) << before << " -> " << after;
    EXPECT_EQ(netDetect::testing::CallHooks().liveCallBlocks.load(), 0);
    EXPECT_FALSE(netDetect::TarskChannelInUse());
}

class SoakTest : public ::testing::Test {
protected:
    void SetUp() override {
        facade_ = ELWAWLAN::GetInstance();
        ASSERT_NE(facade_, nullptr);
    }
    void TearDown() override {
        facade_->Uninitialize();
        ELWAWLAN::FreeInstance();
    }
    ELWAWLAN* facade_ = nullptr;
};

TEST_F(SoakTest, MakersLibraryCycles) {
    zorv::test::TarskSimInstall install;
    ASSERT_TRUE(install.Ok()) << install.Error();
    zorv::sim::SimulatorClient& sim = install.Sim();
    Soak(
        [&] {
            sim.Reset();
            ASSERT_EQ(sim.LoadScenarioText(kOneTarskAdapter), 0) << sim.LastError();
        },
        [&](int i) {
            ASSERT_EQ(facade_->Initialize(nullptr), 0) << "cycle " << i;
            // The deferred initialization ends with the event registration.
            ASSERT_TRUE(WaitFor([&] { return sim.CallCount("RegisterHalvexCallback") > 0; })) << "cycle " << i;
            ASSERT_EQ(facade_->Uninitialize(), 0) << "cycle " << i;
        });
    EXPECT_EQ(install.Outstanding(), 0u);
    EXPECT_EQ(install.DoubleFrees(), 0u);
}

TEST_F(SoakTest, BroadcomLibraryCycles) {
    zorv::test::ScopedBroadcomSimulator installed;
    ASSERT_TRUE(installed.installed());
    {
        zorv::sim::SimulatorClient sim(zorv::test::kBroadcomSimulatorPrefix);
        ASSERT_TRUE(sim.Open(zorv::test::kBroadcomLibraryPath));
        Soak(
            [&] {
                sim.Reset();
                ASSERT_EQ(sim.LoadScenarioText(kOneBrcmAdapter), 0) << sim.LastError();
            },
            [&](int i) {
                ASSERT_EQ(facade_->Initialize(nullptr), 0) << "cycle " << i;
                ASSERT_EQ(facade_->NetDetectSupported(), 1) << "cycle " << i;
                ASSERT_EQ(facade_->Uninitialize(), 0) << "cycle " << i;
            });
    }
}

}  // namespace
