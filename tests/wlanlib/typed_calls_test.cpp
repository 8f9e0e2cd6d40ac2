// The loader's entry-point table and the typed calls against the simulated library: what each
// typed call hands the library (from the simulator's journal), what it gets back, its log
// line, the missing-entry variants and the UninitializeTarskApi rule.
#include <cstring>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include "netdetect/ELWAWLAN.h"
#include "platform/platform.h"
#include "platform/portability.h"
#include "support/trace_capture.h"
#include "wlanlib/tarsk_library.h"
#include "wlanlib/sim_channel_fixture.h"

namespace zp = zorv::platform;
namespace bi = netDetect::BrisenIntf;
using zorv::test::TraceCapture;
using zorv::test::TypedCallLine;
using Json = nlohmann::json;

namespace {

// The library's signatures, written out here rather than taken from the entry-point list, so
// that an argument moved or retyped in the list fails to compile.
namespace tk = netDetect::tarsk;
using netDetect::WifiRecordHeader;
// Compares the two types for exact identity, with no conversion allowed: a parameter changed from
// uint32_t* to void* in the entry-point list gives a different function pointer type, and the
// assertion for that entry stops the build.
template <typename Actual, typename Expected>
constexpr bool kSame = std::is_same_v<Actual, Expected>;
static_assert(kSame<tk::WifiSetNetDetectState,
                    long (*)(uint32_t, uint32_t, WifiRecordHeader*, netDetect::WifiNetDetectParams*)>);
static_assert(kSame<tk::GetAdapterFeaturesEx, long (*)(uint32_t, void*)>);
static_assert(kSame<tk::GetAdapterFeatures, long (*)(uint32_t, netDetect::WifiAdapterFeatures*)>);
static_assert(kSame<tk::WifiGetAdapterList, long (*)(WifiRecordHeader*, netDetect::WifiAdapterList**)>);
static_assert(kSame<tk::FreeListMemory, long (*)(void*)>);
static_assert(kSame<tk::UninitializeTarskApi, long (*)()>);
static_assert(kSame<tk::WifiIsNetDetectSupported, long (*)(uint32_t)>);
static_assert(kSame<tk::WifiQueryWakeData, long (*)(uint32_t, WifiRecordHeader*, netDetect::WifiWakeData**)>);
static_assert(kSame<tk::RegisterHalvexCallback, long (*)(netDetect::WifiCallbackRegistration*)>);
static_assert(kSame<tk::DeregisterHalvexCallback, long (*)(netDetect::TarskEventCallback)>);
static_assert(kSame<tk::WifiGetDeviceInfo, long (*)(uint32_t, WifiRecordHeader*, netDetect::WifiDeviceInfo*)>);
static_assert(kSame<tk::WifiGetTcpipConfigInfo, long (*)(uint32_t, WifiRecordHeader*, netDetect::WifiTcpipConfigInfo*)>);
static_assert(kSame<tk::WifiSetRemoteWakeConfiguration, long (*)(uint32_t, WifiRecordHeader*, void*)>);
static_assert(kSame<tk::WifiIsRemoteWakeSupported, long (*)(uint32_t)>);
static_assert(kSame<tk::WifiSetRemoteWakeArpOffload, long (*)(uint32_t, WifiRecordHeader*, netDetect::WifiArpOffloadInfo*)>);
static_assert(kSame<tk::WifiGetRemoteWakeVersionInfo,
                    long (*)(uint32_t, WifiRecordHeader*, netDetect::WifiRemoteWakeVersionInfo*)>);
static_assert(kSame<tk::GetAssociationStatus, long (*)(uint32_t, uint32_t*)>);
// The one entry here that takes a single 64-bit out pointer and no adapter ID; the state queries
// below it take an adapter ID and a 32-bit out pointer.
static_assert(kSame<tk::GetAdapterHWStatus, long (*)(uint64_t*)>);
static_assert(kSame<tk::GetAdapterState, long (*)(uint32_t, uint32_t*)>);
static_assert(kSame<tk::GetHwRadioState, long (*)(uint32_t, uint32_t*)>);
static_assert(kSame<tk::GetRadioState, long (*)(uint32_t, uint32_t*)>);

// Walks the loader's whole table and stops at the first slot still set, so it also notices a table
// that was filled in part and not cleared after a failed start.
bool TableEmpty() {
    for (void* slot : netDetect::TarskEntries().Slots) {
        if (slot != nullptr) return false;
    }
    return true;
}

// Adds journal reading to the simulated channel fixture. The tests start the call thread
// themselves, since several of them install a library variant or a scenario before the start.
class TypedCallTest : public zorv::test::SimChannelFixture {
protected:
    // Gives the arguments of the newest journalled call of `entry`, or a null Json when it was not
    // called. Looking up a key in that null value gives null again, so an EXPECT_EQ against a
    // number or text fails as a normal mismatch instead of crashing the test.
    Json Last(const char* entry) {
        auto calls = Sim().Journal(entry);
        return calls.empty() ? Json() : calls.back()["args"];
    }
};

// Follows one thread from load to unload: the filled table, then the library's release, the null
// module and the emptied table.
TEST_F(TypedCallTest, TheLoaderFillsAllTwentyOneSlotsAndTheStopUnloads) {
    TraceCapture trace;
    ASSERT_EQ(netDetect::StartTarskThread(), 0);
    ASSERT_NE(netDetect::TarskLibraryModule(), nullptr);
    // Written out here, not taken from the module's name table, so that a name moved to
    // another call ID fails.
    const char* const byCallId[netDetect::kTarskEntryPointCount] = {
        "WifiSetNetDetectState",          "GetAdapterFeaturesEx",      "GetAdapterFeatures",
        "WifiGetAdapterList",             "FreeListMemory",            "UninitializeTarskApi",
        "WifiIsNetDetectSupported",       "WifiQueryWakeData",         "RegisterHalvexCallback",
        "DeregisterHalvexCallback",       "WifiGetDeviceInfo",         "WifiGetTcpipConfigInfo",
        "WifiSetRemoteWakeConfiguration", "WifiIsRemoteWakeSupported", "WifiSetRemoteWakeArpOffload",
        "WifiGetRemoteWakeVersionInfo",   "GetAssociationStatus",      "GetAdapterHWStatus",
        "GetAdapterState",                "GetHwRadioState",           "GetRadioState",
    };
    // The index is the call ID, so each slot must hold the address the simulator gives for the
    // name at that position: slot 0 WifiSetNetDetectState, slot 18 GetAdapterState, slot 20
    // GetRadioState.
    for (unsigned id = 0; id < netDetect::kTarskEntryPointCount; ++id) {
        EXPECT_EQ(netDetect::TarskEntries().Slots[id], Sim().Entry(byCallId[id])) << byCallId[id];
    }
    Stop();
    // The line is expected under TarskThreadProc, which shows that the call thread itself frees
    // the library on its way out, not the thread that asked for the stop.
    EXPECT_TRUE(trace.Contains("BrisenIntf Tarsk Freeing the library\n", "netDetect::TarskThreadProc", 6));
    EXPECT_EQ(netDetect::TarskLibraryModule(), nullptr);
    EXPECT_TRUE(TableEmpty());
    EXPECT_EQ(Sim().CallCount("UninitializeTarskApi"), 0u) << "no adapter list was asked for";
}

// Removes one required entry point per pass and expects the start to fail with a code that names
// the missing one, leaving neither a module nor a half-filled table behind.
TEST_F(TypedCallTest, EachMissingRequiredEntryPointGivesItsOwnCode) {
    for (unsigned place = 0; place < 17; ++place) {
        const char* name = zorv::test::kTarskRequiredEntryPoints[place];   // the literal order
        SCOPED_TRACE(name);
        Install(zorv::test::TarskVariantWithout(name));
        // The codes follow the order of the required names without a gap: place 0 gives 0x80040777
        // and place 16 gives 0x80040787. Reordering that list therefore changes which code a
        // missing entry point reports.
        EXPECT_EQ(netDetect::StartTarskThread(), zorv::ResultCode(0x80040777u + place));
        EXPECT_EQ(netDetect::TarskLibraryModule(), nullptr);
        EXPECT_TRUE(TableEmpty());
        // The thread stays until stopped; its calls find no entry point.
        uint32_t state = 0;
        EXPECT_EQ(bi::GetAdapterState(1, &state), ND_E_NO_ENTRY_POINT);
        // A failed load does not end the thread, so each pass has to stop it before the next
        // variant is installed and started.
        EXPECT_EQ(Stop(), 0);
        EXPECT_EQ(Sim().CallCount("UninitializeTarskApi"), 0u);
    }
}

// The four Remote Wake entry points are optional: without them the start still succeeds, and the
// gap shows only when one of those calls is made.
TEST_F(TypedCallTest, WithoutTheRemoteWakeEntryPointsTheLibraryLoadsAndOnlyThoseFail) {
    Install("without_RemoteWake");
    ASSERT_EQ(netDetect::StartTarskThread(), 0);
    TraceCapture trace;
    zorv::test::TypedCallRecords records;
    for (auto& c : records.All(1)) {
        bool remoteWake = c.name == "WifiIsRemoteWakeSupported" || c.name == "WifiGetRemoteWakeVersionInfo" ||
                          c.name == "WifiSetRemoteWakeConfiguration" || c.name == "WifiSetRemoteWakeArpOffload";
        long result = c.call();
        if (remoteWake) {
            EXPECT_EQ(result, ND_E_NO_ENTRY_POINT) << c.name;
            EXPECT_TRUE(trace.Contains(TypedCallLine(c.name, ND_E_NO_ENTRY_POINT))) << c.name;
        } else {
            // Only the missing-entry code is ruled out here. What else such a call returns does
            // not matter to this test.
            EXPECT_NE(result, ND_E_NO_ENTRY_POINT) << c.name;
        }
    }
    // A wake record handed out by the library goes back to it through FreeListMemory while the
    // thread still runs; null means there is nothing to give back.
    if (records.wake != nullptr) {
        EXPECT_EQ(bi::FreeListMemory(records.wake), 0);
    }
}

// Once a list has been asked for, the stop must call UninitializeTarskApi, whatever the list call
// returned. The injected result 5 shows that the attempt counts and not its success.
TEST_F(TypedCallTest, UninitializeTarskApiFollowsAnyListCallEvenAFailedOne) {
    Scenario(R"({"faults": {"WifiGetAdapterList": {"result": 5}}})");
    ASSERT_EQ(netDetect::StartTarskThread(), 0);
    netDetect::WifiRecordHeader header = netDetect::MakeHeader(145, 25124);
    netDetect::WifiAdapterList* list = nullptr;
    TraceCapture trace;
    EXPECT_EQ(bi::WifiGetAdapterList(&header, &list), 5);
    EXPECT_TRUE(trace.Contains(TypedCallLine("WifiGetAdapterList", 5), "netDetect::BrisenIntf::WifiGetAdapterList", 6));
    EXPECT_EQ(list, nullptr);
    Stop();
    EXPECT_EQ(Sim().CallCount("UninitializeTarskApi"), 1u);

    // A new thread loads the library again, and calls it only when asked for a list again.
    ASSERT_EQ(netDetect::StartTarskThread(), 0);
    // The simulator's count covers both threads. It stays at 1 because the second thread was not
    // asked for a list, so the need for the call does not carry over from one start to the next.
    Stop();
    EXPECT_EQ(Sim().CallCount("UninitializeTarskApi"), 1u);
}

// Every typed call hands the library its records as the caller filled them and gives the
// caller what the library wrote; all of it on the call thread.
TEST_F(TypedCallTest, EveryTypedCallPassesItsRecordsAndReturnsTheLibrarysAnswers) {
    Scenario(R"({"adapters": [{"id": 7, "associated": 1, "adapter_state": 2, "hw_radio": 3, "radio": 4,
                               "wowlan": 1, "ip": "10.1.2.3", "gateway": "10.1.2.254",
                               "mac": "0a:0b:0c:0d:0e:0f", "arp_version": 5, "blob_version": 6}],
                 "wake": {"code": 11, "size1": 1, "size2": 2, "packet": "c0ffee"}})");
    ASSERT_EQ(netDetect::StartTarskThread(), 0);
    TraceCapture trace;

    netDetect::WifiRecordHeader header = netDetect::MakeHeader(145, 16);
    netDetect::WifiNetDetectParams params{30, 60, 1, 1};
    EXPECT_EQ(bi::WifiSetNetDetectState(7, 1, &header, &params), 0);
    Json args = Last("WifiSetNetDetectState");
    EXPECT_EQ(args["adapter"], 7);
    EXPECT_EQ(args["state"], 1);
    EXPECT_EQ(args["header_version"], 145);
    EXPECT_EQ(args["header_size"], 16);
    EXPECT_EQ(args["scan_interval"], 30);
    EXPECT_EQ(args["wait_period"], 60);
    EXPECT_EQ(args["enable_a"], 1);
    EXPECT_EQ(args["enable_b"], 1);

    netDetect::WifiAdapterFeatures features;
    std::memset(&features, 0, sizeof features);
    EXPECT_EQ(bi::GetAdapterFeatures(7, &features), 0);
    EXPECT_EQ(features.WoWLANCapable, 1u);

    header = netDetect::MakeHeader(145, 25124);
    netDetect::WifiAdapterList* list = nullptr;
    EXPECT_EQ(bi::WifiGetAdapterList(&header, &list), 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Count, 1u);
    EXPECT_EQ(list->Entries[0].AdapterId, 7u);
    EXPECT_EQ(list->Entries[0].AdapterType, 71u);
    EXPECT_EQ(Last("WifiGetAdapterList")["header_size"], 25124);
    EXPECT_EQ(bi::FreeListMemory(list), 0);

    header = netDetect::MakeHeader(156, 8);
    netDetect::WifiWakeData* wake = nullptr;
    EXPECT_EQ(bi::WifiQueryWakeData(7, &header, &wake), 0);
    ASSERT_NE(wake, nullptr);
    EXPECT_EQ(wake->WakeCode, 11u);
    EXPECT_EQ(wake->PacketLength, 3u);
    EXPECT_EQ(wake->Packet[0], 0xC0);
    EXPECT_EQ(Last("WifiQueryWakeData")["header_version"], 156);
    EXPECT_EQ(bi::FreeListMemory(wake), 0);
    EXPECT_EQ(Installed().Outstanding(), 0u);

    int context = 0;
    EXPECT_EQ(bi::RegisterHalvexCallback(&zorv::test::IgnoreTarskEvent, &context), 0);
    args = Last("RegisterHalvexCallback");
    EXPECT_EQ(args["callback"], reinterpret_cast<uintptr_t>(&zorv::test::IgnoreTarskEvent));
    EXPECT_EQ(args["context"], reinterpret_cast<uintptr_t>(&context));
    EXPECT_EQ(bi::DeregisterHalvexCallback(&zorv::test::IgnoreTarskEvent), 0);
    EXPECT_EQ(Last("DeregisterHalvexCallback")["matches"], true);

    header = netDetect::MakeHeader(156, 24);
    netDetect::WifiDeviceInfo device{};
    EXPECT_EQ(bi::WifiGetDeviceInfo(7, &header, &device), 0);
    const uint8_t mac[6] = {0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f};
    EXPECT_EQ(std::memcmp(device.MacAddress, mac, 6), 0);

    header = netDetect::MakeHeader(156, 296);
    netDetect::WifiTcpipConfigInfo tcpip{};
    EXPECT_EQ(bi::WifiGetTcpipConfigInfo(7, &header, &tcpip), 0);
    EXPECT_STREQ(tcpip.IpAddressText, "10.1.2.3");
    EXPECT_STREQ(tcpip.GatewayText, "10.1.2.254");

    header = netDetect::MakeHeader(156, 2708);
    netDetect::WifiRemoteWakeConfig config{};
    config.ConfigType = 2;
    config.Body[0] = 0x5A;
    config.Body[2705] = 0xA5;
    EXPECT_EQ(bi::WifiSetRemoteWakeConfiguration(7, &header, &config), 0);
    args = Last("WifiSetRemoteWakeConfiguration");
    EXPECT_EQ(args["config_type"], 2);
    EXPECT_EQ(zorv::sim::DecodeHex(args["block"].get<std::string>()),
              std::vector<uint8_t>(reinterpret_cast<uint8_t*>(&config), reinterpret_cast<uint8_t*>(&config) + 2708));

    header = netDetect::MakeHeader(156, 16);
    netDetect::WifiArpOffloadInfo arp{};
    arp.Enable = 1;
    const uint8_t ip[4] = {192, 168, 7, 9};
    std::memcpy(arp.IpAddress, ip, 4);
    std::memcpy(arp.MacAddress, mac, 6);
    EXPECT_EQ(bi::WifiSetRemoteWakeArpOffload(7, &header, &arp), 0);
    args = Last("WifiSetRemoteWakeArpOffload");
    EXPECT_EQ(args["enable"], 1);
    EXPECT_EQ(args["ip"], "192.168.7.9");
    EXPECT_EQ(args["mac"], "0a:0b:0c:0d:0e:0f");

    header = netDetect::MakeHeader(156, 8);
    netDetect::WifiRemoteWakeVersionInfo version{};
    EXPECT_EQ(bi::WifiGetRemoteWakeVersionInfo(7, &header, &version), 0);
    EXPECT_EQ(version.ArpVersion, 5u);
    EXPECT_EQ(version.BlobVersion, 6u);

    struct StateCase {
        long (*call)(uint32_t, uint32_t*);
        uint32_t expected;
    } states[] = {{&bi::GetAssociationStatus, 1}, {&bi::GetAdapterState, 2}, {&bi::GetHwRadioState, 3},
                  {&bi::GetRadioState, 4}};
    for (const StateCase& s : states) {
        uint32_t value = 0;
        EXPECT_EQ(s.call(7, &value), 0);
        EXPECT_EQ(value, s.expected);
    }

    // Successes log nothing; the support queries log every answer.
    EXPECT_TRUE(trace.Entries().empty()) << trace.Dump();
    EXPECT_EQ(bi::WifiIsNetDetectSupported(7), 1);
    EXPECT_EQ(bi::WifiIsRemoteWakeSupported(99), 0);   // an adapter the library does not know
    EXPECT_TRUE(trace.Contains(TypedCallLine("WifiIsNetDetectSupported", 1),
                               "netDetect::BrisenIntf::WifiIsNetDetectSupported", 6));
    EXPECT_TRUE(trace.Contains(TypedCallLine("WifiIsRemoteWakeSupported", 0),
                               "netDetect::BrisenIntf::WifiIsRemoteWakeSupported", 6));
    EXPECT_EQ(trace.Entries().size(), 2u) << trace.Dump();

    // Every call ran on one thread, the call thread, and none on the caller's.
    Json journal = Sim().Journal();
    ASSERT_FALSE(journal.empty());
    auto callThread = journal[0]["thread"];
    for (const Json& entry : journal) EXPECT_EQ(entry["thread"], callThread) << entry["call"];
    EXPECT_NE(callThread, zp::CurrentThreadId());
}

