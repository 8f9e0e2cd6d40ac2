// The simulated TarskApi.dll, driven directly through its exports: the install that the module
// finds, the records it answers from a scenario, the journal of what it was handed, its fault
// rules, its bookkeeping of lists and wake data, its events, and the variant builds.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/portability.h"
#include "platform/testing/test_helpers.h"
#include "support/tarsk_sim_install.h"
#include "wlanlib/tarsk_entry_points.h"

namespace zs = zorv::sim;
namespace zp = zorv::platform;
namespace zt = zorv::platform::testing;
using namespace netDetect;
using zorv::test::TarskSimInstall;

namespace {

// The Win32 code ERROR_INVALID_PARAMETER. The simulator answers it for an unknown adapter id, for
// memory that is not outstanding, and for a callback other than the registered one.
constexpr long kInvalidParameter = 87;

// The library's entry points, looked up by name on the test's handle.
struct TarskEntries {
    // Only a reference to the client is kept, so the client must outlive this object.
    explicit TarskEntries(zs::SimulatorClient& sim) : sim_(sim) {}
    // The cast takes Fn on trust, so it must match the export's real signature. A name the build
    // lacks gives a null pointer, which must not be called; the variant test looks such names up
    // through Entry() instead.
    template <typename Fn>
    Fn Get(const char* name) const {
        return reinterpret_cast<Fn>(sim_.Entry(name));
    }
    long GetAdapterList(WifiRecordHeader* header, WifiAdapterList** list) const {
        return Get<long (*)(WifiRecordHeader*, WifiAdapterList**)>("WifiGetAdapterList")(header, list);
    }
    long Free(void* memory) const { return Get<long (*)(void*)>("FreeListMemory")(memory); }
    long QueryWakeData(uint32_t adapter, WifiRecordHeader* header, WifiWakeData** data) const {
        return Get<long (*)(uint32_t, WifiRecordHeader*, WifiWakeData**)>("WifiQueryWakeData")(adapter, header, data);
    }
    // Serves the state queries that share one shape: an adapter id in, one uint32 out, and a
    // status as the return value.
    long State(const char* name, uint32_t adapter, uint32_t* out) const {
        return Get<long (*)(uint32_t, uint32_t*)>(name)(adapter, out);
    }
    // Record is deduced from the pointer, so this serves the calls that fill a record as well as
    // those that read one. A raw byte block is passed as void*.
    template <typename Record>
    long Fill(const char* name, uint32_t adapter, WifiRecordHeader* header, Record* record) const {
        return Get<long (*)(uint32_t, WifiRecordHeader*, Record*)>(name)(adapter, header, record);
    }
    zs::SimulatorClient& sim_;
};

// GoogleTest builds a new fixture, and with it a new install, for each test. The tests rely on
// this when they compare counters and journal sizes with absolute numbers, such as three records
// handed out.
class TarskSimTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(install_.Ok()) << install_.Error(); }
    void Load(const char* json) { ASSERT_TRUE(install_.LoadScenarioText(json)) << install_.Sim().LastError(); }

    // Must stay declared before tarsk_: members are initialized in declaration order, and tarsk_
    // takes its client from this install.
    TarskSimInstall install_;
    TarskEntries tarsk_{install_.Sim()};
};

// Adapter 7 gives only an id and a type, so its other answers come from defaults or from the
// top-level wake data. Adapter 42 sets its fields explicitly, so an answer taken from the wrong
// adapter shows up. JSON has no hexadecimal numbers: hw_status is 0x0123456789ABCDEF written in
// decimal.
const char* kTwoAdapters = R"({
  "adapters": [
    {"id": 7, "type": 11},
    {"id": 42, "type": 71, "wowlan": 0, "associated": 0, "radio": 0, "hw_radio": 1, "adapter_state": 1,
     "ip_info": 5, "ip": "10.1.2.3", "gateway": "10.1.2.254", "mac": "00-1b-21-aa-bb-cc",
     "arp_version": 3, "blob_version": 4, "net_detect": 0,
     "wake": {"code": 11, "size1": 9, "size2": 10, "packet": "deadbeef01"}}
  ],
  "wake": {"code": 1},
  "hw_status": 81985529216486895
})";

}  // namespace

