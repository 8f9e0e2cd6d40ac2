// The Broadcom backend's Net Detect operations, through the facade against our simulator:
// arming with its scan-interval check and power test, clearing, the wake code table, the
// library's refusals, and the answer of every Remote Wake slot.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "brcm_fixture.h"

using namespace brcmtest;
using netDetect::_ELWA_WAKE_REASON;
using zorv::test::TraceCapture;

namespace {

// The log is filtered by these qualified names, so a line counts only when the expected method
// wrote it. The level asked for beside them is 6 for progress lines and 3 for errors.
constexpr const char* kConfig = "netDetect::ELWAWLANBRCM::ConfigNetDetectFeature";
constexpr const char* kClear = "netDetect::ELWAWLANBRCM::ClearNetDetectConfig";
constexpr const char* kWake = "netDetect::ELWAWLANBRCM::GetWakeReason";

// Starts each test with the adapter already located, the power test callback stored and an empty
// journal, so that counts of library calls cover the test body alone.
class BrcmReady : public BrcmTest {
protected:
    void SetUp() override {
        BrcmTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // code below would go on with a half-built fixture.
        if (HasFatalFailure()) return;
        ASSERT_EQ(facade_->Initialize(&PowerTest::Run), 0);
        // Initialize makes library calls of its own. Resetting after it is what lets a test expect
        // zero calls to D3OPSGetAdapterList.
        sim_.Reset();   // the journal from here on
        Scenario(kOneAdapter);
    }
    // Replaces the whole scenario with the one-adapter one plus a fault rule for a single entry
    // point. The + 1 skips the opening brace of kOneAdapter so that its fields follow the new ones
    // in the same object: entry point X with rule {"result": 5} gives {"faults": {"X": {"result":
    // 5}}, and then the adapter fields.
    void WithFault(const char* entryPoint, const std::string& rule) {
        Scenario(std::string(R"({"faults": {")") + entryPoint + "\": " + rule + "}, " + (kOneAdapter + 1));
    }
};

}  // namespace

TEST_F(BrcmReady, ArmingHandsTheParametersOverThenRunsThePowerTest) {
    TraceCapture trace;
    EXPECT_EQ(facade_->ConfigNetDetectFeature(0, 1800), 0);   // wait period 0 passes as it is
    ASSERT_EQ(Count("D3OPSWifiSetNetDetectState"), 1u);
    // 4097 is the handle that the log prints as 0x1001. The last value is 1 when arming and 0 when
    // clearing.
    ExpectNetDetectState(4097, 1, {0x10000, 1800, 0, 0, 1});   // scan interval 1800, wait period 0
    EXPECT_EQ(PowerTest::calls.load(), 1);
    EXPECT_EQ(PowerTest::lastArg, 1u);
    EXPECT_TRUE(trace.Contains("Net Detect BRCM:  Before Wait Period=0seconds, Scan Interval = 1800seconds\n", kConfig, 6));
    EXPECT_TRUE(trace.Contains("Net Detect BRCM:  Before D3OPSWifiSetNetDetectState Handle = 0x1001\n", kConfig, 6));
    EXPECT_TRUE(trace.Contains("Net Detect BRCM:  Leaving ConfigNetDetectFeature \n", kConfig, 6));
    EXPECT_EQ(Count("D3OPSGetAdapterList"), 0u);   // located by Initialize already
}

// A scan interval in seconds and whether arming accepts it.
struct ScanCase {
    unsigned scanInterval;
    bool accepted;
};

class BrcmScanInterval : public BrcmReady, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(BrcmScanInterval, MustLieInTenTo1800AndBeAMultipleOfFive) {
    TraceCapture trace;
    // The wait period stays at a valid 120, so the scan interval alone decides. A refusal comes
    // back as plain 87, not as one of the ND_E codes, and happens before the library is called.
    EXPECT_EQ(facade_->ConfigNetDetectFeature(120, GetParam().scanInterval), GetParam().accepted ? 0 : 87);
    EXPECT_EQ(Count("D3OPSWifiSetNetDetectState"), GetParam().accepted ? 1u : 0u);
    EXPECT_EQ(trace.Contains("Net Detect BRCM:  Invalid Scan Time \n", kConfig, 6), !GetParam().accepted);
}

