// The simulators' shared machinery: fault windows, scenario loading with its "faults" object,
// the journal, and event delivery on a thread of the simulator's own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/platform.h"
#include "platform/portability.h"
#include "platform/testing/test_helpers.h"
#include "sim_common/simulator_client.h"
#include "sim_common/simulator_core.h"

namespace zs = zorv::sim;
namespace zt = zorv::platform::testing;

// The tests drive the shared classes directly, without loading a simulator library. FaultTable
// counts calls by name and decides which of them fail; SimulatorCore joins such faults with a
// scenario and a journal behind Enter; EventThread runs a callback on a thread of its own. The
// core's test depends on its order, since later steps check what an earlier load or reset left
// behind.
TEST(SimFaultTable, RuleAppliesToItsWindowOfCallsOnly) {
    zs::FaultTable faults;
    // For Open, skip 1 and calls 2 mean that call 1 passes, calls 2 and 3 fail and call 4 passes
    // again.
    faults.Load(zs::Json::parse(R"({"Open": {"result": 2147746815, "skip": 1, "calls": 2, "null_out": true},
                                    "Read": {"result": 5}})"));
    std::vector<bool> fails;
    for (int i = 0; i < 4; ++i) fails.push_back(faults.OnCall("Open").fails);
    EXPECT_EQ(fails, (std::vector<bool>{false, true, true, false}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(faults.OnCall("Read").result, 5);   // calls 0: every call
    EXPECT_FALSE(faults.OnCall("Close").fails);
    // Calls that pass are counted as well as those that fail.
    EXPECT_EQ(faults.CallCount("Open"), 4u);

    faults.ResetCounts();
    // ResetCounts keeps the rules but starts their windows again. The comma drops the outcome of
    // call 1, which is skipped, and keeps that of call 2.
    zs::FaultOutcome second = (faults.OnCall("Open"), faults.OnCall("Open"));
    EXPECT_TRUE(second.fails);
    EXPECT_TRUE(second.nullOut);
    // 2147746815 is 0x800403FF, which is above the largest signed 32-bit value and so wraps to a
    // negative result.
    EXPECT_EQ(second.result, zorv::ResultCode(0x800403FFu));   // unsigned codes become 32-bit signed
    EXPECT_EQ(second.callNumber, 2u);
}

TEST(SimCore, ScenarioFromEnvironmentBringsItsFaultsAndResetRereadsIt) {
    char path[512];
    // The format puts no separator before the file name, so the directory has to end with one.
    std::snprintf(path, sizeof path, "%ssim_common_test_scenario.json", zt::ExecutableDirectory());
    ASSERT_TRUE(zt::WriteFileAt(path, R"({"answer": 42, "faults": {"Open": {"result": 7, "delay_ms": 20}}})"));
    ASSERT_TRUE(zt::SetEnvironment("ZORV_SIM_COMMON_TEST_SCENARIO", path));
    zs::SimulatorCore core("ZORV_SIM_COMMON_TEST_SCENARIO", "ZORV_SIM_COMMON_TEST");
    int loads = 0;
    // Adds 1 only for a scenario whose answer is 42, so the text scenario loaded later does not
    // count.
    core.SetLoadHook([&](const zs::Json& scenario) { loads += scenario.value("answer", 0) == 42; });

    auto start = std::chrono::steady_clock::now();
    // The length is passed because the bytes contain zeros, which would end a C string.
    zs::FaultOutcome outcome = core.Enter("Open", {{"record", zs::HexBytes("\x00\x00\x01\x00", 4)}});
    // The scenario asks for 20 ms; the lower bound of 15 leaves room for coarse timers.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(15));
    EXPECT_TRUE(outcome.fails);
    EXPECT_EQ(outcome.result, 7);
    EXPECT_EQ(loads, 1);

    zs::Json journal = zs::Json::parse(core.Journal().ToJson());
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0]["call"], "Open");
    EXPECT_EQ(zs::ReadU32(zs::DecodeHex(journal[0]["args"]["record"]), 0), 0x10000u);
    // The call number is added by the core; the test did not pass it.
    EXPECT_EQ(journal[0]["args"]["n"], 1);

    // A scenario from text replaces the faults; Reset reads the environment's file again.
    ASSERT_TRUE(core.Scenario().LoadText(R"({"faults": {}})"));
    EXPECT_FALSE(core.Enter("Open").fails);
    EXPECT_FALSE(core.Scenario().LoadText("not json"));
    EXPECT_FALSE(core.Scenario().LastError().empty());
    core.Reset();
    EXPECT_EQ(core.Journal().Count("Open"), 0u);
    EXPECT_TRUE(core.Enter("Open").fails);
    // One load of the file at the start and one for the reset.
    EXPECT_EQ(loads, 2);
    zt::SetEnvironment("ZORV_SIM_COMMON_TEST_SCENARIO", nullptr);
    zt::DeleteFileAt(path);
}