TEST(TarskSimInstallTest, InstallDirLeadsTheModuleToTheSameInstanceTheTestHolds) {
    TarskSimInstall install;
    ASSERT_TRUE(install.Ok()) << install.Error();

    zp::RegistryKey key;
    ASSERT_EQ(zp::RegistryOpenKeyEx("SOFTWARE\\Halvex\\Wireless", zp::kKeyRead, &key), 0);
    char text[600] = {};
    // Carries the buffer's capacity into the call, so it has to be set before the value is read.
    uint32_t size = sizeof text;
    ASSERT_EQ(zp::RegistryGetValue(key.Get(), "InstallDir", zp::kRestrictString, text, &size), 0);
    std::string path = std::string(text) + "bin\\TarskApi.dll";   // how the module builds it
    // The path is built by plain appending, so the registry value itself must end with the
    // backslash; without it the result would run the directory name and "bin" together.
    EXPECT_EQ(text[std::strlen(text) - 1], '\\');
    EXPECT_EQ(path, install.DllPath());

    // Loading a path that is already loaded gives the same instance with one more reference. That
    // is why the calls made through this handle appear in the counters read through the install's
    // handle.
    zp::Module module = zp::LoadLibrary(path.c_str());
    ASSERT_NE(module, nullptr);
    auto list = reinterpret_cast<long (*)(WifiRecordHeader*, WifiAdapterList**)>(
        zp::GetProcAddress(module, "WifiGetAdapterList"));
    ASSERT_NE(list, nullptr);
    WifiRecordHeader header = MakeHeader(kNetDetectHeaderVersion, kAdapterListRecordSize);
    WifiAdapterList* adapters = nullptr;
    EXPECT_EQ(list(&header, &adapters), 0);
    EXPECT_EQ(install.Sim().CallCount("WifiGetAdapterList"), 1u);   // one instance for both
    EXPECT_EQ(install.Outstanding("list"), 1u);
    // The list goes back while this handle is still held, since the function pointer is not to be
    // used after FreeLibrary. The install keeps its own reference, so its counters can still be
    // read afterwards.
    reinterpret_cast<long (*)(void*)>(zp::GetProcAddress(module, "FreeListMemory"))(adapters);
    zp::FreeLibrary(module);
    EXPECT_EQ(install.Outstanding(), 0u);
}

TEST_F(TarskSimTest, EmptyScenarioIsOneHealthyAdapterLikeTheDefaultFile) {
    // A null scenario stands for none at all. The cast gives both list elements the type const
    // char*; a bare nullptr next to a string literal would keep the loop's list type from being
    // deduced.
    for (const char* scenario : {static_cast<const char*>(nullptr), "tarsk-default.json"}) {
        SCOPED_TRACE(scenario ? scenario : "(none)");
        ASSERT_TRUE(install_.UseScenario(scenario)) << install_.Sim().LastError();
        WifiRecordHeader header = MakeHeader(kNetDetectHeaderVersion, kAdapterListRecordSize);
        WifiAdapterList* list = nullptr;
        ASSERT_EQ(tarsk_.GetAdapterList(&header, &list), 0);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->Count, 1u);
        EXPECT_EQ(list->Entries[0].AdapterId, 1u);
        EXPECT_EQ(list->Entries[0].AdapterType, 71u);
        EXPECT_EQ(tarsk_.Free(list), 0);
        // The support queries return the answer itself, not a status: 1 means supported, while for
        // the other calls 0 means success.
        EXPECT_EQ(tarsk_.Get<long (*)(uint32_t)>("WifiIsNetDetectSupported")(1), 1);
        EXPECT_EQ(tarsk_.Get<long (*)(uint32_t)>("WifiIsRemoteWakeSupported")(1), 1);
        // Starts at a value the library does not answer here, so the 1 checked below must have
        // been written by the call.
        uint32_t associated = 7;
        EXPECT_EQ(tarsk_.State("GetAssociationStatus", 1, &associated), 0);
        EXPECT_EQ(associated, 1u);
    }
}

// EXPECT rather than ASSERT lets the loop go on, so one unusable file does not hide the state of
// those after it.
TEST_F(TarskSimTest, ShippedScenariosLoad) {
    for (const char* scenario : {"tarsk-default.json", "tarsk-packet-wake.json", "tarsk-no-adapters.json",
                                 "tarsk-net-detect-wake.json", "tarsk-library-not-answering.json"})
        EXPECT_TRUE(install_.UseScenario(scenario)) << scenario << ": " << install_.Sim().LastError();
}

