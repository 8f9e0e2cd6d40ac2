// Stops and starts of the call channel while several threads keep calling, as the agent's
// threads do around an Uninitialize and the next Initialize. Once the stop has been handled, a
// waiting or newly issued call must end at once with ND_E_CALL_CANCELLED or
// ND_E_NOT_INITIALIZED, never run into its time-out, and every start after a stop that found its
// thread's end must succeed. The channel's limit is shortened, so that a call left unanswered
// shows as ND_E_TIMEOUT within the run instead of stalling it.
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "netdetect/ELWAWLAN.h"
#include "support/trace_capture.h"
#include "wlanlib/sim_channel_fixture.h"

namespace zp = zorv::platform;
namespace bi = netDetect::BrisenIntf;
using zorv::test::TraceCapture;

namespace {

class StopUnderLoadTest : public zorv::test::SimChannelFixture {};

TEST_F(StopUnderLoadTest, CallsAroundManyStopsAndStartsEndAtOnceAndEveryStartSucceeds) {
    netDetect::testing::CallHooks().waitLimitMs = 5000;
    TraceCapture trace(1, 1);   // only the level-1 and level-3 lines: the run makes many others
    constexpr int kCycles = 150;
    constexpr int kCallers = 6;

    std::atomic<bool> done{false};
    std::mutex resultsMutex;
    std::map<long, int> results;   // result code -> how many calls ended with it
    int wrongValues = 0;
    std::vector<std::thread> callers;
    for (int i = 0; i < kCallers; ++i) {
        callers.emplace_back([&, i] {
            std::map<long, int> mine;
            int wrong = 0;
            while (!done.load()) {
                uint32_t out = 0xFEED;
                long result = i % 2 == 0 ? bi::GetAdapterState(1, &out) : bi::GetRadioState(1, &out);
                ++mine[result];
                if (out != (result == 0 ? 1u : 0xFEEDu)) ++wrong;
            }
            std::lock_guard<std::mutex> lock(resultsMutex);
            for (const auto& entry : mine) results[entry.first] += entry.second;
            wrongValues += wrong;
        });
    }

    int refusedStarts = 0;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        long started = netDetect::StartTarskThread();
        if (started != 0) ++refusedStarts;
        zp::Sleep(cycle % 4);   // let the callers in, more or less deeply
        EXPECT_EQ(Stop(), 0);
        EXPECT_FALSE(netDetect::TarskChannelInUse()) << "cycle " << cycle;
    }
    done.store(true);
    for (std::thread& caller : callers) caller.join();

    EXPECT_EQ(refusedStarts, 0);
    EXPECT_FALSE(trace.Contains("BrisenIntf Tarsk Thread of an earlier start is still running\n"));
    EXPECT_EQ(results[ND_E_TIMEOUT], 0) << "calls ran into their time-out after a stop";
    EXPECT_EQ(wrongValues, 0) << "an out value does not match its call's result";
    for (const auto& entry : results) {
        bool expected = entry.first == 0 || entry.first == ND_E_CALL_CANCELLED || entry.first == ND_E_NOT_INITIALIZED ||
                        entry.first == ND_E_TIMEOUT;
        EXPECT_TRUE(expected) << "result 0x" << std::hex << entry.first << " (" << std::dec << entry.second << " calls)";
    }
    EXPECT_GT(results[0], 0) << "no call was served: the test means nothing";
    RecordProperty("served", results[0]);
    RecordProperty("cancelled", results[ND_E_CALL_CANCELLED]);
    RecordProperty("not_initialized", results[ND_E_NOT_INITIALIZED]);

    // The channel is whole afterwards, with the module's own limit.
    netDetect::testing::CallHooks().Reset();
    ASSERT_EQ(netDetect::StartTarskThread(), 0);
    uint32_t state = 0;
    EXPECT_EQ(bi::GetAdapterState(1, &state), 0);
    EXPECT_EQ(state, 1u);
}

}  // namespace
