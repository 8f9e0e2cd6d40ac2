// The Remote Wake side of the maker's backend through the facade: the adapter's state and
// addresses, configuration and deconfiguration with the agent's block, ARP offload, the
// versions, and the wake reason with the wake packet, asserted on the simulator's journal.
#include "brisen_fixture.h"

#include <cstdlib>
#include <cstring>

#include "brisen/brisen_backend.h"
#include "platform/testing/fault_points.h"
#include "platform/testing/test_helpers.h"
#include "wlanlib/tarsk_calls.h"

namespace zp = zorv::platform;
namespace zt = zorv::platform::testing;

namespace brisen_test {
namespace {

using netDetect::_ELWA_WAKE_REASON;

class RemoteWake : public BrisenTest {};

// Adapter 1 does Net Detect only, adapter 2 is the Remote Wake adapter.
std::string TwoAdapters(const std::string& remoteWakeFields, const std::string& extra = "") {
    // remoteWakeFields lands inside the object of adapter 2 and extra beside the adapter list,
    // each without a comma of its own. TwoAdapters("\"radio\": 0") gives {"adapters": [{"id": 1,
    // "remote_wake": 0}, {"id": 2, "net_detect": 0, "radio": 0}]}. An empty string adds nothing,
    // not even a comma, so the JSON stays valid.
    return R"({"adapters": [{"id": 1, "remote_wake": 0}, {"id": 2, "net_detect": 0)" +
           (remoteWakeFields.empty() ? "" : ", " + remoteWakeFields) + "}]" + (extra.empty() ? "" : ", " + extra) +
           "}";
}

// A Remote Wake configuration block of the agent's making.
struct Block {
    unsigned char bytes[2708];
    Block() {
        // The bytes run 3, 10, 17 and so on, modulo 256. As 7 is odd, the pattern repeats only
        // after 256 bytes, so a shifted or shortened copy differs from it. The first byte is 3,
        // which also tells this block from the module's own deconfiguration block, which begins
        // with 2.
        for (unsigned i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    }
};

// What one operation answered, with the line it should have logged under its own name.
struct Answer {
    // The name the operation logs under, which is not always the method called: ConfigRW and
    // DeconfigRW both log as ConfigDeconfigRemoteWakeFeature.
    const char* routine;
    // Filled while the array is being built. A braced list is evaluated from left to right, so the
    // operations run in the order of the rows, and all of them have run before the first check.
    long result;
    const char* line;
    int level;
};

// The array is taken by reference so that its length is deduced. The trace must still hold the
// lines of all the operations, so a caller may clear it before building the array but not between
// that and this call.
template <std::size_t N>
void ExpectAnswers(const Answer (&answers)[N], long expected, const zorv::test::TraceCapture& trace) {
    for (const Answer& answer : answers) {
        SCOPED_TRACE(answer.routine);
        EXPECT_EQ(answer.result, expected);
        EXPECT_TRUE(trace.Contains(answer.line, Fn(answer.routine).c_str(), answer.level)) << trace.Dump();
    }
}

// ---- adapter state ----

TEST_F(RemoteWake, IsRemoteWakeSupportedAnswersFromDiscovery) {
    Start(TwoAdapters(""));
    EXPECT_EQ(facade_->IsRemoteWakeSupported(), 1);
    // Changing the scenario alone does not change the answer. The event makes the backend discover
    // again, and from then on the stored answer is 0.
    Scenario(R"({"adapters": [{"id": 1, "remote_wake": 0}]})");
    ASSERT_EQ(Sim().FireEvent(259), 0);
    EXPECT_EQ(facade_->IsRemoteWakeSupported(), 0);
    // Scenario began a new journal, so the one list request is the rediscovery's. The support
    // query reads what discovery stored and asks the library nothing.
    EXPECT_EQ(Count("WifiGetAdapterList"), 1u);
}

TEST_F(RemoteWake, IsAdapterEnabledAsksThreeStatesInOrder) {
    const std::string name = Fn("IsAdapterEnabled");
    struct Case {
        const char* fields;
        long expected;
        int enabled;
        unsigned queries;   // how many of hardware radio, software radio, adapter state were asked
        const char* line;
    };
    // The first state that is off ends the questioning, so a hardware radio that is off costs one
    // query and a software radio that is off costs two. Off is an answer and not a failure: the
    // result stays 0 and the output says 0.
    const Case cases[] = {
        {"", 0, 1, 3, nullptr},
        {R"("hw_radio": 0)", 0, 0, 1, "Hardware radio of the RW wireless adapter is off"},
        {R"("radio": 0)", 0, 0, 2, "Software radio of the RW wireless adapter is off"},
        {R"("adapter_state": 0)", 0, 0, 3, "RW wireless adapter is not enabled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        Start(TwoAdapters(c.fields));
        // 7 is neither answer, so the check below fails if the output is left unwritten.
        int enabled = 7;
        EXPECT_EQ(facade_->IsAdapterEnabled(enabled), c.expected);
        EXPECT_EQ(enabled, c.enabled);
        // The three counts are added up, and the sum shows where the questioning stopped: 2 means
        // that the adapter state was never reached.
        EXPECT_EQ(Count("GetHwRadioState") + Count("GetRadioState") + Count("GetAdapterState"), c.queries);
        // The queries name adapter 2, the Remote Wake adapter, and not the first one in the list.
        EXPECT_EQ(Calls("GetHwRadioState").at(0)["args"]["adapter"], 2);
        if (c.line != nullptr) {
            EXPECT_TRUE(trace_.Contains(c.line, name.c_str(), 3)) << trace_.Dump();
        }
        // Each row starts its own session, so this one has to end before the next Start.
        ASSERT_EQ(facade_->Uninitialize(), 0);
    }
}

// A failed software radio or adapter state query looks to the caller like an adapter that is off:
// result 0, output 0. The log line alone tells the two apart. A failed hardware radio query gives
// its code back.
TEST_F(RemoteWake, OnlyTheHardwareRadioQueryReportsItsFailure) {
    const std::string name = Fn("IsAdapterEnabled");
    struct Case {
        const char* failing;
        long expected;
        const char* line;
    };
    for (Case c : {Case{"GetHwRadioState", ND_E_TIMEOUT, "GetHwRadioState failed"},
                   Case{"GetRadioState", 0, "GetRadioState failed"},
                   Case{"GetAdapterState", 0, "GetAdapterState failed"}}) {
        SCOPED_TRACE(c.failing);
        // Puts the name of the failing call between two raw strings, as in "faults":
        // {"GetRadioState": {"result": N}}, where N is the decimal value of ND_E_TIMEOUT, since
        // JSON knows no constants.
        Start(TwoAdapters("", std::string(R"("faults": {")") + c.failing + R"(": {"result": )" +
                                  std::to_string(ND_E_TIMEOUT) + "}}"));
        int enabled = 7;
        EXPECT_EQ(facade_->IsAdapterEnabled(enabled), c.expected);
        EXPECT_EQ(enabled, 0);
        EXPECT_TRUE(trace_.Contains(c.line, name.c_str(), 3)) << trace_.Dump();
        ASSERT_EQ(facade_->Uninitialize(), 0);
    }
}

TEST_F(RemoteWake, IsAdapterAssociated) {
    const std::string name = Fn("IsAdapterAssociated");
    struct Case {
        const char* fields;
        const char* extra;
        long expected;
        int associated;
        unsigned associationQueries;
        const char* line;
    };
    // The association is asked for last, and not at all when the adapter is disabled or its state
    // can't be read. A library state of 2 comes out as 0, not as 2. Unlike in IsAdapterEnabled, a
    // failing GetAdapterState is returned to the caller here, and so is a failing association
    // query. The codes 31 and 32 differ so that the result shows which call it came from.
    const Case cases[] = {
        {"", "", 0, 1, 1, nullptr},
        {R"("associated": 2)", "", 0, 0, 1, "RW wireless adapter is not associated"},
        {R"("adapter_state": 0)", "", 0, 0, 0, "RW wireless adapter is not enabled"},
        {"", R"("faults": {"GetAdapterState": {"result": 31}})", 31, 0, 0, "GetAdapterState failed"},
        {"", R"("faults": {"GetAssociationStatus": {"result": 32}})", 32, 0, 1, "GetAssociationStatus failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fields) + c.extra);
        Start(TwoAdapters(c.fields, c.extra));
        int associated = 7;
        EXPECT_EQ(facade_->IsAdapterAssociated(associated), c.expected);
        EXPECT_EQ(associated, c.associated);
        EXPECT_EQ(Count("GetAssociationStatus"), c.associationQueries);
        if (c.line != nullptr) {
            EXPECT_TRUE(trace_.Contains(c.line, name.c_str(), 3)) << trace_.Dump();
        }
        ASSERT_EQ(facade_->Uninitialize(), 0);
    }
}

TEST_F(RemoteWake, GetIPInfoWritesHostOrderAddresses) {
    Start(TwoAdapters(R"("ip": "10.0.0.1", "gateway": "192.168.1.1", "ip_info": 77)"));
    unsigned char address[4] = {9, 9, 9, 9}, gateway[4] = {9, 9, 9, 9};
    int value = 0;
    EXPECT_EQ(facade_->GetIPInfo(address, gateway, value), 0);
    EXPECT_EQ(std::vector<uint8_t>(address, address + 4), (std::vector<uint8_t>{1, 0, 0, 10}));
    EXPECT_EQ(std::vector<uint8_t>(gateway, gateway + 4), (std::vector<uint8_t>{1, 1, 168, 192}));
    EXPECT_EQ(value, 77);
    ExpectOnlyCall({"WifiGetTcpipConfigInfo", 2, 156, 296, std::vector<uint8_t>(296, 0)});   // zeroed before the call

    // A null buffer: the library is asked, nothing is written, the third output stays 0.
    unsigned char untouched[4] = {9, 9, 9, 9};
    // A value other than 0 going in shows that the operation clears this output itself and does
    // not merely leave it alone.
    value = 5;
    // One null buffer is enough to skip both addresses: the address buffer is valid here and still
    // keeps its 9s. The result is 0 all the same, so success does not prove that the buffers were
    // filled.
    EXPECT_EQ(facade_->GetIPInfo(untouched, nullptr, value), 0);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(untouched[0], 9);
    EXPECT_EQ(Count("WifiGetTcpipConfigInfo"), 2u);
}

TEST_F(RemoteWake, GetIPInfoRejectsBadAddressTexts) {
    const std::string name = Fn("GetIPInfo");
    struct Case {
        std::string fields;
        bool addressWritten;
        const char* line;
    };
    const Case cases[] = {
        {R"("ip": "0.0.0.0")", false, "Remote Wake: IP address is 0.0.0.0 for WLAN"},
        {R"("ip": "not an address")", false,
         "Remote Wake: Could not convert IP address string to numeric representation"},
        {R"("ip": "10.0.0.256")", false, "Remote Wake: Could not convert IP address string to numeric representation"},
        {R"("gateway": "")", true, "Remote Wake: Could not convert gateway IP address string to numeric representation"},
        {R"("gateway": "gateway")", true,
         "Remote Wake: Could not convert gateway IP address string to numeric representation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        Start(TwoAdapters(R"("ip_info": 12, )" + c.fields));
        unsigned char address[4] = {9, 9, 9, 9}, gateway[4] = {9, 9, 9, 9};
        int value = 0;
        EXPECT_EQ(facade_->GetIPInfo(address, gateway, value), ND_E_BAD_DATA);
        EXPECT_EQ(value, 12);   // set before the conversion
        // The first byte holds the last octet of the address, so a change from 9 shows that the
        // address was written.
        EXPECT_EQ(address[0] != 9, c.addressWritten);
        EXPECT_EQ(gateway[0], 9);
        EXPECT_TRUE(trace_.Contains(c.line, name.c_str(), 6)) << trace_.Dump();
        ASSERT_EQ(facade_->Uninitialize(), 0);
    }
    // A gateway of 0.0.0.0 is accepted.
    Start(TwoAdapters(R"("gateway": "0.0.0.0")"));
    unsigned char address[4], gateway[4] = {9, 9, 9, 9};
    int value = 0;
    EXPECT_EQ(facade_->GetIPInfo(address, gateway, value), 0);
    // The same text is refused as the adapter's own address and accepted as its gateway. The zeros
    // replace the 9s, so they were really written.
    EXPECT_EQ(std::vector<uint8_t>(gateway, gateway + 4), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST_F(RemoteWake, AddressTextsWithoutTheirTerminatorInsideTheFieldAreBadData) {
    const std::string name = Fn("GetIPInfo");
    // The library fills the whole 50-byte address field (or the 234-byte gateway field).
    for (const char* field : {"ip_unterminated", "gateway_unterminated"}) {
        SCOPED_TRACE(field);
        // Gives adapter 2 a field such as "ip_unterminated": true, which makes the simulator leave
        // out the terminating zero.
        Start(TwoAdapters(std::string("\"") + field + "\": true"));
        unsigned char address[4] = {9, 9, 9, 9}, gateway[4] = {9, 9, 9, 9};
        int value = 0;
        EXPECT_EQ(facade_->GetIPInfo(address, gateway, value), ND_E_BAD_DATA);
        EXPECT_EQ(gateway[0], 9);
        // The order is the same as for unreadable texts: with the gateway at fault the address has
        // already been written, and with the address at fault nothing has.
        EXPECT_EQ(address[0] != 9, std::string(field) == "gateway_unterminated");
        ASSERT_EQ(facade_->Uninitialize(), 0);
    }
}

TEST_F(RemoteWake, GetMACInfoCopiesTheLibrarysBytes) {
    Start(TwoAdapters(R"("mac": "f0:01:02:a3:b4:c5")"));
    unsigned char mac[6] = {};
    EXPECT_EQ(facade_->GetMACInfo(mac), 0);
    EXPECT_EQ(std::vector<uint8_t>(mac, mac + 6), (std::vector<uint8_t>{0xf0, 0x01, 0x02, 0xa3, 0xb4, 0xc5}));
    // The expected adapter is -1 here, where the calls made for the Remote Wake adapter have 2.
    ExpectOnlyCall({"WifiGetDeviceInfo", -1, 156, 24});
    // A null buffer is accepted and answered with 0, as in GetIPInfo.
    EXPECT_EQ(facade_->GetMACInfo(nullptr), 0);
}

TEST_F(RemoteWake, LibraryFailuresOfTheAddressQueriesAreReturned) {
    // Both faults stand in one scenario, with different codes, so each operation must return the
    // code of its own library call.
    Start(TwoAdapters("", R"("faults": {"WifiGetTcpipConfigInfo": {"result": 50}, "WifiGetDeviceInfo": {"result": 51}})"));
    unsigned char bytes[6];
    int value = 3;
    EXPECT_EQ(facade_->GetIPInfo(bytes, bytes, value), 50);
    // The third output is cleared before the library is asked, so it reads 0 after a failure too
    // and does not keep the 3 it came with.
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(trace_.Contains("Could not get WLAN IP info for remote wake", Fn("GetIPInfo").c_str(), 6));
    EXPECT_EQ(facade_->GetMACInfo(bytes), 51);
    EXPECT_TRUE(trace_.Contains("Remote Wake: Could not get WLAN MAC info", Fn("GetMACInfo").c_str(), 6));
}

TEST_F(RemoteWake, WithoutARemoteWakeAdapterEveryOperationSaysNoAdapter) {
    Start(R"({"adapters": [{"id": 1, "remote_wake": 0}]})");
    int flag = 7;
    unsigned char bytes[8] = {};
    unsigned a = 0, b = 0;
    Block block;
    // The adapter is checked before the arguments are used in a library call, so each row ends
    // with the same code. EnableArpOffload and GetBlobandARPVerInfo log the same text, and the
    // routine name is what keeps their rows apart.
    const Answer cases[] = {
        {"IsAdapterEnabled", facade_->IsAdapterEnabled(flag), "No RW adapter is present", 3},
        {"IsAdapterAssociated", facade_->IsAdapterAssociated(flag), "No RW adapter is present", 3},
        {"GetIPInfo", facade_->GetIPInfo(bytes, bytes, flag),
         "No WLAN adapter found that is RW capable. Could not get WLAN IP info for remote wake", 6},
        {"GetMACInfo", facade_->GetMACInfo(bytes),
         "No WLAN adapter found that is RW capable. Could not get WLAN MAC info for remote wake", 6},
        {"ConfigDeconfigRemoteWakeFeature", facade_->ConfigRW(0, block.bytes),
         "No WLAN adapter found that is RW capable. Could not config/deconfig remote wake for WLAN adapter", 6},
        {"EnableArpOffload", facade_->EnableArpOffload(bytes, bytes),
         "No WLAN adapter found that is RW capable. Could not do ARP offloading for remote wake", 6},
        {"GetBlobandARPVerInfo", facade_->GetBlobandARPVerInfo(a, b),
         "No WLAN adapter found that is RW capable. Could not do ARP offloading for remote wake", 6},
    };
    ExpectAnswers(cases, ND_E_NO_ADAPTER, trace_);
    EXPECT_EQ(Count("WifiSetRemoteWakeConfiguration") + Count("WifiSetRemoteWakeArpOffload"), 0u);
}

// A library without the Remote Wake entry points: the support query fails in the call layer
// (no entry point), which is no Remote Wake adapter.
TEST_F(RemoteWake, WithoutTheRemoteWakeEntryPointsThereIsNoRemoteWakeAdapter) {
    // The backend now talks to this installation, so the calls are counted on variant->Sim() and
    // not on the fixture's simulator.
    auto variant = std::make_unique<zorv::test::TarskSimInstall>("without_RemoteWake");
    ASSERT_TRUE(variant->Ok()) << variant->Error();
    ASSERT_EQ(Initialize(), 0);
    // Initialization goes on after Initialize has returned, so the answers of discovery can be
    // read only once this flag is 1.
    ASSERT_TRUE(WaitFor([&] { return facade_->NetDetectInitializationDone() == 1; }));
    // The missing entry points do not stop initialization: the callback is still registered, and
    // Net Detect is still supported further down.
    EXPECT_EQ(variant->Sim().CallCount("RegisterHalvexCallback"), 1u);
    EXPECT_EQ(facade_->IsRemoteWakeSupported(), 0);
    EXPECT_EQ(facade_->IsRWWoWLANSupported(), 0);
    EXPECT_EQ(facade_->NetDetectSupported(), 1);
    int flag = 7;
    EXPECT_EQ(facade_->IsAdapterEnabled(flag), ND_E_NO_ADAPTER);
    _ELWA_WAKE_REASON reason = netDetect::ELWA_WAKE_NONE;
    unsigned long length = 0;
    unsigned char* packet = nullptr;
    EXPECT_EQ(facade_->GetRemoteWakeReason(reason, length, &packet), ND_E_NO_ADAPTER);
    // GetRemoteWakeReason ends when it finds no Remote Wake adapter, before it asks for wake data.
    EXPECT_EQ(variant->Sim().CallCount("WifiQueryWakeData"), 0u);
    // The variant installation is a local object, so the backend is shut down here, while the
    // library it uses is still in place.
    ASSERT_EQ(facade_->Uninitialize(), 0);
}

// ---- configuration ----

TEST_F(RemoteWake, ConfigRWHandsTheAgentsBlockOverUnchangedThenRunsThePowerTest) {
    Start(TwoAdapters(""));
    Block block;
    EXPECT_EQ(facade_->ConfigRW(42, block.bytes), 0);
    ExpectOnlyCall({"WifiSetRemoteWakeConfiguration", 2, 156, 2708,
                    std::vector<uint8_t>(block.bytes, block.bytes + 2708), "block"});
    EXPECT_EQ(g_powerTest.calls, 1);
    // The first argument of ConfigRW does not go into the block. It is handed to the power-test
    // callback, which runs after the library has taken the block.
    EXPECT_EQ(g_powerTest.lastArgument, 42u);

    // DeconfigRW: the module's own block, and the power test with 0.
    ResetJournal();
    EXPECT_EQ(facade_->DeconfigRW(), 0);
    auto calls = Calls("WifiSetRemoteWakeConfiguration");
    ASSERT_EQ(calls.size(), 1u);
    std::vector<uint8_t> expected(2708, 0);
    // The module's block is all zeros but for a 2 in the first byte, which the journal shows
    // elsewhere as config_type 2. The tests below use that value to recognise a deconfiguration.
    expected[0] = 2;
    EXPECT_EQ(Bytes(calls[0], "block"), expected);
    EXPECT_EQ(calls[0]["args"]["header_size"], 2708);
    EXPECT_EQ(g_powerTest.lastArgument, 0u);
    EXPECT_TRUE(trace_.Contains("About to deconfigure RW for WLAN adapter", Fn("DeconfigRW").c_str(), 6));

    // Without a power-test callback the operation ends once the library took the block.
    ASSERT_EQ(facade_->Uninitialize(), 0);
    // The second argument leaves the power-test callback out of this session.
    Start(TwoAdapters(""), false);
    EXPECT_EQ(facade_->ConfigRW(1, block.bytes), 0);
    // The count runs on across sessions: one call came from ConfigRW and one from DeconfigRW
    // above, and this last ConfigRW added none.
    EXPECT_EQ(g_powerTest.calls, 2);
}

TEST_F(RemoteWake, ConfigurationFailures) {
    const std::string name = Fn("ConfigDeconfigRemoteWakeFeature");
    Start(TwoAdapters(""));
    Block block;
    // The null block is turned down before any library call, which the count of 0 below confirms.
    EXPECT_EQ(facade_->ConfigRW(1, nullptr), ND_E_INVALID_ARG);
    EXPECT_TRUE(trace_.Contains("Remote Wake configuration data is NULL. Could not enable/disable feature",
                                name.c_str(), 6));
    EXPECT_EQ(Count("WifiSetRemoteWakeConfiguration"), 0u);

    // Rejected by the library: its code, the flag unchanged (no deconfiguration before arming).
    Scenario(TwoAdapters("", R"("faults": {"WifiSetRemoteWakeConfiguration": {"result": 1168, "calls": 1}})"));
    EXPECT_EQ(facade_->ConfigRW(1, block.bytes), 1168);
    EXPECT_TRUE(trace_.Contains("Remote Wake configuration could not be passed to the driver", name.c_str(), 6));
    // Arming Net Detect deconfigures Remote Wake first if it is marked as configured. The count
    // staying at 1, the rejected call itself, shows that the rejected block did not set the mark.
    EXPECT_EQ(facade_->ConfigNetDetectFeature(5, 10), 0);
    EXPECT_EQ(Count("WifiSetRemoteWakeConfiguration"), 1u);

    // Net Detect armed and its clearing fails: not configured.
    Scenario(TwoAdapters("", R"("faults": {"WifiSetNetDetectState": {"result": 5}})"));
    EXPECT_EQ(facade_->ConfigRW(1, block.bytes), ND_E_INVALID_ARG);
    EXPECT_EQ(Count("WifiSetRemoteWakeConfiguration"), 0u);
    EXPECT_TRUE(trace_.Contains("Deconfiguring Net detect before remote wake can be configured, failed", name.c_str(), 6));
}

TEST_F(RemoteWake, ConfiguringOrDeconfiguringClearsAnArmedNetDetectFirst) {
    Start(TwoAdapters(""));
    Block block;
    ASSERT_EQ(facade_->ConfigNetDetectFeature(5, 10), 0);
    ResetJournal();
    EXPECT_EQ(facade_->DeconfigRW(), 0);
    // CallOrder is given the names in the opposite order, so the expected result can come only
    // from the order in the journal.
    EXPECT_EQ(CallOrder({"WifiSetRemoteWakeConfiguration", "WifiSetNetDetectState"}),
              (std::vector<std::string>{"WifiSetNetDetectState", "WifiSetRemoteWakeConfiguration"}));
    EXPECT_EQ(Calls("WifiSetNetDetectState").at(0)["args"]["enable_a"], 0);
    // Cleared: the next configuration does not clear again.
    ResetJournal();
    EXPECT_EQ(facade_->ConfigRW(0, block.bytes), 0);
    EXPECT_EQ(Count("WifiSetNetDetectState"), 0u);
}

TEST_F(RemoteWake, APowerTestFailureLeavesRemoteWakeConfigured) {
    const std::string name = Fn("ConfigDeconfigRemoteWakeFeature");
    Start(TwoAdapters(""));
    Block block;
    // The library has already taken the block when the power test runs. An error from ConfigRW
    // therefore does not mean that Remote Wake is off: it stays marked as configured, and arming
    // Net Detect below sends a deconfiguration first.
    g_powerTest.enabled = 0;
    EXPECT_EQ(facade_->ConfigRW(3, block.bytes), ND_E_DEVICE_POWER_OFF);
    EXPECT_TRUE(trace_.Contains("Remote Wake:  Device power not enabled \n", name.c_str(), 6)) << trace_.Dump();
    // Arming Net Detect has to get past the power test as well, so the power is reported as on
    // again before the next step.
    g_powerTest.enabled = 1;
    ResetJournal();
    EXPECT_EQ(facade_->ConfigNetDetectFeature(5, 10), 0);   // configured: deconfigured first
    EXPECT_EQ(Calls("WifiSetRemoteWakeConfiguration").at(0)["args"]["config_type"], 2);

    // With both a failing result and the power off, the result decides: the caller gets
    // ND_E_POWER_TEST_FAILED and not ND_E_DEVICE_POWER_OFF, and the line is logged at level 3
    // instead of 6.
    g_powerTest.result = 6;
    g_powerTest.enabled = 0;
    EXPECT_EQ(facade_->ConfigRW(3, block.bytes), ND_E_POWER_TEST_FAILED);
    EXPECT_TRUE(trace_.Contains("Remote Wake:  Error in call to power test function, powerEnabled=0.\n",
                                name.c_str(), 3));
    // DeconfigRW runs the power test too and can fail after the adapter took the block.
    EXPECT_EQ(facade_->DeconfigRW(), ND_E_POWER_TEST_FAILED);
    // The power is still reported as off, so arming Net Detect fails. No deconfiguration is sent
    // on the way, which shows that DeconfigRW had cleared the configured mark in spite of its
    // error.
    g_powerTest.result = 0;
    ResetJournal();
    EXPECT_EQ(facade_->ConfigNetDetectFeature(5, 10), ND_E_DEVICE_POWER_OFF);
    EXPECT_EQ(Count("WifiSetRemoteWakeConfiguration"), 0u);   // the deconfiguration counted
}

TEST_F(RemoteWake, AThrowingPowerTestGivesTheExceptionResult) {
    Start(TwoAdapters("", R"("wake": {"code": 3})"));
    Block block;
    // An exception from the agent's callback must not pass through the facade. It is caught, its
    // text is logged, and the caller gets ND_E_EXCEPTION.
    g_powerTest.throwText = "agent failure";
    EXPECT_EQ(facade_->ConfigRW(1, block.bytes), ND_E_EXCEPTION);
    EXPECT_TRUE(trace_.Contains("Net Detect:  Error Unanticipated Exception occured Exception = agent failure \n",
                                Fn("ConfigDeconfigRemoteWakeFeature").c_str(), 3))
        << trace_.Dump();
    // Thrown through Microsoft's runtime, as the agent built with Microsoft's compiler does.
    trace_.Clear();
    g_powerTest.throwText = "agent failure (Microsoft)";
    g_powerTest.microsoft = true;
    EXPECT_EQ(facade_->ConfigRW(1, block.bytes), ND_E_EXCEPTION);
    EXPECT_EQ(facade_->DeconfigRW(), ND_E_EXCEPTION);
    // Two lines, one from ConfigRW and one from DeconfigRW, since both log under this routine
    // name.
    EXPECT_EQ(trace_.Count("Net Detect:  Error Unanticipated Exception occured Exception = agent failure (Microsoft) \n",
                           Fn("ConfigDeconfigRemoteWakeFeature").c_str(), 3), 2)
        << trace_.Dump();
    // Inside GetRemoteWakeReason the deconfiguration's failure is only logged.
    _ELWA_WAKE_REASON reason = netDetect::ELWA_WAKE_NONE;
    unsigned long length = 0;
    unsigned char* packet = nullptr;
    // The callback still throws here. The deconfiguration at the end of this operation runs into
    // it, yet the caller gets 0 and the wake reason, because the reason had been read by then.
    EXPECT_EQ(facade_->GetRemoteWakeReason(reason, length, &packet), 0);
    EXPECT_EQ(reason, netDetect::ELWA_WAKE_REASON_3);
    EXPECT_TRUE(trace_.Contains("Error in deconfiguring remote wake for WLAN after getting wake reason",
                                Fn("GetRemoteWakeReason").c_str(), 6));
}

TEST_F(RemoteWake, EnableArpOffloadSendsTheBytesAsGiven) {
    Start(TwoAdapters(""));
    const unsigned char mac[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    const unsigned char ip[4] = {192, 168, 7, 9};
    EXPECT_EQ(facade_->EnableArpOffload(mac, ip), 0);
    // The 16 bytes are a 1, five zeros, the four address bytes and then the six MAC bytes. The
    // address comes before the MAC although the method takes them the other way round, and neither
    // is reversed.
    ExpectOnlyCall({"WifiSetRemoteWakeArpOffload", 2, 156, 16,
                    {1, 0, 0, 0, 0, 0, 192, 168, 7, 9, 0x02, 0x11, 0x22, 0x33, 0x44, 0x55}});
    EXPECT_TRUE(trace_.Contains("Successfully offloaded ARP", Fn("EnableArpOffload").c_str(), 6));

    EXPECT_EQ(facade_->EnableArpOffload(mac, nullptr), ND_E_INVALID_ARG);
    EXPECT_EQ(facade_->EnableArpOffload(nullptr, ip), ND_E_INVALID_ARG);
    // The text names both addresses, but one null pointer is enough to get it.
    EXPECT_TRUE(trace_.Contains("Invalid call - NULL MAC and IP address", Fn("EnableArpOffload").c_str(), 6));
    // Still the one call from the successful offload: neither null case reached the library.
    EXPECT_EQ(Count("WifiSetRemoteWakeArpOffload"), 1u);

    Scenario(TwoAdapters("", R"("faults": {"WifiSetRemoteWakeArpOffload": {"result": 60}})"));
    EXPECT_EQ(facade_->EnableArpOffload(mac, ip), 60);
    EXPECT_TRUE(trace_.Contains("Error while offloading ARP to WLAN adapter", Fn("EnableArpOffload").c_str(), 6));
}

TEST_F(RemoteWake, GetBlobandARPVerInfoGivesTheSecondFieldFirst) {
    Start(TwoAdapters(R"("arp_version": 3, "blob_version": 5)"));
    unsigned blob = 0, arp = 0;
    EXPECT_EQ(facade_->GetBlobandARPVerInfo(blob, arp), 0);
    EXPECT_EQ(blob, 5u);
    EXPECT_EQ(arp, 3u);
    // The 8 bytes handed to the library are zeroed first. They come back with the ARP version in
    // front and the blob version behind it, and the method returns them in the opposite order.
    ExpectOnlyCall({"WifiGetRemoteWakeVersionInfo", -1, 156, 8, std::vector<uint8_t>(8, 0)});
    EXPECT_TRUE(trace_.Contains("Successfully obtained WLAN blob and ARP version information",
                                Fn("GetBlobandARPVerInfo").c_str(), 6));

    Scenario(TwoAdapters("", R"("faults": {"WifiGetRemoteWakeVersionInfo": {"result": 61}})"));
    // On failure both outputs keep what the caller put there, unlike the third output of
    // GetIPInfo, which is cleared.
    blob = arp = 99;
    EXPECT_EQ(facade_->GetBlobandARPVerInfo(blob, arp), 61);
    EXPECT_EQ(blob, 99u);
    EXPECT_EQ(arp, 99u);
    EXPECT_TRUE(trace_.Contains("Error while getting version info for RW blob and ARP",
                                Fn("GetBlobandARPVerInfo").c_str(), 6));
}

// ---- wake reason and packet ----

// No byte of the pattern is 0, so a copy that leaves out any byte (the last one included) differs
// from it: the agent's buffer may hold zeros where nothing was copied.
std::string PacketHex(unsigned length) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned i = 0; i < length; ++i) {
        // The remainder lies between 0 and 254, so the byte lies between 1 and 255. The first
        // bytes are 1 and 14, and byte 20 is 1 + 260 % 255 = 6. As 13 and 255 share no factor, a
        // value returns only after 255 bytes, so bytes in the wrong place show as well.
        unsigned byte = 1 + (i * 13) % 255;
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

TEST_F(RemoteWake, APacketWakeHandsTheAgentExactlyThePacket) {
    Start(TwoAdapters("", R"("wake": {"code": 11, "size1": 4, "size2": 5, "packet": ")" + PacketHex(60) + "\"}"));
    Block block;
    // Remote Wake has to be configured first, so that the deconfiguration made by
    // GetRemoteWakeReason has something to clear.
    ASSERT_EQ(facade_->ConfigRW(0, block.bytes), 0);
    // From here on the journal holds only what GetRemoteWakeReason does: one walk over the adapter
    // list, one wake query on adapter 2 and one deconfiguration.
    ResetJournal();

    _ELWA_WAKE_REASON reason = netDetect::ELWA_WAKE_NONE;
    unsigned long length = 0;
    unsigned char* packet = nullptr;
    EXPECT_EQ(facade_->GetRemoteWakeReason(reason, length, &packet), 0);
    EXPECT_EQ(reason, netDetect::ELWA_WAKE_PACKET);
    ASSERT_EQ(length, 60u);
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(packet, packet + 60), zorv::sim::DecodeHex(PacketHex(60)));
    zp::FreeAgentMemory(packet);   // the agent owns it, and frees it as the agent does

    ExpectOnlyCall({"WifiGetAdapterList", -1, 156, 25124});
    ExpectOnlyCall({"WifiQueryWakeData", 2, 156, 8});
    auto deconfig = Calls("WifiSetRemoteWakeConfiguration");
    ASSERT_EQ(deconfig.size(), 1u);
    EXPECT_EQ(deconfig[0]["args"]["config_type"], 2);
    // The wake data belongs to the library and has to be given back once. Nothing outstanding and
    // no double free show that the packet was copied and the original returned.
    EXPECT_EQ(install_->Outstanding(), 0u);
    EXPECT_EQ(install_->DoubleFrees(), 0u);
    const std::string name = Fn("GetRemoteWakeReason");
    // The two sizes from the scenario, followed by the length of the packet in bytes.
    EXPECT_TRUE(trace_.Contains("Sizes are 4 5 60", name.c_str(), 6)) << trace_.Dump();
    EXPECT_TRUE(trace_.Contains("Remote Wake:  Found Adapter List with  = 2  Adapters\n", name.c_str(), 6));
    // These lines count positions in the list from 0, so "Adapter 1" is the adapter with id 2.
    EXPECT_TRUE(trace_.Contains("Remote Wake:  Adapter 1  returned true supports Remote Wake\n", name.c_str(), 6));
    EXPECT_TRUE(trace_.Contains("Remote Wake:  Adapter 0  returned false does not support Remote Wake\n",
                                name.c_str(), 6));

    // Remote Wake is deconfigured now: codes 5 to 10 map as without it, and arming Net Detect
    // deconfigures nothing.
    Scenario(TwoAdapters("", R"("wake": {"code": 7})"));
    length = 0;
    packet = nullptr;
    EXPECT_EQ(facade_->GetRemoteWakeReason(reason, length, &packet), 0);
    EXPECT_EQ(reason, netDetect::ELWA_WAKE_REASON_8);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(packet, nullptr);
}

TEST_F(RemoteWake, TheMappingSeesRemoteWakeConfiguredBeforeItIsCleared) {
    Start(TwoAdapters("", R"("wake": {"code": 7})"));
    Block block;
    ASSERT_EQ(facade_->ConfigRW(0, block.bytes), 0);
    _ELWA_WAKE_REASON reason = netDetect::ELWA_WAKE_NONE;
    unsigned long length = 5;
    unsigned char marker = 0;
    unsigned char* packet = &marker;
    EXPECT_EQ(facade_->GetRemoteWakeReason(reason, length, &packet), 0);
    // Code 7 gives REASON_5 while Remote Wake is configured and REASON_8 once it is not, as the
    // test above shows. Clearing the mark before mapping the code would therefore change the
    // answer, so the order of these two steps matters.
    EXPECT_EQ(reason, netDetect::ELWA_WAKE_REASON_5);
    EXPECT_EQ(length, 5u);          // not a packet wake: untouched
    EXPECT_EQ(packet, &marker);
}

TEST_F(RemoteWake, WakeReasonFailureRows) {
    const std::string name = Fn("GetRemoteWakeReason");
    struct Case {
        const char* name;
        std::string scenario;
        long expected;
        bool reasonWritten;
        const char* line;
        int level;
        bool deconfigured;
    };
    // The first row ends in the walk over the list, before the wake query, and so leaves Remote
    // Wake configured. The others get past it and deconfigure whatever the query gave. The
    // expected 0x46 is 70 in hexadecimal, and the doubled backslash means that the logged text
    // ends in a backslash and the letter n, not in a line break.
    const Case cases[] = {
        {"only unusable types", R"({"adapters": [{"id": 1, "type": 0}, {"id": 2, "type": 11}]})", ND_E_NO_ADAPTER,
         false, "While getting wake reason, no adapter that supports RW was found\n", 3, false},
        {"query fails", TwoAdapters("", R"("faults": {"WifiQueryWakeData": {"result": 70}})"), 70, false,
         "Net Detect:  Error retrieving the wake reason  Error=0x46\\n", 3, true},
        {"no wake data", TwoAdapters("", R"("faults": {"WifiQueryWakeData": {"null_out": true}})"), 0, false,
         "Could not get wake data from Brisen", 6, true},
        {"packet length 0", TwoAdapters("", R"("wake": {"code": 11})"), ND_E_POWER_TEST_FAILED, true,
         "Wake data from Brisen is 0", 6, true},
        {"deconfiguration fails",
         TwoAdapters("", R"("wake": {"code": 2}, "faults": {"WifiSetRemoteWakeConfiguration": {"result": 71}})"), 0,
         true, "Error in deconfiguring remote wake for WLAN after getting wake reason", 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(TwoAdapters(""));
        Block block;
        ASSERT_EQ(facade_->ConfigRW(0, block.bytes), 0);
        // Set after the configuration, so that the faults and odd adapters of the row meet
        // GetRemoteWakeReason and not Start or ConfigRW.
        Scenario(c.scenario);
        // None of the rows leads to REASON_9, so finding it afterwards means that the reason was
        // not written.
        _ELWA_WAKE_REASON reason = netDetect::ELWA_WAKE_REASON_9;
        unsigned long length = 5;
        unsigned char marker = 0;
        unsigned char* packet = &marker;
        EXPECT_EQ(facade_->GetRemoteWakeReason(reason, length, &packet), c.expected);
        EXPECT_EQ(reason != netDetect::ELWA_WAKE_REASON_9, c.reasonWritten);
        EXPECT_EQ(packet, &marker);
        // A packet wake writes the length even when it is 0, before the operation fails. In the
        // other rows the caller's 5 stays.
        EXPECT_EQ(length, std::string(c.name) == "packet length 0" ? 0u : 5u);
        EXPECT_TRUE(trace_.Contains(c.line, name.c_str(), c.level)) << trace_.Dump();
        EXPECT_EQ(Count("WifiSetRemoteWakeConfiguration"), c.deconfigured ? 1u : 0u);
        EXPECT_EQ(install_->Outstanding(), 0u);

        // The configured flag: cleared once the wake data was asked for, whatever came back.
        Scenario(TwoAdapters(""));
        EXPECT_EQ(Sim().FireEvent(259), 0);   // rediscover after a failed walk
        EXPECT_EQ(facade_->ConfigNetDetectFeature(5, 10), 0);
        // The opposite of the count above: what GetRemoteWakeReason deconfigured is not
        // deconfigured again. This holds for the last row too, where the library refused with 71.
        // A DeconfigRW that the library refuses keeps the mark instead.
        EXPECT_EQ(Count("WifiSetRemoteWakeConfiguration"), c.deconfigured ? 0u : 1u);
        ASSERT_EQ(facade_->Uninitialize(), 0);
    }
}

TEST_F(RemoteWake, AFailedWalkLeavesNoRemoteWakeAdapterUntilDiscoveryRunsAgain) {
    Start(TwoAdapters(""));
    // No event is fired, so the backend first meets the new list in the walk that
    // GetRemoteWakeReason makes itself. That walk replaces the adapter found at the start, and
    // restoring the scenario does not bring it back.
    Scenario(R"({"adapters": [{"id": 1, "remote_wake": 0}]})");
    _ELWA_WAKE_REASON reason;
    unsigned long length = 0;
    unsigned char* packet = nullptr;
    EXPECT_EQ(facade_->GetRemoteWakeReason(reason, length, &packet), ND_E_NO_ADAPTER);
    Scenario(TwoAdapters(""));
    int flag = 7;
    EXPECT_EQ(facade_->IsAdapterEnabled(flag), ND_E_NO_ADAPTER);   // located, but no adapter
    ASSERT_EQ(Sim().FireEvent(260), 0);
    EXPECT_EQ(facade_->IsAdapterEnabled(flag), 0);
    EXPECT_EQ(flag, 1);
}

TEST_F(RemoteWake, APacketBufferThatCannotBeAllocatedIsBadData) {
    const std::string wake = R"("wake": {"code": 11, "packet": ")" + PacketHex(16) + "\"}";
    Start(TwoAdapters("", wake));
    Block block;
    _ELWA_WAKE_REASON reason;
    unsigned long length = 0;
    unsigned char* packet = nullptr;

    // Learn where the packet buffer's allocation falls among those of the call: the whole
    // operation, less the deconfiguration at its end and the return of the wake data.
    ASSERT_EQ(facade_->ConfigRW(0, block.bytes), 0);
    // The hit counter is never set back here, so each measurement is the difference of two
    // readings.
    unsigned before = zt::FaultPointHits(zp::Fault::Allocate);
    ASSERT_EQ(facade_->GetRemoteWakeReason(reason, length, &packet), 0);
    zp::FreeAgentMemory(packet);
    const unsigned whole = zt::FaultPointHits(zp::Fault::Allocate) - before;
    ASSERT_EQ(facade_->ConfigRW(0, block.bytes), 0);
    before = zt::FaultPointHits(zp::Fault::Allocate);
    ASSERT_EQ(facade_->DeconfigRW(), 0);
    const unsigned deconfiguration = zt::FaultPointHits(zp::Fault::Allocate) - before;
    // Both counts are unsigned, and a deconfiguration with the larger count would make the
    // difference below wrap round.
    ASSERT_GT(whole, deconfiguration);

    ASSERT_EQ(facade_->ConfigRW(0, block.bytes), 0);
    ResetJournal();
    trace_.Clear();
    // The place is counted back from the end of the call, so allocations added before the packet
    // buffer do not move it. With 12 hits in all and 4 in the deconfiguration it would be 12 - 4 -
    // 2 = 6. A change in what follows the packet buffer would mean changing the 2.
    zt::ArmFault(zp::Fault::Allocate, whole - deconfiguration - 2);
    reason = netDetect::ELWA_WAKE_NONE;
    length = 0;
    unsigned char marker = 0;
    // The marker shows that the pointer is actively set to null when the allocation fails. In
    // wakes without a packet it is left as the caller had it.
    packet = &marker;
    EXPECT_EQ(facade_->GetRemoteWakeReason(reason, length, &packet), ND_E_BAD_DATA);
    EXPECT_EQ(reason, netDetect::ELWA_WAKE_PACKET);
    // The length is written before the buffer is allocated and keeps 16 after the failure, so a
    // caller must go by the result or the pointer and not by the length.
    EXPECT_EQ(length, 16u);
    EXPECT_EQ(packet, nullptr);
    EXPECT_TRUE(trace_.Contains("Remote Wake:  Insufficient memory to return wake packet contents",
                                Fn("GetRemoteWakeReason").c_str(), 3))
        << trace_.Dump();
    EXPECT_EQ(Count("WifiSetRemoteWakeConfiguration"), 1u);   // deconfigured all the same
    EXPECT_EQ(install_->Outstanding(), 0u);
}

TEST_F(RemoteWake, NoPlaceForThePacketLeavesNoBuffer) {
    Start(TwoAdapters("", R"("wake": {"code": 11, "packet": "0102030405"})"));
    _ELWA_WAKE_REASON reason = netDetect::ELWA_WAKE_NONE;
    unsigned long length = 0;
    const int64_t blocks = zt::AgentHeapBlocksInUse();
    EXPECT_EQ(facade_->GetRemoteWakeReason(reason, length, nullptr), 0);
    EXPECT_EQ(reason, netDetect::ELWA_WAKE_PACKET);
    EXPECT_EQ(length, 5u);
    if (blocks < 0) GTEST_SKIP() << "the agent's heap is not counted here (the leak checker sees it)";
    EXPECT_EQ(zt::AgentHeapBlocksInUse(), blocks) << "the copy nobody can own stayed in the agent's heap";
}

// The call thread ends on its own (a failed wait) while the backend stays initialized: every
// library call of the Remote Wake operations fails with ND_E_NOT_INITIALIZED without reaching
// the library, each operation logs its own failure, and the reconnection after wake gives up
// after its 11 attempts.
TEST_F(RemoteWake, WithTheCallThreadGoneEveryLibraryCallFailsAsNotInitialized) {
    Start(TwoAdapters(""));
    Block block;
    ASSERT_EQ(facade_->ConfigRW(0, block.bytes), 0);
    // The call of GetMACInfo below is still answered normally. The wait that the call thread
    // enters after it is the one that fails and ends the thread.
    FailCallThreadWaitAfterNext("WifiGetDeviceInfo");
    unsigned char mac[6];
    ASSERT_EQ(facade_->GetMACInfo(mac), 0);
    // Ended, its library session closed and unloaded on the way out.
    ASSERT_TRUE(WaitFor([&] { return trace_.Contains("BrisenIntf Exiting Thread Proc\n"); }, 5000)) << trace_.Dump();
    ASSERT_FALSE(netDetect::TarskThreadRunning());
    // The journal is emptied only after the thread has ended, so that its closing calls do not
    // count against the empty journal expected at the end of the test.
    ResetJournal();
    trace_.Clear();

    int flag = 7;
    unsigned char bytes[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    unsigned a = 99, b = 99;
    // GetIPInfo gets the two halves of one buffer, so a single comparison below shows that neither
    // address was written. GetMACInfo then uses the same buffer.
    const Answer cases[] = {
        {"IsAdapterEnabled", facade_->IsAdapterEnabled(flag), "GetHwRadioState failed", 3},
        {"IsAdapterAssociated", facade_->IsAdapterAssociated(flag), "GetAdapterState failed", 3},
        {"GetIPInfo", facade_->GetIPInfo(bytes, bytes + 4, flag), "Could not get WLAN IP info for remote wake", 6},
        {"GetMACInfo", facade_->GetMACInfo(bytes), "Remote Wake: Could not get WLAN MAC info", 6},
        {"ConfigDeconfigRemoteWakeFeature", facade_->DeconfigRW(),
         "Remote Wake configuration could not be passed to the driver", 6},
        {"EnableArpOffload", facade_->EnableArpOffload(bytes, bytes), "Error while offloading ARP to WLAN adapter", 6},
        {"GetBlobandARPVerInfo", facade_->GetBlobandARPVerInfo(a, b),
         "Error while getting version info for RW blob and ARP", 6},
    };
    ExpectAnswers(cases, ND_E_NOT_INITIALIZED, trace_);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 8), std::vector<uint8_t>(8, 9));
    // Both versions still hold 99, and 99 + 99 = 198.
    EXPECT_EQ(a + b, 198u);
    // The failed deconfiguration left Remote Wake configured: arming Net Detect tries again.
    EXPECT_EQ(facade_->ConfigNetDetectFeature(5, 10), ND_E_DRIVER_CALL_FAILED);
    EXPECT_TRUE(trace_.Contains("Net Detect:  Error Disabling RW before enabling B2B", Fn("ConfigNetDetectFeature").c_str(), 6));

    // Every list request fails without a call; after about ten seconds the operation gives up.
    _ELWA_WAKE_REASON reason = netDetect::ELWA_WAKE_REASON_9;
    unsigned long length = 5;
    unsigned char* packet = nullptr;
    // The eleven attempts have ten pauses between them, 10000 ms in all. The limit of 9900 allows
    // for some inaccuracy in the clock, and the test takes about this long to run.
    const uint64_t start = zt::MonotonicMilliseconds();
    EXPECT_EQ(facade_->GetRemoteWakeReason(reason, length, &packet), ND_E_LIBRARY_RECONNECT);
    EXPECT_GE(zt::MonotonicMilliseconds() - start, 9900u);   // ten pauses of 1000 ms
    EXPECT_EQ(reason, netDetect::ELWA_WAKE_REASON_9);
    EXPECT_EQ(length, 5u);
    EXPECT_TRUE(trace_.Contains("Net Detect:  Unable to reestablish communication with library\n",
                                Fn("GetRemoteWakeReason").c_str(), 6));
    // No call reached the library after the thread had ended, neither from the table above nor
    // from the attempts to reconnect.
    EXPECT_EQ(Sim().Journal().size(), 0u);
}

TEST_F(RemoteWake, NotInitializedAnswersWithoutALineOfItsOwn) {
    // The backend is used directly and not through the facade, so nothing has initialized it.
    netDetect::ELWAWLANBrisen backend;   // never initialized
    _ELWA_WAKE_REASON reason = netDetect::ELWA_WAKE_REASON_9;
    unsigned long length = 5;
    unsigned char* packet = nullptr;
    unsigned a = 0, b = 0;
    unsigned char bytes[6] = {};
    EXPECT_EQ(backend.GetRemoteWakeReason(reason, length, &packet), ND_E_NOT_INITIALIZED);
    EXPECT_EQ(reason, netDetect::ELWA_WAKE_REASON_9);
    EXPECT_EQ(backend.EnableArpOffload(bytes, bytes), ND_E_NOT_INITIALIZED);
    EXPECT_EQ(backend.GetBlobandARPVerInfo(a, b), ND_E_NOT_INITIALIZED);
    // The one line comes from the shared state check, under the name of that check. The loop below
    // makes sure that none of the three operations adds a line under its own name, in contrast to
    // the failures after initialization, which they do log.
    EXPECT_TRUE(trace_.Contains("Net Detect:  Feature not initialized \n", Fn("CheckInitState").c_str(), 6));
    for (const char* routine : {"GetRemoteWakeReason", "EnableArpOffload", "GetBlobandARPVerInfo"}) {
        for (const auto& entry : trace_.Entries()) EXPECT_NE(entry.function, Fn(routine)) << entry.message;
    }
    EXPECT_EQ(Count("WifiGetAdapterList"), 0u);
}

}  // namespace
}  // namespace brisen_test