TEST_F(TypedCallTest, ALibraryFailureIsLoggedUnderTheCallsNameAndPassedOn) {
    Json faults = Json::object();
    zorv::test::TypedCallRecords records;
    auto calls = records.All(1);
    // Nlohmann's Json reads a braced list of pairs with text keys as an object, so each entry
    // becomes {"result": 4660} under the call's name. The calls are only collected here and run
    // later, once the thread has started.
    for (auto& c : calls) faults[c.name] = {{"result", 4660}};
    Scenario(Json{{"faults", faults}}.dump());
    ASSERT_EQ(netDetect::StartTarskThread(), 0);
    TraceCapture trace;
    for (auto& c : calls) {
        EXPECT_EQ(c.call(), 4660) << c.name;
        EXPECT_EQ(trace.Count(TypedCallLine(c.name, 4660), ("netDetect::BrisenIntf::" + c.name).c_str(), 6), 1)
            << c.name << "\n"
            << trace.Dump();
    }
    // One matching line per call and this total together show that no call logged a second line or
    // one under another name.
    EXPECT_EQ(trace.Entries().size(), calls.size());
}

TEST_F(TypedCallTest, TheCallsWithoutTypedFunctionsStillReachTheirEntryPoints) {
    Scenario(R"({"hw_status": 77})");
    ASSERT_EQ(netDetect::StartTarskThread(), 0);
    // GetAdapterHWStatus is handed the request's own HwStatus field.
    netDetect::TarskCallSlot slot;
    ASSERT_EQ(netDetect::AcquireTarskCallSlot(slot), 0);
    EXPECT_EQ(netDetect::ExecuteTarskCall(slot, nullptr, netDetect::kCallGetAdapterHWStatus), 0);
    // Checked before the slot argument is read: with no journalled call, Last would give null, and
    // null also differs from 0, so the next check would pass for the wrong reason.
    ASSERT_EQ(Sim().Journal("GetAdapterHWStatus").size(), 1u);
    EXPECT_NE(Last("GetAdapterHWStatus")["slot"], 0);

    // GetAdapterFeaturesEx's record (of the library's own format) is handed on as it is.
    unsigned char record[64] = {};
    netDetect::TarskCallRequest request{};
    request.AdapterId = 1;
    request.FeaturesEx = record;
    // Every ExecuteTarskCall is preceded by its own acquire, so the slot variable is filled anew
    // before the second call.
    ASSERT_EQ(netDetect::AcquireTarskCallSlot(slot), 0);
    EXPECT_EQ(netDetect::ExecuteTarskCall(slot, &request, netDetect::kCallGetAdapterFeaturesEx), 0);
    EXPECT_EQ(Last("GetAdapterFeaturesEx")["record_null"], false);
}

}  // namespace
