// The channel's real 10000 ms stop limit: a stop during a library call of 12 s gives up
// waiting for the thread, and a new start is refused until that thread has ended.
#include <thread>

#include <gtest/gtest.h>

#include "netdetect/ELWAWLAN.h"
#include "support/trace_capture.h"
#include "wlanlib/sim_channel_fixture.h"

namespace zp = zorv::platform;
namespace bi = netDetect::BrisenIntf;
using zorv::test::TraceCapture;

namespace {

class StopTimeoutTest : public zorv::test::SimChannelFixture {};

TEST_F(StopTimeoutTest, AStopThatGivesUpLeavesTheChannelToTheOldThreadUntilItEnds) {
    Scenario(R"({"faults": {"GetRadioState": {"delay_ms": 12000}}})");
    ASSERT_EQ(netDetect::StartTarskThread(), 0);
    std::thread caller([] {
        uint32_t radio = 0;
        EXPECT_EQ(bi::GetRadioState(1, &radio), ND_E_TIMEOUT);
    });
    zp::Sleep(500);
    EXPECT_EQ(Stop(), 0);   // gives up after 10000 ms; the call runs until 12 s
    caller.join();
    EXPECT_TRUE(netDetect::TarskChannelInUse());

    TraceCapture trace;
    EXPECT_EQ(netDetect::StartTarskThread(), ND_E_SYNC_CREATE);
    EXPECT_TRUE(trace.Contains("BrisenIntf Tarsk Thread of an earlier start is still running\n",
                               "netDetect::StartTarskThread", 3));

    // A later stop finds the thread ended and closes the channel; then a start succeeds.
    EXPECT_EQ(Stop(), 0);
    EXPECT_FALSE(netDetect::TarskChannelInUse());
    EXPECT_TRUE(trace.Contains("BrisenIntf Exiting Thread Proc\n", "netDetect::TarskThreadProc", 6));
    Sim().Reset();
    EXPECT_EQ(netDetect::StartTarskThread(), 0);
    uint32_t radio = 0;
    EXPECT_EQ(bi::GetRadioState(1, &radio), 0);
    EXPECT_EQ(radio, 1u);
}

}  // namespace