// The rows separate the two rules: 12 is in range but no multiple of five, while 5 and 1805 are
// multiples just outside the range. 0xFFFFFFFF is 4294967295, itself a multiple of five, so only
// the range check can refuse it.
INSTANTIATE_TEST_SUITE_P(Values, BrcmScanInterval,
                         ::testing::Values(ScanCase{10, true}, ScanCase{1800, true}, ScanCase{15, true},
                                           ScanCase{0, false}, ScanCase{5, false}, ScanCase{12, false},
                                           ScanCase{1801, false}, ScanCase{1805, false},
                                           ScanCase{0xFFFFFFFFu, false}),
                         [](const ::testing::TestParamInfo<ScanCase>& info) {
                             // The value makes each test name unique, for example Scan1800, and
                             // keeps it to the letters and digits that GoogleTest allows.
                             return "Scan" + std::to_string(info.param.scanInterval);
                         });

// The power test's answers; Net Detect stays armed (no clearing call) in every case.
struct PowerCase {
    const char* what;
    bool noCallback;
    long callbackResult;
    // What the power test reports through its output. In the rows below 1 lets arming succeed and
    // 2 means the device power is off.
    unsigned powerEnabled;
    // Text of the exception the power test throws, or null when it returns normally.
    const char* thrown;
    long result;
    const char* line;   // expected log line (any level), or null
    bool microsoft = false;   // `thrown` goes through Microsoft's runtime
};

// Built on BrcmTest instead of BrcmReady because the callback is chosen per row and is handed over
// in Initialize, which BrcmReady has already called.
class BrcmPowerTest : public BrcmTest, public ::testing::WithParamInterface<PowerCase> {};

TEST_P(BrcmPowerTest, DecidesTheResultAfterTheLibraryArmed) {
    const PowerCase& row = GetParam();
    // The callback is a plain function without a context, so its answers travel through static
    // members and must be set before arming runs it.
    PowerTest::result = row.callbackResult;
    PowerTest::enabled = row.powerEnabled;
    PowerTest::thrown = row.thrown;
    PowerTest::microsoft = row.microsoft;
    ASSERT_EQ(facade_->Initialize(row.noCallback ? nullptr : &PowerTest::Run), 0);
    TraceCapture trace;
    EXPECT_EQ(facade_->ConfigNetDetectFeature(30, 60), row.result);
    EXPECT_EQ(PowerTest::calls.load(), row.noCallback ? 0 : 1);
    auto calls = Calls("D3OPSWifiSetNetDetectState");
    // Clearing uses this same entry point, so exactly one call with enable 1 proves that a failed
    // power test is not followed by a disarming call.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]["args"]["enable"], 1);
    if (row.line != nullptr) {
        EXPECT_TRUE(trace.Contains(row.line, kConfig)) << trace.Dump();
    }
}

// TestFailed reports power as 1 and still fails, so the callback's own result outranks the flag.
// NoCallbackStored has the flag at 0 and succeeds, since without a callback nothing reads it.
INSTANTIATE_TEST_SUITE_P(
    Answers, BrcmPowerTest,
    ::testing::Values(
        PowerCase{"NoCallbackStored", true, 0, 0, nullptr, 0, "Net Detect BRCM:  Leaving ConfigNetDetectFeature \n"},
        PowerCase{"PowerEnabled", false, 0, 1, nullptr, 0, nullptr},
        PowerCase{"TestFailed", false, 5, 1, nullptr, ND_E_POWER_TEST_FAILED,
                  "Net Detect BRCM:  Error in call to power test function, powerEnabled=1.\n"},
        PowerCase{"PowerOff", false, 0, 2, nullptr, ND_E_DEVICE_POWER_OFF,
                  "Net Detect BRCM:  Device power not enabled \n"},
        PowerCase{"Throws", false, 0, 1, "power test broke", ND_E_EXCEPTION,
                  "Net Detect BRCM:  Error Unanticipated Exception occured Exception = power test broke \n"},
        PowerCase{"ThrowsThroughMicrosoftsRuntime", false, 0, 1, "power test broke", ND_E_EXCEPTION,
                  "Net Detect BRCM:  Error Unanticipated Exception occured Exception = power test broke \n", true}),
    [](const ::testing::TestParamInfo<PowerCase>& info) { return std::string(info.param.what); });

TEST_F(BrcmReady, LibraryRefusingToArmIsADriverCallFailureWithoutPowerTest) {
    // JSON has no hexadecimal numbers; 2147500037 is the 0x80004005 that the log line shows.
    WithFault("D3OPSWifiSetNetDetectState", R"({"result": 2147500037})");
    TraceCapture trace;
    EXPECT_EQ(facade_->ConfigNetDetectFeature(30, 60), ND_E_DRIVER_CALL_FAILED);
    // This line is written before the result is looked at, so it appears even when the library
    // refused.
    EXPECT_TRUE(trace.Contains("Net Detect BRCM:  After SetNetDetectState \n", kConfig, 6));
    // The expected text ends in a backslash and the letter n, not in a line break, and has to
    // match that way.
    EXPECT_TRUE(trace.Contains("Net Detect BRCM:  Error Enabling net detect adapter Error=0x80004005\\n", kConfig, 3));
    EXPECT_EQ(PowerTest::calls.load(), 0);
}