// A scenario the simulator cannot use is refused with a reason naming the field, and then every
// entry point fails with the simulator's failure code (the support queries answer "not
// supported") instead of playing the default adapter; a good scenario makes it usable again.
TEST_F(TarskSimTest, RefusesABadScenarioAndThenFailsEveryEntryPoint) {
    struct Case {
        const char* what;
        const char* text;       // null: the file below through the environment variable
        const char* reason;     // part of the error text
    };
    const Case cases[] = {
        {"missing file", nullptr, "cannot open the scenario file"},
        {"broken JSON", R"({"adapters": [ {"id": 1 ]})", "parse error"},
        {"not an object", "[1, 2]", "not a JSON object"},
        {"misspelt top-level field", R"({"adapter": []})", "adapter: unknown field (known: adapters,"},
        {"misspelt adapter field", R"({"adapters": [{"net_dtect": 0}]})", "adapters[0].net_dtect: unknown field"},
        {"misspelt entry point", R"({"faults": {"WifiGetAdapterLst": {"result": 5}}})",
         "faults.WifiGetAdapterLst: unknown field"},
        {"misspelt rule field", R"({"faults": {"GetRadioState": {"reslt": 5}}})", "faults.GetRadioState.reslt"},
        {"text for a number", R"({"wake": {"code": "one"}})", "wake.code: \"one\" is not a uint32"},
        {"negative count", R"({"list_count": -1})", "list_count: -1 is not a uint32"},
        {"adapters not a list", R"({"adapters": {"id": 1}})", "adapters: {\"id\":1} is not an array"},
        {"malformed MAC", R"({"adapters": [{"mac": "02:00:5e:10:20"}]})", "adapters[0].mac"},
        {"packet not hex", R"({"wake": {"packet": "ffx0"}})", "wake.packet"},
        {"number beyond the reader", R"({"adapters": [{"id": 1}, {"net_detect": 2e47500037}]})",
         "adapters[1].net_detect: [json.exception.out_of_range.406] number overflow parsing '2e47500037'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.text == nullptr) {
            EXPECT_FALSE(install_.UseScenario("tarsk-no-such-file.json"));
        } else {
            EXPECT_FALSE(install_.LoadScenarioText(c.text));
        }
        EXPECT_NE(install_.Sim().LastError().find(c.reason), std::string::npos) << install_.Sim().LastError();

        const unsigned handedOut = install_.HandedOut();
        WifiRecordHeader header = MakeHeader(kNetDetectHeaderVersion, kAdapterListRecordSize);
        WifiAdapterList* list = nullptr;
        EXPECT_EQ(tarsk_.GetAdapterList(&header, &list), zs::kScenarioFailureCode);
        EXPECT_EQ(list, nullptr);
        WifiWakeData* wake = nullptr;
        EXPECT_EQ(tarsk_.QueryWakeData(1, &header, &wake), zs::kScenarioFailureCode);
        uint32_t state = 7;
        EXPECT_EQ(tarsk_.State("GetRadioState", 1, &state), zs::kScenarioFailureCode);
        EXPECT_EQ(state, 7u);
        EXPECT_EQ(tarsk_.Get<long (*)(uint32_t)>("WifiIsNetDetectSupported")(1), 0);
        EXPECT_EQ(tarsk_.Get<long (*)()>("UninitializeTarskApi")(), zs::kScenarioFailureCode);
        EXPECT_EQ(install_.HandedOut(), handedOut);

        ASSERT_TRUE(install_.UseScenario("tarsk-default.json")) << install_.Sim().LastError();
        EXPECT_EQ(install_.Sim().LastError(), "");
        ASSERT_EQ(tarsk_.GetAdapterList(&header, &list), 0);
        EXPECT_EQ(tarsk_.Free(list), 0);
    }
}

TEST_F(TarskSimTest, ListsAndWakeDataAreCountedUntilEachComesBackOnce) {
    Load(kTwoAdapters);
    // Other tests ask for the list with the Net Detect version; here it goes with the remote wake
    // version and is answered just the same. The journal check at the end shows that this version
    // reached the simulator.
    WifiRecordHeader header = MakeHeader(kRemoteWakeHeaderVersion, kAdapterListRecordSize);
    WifiAdapterList* list = nullptr;
    ASSERT_EQ(tarsk_.GetAdapterList(&header, &list), 0);
    ASSERT_EQ(list->Count, 2u);
    EXPECT_EQ(list->Entries[0].AdapterId, 7u);
    EXPECT_EQ(list->Entries[0].AdapterType, 11u);
    EXPECT_EQ(list->Entries[1].AdapterId, 42u);
    EXPECT_EQ(list->Entries[1].AdapterType, 71u);

    WifiRecordHeader wakeHeader = MakeHeader(kRemoteWakeHeaderVersion, kWakeDataRecordSize);
    WifiWakeData* own = nullptr;
    WifiWakeData* shared = nullptr;
    ASSERT_EQ(tarsk_.QueryWakeData(42, &wakeHeader, &own), 0);
    ASSERT_EQ(tarsk_.QueryWakeData(7, &wakeHeader, &shared), 0);
    EXPECT_EQ(own->WakeCode, 11u);
    EXPECT_EQ(own->Size1, 9u);
    EXPECT_EQ(own->Size2, 10u);
    // The length is asserted before the bytes are compared, so the comparison stays within the
    // five bytes of "deadbeef01".
    ASSERT_EQ(own->PacketLength, 5u);
    EXPECT_EQ(std::memcmp(own->Packet, "\xde\xad\xbe\xef\x01", 5), 0);
    EXPECT_EQ(shared->WakeCode, 1u);   // the scenario's wake data for adapters without their own
    EXPECT_EQ(shared->PacketLength, 0u);

    // HandedOut() counts both kinds together, one list and two wake records, and does not go down
    // when they are freed. Outstanding() does go down, and can be asked for one kind.
    EXPECT_EQ(install_.HandedOut(), 3u);
    EXPECT_EQ(install_.Outstanding("list"), 1u);
    EXPECT_EQ(install_.Outstanding("wake"), 2u);
    EXPECT_EQ(tarsk_.Free(list), 0);
    EXPECT_EQ(tarsk_.Free(own), 0);
    EXPECT_EQ(tarsk_.Free(shared), 0);
    EXPECT_EQ(install_.Outstanding(), 0u);
    EXPECT_EQ(install_.DoubleFrees(), 0u);

    // Only the address matters here; the list is not read again. The simulator remembers having
    // handed it out, so this counts as a double free. An address it never handed out, and null,
    // count as invalid frees instead, though the answer is the same.
    EXPECT_EQ(tarsk_.Free(list), kInvalidParameter);
    EXPECT_EQ(install_.DoubleFrees(), 1u);
    int foreign = 0;
    EXPECT_EQ(tarsk_.Free(&foreign), kInvalidParameter);
    EXPECT_EQ(tarsk_.Free(nullptr), kInvalidParameter);
    EXPECT_EQ(install_.InvalidFrees(), 2u);

    std::vector<zs::Json> frees = install_.Sim().Journal("FreeListMemory");
    // Refused calls are journaled too: three good frees, then the double one, the foreign address
    // and null make six. The indexes below follow that order.
    ASSERT_EQ(frees.size(), 6u);
    EXPECT_EQ(frees[0]["args"]["kind"], "list");
    EXPECT_EQ(frees[1]["args"]["kind"], "wake");
    EXPECT_EQ(frees[3]["args"]["kind"], "double");
    EXPECT_EQ(frees[4]["args"]["kind"], "unknown");
    zs::Json listCall = install_.Sim().Journal("WifiGetAdapterList").at(0)["args"];
    EXPECT_EQ(listCall["header_version"], kRemoteWakeHeaderVersion);
    EXPECT_EQ(listCall["header_size"], kAdapterListRecordSize);
}

