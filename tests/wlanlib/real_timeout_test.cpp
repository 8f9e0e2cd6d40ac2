// The channel's real 10000 ms result limit, with the module's own limit in force (the fixture
// puts the module's constant back, it holds no copy of its own): a library call that takes 15 s.
#include <gtest/gtest.h>

#include "netdetect/ELWAWLAN.h"
#include "support/trace_capture.h"
#include "wlanlib/sim_channel_fixture.h"

namespace bi = netDetect::BrisenIntf;
using zorv::test::TraceCapture;
using zorv::test::TypedCallLine;

namespace {

class RealTimeoutTest : public zorv::test::SimChannelFixture {};

TEST_F(RealTimeoutTest, ACallOfFifteenSecondsTimesOutAndTheNextCallerGetsItsOwnAnswer) {
    Scenario(R"({"faults": {"GetRadioState": {"result": 113, "delay_ms": 15000}}})");
    ASSERT_EQ(netDetect::StartTarskThread(), 0);   // the load is request 1
    TraceCapture trace;

    uint32_t radio = 9;
    const uint64_t start = zorv::platform::TickCount();   // the clock the channel's wait runs on
    EXPECT_EQ(bi::GetRadioState(1, &radio), ND_E_TIMEOUT);   // request 2
    const uint64_t waited = zorv::platform::TickCount() - start;
    EXPECT_GE(waited, 10000u);
    EXPECT_LT(waited, 12000u) << "the caller waited for more than its limit";
    EXPECT_EQ(radio, 9u);
    EXPECT_TRUE(trace.Contains("BrisenIntf Interface Timeout Waiting for Result\n", "netDetect::ExecuteTarskCall", 6));
    EXPECT_TRUE(trace.Contains(TypedCallLine("GetRadioState", ND_E_TIMEOUT)));

    // Issued while the late call still runs: served once it returns, with its own answer.
    uint32_t state = 0;
    EXPECT_EQ(bi::GetAdapterState(1, &state), 0);   // request 3
    EXPECT_EQ(state, 1u);
    EXPECT_TRUE(trace.Contains("BrisenIntf: Tarsk Thread call ID has timed out 0x3\n", "netDetect::TarskThreadProc", 6))
        << trace.Dump();
    EXPECT_FALSE(trace.Contains(TypedCallLine("GetAdapterState", 113)));
}

}  // namespace