TEST_F(BrcmReady, ClearingSendsScanZeroWaitTenAndNeverRunsThePowerTest) {
    TraceCapture trace;
    EXPECT_EQ(facade_->ClearNetDetectConfig(), 0);
    ASSERT_EQ(Count("D3OPSWifiSetNetDetectState"), 1u);
    ExpectNetDetectState(4097, 0, {0x10000, 0, 10, 0, 0});
    EXPECT_EQ(PowerTest::calls.load(), 0);
    // A successful clearing logs nothing under its own name. The check has to come before the
    // failing calls below, because the same trace goes on collecting their lines.
    for (const auto& entry : trace.Entries()) EXPECT_NE(entry.function, kClear) << entry.message;

    WithFault("D3OPSWifiSetNetDetectState", R"({"result": 2147500037})");
    EXPECT_EQ(facade_->ClearNetDetectConfig(), ND_E_DRIVER_CALL_FAILED);
    EXPECT_TRUE(trace.Contains("Net Detect BRCM:  Error disabling net detect adapter Error=0x80004005\\n", kClear, 3));

    // A thrown exception takes another path than a failing result: the caller gets ND_E_EXCEPTION
    // and the log carries the exception's text.
    Scenario(std::string(R"({"throw": {"D3OPSWifiSetNetDetectState": "clear broke"}, )") + (kOneAdapter + 1));
    EXPECT_EQ(facade_->ClearNetDetectConfig(), ND_E_EXCEPTION);
    EXPECT_TRUE(trace.Contains("Net Detect BRCM:  Error Unanticipated Exception occured Exception = clear broke \n", kClear, 3));
}

// Initialize succeeds even though the only adapter lacks Net Detect; the later operations are what
// refuse. The scenario must be set before Initialize, hence the plain BrcmTest fixture.
TEST_F(BrcmTest, AnAdapterWithoutNetDetectCannotBeArmedOrCleared) {
    Scenario(R"({"adapters": [{"handle": 4097, "net_detect": 0}]})");
    ASSERT_EQ(facade_->Initialize(nullptr), 0);
    EXPECT_EQ(facade_->NetDetectSupported(), 0);
    EXPECT_EQ(facade_->ConfigNetDetectFeature(30, 60), ND_E_NO_ADAPTER);
    EXPECT_EQ(facade_->ClearNetDetectConfig(), ND_E_NO_ADAPTER);
    EXPECT_EQ(facade_->GetWakeReason(), netDetect::ELWA_WAKE_ERROR);
    EXPECT_EQ(Count("D3OPSWifiSetNetDetectState"), 0u);
    EXPECT_EQ(Count("D3OPSWifiQueryWakeData"), 0u);
}

// Broadcom's wake codes, and what the query answers when it fails.
struct WakeCase {
    const char* what;
    // A fragment without outer braces, because the test wraps it and appends the adapter fields.
    const char* scenarioFields;   // added to the one-adapter scenario
    _ELWA_WAKE_REASON reason;
};

class BrcmWakeReason : public BrcmReady, public ::testing::WithParamInterface<WakeCase> {};

TEST_P(BrcmWakeReason, MapsTheLibrarysCodeAndWakeByNetDetectAsksAgain) {
    const WakeCase& row = GetParam();
    Scenario(std::string("{") + row.scenarioFields + ", " + (kOneAdapter + 1));
    TraceCapture trace;
    EXPECT_EQ(facade_->GetWakeReason(), row.reason) << trace.Dump();
    ASSERT_EQ(Count("D3OPSWifiQueryWakeData"), 1u);
    EXPECT_EQ(Calls("D3OPSWifiQueryWakeData")[0]["args"]["handle"], 4097);
    auto wakeData = Record("D3OPSWifiQueryWakeData", "wake_data");
    ASSERT_EQ(wakeData.size(), 16u);
    EXPECT_EQ(zs::ReadU32(wakeData, 0), 0x10000u);
    // The OR of the three words is zero only if each of them is zero.
    EXPECT_EQ(zs::ReadU32(wakeData, 4) | zs::ReadU32(wakeData, 8) | zs::ReadU32(wakeData, 12), 0u);

    // Every reason other than Net Detect gives 0, the error rows included, so a failed query does
    // not count as a wake.
    EXPECT_EQ(facade_->WakeByNetDetect(), row.reason == netDetect::ELWA_WAKE_NET_DETECT ? 1 : 0);
    EXPECT_EQ(Count("D3OPSWifiQueryWakeData"), 2u);   // a full query of its own
    // The query clears nothing.
    EXPECT_EQ(Count("D3OPSWifiSetNetDetectState"), 0u);
}