TEST_F(TarskSimTest, ResetStartsANewCountAndStillTakesBackOlderMemory) {
    WifiRecordHeader header = MakeHeader(kNetDetectHeaderVersion, kAdapterListRecordSize);
    WifiAdapterList* list = nullptr;
    ASSERT_EQ(tarsk_.GetAdapterList(&header, &list), 0);
    EXPECT_EQ(install_.Outstanding(), 1u);
    // The reset sets the count to 0 while the list is still with the caller. Its address stays
    // known, so returning it late is accepted and counted neither as a double nor as an invalid
    // free in the new count.
    install_.Sim().Reset();
    EXPECT_EQ(install_.Outstanding(), 0u);
    EXPECT_EQ(tarsk_.Free(list), 0);
    EXPECT_EQ(install_.DoubleFrees() + install_.InvalidFrees(), 0u);
}

TEST_F(TarskSimTest, RecordsAreFilledFromTheAdapterOfTheScenario) {
    Load(kTwoAdapters);
    WifiRecordHeader header = MakeHeader(kRemoteWakeHeaderVersion, kTcpipConfigRecordSize);
    WifiTcpipConfigInfo tcpip{};
    ASSERT_EQ(tarsk_.Fill("WifiGetTcpipConfigInfo", 42, &header, &tcpip), 0);
    EXPECT_EQ(tcpip.IpInfoValue, 5u);
    EXPECT_STREQ(tcpip.IpAddressText, "10.1.2.3");
    EXPECT_STREQ(tcpip.GatewayText, "10.1.2.254");

    WifiDeviceInfo device{};
    header = MakeHeader(kRemoteWakeHeaderVersion, kDeviceInfoRecordSize);
    ASSERT_EQ(tarsk_.Fill("WifiGetDeviceInfo", 42, &header, &device), 0);
    EXPECT_EQ(std::memcmp(device.MacAddress, "\x00\x1b\x21\xaa\xbb\xcc", 6), 0);

    WifiRemoteWakeVersionInfo version{};
    header = MakeHeader(kRemoteWakeHeaderVersion, kVersionInfoRecordSize);
    ASSERT_EQ(tarsk_.Fill("WifiGetRemoteWakeVersionInfo", 42, &header, &version), 0);
    EXPECT_EQ(version.ArpVersion, 3u);
    EXPECT_EQ(version.BlobVersion, 4u);

    WifiAdapterFeatures features;
    std::memset(&features, 0xEE, sizeof features);
    ASSERT_EQ(tarsk_.Get<long (*)(uint32_t, WifiAdapterFeatures*)>("GetAdapterFeatures")(42, &features), 0);
    EXPECT_EQ(features.WoWLANCapable, 0u);
    EXPECT_EQ(features.Unread1[0], 0xEE);   // only the one field is the library's to write

    // This query takes neither an adapter nor a header and fills one 64-bit slot. All eight bytes
    // of the expected value differ, so a value cut to 32 bits or with its halves swapped would
    // fail.
    uint64_t slot = 0;
    ASSERT_EQ(tarsk_.Get<long (*)(uint64_t*)>("GetAdapterHWStatus")(&slot), 0);
    EXPECT_EQ(slot, 0x0123456789ABCDEFu);

    struct { const char* name; uint32_t expected; } states[] = {
        {"GetAssociationStatus", 0}, {"GetAdapterState", 1}, {"GetHwRadioState", 1}, {"GetRadioState", 0}};
    for (const auto& state : states) {
        // Neither 0 nor 1, so each expected state has to be written by the call. The value is set
        // again for each entry point so that one answer cannot pass for the next.
        uint32_t value = 0xAAAAAAAA;
        EXPECT_EQ(tarsk_.State(state.name, 42, &value), 0) << state.name;
        EXPECT_EQ(value, state.expected) << state.name;
        EXPECT_EQ(tarsk_.State(state.name, 99, &value), kInvalidParameter) << state.name;   // unknown adapter
    }
    EXPECT_EQ(tarsk_.Get<long (*)(uint32_t)>("WifiIsNetDetectSupported")(42), 0);
    // The scenario's "wowlan": 0 shows in the adapter features above but does not change this
    // query, which still answers 1.
    EXPECT_EQ(tarsk_.Get<long (*)(uint32_t)>("WifiIsRemoteWakeSupported")(42), 1);
    // For an unknown adapter the support query answers 0, not the invalid-parameter code, because
    // its return value is the answer itself.
    EXPECT_EQ(tarsk_.Get<long (*)(uint32_t)>("WifiIsNetDetectSupported")(99), 0);
}

