// Where the maker's backend runs the agent's power test, as the public header promises: on
// the thread that called the operation, inside the operations that arm or disarm a wake
// feature, with the argument each gives it; never in the operations that do not, nor in the
// deferred initialization. And what its answer does where it runs as part of another
// operation: a deconfiguration before arming Net Detect, the one that ends
// GetRemoteWakeReason.
#include "brisen_fixture.h"

#include <thread>

#include "platform/platform.h"

namespace brisen_test {
namespace {

using netDetect::ELWAWLAN;

// The agent's power test of these cases: what it was called with and on which thread, and how
// it answers (it fails, or reports the power off, for one argument only).
struct Recorder {
    std::vector<unsigned> arguments;
    std::vector<uint32_t> threads;
    int failFor = -1;       // returns 5 for this argument
    int powerOffFor = -1;   // writes 2 for this argument
    bool writes = true;     // false: returns 0 without writing powerEnabled

    static long Run(unsigned int argument, unsigned int* powerEnabled);
};
Recorder g_recorder;

long Recorder::Run(unsigned int argument, unsigned int* powerEnabled) {
    g_recorder.arguments.push_back(argument);
    g_recorder.threads.push_back(zorv::platform::CurrentThreadId());
    if (static_cast<int>(argument) == g_recorder.failFor) return 5;
    if (g_recorder.writes) *powerEnabled = static_cast<int>(argument) == g_recorder.powerOffFor ? 2 : 1;
    return 0;
}

// One adapter doing both features; woken by a 4-byte packet.
constexpr const char* kPacketWake =
    R"({"adapters": [{"id": 1, "type": 71}], "wake": {"code": 11, "packet": "00112233"}})";

enum class Before { Nothing, ArmNetDetect, ConfigureRemoteWake };

struct Case {
    const char* name;
    Before before;
    long (*operation)(ELWAWLAN& module);
    long result;
    std::vector<unsigned> arguments;   // the power test's calls, in order
    int failFor = -1;
    int powerOffFor = -1;
    bool writes = true;
    const char* line = nullptr;        // a line the operation traces under the backend's name
    const char* lineRoutine = nullptr;
};

unsigned char g_block[2708];

long WakeReasonPacket(ELWAWLAN& module) {
    netDetect::_ELWA_WAKE_REASON reason = netDetect::ELWA_WAKE_NONE;
    unsigned long length = 0;
    unsigned char* packet = nullptr;
    long result = module.GetRemoteWakeReason(reason, length, &packet);
    if (packet != nullptr) zorv::platform::FreeAgentMemory(packet);
    return result == 0 && reason == netDetect::ELWA_WAKE_PACKET && length == 4 ? 0 : result == 0 ? -1 : result;
}

class PowerTestCalls : public BrisenTest, public ::testing::WithParamInterface<Case> {};

TEST_P(PowerTestCalls, RunOnTheCallersThreadWithTheOperationsArgument) {
    const Case& row = GetParam();
    g_recorder = Recorder{};
    Scenario(kPacketWake);
    ASSERT_EQ(facade_->Initialize(&Recorder::Run), 0);
    ASSERT_TRUE(WaitForDeferredEnd());
    if (row.before == Before::ArmNetDetect) {
        ASSERT_EQ(facade_->ConfigNetDetectFeature(30, 60), 0);
    }
    if (row.before == Before::ConfigureRemoteWake) {
        ASSERT_EQ(facade_->ConfigRW(3, g_block), 0);
    }
    ResetJournal();
    trace_.Clear();
    g_recorder = Recorder{};
    g_recorder.failFor = row.failFor;
    g_recorder.powerOffFor = row.powerOffFor;
    g_recorder.writes = row.writes;

    // The agent's call, on a thread of the agent's other than the test's main thread.
    long result = 0;
    uint32_t caller = 0;
    std::thread agent([&] {
        caller = zorv::platform::CurrentThreadId();
        result = row.operation(*facade_);
    });
    agent.join();

    EXPECT_EQ(result, row.result);
    EXPECT_EQ(g_recorder.arguments, row.arguments);
    for (uint32_t thread : g_recorder.threads) EXPECT_EQ(thread, caller) << "the power test ran on another thread";
    if (row.line != nullptr) {
        EXPECT_TRUE(trace_.Contains(row.line, Fn(row.lineRoutine).c_str())) << trace_.Dump();
    }
    if (row.result == ND_E_DRIVER_CALL_FAILED) {
        EXPECT_EQ(Count("WifiSetNetDetectState"), 0u) << "armed";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Operations, PowerTestCalls,
    ::testing::Values(
        Case{"ArmingNetDetect", Before::Nothing, [](ELWAWLAN& m) { return m.ConfigNetDetectFeature(30, 60); }, 0, {1}},
        // Remote Wake is deconfigured first, with its own power test.
        Case{"ArmingNetDetectWithRemoteWakeConfigured", Before::ConfigureRemoteWake,
             [](ELWAWLAN& m) { return m.ConfigNetDetectFeature(30, 60); }, 0, {0, 1}},
        // A power test that reports the power off after that deconfiguration fails the arming.
        Case{"ArmingNetDetectWhenTheDeconfigurationsPowerTestSaysOff", Before::ConfigureRemoteWake,
             [](ELWAWLAN& m) { return m.ConfigNetDetectFeature(30, 60); }, ND_E_DRIVER_CALL_FAILED, {0}, -1, 0,
             true, "Net Detect:  Error Disabling RW before enabling B2B", "ConfigNetDetectFeature"},
        // A test that writes nothing leaves the word at 0: the power is off.
        Case{"ArmingNetDetectWithATestThatWritesNothing", Before::Nothing,
             [](ELWAWLAN& m) { return m.ConfigNetDetectFeature(30, 60); }, ND_E_DEVICE_POWER_OFF, {1}, -1, -1, false},
        Case{"ConfiguringRemoteWake", Before::ArmNetDetect, [](ELWAWLAN& m) { return m.ConfigRW(7, g_block); }, 0, {7}},
        Case{"DeconfiguringRemoteWake", Before::ConfigureRemoteWake, [](ELWAWLAN& m) { return m.DeconfigRW(); }, 0, {0}},
        // GetRemoteWakeReason deconfigures Remote Wake; the power test's answer only reaches the trace.
        Case{"RemoteWakeReason", Before::ConfigureRemoteWake, &WakeReasonPacket, 0, {0}},
        Case{"RemoteWakeReasonWhoseDeconfigurationsPowerTestFails", Before::ConfigureRemoteWake, &WakeReasonPacket, 0,
             {0}, 0, -1, true, "Error in deconfiguring remote wake for WLAN after getting wake reason",
             "GetRemoteWakeReason"},
        Case{"ClearingNetDetect", Before::ArmNetDetect, [](ELWAWLAN& m) { return m.ClearNetDetectConfig(); }, 0, {}},
        Case{"WakeReason", Before::ArmNetDetect,
             [](ELWAWLAN& m) { return m.GetWakeReason() == netDetect::ELWA_WAKE_PACKET ? 0L : -1L; }, 0, {}},
        // The deferred initialization clears Net Detect on its own thread, without a power test.
        Case{"DeferredInitialization", Before::ArmNetDetect,
             [](ELWAWLAN& m) {
                 m.Uninitialize();
                 long result = m.Initialize(&Recorder::Run);
                 for (int waited = 0; result == 0 && m.NetDetectInitializationDone() != 1 && waited < 3000; ++waited)
                     zorv::platform::Sleep(10);
                 return result;
             },
             0, {}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brisen_test