// Only codes 1 to 3 have a meaning of their own, and the numbers do not carry over: 2 becomes
// reason 8 and 3 becomes reason 10. Other codes give NONE, not an error. The two failing rows keep
// wake_code at 1 to show that the failure wins over a code that would otherwise mean Net Detect.
INSTANTIATE_TEST_SUITE_P(
    Codes, BrcmWakeReason,
    ::testing::Values(WakeCase{"Code0", R"("wake_code": 0)", netDetect::ELWA_WAKE_NONE},
                      WakeCase{"Code1", R"("wake_code": 1)", netDetect::ELWA_WAKE_NET_DETECT},
                      WakeCase{"Code2", R"("wake_code": 2)", netDetect::ELWA_WAKE_REASON_8},
                      WakeCase{"Code3", R"("wake_code": 3)", netDetect::ELWA_WAKE_REASON_10},
                      WakeCase{"Code4", R"("wake_code": 4)", netDetect::ELWA_WAKE_NONE},
                      WakeCase{"Code11", R"("wake_code": 11)", netDetect::ELWA_WAKE_NONE},
                      WakeCase{"CodeAllOnes", R"("wake_code": 4294967295)", netDetect::ELWA_WAKE_NONE},
                      WakeCase{"QueryFails", R"("wake_code": 1, "faults": {"D3OPSWifiQueryWakeData": {"result": 5}})",
                               netDetect::ELWA_WAKE_ERROR},
                      WakeCase{"QueryThrows", R"("wake_code": 1, "throw": {"D3OPSWifiQueryWakeData": "no data"})",
                               netDetect::ELWA_WAKE_ERROR}),
    [](const ::testing::TestParamInfo<WakeCase>& info) { return std::string(info.param.what); });

TEST_F(BrcmReady, WakeReasonLogsTheCodeAndAFailedQuery) {
    Scenario(std::string(R"({"wake_code": 3, )") + (kOneAdapter + 1));
    TraceCapture trace;
    EXPECT_EQ(facade_->GetWakeReason(), netDetect::ELWA_WAKE_REASON_10);
    EXPECT_TRUE(trace.Contains("Net Detect BRCM:  BRCM Wake Reason code=0x3\n", kWake, 6));
    EXPECT_TRUE(trace.Contains("Net Detect BRCM:  Leaving GetWakeReason \n", kWake, 6));
    // This replaces the scenario with the wake code. The trace keeps its earlier lines, so each
    // check looks for a text that only its own step writes.
    WithFault("D3OPSWifiQueryWakeData", R"({"result": 5})");
    EXPECT_EQ(facade_->GetWakeReason(), netDetect::ELWA_WAKE_ERROR);
    EXPECT_TRUE(trace.Contains("Net Detect BRCM:  Error retrieving the wake reason  Error=0x5\\n", kWake, 3));
    Scenario(std::string(R"({"throw": {"D3OPSWifiQueryWakeData": "no data"}, )") + (kOneAdapter + 1));
    EXPECT_EQ(facade_->GetWakeReason(), netDetect::ELWA_WAKE_ERROR);
    EXPECT_TRUE(trace.Contains("Net Detect BRCM:  Error Unanticipated Exception occured Exception = no data \n", kWake, 3));
}