TEST_F(TarskSimTest, JournalShowsTheRecordsTheCallerHandedOver) {
    WifiRecordHeader header = MakeHeader(kNetDetectHeaderVersion, kNetDetectParamsRecordSize);
    WifiNetDetectParams params{300, 60, 1, 1};
    auto setNetDetect = tarsk_.Get<long (*)(uint32_t, uint32_t, WifiRecordHeader*, WifiNetDetectParams*)>(
        "WifiSetNetDetectState");
    ASSERT_EQ(setNetDetect(1, 1, &header, &params), 0);

    // Byte 0 comes back as config_type. The mark at byte 5 lies beyond it, so comparing the whole
    // block also catches a journal that kept only the start.
    std::vector<uint8_t> block(kRemoteWakeConfigRecordSize, 0);
    block[0] = 2;
    block[5] = 0x5A;
    header = MakeHeader(kRemoteWakeHeaderVersion, kRemoteWakeConfigRecordSize);
    // The cast makes Record deduce to void, since the block is passed as raw bytes rather than as
    // a typed record.
    ASSERT_EQ(tarsk_.Fill("WifiSetRemoteWakeConfiguration", 1, &header, static_cast<void*>(block.data())), 0);

    WifiArpOffloadInfo arp{};
    arp.Enable = 1;
    std::memcpy(arp.IpAddress, "\xc0\xa8\x01\x14", 4);
    std::memcpy(arp.MacAddress, "\x02\x00\x5e\x10\x20\x30", 6);
    header = MakeHeader(kRemoteWakeHeaderVersion, kArpOffloadRecordSize);
    ASSERT_EQ(tarsk_.Fill("WifiSetRemoteWakeArpOffload", 1, &header, &arp), 0);

    zs::Json nd = install_.Sim().Journal("WifiSetNetDetectState").at(0)["args"];
    EXPECT_EQ(nd["adapter"], 1);
    EXPECT_EQ(nd["state"], 1);
    // Written as numbers rather than through the header constants, so a change to a constant fails
    // here instead of changing both sides alike.
    EXPECT_EQ(nd["header_version"], 145);
    EXPECT_EQ(nd["header_size"], 16);
    EXPECT_EQ(nd["scan_interval"], 300);
    EXPECT_EQ(nd["wait_period"], 60);
    // The record's 16 bytes as hex, each number with its low byte first: 300 is 0x12C and becomes
    // 2c010000, 60 becomes 3c000000, and the two ones follow as 01000000 each.
    EXPECT_EQ(nd["params"], "2c0100003c0000000100000001000000");

    zs::Json rw = install_.Sim().Journal("WifiSetRemoteWakeConfiguration").at(0)["args"];
    EXPECT_EQ(rw["config_type"], 2);
    EXPECT_EQ(rw["header_size"], 2708);
    std::vector<uint8_t> journaled = zs::DecodeHex(rw["block"]);
    EXPECT_EQ(journaled, block);

    zs::Json offload = install_.Sim().Journal("WifiSetRemoteWakeArpOffload").at(0)["args"];
    // Pins the record's layout: the enable value begins the first six bytes, c0a80114 is the IP
    // address at byte 6, and the MAC address follows at byte 10.
    EXPECT_EQ(offload["record"], "010000000000c0a8011402005e102030");
    EXPECT_EQ(offload["ip"], "192.168.1.20");
    EXPECT_EQ(offload["mac"], "02:00:5e:10:20:30");
    EXPECT_EQ(offload["enable"], 1);
}

TEST_F(TarskSimTest, FaultRulesAnswerForTheirWindowOfCalls) {
    // "skip" lets that many calls pass first, "calls" limits how many are then affected, and
    // without "calls" the rule has no end here. "null_out" leaves the caller's variable alone and
    // still answers success unless "result" says otherwise. 2147746574 is 0x8004030E in decimal.
    Load(R"({"faults": {
        "GetRadioState": {"result": 2147746574, "calls": 2},
        "GetAdapterState": {"null_out": true},
        "WifiGetAdapterList": {"empty_list": true, "skip": 1, "calls": 1},
        "WifiQueryWakeData": {"null_out": true, "result": 31}
    }})");
    uint32_t value = 0;
    EXPECT_EQ(tarsk_.State("GetRadioState", 1, &value), zorv::ResultCode(0x8004030Eu));
    EXPECT_EQ(tarsk_.State("GetRadioState", 1, &value), zorv::ResultCode(0x8004030Eu));
    EXPECT_EQ(tarsk_.State("GetRadioState", 1, &value), 0);
    EXPECT_EQ(value, 1u);

    value = 0x12345678;
    EXPECT_EQ(tarsk_.State("GetAdapterState", 1, &value), 0);
    EXPECT_EQ(value, 0x12345678u);   // left untouched

    std::vector<uint32_t> counts;
    for (int i = 0; i < 3; ++i) {
        WifiRecordHeader header = MakeHeader(kNetDetectHeaderVersion, kAdapterListRecordSize);
        WifiAdapterList* list = nullptr;
        ASSERT_EQ(tarsk_.GetAdapterList(&header, &list), 0);
        counts.push_back(list->Count);
        tarsk_.Free(list);
    }
    // With skip 1 and calls 1 only the second of the three calls is affected. It still succeeds
    // and hands out a list, but one with no entries.
    EXPECT_EQ(counts, (std::vector<uint32_t>{1, 0, 1}));

    WifiRecordHeader header = MakeHeader(kNetDetectHeaderVersion, kWakeDataRecordSize);
    WifiWakeData* data = nullptr;
    EXPECT_EQ(tarsk_.QueryWakeData(1, &header, &data), 31);
    EXPECT_EQ(data, nullptr);
    // The empty list counts as handed out and has to be freed like the others, which makes three.
    // The refused wake data query adds nothing.
    EXPECT_EQ(install_.HandedOut(), 3u);
    EXPECT_EQ(install_.Outstanding(), 0u);
}