// The first entry point of a process loads the scenario; one that another thread enters
// meanwhile must find the whole load done, the simulator's model included, not the default.
TEST(SimCore, AnEntryPointDuringTheFirstLoadWaitsForItsListener) {
    zs::SimulatorCore core("ZORV_SIM_COMMON_TEST_UNSET", "ZORV_SIM_COMMON_TEST");
    std::atomic<bool> inHook{false}, hookDone{false};
    core.SetLoadHook([&](const zs::Json&) {
        inHook = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        hookDone = true;
    });
    std::thread first([&] { core.Enter("Open"); });
    while (!inHook) std::this_thread::yield();
    core.Enter("Open");
    EXPECT_TRUE(hookDone) << "an entry point went on before the scenario's load hook had run";
    first.join();
}

TEST(SimEventThread, DeliversOnItsOwnThread) {
    zs::EventThread events;
    EXPECT_FALSE(events.Fire(0));   // nothing registered
    std::atomic<uint32_t> thread{0};
    std::atomic<int> finished{0};
    events.SetCallback([&](long) {
        thread = zorv::platform::CurrentThreadId();
        ++finished;
    });
    ASSERT_TRUE(events.Fire(1));
    EXPECT_EQ(finished.load(), 1);
    EXPECT_NE(thread.load(), zorv::platform::CurrentThreadId());
    EXPECT_EQ(events.LastDeliveryThread(), thread.load());
    events.ClearCallback(false);
    EXPECT_FALSE(events.Fire(0));
}

// A deregistration under the rule "wait_for_callbacks" returns only once the delivery in
// progress on another thread has returned; without it, at once. One made inside the callback
// never waits for its own delivery.
TEST(SimEventThread, ClearWaitsForADeliveryInProgressOnlyUnderTheRule) {
    for (bool waits : {false, true}) {
        SCOPED_TRACE(waits ? "waiting" : "plain");
        zs::EventThread events;
        std::atomic<bool> inside{false}, leave{false}, cleared{false}, clearedWhileInside{false};
        events.SetCallback([&](long) {
            inside = true;
            while (!leave) std::this_thread::yield();
            // The other deregistration has had its chance to return.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            clearedWhileInside = cleared.load();
        });
        ASSERT_TRUE(events.Fire(0, /*wait=*/false));
        while (!inside) std::this_thread::yield();
        std::thread clearer([&] {
            events.ClearCallback(waits);
            cleared = true;
        });
        while (events.HasCallback()) std::this_thread::yield();
        leave = true;
        clearer.join();
        events.Drain();
        EXPECT_EQ(clearedWhileInside.load(), !waits);
        EXPECT_FALSE(events.Fire(0));
    }
    zs::EventThread events;
    std::atomic<bool> returned{false};
    events.SetCallback([&](long) {
        events.ClearCallback(true);
        returned = true;
    });
    ASSERT_TRUE(events.Fire(0));
    EXPECT_TRUE(returned.load());
}