TEST_F(BrcmReady, EveryRemoteWakeSlotAnswersAtOnceWithoutTouchingItsOutputs) {
    TraceCapture trace;
    // Answered from the discovery that Initialize made, which is why the journal can still be
    // empty at the end.
    EXPECT_EQ(facade_->NetDetectSupported(), 1);
    EXPECT_EQ(facade_->IsNDWoWLANSupported(), 0);
    EXPECT_EQ(facade_->IsRWWoWLANSupported(), 0);
    EXPECT_EQ(facade_->IsRemoteWakeSupported(), 0);

    // 77 and the 9s below are markers: an output that still holds its marker afterwards was not
    // written.
    int flag = 77;
    EXPECT_EQ(facade_->IsAdapterEnabled(flag), ND_E_NOT_SUPPORTED);
    EXPECT_EQ(facade_->IsAdapterAssociated(flag), ND_E_NOT_SUPPORTED);
    EXPECT_EQ(flag, 77);
    unsigned char address[4] = {9, 9, 9, 9}, gateway[4] = {9, 9, 9, 9}, mac[6] = {9, 9, 9, 9, 9, 9};
    int ipInfo = 77;
    EXPECT_EQ(facade_->GetIPInfo(address, gateway, ipInfo), ND_E_NOT_SUPPORTED);
    EXPECT_EQ(facade_->GetMACInfo(mac), ND_E_NOT_SUPPORTED);
    // One byte sampled from each array, 9 + 9 + 9.
    EXPECT_EQ(address[0] + gateway[3] + mac[5], 27);
    EXPECT_EQ(ipInfo, 77);
    EXPECT_EQ(facade_->DeconfigRW(), ND_E_NOT_SUPPORTED);
    EXPECT_EQ(facade_->EnableArpOffload(mac, address), ND_E_NOT_SUPPORTED);
    _ELWA_WAKE_REASON reason = netDetect::ELWA_WAKE_REASON_9;
    unsigned long length = 77;
    unsigned char* packet = mac;
    EXPECT_EQ(facade_->GetRemoteWakeReason(reason, length, &packet), ND_E_NOT_SUPPORTED);
    EXPECT_EQ(reason, netDetect::ELWA_WAKE_REASON_9);
    EXPECT_EQ(length, 77u);
    EXPECT_EQ(packet, mac);

    // Not overridden: the base class's stubs find no backend behind the Broadcom object.
    unsigned char block[16] = {};
    // The answer is ND_E_NOT_INITIALIZED although Initialize succeeded, unlike the
    // ND_E_NOT_SUPPORTED of the slots above.
    EXPECT_EQ(facade_->ConfigRW(1, block), ND_E_NOT_INITIALIZED);
    unsigned blobVersion = 77, arpVersion = 77;
    EXPECT_EQ(facade_->GetBlobandARPVerInfo(blobVersion, arpVersion), ND_E_NOT_INITIALIZED);
    EXPECT_EQ(blobVersion + arpVersion, 154u);

    EXPECT_TRUE(trace.Entries().empty()) << trace.Dump();
    EXPECT_EQ(sim_.Journal().size(), 0u);
    EXPECT_EQ(PowerTest::calls.load(), 0);
}

TEST_F(BrcmTest, ArmingAfterAnEventLocatesAgainAndFindsNoAdapter) {
    Scenario(R"({"adapters": [{"handle": 4097, "net_detect": 0}]})");
    ASSERT_EQ(facade_->Initialize(nullptr), 0);
    // The event makes the backend forget its discovery, so the next operation has to walk the
    // adapters again.
    ASSERT_EQ(sim_.FireEvent(1), 0);
    TraceCapture trace;
    EXPECT_EQ(facade_->ConfigNetDetectFeature(30, 60), ND_E_NO_ADAPTER);
    EXPECT_TRUE(trace.Contains("Net Detect BRCM:  In ConfigNetDetectFeature - Locating Adapter \n", kConfig, 6));
    // The discovery's answer decides at once; the later check and its line are not reached.
    EXPECT_FALSE(trace.Contains("Net Detect BRCM:  In ConfigNetDetectFeature - No Adapter Supporting ND \n"));
    // One walk by Initialize and one by the arming.
    EXPECT_EQ(Count("D3OPSGetAdapterList"), 2u);
    EXPECT_EQ(Count("D3OPSWifiSetNetDetectState"), 0u);
}

// After a bind event a discovery on one agent thread is inside the library's feature query
// when the arming arrives on another: the arming must not take the half-walked list for "no
// Net Detect adapter".
TEST_F(BrcmReady, AnArmingBesideADiscoveryInProgressFindsTheAdapter) {
    ASSERT_EQ(sim_.FireEvent(0), 0);   // discovery forgotten
    // The delay holds the discovery inside the feature query, leaving time for the arming to start
    // while the adapter list is still incomplete.
    WithFault("D3OPSGetAdapterFeaturesEx", R"({"delay_ms": 400, "calls": 1})");
    // Neither of the possible answers 0 and 1, so an unset value would show.
    int supported = -1;
    std::thread discovery([&] { supported = facade_->NetDetectSupported(); });
    while (Count("D3OPSGetAdapterFeaturesEx") == 0) std::this_thread::yield();   // in the walk
    // EXPECT and not ASSERT: a fatal failure would return before the join, and destroying a
    // joinable std::thread ends the process.
    EXPECT_EQ(facade_->ConfigNetDetectFeature(0, 10), 0);
    discovery.join();
    // Read only after the join, which orders the other thread's write to this plain int before the
    // read.
    EXPECT_EQ(supported, 1);
    EXPECT_EQ(Count("D3OPSWifiSetNetDetectState"), 1u);
}