TEST_F(TarskSimTest, AnAdaptersOwnRulesCountItsOwnCallsAndLeaveOtherAdaptersAlone) {
    Load(R"({"adapters": [
        {"id": 2, "faults": {"GetAdapterState": {"result": 1002, "skip": 1, "calls": 1},
                             "WifiIsNetDetectSupported": {"result": 0}}},
        {"id": 3, "adapter_state": 0, "faults": {"GetRadioState": {"null_out": true}}}
      ],
      "faults": {"GetAdapterState": {"result": 5, "calls": 1}}})");
    // The global rule lasts for one call and is used up by adapter 3. Adapter 2's rule counts only
    // calls for adapter 2: the first is skipped, the second answers 1002, and the third is past
    // the window. Adapter 3's call in between does not move that count.
    uint32_t value = 0;
    EXPECT_EQ(tarsk_.State("GetAdapterState", 3, &value), 5);      // the global rule comes first
    EXPECT_EQ(tarsk_.State("GetAdapterState", 2, &value), 0);      // adapter 2's first call passes
    EXPECT_EQ(tarsk_.State("GetAdapterState", 3, &value), 0);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(tarsk_.State("GetAdapterState", 2, &value), 1002);   // adapter 2's second call
    EXPECT_EQ(tarsk_.State("GetAdapterState", 2, &value), 0);
    value = 77;
    EXPECT_EQ(tarsk_.State("GetRadioState", 3, &value), 0);
    EXPECT_EQ(value, 77u);
    EXPECT_EQ(tarsk_.State("GetRadioState", 2, &value), 0);
    EXPECT_EQ(value, 1u);
    // For a support query the rule's "result" replaces the answer itself, so 0 reads as not
    // supported. Adapter 3 has no such rule and keeps the default 1.
    EXPECT_EQ(tarsk_.Get<long (*)(uint32_t)>("WifiIsNetDetectSupported")(2), 0);
    EXPECT_EQ(tarsk_.Get<long (*)(uint32_t)>("WifiIsNetDetectSupported")(3), 1);
}

TEST_F(TarskSimTest, DelayRuleHoldsTheCallerAndListCountCanBeForced) {
    Load(R"({"list_count": 0, "faults": {"GetAssociationStatus": {"delay_ms": 300}}})");
    uint64_t start = zt::MonotonicMilliseconds();
    uint32_t associated = 0;
    EXPECT_EQ(tarsk_.State("GetAssociationStatus", 1, &associated), 0);
    // The lower bound is 50 ms under the rule's 300 ms to allow for coarse clocks and timers.
    // There is no upper bound, so a slow machine does not fail the test. The delayed call still
    // gives its normal answer.
    EXPECT_GE(zt::MonotonicMilliseconds() - start, 250u);
    EXPECT_EQ(associated, 1u);

    // "list_count" sets the count on its own: the scenario names no adapters, which otherwise
    // gives one, yet the list reports none. It is still an allocation that has to be freed.
    WifiRecordHeader header = MakeHeader(kNetDetectHeaderVersion, kAdapterListRecordSize);
    WifiAdapterList* list = nullptr;
    ASSERT_EQ(tarsk_.GetAdapterList(&header, &list), 0);
    EXPECT_EQ(list->Count, 0u);
    EXPECT_EQ(tarsk_.Free(list), 0);
}

TEST_F(TarskSimTest, HeldCallWaitsInsideTheLibraryUntilReleasedThenAnswersAsItsRuleSays) {
    Load(R"({"faults": {"GetRadioState": {"hold": true, "result": 1460, "calls": 1}}})");
    // Atomic because this thread reads it while the caller may be writing; -1 means no answer yet,
    // as the rule answers 1460. The plain value below is read only after the join.
    std::atomic<long> result{-1};
    uint32_t value = 0;
    std::thread caller([&] { result = tarsk_.State("GetRadioState", 1, &value); });
    ASSERT_TRUE(install_.WaitHeld(1));
    // The call is known to be held by now. The pause gives a hold that does not last the time to
    // show itself, since the result would then no longer be -1.
    zp::Sleep(50);
    EXPECT_EQ(result.load(), -1);   // still inside the library
    EXPECT_EQ(install_.HeldCalls(), 1u);
    // Must come before the join: the caller's thread cannot end while its call is held.
    install_.ReleaseHeld();
    caller.join();
    EXPECT_EQ(result.load(), 1460);
    EXPECT_EQ(install_.HeldCalls(), 0u);
    EXPECT_EQ(tarsk_.State("GetRadioState", 1, &value), 0);   // outside the window: not held
    EXPECT_EQ(value, 1u);
}

