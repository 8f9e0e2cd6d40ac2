// Several threads issue calls at once against a library whose delays straddle the channel's
// (shortened) limit: every caller must get its own call's answer or ND_E_TIMEOUT, never the
// answer of another call, and a timed-out caller's out value stays as it was. The thread's
// signal of an answer is held back a little, so that answers given just before a caller's
// time-out are signalled into the next caller's wait.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "netdetect/ELWAWLAN.h"
#include "wlanlib/sim_channel_fixture.h"

namespace bi = netDetect::BrisenIntf;

namespace {

class AnswerRaceTest : public zorv::test::SimChannelFixture {};

TEST_F(AnswerRaceTest, EveryCallerGetsItsOwnAnswerOrTheTimeout) {
    // Four adapters whose adapter states tell them apart; three state queries that fail with
    // codes of their own. The delays sit on both sides of the 40 ms limit.
    Scenario(R"({
        "adapters": [ {"id": 1, "adapter_state": 1001}, {"id": 2, "adapter_state": 1002},
                      {"id": 3, "adapter_state": 1003}, {"id": 4, "adapter_state": 1004} ],
        "faults": {
            "GetAdapterState": {"delay_ms": 36},
            "GetRadioState": {"result": 81, "delay_ms": 44},
            "GetHwRadioState": {"result": 82, "delay_ms": 30},
            "GetAssociationStatus": {"result": 83, "delay_ms": 50}
        }
    })");
    ASSERT_EQ(netDetect::StartTarskThread(), 0);
    netDetect::testing::CallHooks().waitLimitMs = 40;
    // An answer given near a caller's time-out is signalled late, into the next caller's wait.
    netDetect::testing::CallHooks().answerSignalDelayMs = 8;

    struct Caller {
        long (*call)(uint32_t adapter, uint32_t* out);
        uint32_t adapter;
        long ownResult;
        uint32_t ownValue;   // the out value of its own answer (result 0 only)
    } callers[] = {
        {&bi::GetAdapterState, 1, 0, 1001},
        {&bi::GetAdapterState, 2, 0, 1002},
        {&bi::GetAdapterState, 3, 0, 1003},
        {&bi::GetRadioState, 4, 81, 0},
        {&bi::GetHwRadioState, 1, 82, 0},
        {&bi::GetAssociationStatus, 2, 83, 0},
    };
    constexpr int kRounds = 40;
    std::atomic<int> answered{0};
    std::atomic<int> timedOut{0};
    std::vector<std::thread> threads;
    for (const Caller& caller : callers) {
        threads.emplace_back([&answered, &timedOut, caller] {
            for (int round = 0; round < kRounds; ++round) {
                uint32_t out = 0xFEEDu;
                long result = caller.call(caller.adapter, &out);
                if (result == ND_E_TIMEOUT) {
                    ++timedOut;
                    EXPECT_EQ(out, 0xFEEDu) << "a timed-out caller's out value was written";
                } else {
                    ++answered;
                    EXPECT_EQ(result, caller.ownResult) << "adapter " << caller.adapter << " got another call's answer";
                    EXPECT_EQ(out, caller.ownResult == 0 ? caller.ownValue : 0xFEEDu);
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    // The delays must have put calls on both sides of the limit for the test to mean anything.
    EXPECT_GT(answered.load(), 0);
    EXPECT_GT(timedOut.load(), 0);
    RecordProperty("answered", answered.load());
    RecordProperty("timed_out", timedOut.load());

    // The channel is whole afterwards: a call with the real limit gets its own answer.
    netDetect::testing::CallHooks().Reset();
    uint32_t state = 0;
    EXPECT_EQ(bi::GetAdapterState(4, &state), 0);
    EXPECT_EQ(state, 1004u);
}

}  // namespace