TEST_F(TarskSimTest, JournalNamesTheComApartmentOfTheCallingThread) {
    uint32_t value = 0;
    tarsk_.State("GetRadioState", 1, &value);
    std::thread mta([&] {
        long hr = zp::CoInitializeMultithreaded();
        tarsk_.State("GetRadioState", 1, &value);
        // COM wants one uninitialize for each successful initialize, and success is any code that
        // is not negative. A failed initialize must not be balanced.
        if (hr >= 0) zp::CoUninitialize();
    });
    mta.join();
    std::vector<zs::Json> calls = install_.Sim().Journal("GetRadioState");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0]["args"]["apartment"], "none");
    EXPECT_EQ(calls[1]["args"]["apartment"], "mta");
    // The test's thread is still running while the second one lives, so the system cannot give
    // both the same id.
    EXPECT_NE(calls[0]["thread"], calls[1]["thread"]);
}

namespace {
// Written by the callback on the simulator's event thread and read by the test, hence atomic.
std::atomic<uint32_t> g_lastCode{0};
std::atomic<void*> g_lastContext{nullptr};
std::atomic<uint32_t> g_lastThread{0};
std::atomic<int> g_deliveries{0};
// Copies the code out during the call instead of keeping the event pointer. The delivery count
// goes up last, after the other values are stored.
void RecordEvent(const WifiEventData* event, void* context) {
    g_lastCode = event->EventCode;
    g_lastContext = context;
    g_lastThread = zp::CurrentThreadId();
    ++g_deliveries;
}
// Never registered; its address serves only as the wrong one for deregistration.
void OtherCallback(const WifiEventData*, void*) {}
}  // namespace

TEST_F(TarskSimTest, BindAndUnbindEventsReachTheRegisteredCallbackOnTheSimulatorsThread) {
    auto reg = tarsk_.Get<long (*)(WifiCallbackRegistration*)>("RegisterHalvexCallback");
    auto dereg = tarsk_.Get<long (*)(TarskEventCallback)>("DeregisterHalvexCallback");
    // FireEvent answers 1 when no callback is registered and 0 once it has delivered.
    EXPECT_EQ(install_.Sim().FireEvent(kTarskBindEvent), 1);   // nobody registered yet
    int backend = 0;
    {
        // The registration is gone before the first event is fired, so delivery works only if the
        // library has copied the callback and context out of it. The context is just an address
        // that must come back unchanged.
        WifiCallbackRegistration registration{&RecordEvent, &backend};   // lives only for the call
        ASSERT_EQ(reg(&registration), 0);
    }
    EXPECT_TRUE(install_.CallbackRegistered());
    // The counter is global and would keep its value if the test were repeated in one process.
    g_deliveries = 0;
    for (uint32_t code : {kTarskBindEvent, kTarskUnbindEvent}) {
        // The values are checked straight after this returns, without waiting, so FireEvent has to
        // return only after the callback has finished.
        ASSERT_EQ(install_.Sim().FireEvent(code), 0);
        EXPECT_EQ(g_lastCode.load(), code);
        EXPECT_EQ(g_lastContext.load(), &backend);
        EXPECT_NE(g_lastThread.load(), zp::CurrentThreadId());
        EXPECT_EQ(g_lastThread.load(), install_.Sim().EventThreadId());
    }
    EXPECT_EQ(g_deliveries.load(), 2);
    // Only delivered events are journaled: the one fired before the registration left no entry, so
    // there are two and not three.
    EXPECT_EQ(install_.Sim().Journal("event").size(), 2u);

    // The callback's address identifies the registration. A different one is refused and leaves
    // the registered callback in place.
    EXPECT_EQ(dereg(&OtherCallback), kInvalidParameter);
    EXPECT_TRUE(install_.CallbackRegistered());
    EXPECT_EQ(dereg(&RecordEvent), 0);
    EXPECT_FALSE(install_.CallbackRegistered());
    EXPECT_EQ(install_.Sim().FireEvent(kTarskBindEvent), 1);
    EXPECT_EQ(g_deliveries.load(), 2);
    zs::Json journaled = install_.Sim().Journal("RegisterHalvexCallback").at(0)["args"];
    EXPECT_EQ(journaled["context"].get<uint64_t>(), reinterpret_cast<uintptr_t>(&backend));
}

TEST(TarskSimVariantTest, EachVariantLacksExactlyTheEntryPointsItNames) {
    const std::vector<std::string> remoteWake = {"WifiIsRemoteWakeSupported", "WifiGetRemoteWakeVersionInfo",
                                                 "WifiSetRemoteWakeConfiguration", "WifiSetRemoteWakeArpOffload"};
    std::vector<std::string> all(std::begin(kTarskEntryPointNames), std::end(kTarskEntryPointNames));
    // The list starts with the full build, which lacks nothing. The loop adds one variant for each
    // required entry point, and the last one lacks the four remote wake entry points together.
    std::vector<std::pair<std::string, std::vector<std::string>>> variants = {{"", {}}};
    for (unsigned place = 0; place < kTarskRequiredEntryPointCount; ++place) {
        const char* name = kTarskEntryPointNames[kTarskResolveOrder[place]];
        // The test support keeps its own list of these names. It must follow the module's resolve
        // order, or a variant would lack a different entry point than the one expected.
        EXPECT_STREQ(zorv::test::kTarskRequiredEntryPoints[place], name);
        variants.push_back({name, {name}});
    }
    // Names a group rather than an entry point, so its missing names are listed separately.
    variants.push_back({"RemoteWake", remoteWake});
    for (const auto& [omitted, missing] : variants) {
        SCOPED_TRACE(omitted.empty() ? "full" : omitted);
        TarskSimInstall install(omitted.empty() ? "" : zorv::test::TarskVariantWithout(omitted));
        ASSERT_TRUE(install.Ok()) << install.Error();
        for (const std::string& name : all) {
            bool absent = std::find(missing.begin(), missing.end(), name) != missing.end();
            // Checks both directions: a listed name must be absent and every other name present,
            // so a variant that loses too much fails as well.
            EXPECT_EQ(install.Sim().Entry(name.c_str()) == nullptr, absent) << name;
        }
        // The control exports stay in every variant; without them a test could not drive the
        // reduced builds.
        EXPECT_NE(install.Sim().Export<int (*)()>("Reset"), nullptr);
    }
}

// Raw records stand in for the model: a list and wake data are allocated with exactly the bytes
// given (in the host build's AddressSanitizer run a read past them fails), a TCP/IP record is
// copied as given, texts without terminators and all; a reset goes back to the model.
TEST_F(TarskSimTest, RawRecordsAreHandedOutAsGivenUntilAReset) {
    auto setRaw = install_.Sim().Export<int (*)(const char*, const void*, unsigned)>("SetRawRecord");
    ASSERT_NE(setRaw, nullptr);
    // Exactly room for one entry, matching the count of 1 written at byte 0; the id goes to byte
    // 4. The 0xAB filling makes bytes that were altered or not copied visible.
    std::vector<uint8_t> list(offsetof(WifiAdapterList, Entries) + sizeof(WifiAdapterEntry), 0xAB);
    const uint32_t count = 1, id = 9;
    std::memcpy(list.data(), &count, 4);
    std::memcpy(list.data() + 4, &id, 4);
    // Three packet bytes follow the fixed part, and the length written at byte 12 says the same,
    // so a reader that keeps to the length stays inside the allocation.
    std::vector<uint8_t> wake(offsetof(WifiWakeData, Packet) + 3, 0);
    const uint32_t packetLength = 3;
    std::memcpy(wake.data() + 12, &packetLength, 4);
    std::vector<uint8_t> tcpip(sizeof(WifiTcpipConfigInfo), '1');
    ASSERT_EQ(setRaw("list", list.data(), static_cast<unsigned>(list.size())), 0);
    ASSERT_EQ(setRaw("wake", wake.data(), static_cast<unsigned>(wake.size())), 0);
    ASSERT_EQ(setRaw("tcpip", tcpip.data(), static_cast<unsigned>(tcpip.size())), 0);
    // An unknown record kind is refused with -1.
    EXPECT_EQ(setRaw("other", list.data(), 4), -1);

    // The same header, with the list's size, goes with all three calls below; the raw records are
    // handed out as given all the same.
    WifiRecordHeader header = MakeHeader(kRemoteWakeHeaderVersion, kAdapterListRecordSize);
    WifiAdapterList* handed = nullptr;
    ASSERT_EQ(tarsk_.GetAdapterList(&header, &handed), 0);
    EXPECT_EQ(std::memcmp(handed, list.data(), list.size()), 0);
    WifiWakeData* data = nullptr;
    ASSERT_EQ(tarsk_.QueryWakeData(1, &header, &data), 0);   // an adapter of the model
    EXPECT_EQ(std::memcmp(data, wake.data(), wake.size()), 0);
    WifiTcpipConfigInfo info{};
    ASSERT_EQ(tarsk_.Fill("WifiGetTcpipConfigInfo", 1, &header, &info), 0);
    // Compared as bytes because these texts have no terminators; a string comparison would run
    // past the record.
    EXPECT_EQ(std::memcmp(&info, tcpip.data(), tcpip.size()), 0);
    // Raw lists and wake data are counted like modelled ones and have to be given back. The TCP/IP
    // record is copied into the caller's memory and is not counted.
    EXPECT_EQ(install_.Outstanding(), 2u);
    EXPECT_EQ(tarsk_.Free(handed), 0);
    EXPECT_EQ(tarsk_.Free(data), 0);

    install_.Sim().Reset();
    ASSERT_EQ(tarsk_.GetAdapterList(&header, &handed), 0);
    EXPECT_EQ(handed->Count, 1u);
    // The id is what tells the two apart: the raw list also had a count of 1, but its entry had id
    // 9.
    EXPECT_EQ(handed->Entries[0].AdapterId, 1u);   // the model's one adapter again
    EXPECT_EQ(tarsk_.Free(handed), 0);
}
