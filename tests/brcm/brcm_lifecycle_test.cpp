// The Broadcom backend's binding and lifecycle, through the facade against our simulator:
// what Initialize hands the library, every failure of Initialize (nothing stays loaded, a
// retry works), discovery over the two-entry list, the adapter list's answer 1, bind and
// unbind events, and Uninitialize. The few states that the facade never shows (a backend
// left in state 0 or 3) are checked on a backend object of our own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "brcm/brcm_backend.h"
#include "brcm_fixture.h"
#include "platform/fault_injection.h"
#include "platform/portability.h"

using namespace brcmtest;
namespace zp = zorv::platform;
namespace zt = zorv::platform::testing;
using zorv::test::TraceCapture;

namespace {

// Trace checks match on text, function and level together. Two functions can log the same text, as
// CheckInitState and Initialize both do with "Initialization Pending", and these names tell the
// two apart.
constexpr const char* kInit = "netDetect::ELWAWLANBRCM::Initialize";
constexpr const char* kUninit = "netDetect::ELWAWLANBRCM::Uninitialize";
constexpr const char* kLocate = "netDetect::ELWAWLANBRCM::LocateAdapters";
constexpr const char* kFind = "netDetect::ELWAWLANBRCM::FindNetDetectAdapter";
constexpr const char* kEvent = "netDetect::EventCallback";

// A backend object of the test's own, for the states the facade never keeps.
class OwnBackend : public netDetect::ELWAWLANBRCM {};

}  // namespace

// Follows one whole life of the backend on the default scenario. The journal shows what the
// library was handed, the trace shows what was logged, and the simulator's exports show the state
// it was left in.
TEST_F(BrcmTest, InitializeBindsInitializesRegistersAndLocatesWithTheLibrarysRecords) {
    TraceCapture trace;
    ASSERT_EQ(facade_->Initialize(&PowerTest::Run), 0) << trace.Dump();

    // Comparing the complete list of names checks the order and also rules out any further library
    // call, because nothing but Initialize has run yet.
    std::vector<std::string> order;
    for (const auto& entry : sim_.Journal()) order.push_back(entry["call"]);
    EXPECT_EQ(order, (std::vector<std::string>{"D3OPSInitialize", "D3OPSRegisterCallback", "D3OPSGetAdapterList",
                                               "D3OPSGetAdapterFeaturesEx"}));
    EXPECT_EQ(Count("D3OPSGetAPIVersion"), 0u);   // resolved, never called

    // The record is read by offset: version at 0, a zero word at 4, the callback pointer at 8 and
    // the context pointer at 16, which makes 24 bytes. The size is asserted first because the
    // reads below go up to the last of them.
    auto registration = Record("D3OPSRegisterCallback", "registration");
    ASSERT_EQ(registration.size(), 24u);
    EXPECT_EQ(zs::ReadU32(registration, 0), 0x10000u);
    EXPECT_EQ(zs::ReadU32(registration, 4), 0u);
    // A 64-bit pointer is read as two 32-bit halves. Their OR is zero only when both halves are,
    // so this is a null check that does not depend on the address.
    EXPECT_NE(zs::ReadU32(registration, 8) | zs::ReadU32(registration, 12), 0u);    // EventCallback
    EXPECT_NE(zs::ReadU32(registration, 16) | zs::ReadU32(registration, 20), 0u);   // the backend

    auto head = Record("D3OPSGetAdapterList", "head");
    EXPECT_EQ(zs::ReadU32(head, 0), 0x10000u);
    EXPECT_EQ(zs::ReadU32(head, 4), 1u);
    // The size is an 8-byte head plus two entries of 148 bytes: 8 + 2 * 148 = 304. This is what
    // limits discovery to two adapters.
    EXPECT_EQ(Calls("D3OPSGetAdapterList")[0]["args"]["size"], 304);
    auto features = Record("D3OPSGetAdapterFeaturesEx", "features");
    // 4097 is 0x1001, the same handle that FindNetDetectAdapter's log line below prints in
    // hexadecimal.
    EXPECT_EQ(Calls("D3OPSGetAdapterFeaturesEx")[0]["args"]["handle"], 4097);
    EXPECT_EQ(zs::ReadU32(features, 0), 0x10000u);
    EXPECT_EQ(zs::ReadU32(features, 12), 0u);   // zeroed before the call

    EXPECT_TRUE(trace.Contains(" \t MAC address is 00 10 18 5a 7e 01 \n", kFind, 6));
    EXPECT_TRUE(trace.Contains(" \t Name is wlan0 \n", kFind, 6));
    EXPECT_TRUE(trace.Contains(" \t Handle is 0x1001 \n", kFind, 6));
    EXPECT_TRUE(trace.Contains("Net Detect BRCM :  Adapter 0  returned true supports Net Detect\n", kFind, 6));
    EXPECT_TRUE(trace.Contains("Net Detect BRCM:  Found Adapter List with  = 1  Adapters\n", kLocate, 6));
    EXPECT_TRUE(trace.Contains("Net Detect BRCM:  Successfully Called D3OPSInitialize \n", kInit, 6));

    EXPECT_EQ(facade_->NetDetectSupported(), 1);
    EXPECT_EQ(facade_->NetDetectInitializationDone(), 1);
    EXPECT_EQ(Count("D3OPSGetAdapterList"), 1u);   // located once, by Initialize
    // The journal proves only that a call was made. These exports report the simulator's resulting
    // state, so a call that was made but had no effect would still be noticed.
    EXPECT_EQ(sim_.Export<int (*)()>("CallbackRegistered")(), 1);

    // Uninitialize: the registered callback goes, the library is uninitialized and unloaded.
    EXPECT_EQ(facade_->Uninitialize(), 0);
    ASSERT_EQ(Count("D3OPSDeregisterCallback"), 1u);
    ExpectTheRegisteredCallbackDeregistered();
    EXPECT_EQ(Count("D3OPSUninitialize"), 1u);
    // The simulator still answers here because the test holds its own reference to the library.
    // Its being callable therefore says nothing about the module's reference, which
    // ModuleHoldsLibrary checks separately.
    EXPECT_EQ(sim_.Export<int (*)()>("Initialized")(), 0);
    EXPECT_EQ(sim_.Export<int (*)()>("CallbackRegistered")(), 0);
    EXPECT_FALSE(ModuleHoldsLibrary());
}

// Every failure of Initialize: its result and log line, state 3 (the facade lets the backend
// go), nothing loaded, and a later Initialize that starts again and succeeds. A failure after
// the event registration deregisters the callback before the library is unloaded: our
// reference keeps the simulator loaded with its event machinery, as a library whose event
// thread outlives the module's use of it, and an event fired afterwards finds nothing
// registered, so it never reaches the backend the facade has deleted.
struct InitFailure {
    // This also becomes the suffix of the generated test name, so it has to be unique among the
    // rows and made of letters, digits or underscores.
    const char* what;
    const char* omitted;    // variant without this entry point, or null
    const char* scenario;   // scenario text, or null for the default
    bool loadFails;         // the library file cannot be loaded
    // Where the log line carries a code, it is this value in hexadecimal: a result of 31 is logged
    // as 1f.
    long result;
    const char* line;       // Initialize's level-3 line
    // Decides whether exactly one deregistration is expected or none. Rows that fail before the
    // callback is registered leave it out and get false.
    bool afterRegistration = false;
};

class BrcmInitFailure : public BrcmTest, public ::testing::WithParamInterface<InitFailure> {};

// Every row runs as a test with a fixture of its own. The failure is arranged, Initialize is run
// and inspected, and then the same facade is initialized again with the cause removed. Using the
// same facade matters, since a leftover of the failed backend would show up in the retry.
TEST_P(BrcmInitFailure, EndsInStateThreeWithNothingLoadedAndMayBeRetried) {
    const InitFailure& row = GetParam();
    // The variant and the scenario have to be in place before Initialize, because that is where
    // the library is loaded, bound and first called.
    if (row.omitted != nullptr) InstallVariant(row.omitted);
    if (row.scenario != nullptr) Scenario(row.scenario);
    TraceCapture trace;
    // Skips no load and fails one. The next library load is refused and the one after it works, so
    // the retry needs no disarming.
    if (row.loadFails) zt::ArmFault(zp::Fault::LoadLibrary, 0, 1);
    // Without a recorder in place, the check further down that no bind event was seen would pass
    // whatever happened.
    facade_->SetBindEventCallback(&BindEvents::Record);

    EXPECT_EQ(facade_->Initialize(&PowerTest::Run), row.result);
    EXPECT_TRUE(trace.Contains(row.line, kInit, 3)) << trace.Dump();
    EXPECT_EQ(facade_->Uninitialize(), ND_E_NOT_INITIALIZED);   // the facade kept no backend
    // This holds even for the two rows that fail after D3OPSInitialize has succeeded. Those rows
    // withdraw the callback, but the library's own uninitialize call is not made.
    EXPECT_EQ(Count("D3OPSUninitialize"), 0u);
    ASSERT_EQ(Count("D3OPSDeregisterCallback"), row.afterRegistration ? 1u : 0u);
    if (row.afterRegistration) ExpectTheRegisteredCallbackDeregistered();
    EXPECT_EQ(sim_.Export<int (*)()>("CallbackRegistered")(), 0);
    EXPECT_EQ(sim_.FireEvent(0), 1);   // 1: no callback to deliver to
    EXPECT_TRUE(BindEvents::Seen().empty());
    EXPECT_FALSE(ModuleHoldsLibrary());

    // The retry: the whole library, without the fault.
    if (row.omitted != nullptr) InstallVariant(nullptr);
    // Loaded for every row, since a scenario with a fault or a throw would otherwise still be in
    // force during the retry.
    Scenario(kOneAdapter);
    EXPECT_EQ(facade_->Initialize(&PowerTest::Run), 0);
    EXPECT_EQ(facade_->NetDetectSupported(), 1);
}

// The nine missing entry points answer with consecutive codes, 80040777 for the first up to
// 8004077f for the ninth, so number 08 gives 80040776 + 8 = 8004077e. JSON has no hexadecimal
// numbers, which is why 0x80004005 appears in the scenario as 2147500037. The two throwing rows
// differ in where the exception ends up: the number thrown during discovery comes back as a result
// of locating the adapters, while the text thrown by D3OPSInitialize is logged by Initialize with
// its message.
INSTANTIATE_TEST_SUITE_P(
    Rows, BrcmInitFailure,
    ::testing::Values(
        InitFailure{"FileCannotBeLoaded", nullptr, nullptr, true, 2, "Net Detect BRCM:  Error Loading Library = 2 \n"},
        InitFailure{"NoGetAPIVersion", "D3OPSGetAPIVersion", nullptr, false, ND_E_MISSING_ENTRY_01,
                    "Net Detect BRCM:  Error Loading Library = 80040777 \n"},
        InitFailure{"NoInitialize", "D3OPSInitialize", nullptr, false, ND_E_MISSING_ENTRY_02,
                    "Net Detect BRCM:  Error Loading Library = 80040778 \n"},
        InitFailure{"NoUninitialize", "D3OPSUninitialize", nullptr, false, ND_E_MISSING_ENTRY_03,
                    "Net Detect BRCM:  Error Loading Library = 80040779 \n"},
        InitFailure{"NoGetAdapterList", "D3OPSGetAdapterList", nullptr, false, ND_E_MISSING_ENTRY_04,
                    "Net Detect BRCM:  Error Loading Library = 8004077a \n"},
        InitFailure{"NoGetAdapterFeaturesEx", "D3OPSGetAdapterFeaturesEx", nullptr, false, ND_E_MISSING_ENTRY_05,
                    "Net Detect BRCM:  Error Loading Library = 8004077b \n"},
        InitFailure{"NoWifiSetNetDetectState", "D3OPSWifiSetNetDetectState", nullptr, false, ND_E_MISSING_ENTRY_06,
                    "Net Detect BRCM:  Error Loading Library = 8004077c \n"},
        InitFailure{"NoWifiQueryWakeData", "D3OPSWifiQueryWakeData", nullptr, false, ND_E_MISSING_ENTRY_07,
                    "Net Detect BRCM:  Error Loading Library = 8004077d \n"},
        InitFailure{"NoRegisterCallback", "D3OPSRegisterCallback", nullptr, false, ND_E_MISSING_ENTRY_08,
                    "Net Detect BRCM:  Error Loading Library = 8004077e \n"},
        InitFailure{"NoDeregisterCallback", "D3OPSDeregisterCallback", nullptr, false, ND_E_MISSING_ENTRY_09,
                    "Net Detect BRCM:  Error Loading Library = 8004077f \n"},
        InitFailure{"LibraryInitializeFails", nullptr, R"({"faults": {"D3OPSInitialize": {"result": 31}}})", false,
                    31, "Net Detect BRCM:  Error During Initialize = 1f \n"},
        InitFailure{"AdapterListUnreadable", nullptr, R"({"adapter_list_result": 2147500037})", false,
                    zorv::ResultCode(0x80004005u), "Net Detect BRCM:  Error Locating Adapters = 80004005 \n", true},
        InitFailure{"LocateThrowsAnyType", nullptr, R"({"throw": {"D3OPSGetAdapterFeaturesEx": 5}})", false,
                    ND_E_EXCEPTION, "Net Detect BRCM:  Error Locating Adapters = 80040305 \n", true},
        InitFailure{"LibraryInitializeThrowsText", nullptr, R"({"throw": {"D3OPSInitialize": "boom"}})", false,
                    ND_E_EXCEPTION, "Net Detect BRCM:  Error Unanticipated Exception occured Exception = boom \n"}),
    [](const ::testing::TestParamInfo<InitFailure>& info) { return std::string(info.param.what); });

// The callback registration is needed only after D3OPSInitialize, yet its absence already prevents
// that call. All entry points are resolved first, so a library with a gap is never left half
// started.
TEST_F(BrcmTest, MissingEntryPointsStopTheBindingBeforeAnyLibraryCall) {
    InstallVariant("D3OPSRegisterCallback");
    EXPECT_EQ(facade_->Initialize(nullptr), ND_E_MISSING_ENTRY_08);
    EXPECT_EQ(Count("D3OPSInitialize"), 0u);
}

// Calls EventCallback directly, without the library. In each of the two calls only one argument is
// null and the other is usable, so each null check is exercised by itself.
TEST_F(BrcmTest, EventCallbackIgnoresANullEventOrContext) {
    OwnBackend backend;
    backend.SetBindEventCallback(&BindEvents::Record);
    TraceCapture trace;
    netDetect::BrcmEventData event{};
    event.version = 0x10000;
    // Code 0 is the bind event, the one that would be logged and passed on. Were a null check
    // missing, the trace or the recorder would show it.
    event.eventCode = 0;
    netDetect::EventCallback(nullptr, &backend);
    netDetect::EventCallback(&event, nullptr);
    EXPECT_EQ(trace.Count("Net Detect BRCM:  Received BIND event \n", kEvent, 3), 0) << trace.Dump();
    EXPECT_TRUE(BindEvents::Seen().empty());
}

TEST_F(BrcmTest, NoMemoryForTheAdapterListFailsInitializeWithoutAskingTheLibrary) {
    // Fail each allocation of Initialize in turn until the one after the library's
    // initialization is hit (the facade's own come first; others may be survivable).
    long result = 0;
    // The skip value is the number of allocations let through before one fails, so each pass fails
    // a later one. The limit of 32 only ends the search: if the wanted allocation is never hit,
    // the assertion after the loop fails.
    for (unsigned skip = 0; skip < 32; ++skip) {
        // Each pass starts from a reset simulator, so that a count of 1 for D3OPSInitialize speaks
        // of this pass alone and not of earlier ones.
        sim_.Reset();
        Scenario(kOneAdapter);
        zt::ArmFault(zp::Fault::Allocate, skip, 1);
        result = facade_->Initialize(nullptr);
        // A pass may finish before its allocation comes up. The fault would then still be waiting
        // and could strike an allocation of the test itself.
        zt::DisarmFault(zp::Fault::Allocate);
        // The result alone is not enough, because an allocation could also fail before the library
        // is touched. One D3OPSInitialize call places the failure after the library's
        // initialization.
        if (result == ND_E_OUT_OF_MEMORY && Count("D3OPSInitialize") == 1) break;
        // A pass whose fault was survived, or never reached, leaves an initialized backend. It has
        // to go before the next pass can start an Initialize from the beginning.
        if (result == 0) facade_->Uninitialize();
    }
    ASSERT_EQ(result, ND_E_OUT_OF_MEMORY);
    // One registration and no list request pin the failure to the gap between the two, which is
    // where the buffer for the list is needed.
    EXPECT_EQ(Count("D3OPSRegisterCallback"), 1u);
    EXPECT_EQ(Count("D3OPSGetAdapterList"), 0u);
    EXPECT_FALSE(ModuleHoldsLibrary());
}

TEST_F(BrcmTest, FailedRegistrationIsLoggedAndInitializationGoesOn) {
    // Adding 1 to kOneAdapter skips its opening brace, so its fields continue the JSON object
    // begun here. This works only while that text starts with the brace and holds at least one
    // field, as the comma before it needs something to follow.
    Scenario(std::string(R"({"faults": {"D3OPSRegisterCallback": {"result": 1234}}, )") + (kOneAdapter + 1));
    TraceCapture trace;
    EXPECT_EQ(facade_->Initialize(nullptr), 0);
    // 1234 is 0x4d2. The doubled backslash is intended as written: the expected text ends in a
    // backslash and the letter n, not in a line break.
    EXPECT_TRUE(trace.Contains("Net Detect BRCM:  Error establishing the callback  Error=0x4d2\\n",
                               "netDetect::ELWAWLANBRCM::RegisterQvrsCallback", 3));
    EXPECT_EQ(facade_->NetDetectSupported(), 1);

    // Deregistration fails too (nothing registered): logged, Uninitialize still succeeds.
    EXPECT_EQ(facade_->Uninitialize(), 0);
    // 0x490 is 1168, the simulator's answer when asked to remove a callback that is not the
    // registered one. Here the failed registration left none.
    EXPECT_TRUE(trace.Contains("Net Detect BRCM:  Error removing the callback  Error=0x490\\n",
                               "netDetect::ELWAWLANBRCM::UnRegisterQvrsCallback", 3));
    EXPECT_EQ(Count("D3OPSUninitialize"), 1u);
    EXPECT_FALSE(ModuleHoldsLibrary());
}

TEST_F(BrcmTest, UninitializeThatMeetsAnExceptionStillUnloadsTheLibrary) {
    Scenario(std::string(R"({"throw": {"D3OPSDeregisterCallback": "gone"}, )") + (kOneAdapter + 1));
    ASSERT_EQ(facade_->Initialize(nullptr), 0);
    // The capture begins after Initialize, so what it holds comes from the teardown alone.
    TraceCapture trace;
    // The exception decides the result but does not cut the teardown short. The backend is given
    // up and the library released all the same, as the next two checks show.
    EXPECT_EQ(facade_->Uninitialize(), ND_E_EXCEPTION);
    EXPECT_TRUE(trace.Contains("Net Detect BRCM:  Error Unanticipated Exception occured Exception = gone \n", kUninit, 3));
    EXPECT_EQ(facade_->Uninitialize(), ND_E_NOT_INITIALIZED);   // the facade ended in state 0
    EXPECT_FALSE(ModuleHoldsLibrary());
}

// FindNetDetectAdapter: which entries it asks about and which handle it records.
struct DiscoveryCase {
    // Used as the generated test name, with the same limits as the name of an InitFailure row.
    const char* what;
    const char* scenario;
    std::vector<unsigned> featuresAsked;   // handles, in order
    unsigned handle;                       // 0: no Net Detect adapter
};

class BrcmDiscovery : public BrcmTest, public ::testing::WithParamInterface<DiscoveryCase> {};

// Discovery's choice is observed from both sides: the features calls in the journal show which
// entries were asked about, and a later configuration call shows which handle was kept.
TEST_P(BrcmDiscovery, AsksOnlyUsableEntriesWithinTheTwoTheBufferHolds) {
    const DiscoveryCase& row = GetParam();
    Scenario(row.scenario);
    TraceCapture trace;
    ASSERT_EQ(facade_->Initialize(nullptr), 0);
    std::vector<unsigned> asked;
    for (const auto& call : Calls("D3OPSGetAdapterFeaturesEx")) asked.push_back(call["args"]["handle"]);
    EXPECT_EQ(asked, row.featuresAsked);
    EXPECT_EQ(facade_->NetDetectSupported(), row.handle != 0 ? 1 : 0);
    // The facade calls used here do not reveal the recorded handle. Configuring the feature sends
    // it to the library, where the journal makes it visible.
    if (row.handle != 0) {
        EXPECT_EQ(facade_->ConfigNetDetectFeature(30, 60), 0);
        // Asserted rather than expected, because the next line reads the first element.
        ASSERT_EQ(Calls("D3OPSWifiSetNetDetectState").size(), 1u);
        EXPECT_EQ(Calls("D3OPSWifiSetNetDetectState")[0]["args"]["handle"], row.handle);
    } else {
        EXPECT_EQ(facade_->ConfigNetDetectFeature(30, 60), ND_E_NO_ADAPTER);
        EXPECT_EQ(Count("D3OPSWifiSetNetDetectState"), 0u);
    }
    EXPECT_TRUE(trace.Contains("Net Detect BRCM:  Leaving FindNetDetectAdapter \n", kFind, 6));
}

// Types 2 and 0 are passed over without a features call, while 1 and 5 are asked about. An entry
// without a type field is asked about too, so the simulator's default type is a usable one. In the
// row with three entries the list reports three, but reading stops after the two that fit, so
// handle 23 is not found although it supports the feature. In the row with count 0 the reported
// count wins over the entry that is there.
INSTANTIATE_TEST_SUITE_P(
    Lists, BrcmDiscovery,
    ::testing::Values(
        DiscoveryCase{"PersonalAreaFirstThenNetDetect",
                      R"({"adapters": [{"handle": 21, "type": 2}, {"handle": 22, "type": 5}]})", {22}, 22},
        DiscoveryCase{"UnknownTypeSkipped", R"({"adapters": [{"handle": 21, "type": 0}, {"handle": 22, "type": 1}]})",
                      {22}, 22},
        DiscoveryCase{"FirstWithoutNetDetect",
                      R"({"adapters": [{"handle": 21, "net_detect": 0}, {"handle": 22}]})", {21, 22}, 22},
        DiscoveryCase{"StopsAtTheFirstFound", R"({"adapters": [{"handle": 21}, {"handle": 22}]})", {21}, 21},
        DiscoveryCase{"ThirdEntryIsNeverRead",
                      R"({"adapters": [{"handle": 21, "net_detect": 0}, {"handle": 22, "net_detect": 0},
                                       {"handle": 23}]})",
                      {21, 22}, 0},
        DiscoveryCase{"CountZero", R"({"adapters": [{"handle": 21}], "count": 0})", {}, 0},
        DiscoveryCase{"OnlyPersonalArea", R"({"adapters": [{"handle": 21, "type": 2}]})", {}, 0}),
    [](const ::testing::TestParamInfo<DiscoveryCase>& info) { return std::string(info.param.what); });

TEST_F(BrcmTest, SecondEntryLogsTheSkippedFirst) {
    Scenario(R"({"adapters": [{"handle": 21, "type": 2}, {"handle": 22, "type": 5}]})");
    TraceCapture trace;
    ASSERT_EQ(facade_->Initialize(nullptr), 0);
    // The number in these messages is the position in the list, counted from zero, and not the
    // handle: handle 21 is adapter 0 and handle 22 is adapter 1.
    EXPECT_TRUE(trace.Contains("Net Detect BRCM:  Adapter 0  is Ipan or unknown type \n", kFind, 6));
    EXPECT_TRUE(trace.Contains(" \t type is 5 \n", kFind, 6));
    EXPECT_TRUE(trace.Contains("Net Detect BRCM :  Adapter 1  returned true supports Net Detect\n", kFind, 6));
}

TEST_F(BrcmTest, AdapterListAnswerOneIsNoAdaptersAndIsNotAskedAgainUntilAnEvent) {
    Scenario(R"({"adapters": [], "adapter_list_result": 1})");
    TraceCapture trace;
    ASSERT_EQ(facade_->Initialize(nullptr), 0);
    EXPECT_TRUE(trace.Contains("Net Detect BRCM:  Found Adapter List with  no  Adapters\n", kLocate, 6));
    // The four queries from here on leave the number of list requests at one. An empty answer is
    // kept as a finished discovery, so a machine without an adapter does not ask the library again
    // on every call.
    EXPECT_EQ(facade_->NetDetectSupported(), 0);
    EXPECT_EQ(facade_->ConfigNetDetectFeature(0, 10), ND_E_NO_ADAPTER);
    EXPECT_TRUE(trace.Contains("Net Detect BRCM:  In ConfigNetDetectFeature - No Adapter Supporting ND \n",
                               "netDetect::ELWAWLANBRCM::ConfigNetDetectFeature", 6));
    EXPECT_EQ(facade_->ClearNetDetectConfig(), ND_E_NO_ADAPTER);
    EXPECT_EQ(facade_->GetWakeReason(), netDetect::ELWA_WAKE_ERROR);
    EXPECT_EQ(Count("D3OPSGetAdapterList"), 1u);
    EXPECT_EQ(Count("D3OPSWifiSetNetDetectState"), 0u);

    // An adapter arrives: the bind event makes the next query locate again.
    Scenario(kOneAdapter);
    ASSERT_EQ(sim_.FireEvent(0), 0);
    EXPECT_EQ(facade_->NetDetectSupported(), 1);
    EXPECT_EQ(Count("D3OPSGetAdapterList"), 2u);
}

TEST_F(BrcmTest, UnbindThenBindReachTheAgentOnTheLibrarysThreadAndRelocateLazily) {
    facade_->SetBindEventCallback(&BindEvents::Record);   // before Initialize: handed over
    ASSERT_EQ(facade_->Initialize(nullptr), 0);
    TraceCapture trace;

    // FireEvent takes the event code, 1 for unbind and 0 for bind, and returns 0 once there was a
    // callback to deliver to.
    ASSERT_EQ(sim_.FireEvent(1), 0);
    EXPECT_TRUE(trace.Contains("Net Detect:  Received UNBIND event \n", kEvent, 3));
    // Discovery was forgotten: no wake query without an adapter, and no discovery from here.
    EXPECT_EQ(facade_->GetWakeReason(), netDetect::ELWA_WAKE_ERROR);
    EXPECT_EQ(Count("D3OPSWifiQueryWakeData"), 0u);
    EXPECT_EQ(Count("D3OPSGetAdapterList"), 1u);

    ASSERT_EQ(sim_.FireEvent(0), 0);
    EXPECT_TRUE(trace.Contains("Net Detect BRCM:  Received BIND event \n", kEvent, 3));
    // The agent receives a bool, true for bind, so unbind followed by bind arrives as false and
    // then true.
    EXPECT_EQ(BindEvents::Seen(), (std::vector<bool>{false, true}));
    // The agent's callback runs on the library's event thread and not on the thread that called
    // the facade, so whatever it touches must allow for that.
    for (uint32_t thread : BindEvents::threads) EXPECT_NE(thread, zp::CurrentThreadId());

    EXPECT_EQ(facade_->ConfigNetDetectFeature(0, 10), 0);   // locates again
    EXPECT_EQ(Count("D3OPSGetAdapterList"), 2u);
    EXPECT_EQ(facade_->NetDetectSupported(), 1);
    EXPECT_EQ(Count("D3OPSGetAdapterList"), 2u);

    ASSERT_EQ(sim_.FireEvent(0), 0);
    EXPECT_EQ(facade_->ClearNetDetectConfig(), 0);          // and again
    EXPECT_EQ(Count("D3OPSGetAdapterList"), 3u);
    // Unbind resets discovery just as bind does. The support query still answers 1 because the
    // scenario goes on listing the adapter, but only after a fourth list request.
    ASSERT_EQ(sim_.FireEvent(1), 0);
    EXPECT_EQ(facade_->NetDetectSupported(), 1);
    EXPECT_EQ(Count("D3OPSGetAdapterList"), 4u);
}

TEST_F(BrcmTest, OtherEventCodesAreIgnoredAndANullCallbackStillResetsDiscovery) {
    ASSERT_EQ(facade_->Initialize(nullptr), 0);
    facade_->SetBindEventCallback(&BindEvents::Record);   // after Initialize: reaches the backend
    // Code 7 is neither bind nor unbind. It is delivered, hence the 0, but must neither reach the
    // agent nor reset discovery.
    ASSERT_EQ(sim_.FireEvent(7), 0);
    EXPECT_TRUE(BindEvents::Seen().empty());
    EXPECT_EQ(facade_->GetWakeReason(), netDetect::ELWA_WAKE_NONE);   // the adapter is still known
    EXPECT_EQ(facade_->NetDetectSupported(), 1);
    EXPECT_EQ(Count("D3OPSGetAdapterList"), 1u);

    // With the agent's callback removed, an event must not call through the null pointer, yet the
    // backend still has to forget its adapter.
    facade_->SetBindEventCallback(nullptr);
    ASSERT_EQ(sim_.FireEvent(0), 0);
    EXPECT_TRUE(BindEvents::Seen().empty());
    // GetWakeReason is the probe here because it does not start discovery itself. It must come
    // before NetDetectSupported, which would locate the adapter again and hide the reset.
    EXPECT_EQ(facade_->GetWakeReason(), netDetect::ELWA_WAKE_ERROR);
    EXPECT_EQ(facade_->NetDetectSupported(), 1);
    EXPECT_EQ(Count("D3OPSGetAdapterList"), 2u);
}

// No exact sequence can be expected while two threads run freely, so each answer is checked
// against the set of results that some order of events could produce.
TEST_F(BrcmTest, EventsRacingAgentCallsLeaveOnlyConsistentAnswers) {
    ASSERT_EQ(facade_->Initialize(nullptr), 0);
    std::thread events([this] {
        // The remainder alternates bind (0) and unbind (1), so discovery is reset over and over
        // while the main thread asks.
        for (int i = 0; i < 100; ++i) sim_.FireEvent(i % 2, /*wait=*/true);
    });
    for (int i = 0; i < 200; ++i) {
        int supported = facade_->NetDetectSupported();
        EXPECT_TRUE(supported == 0 || supported == 1) << supported;
        // An event between the support check and the handle's read leaves handle 0, which
        // the library refuses.
        long result = facade_->ConfigNetDetectFeature(0, 10);
        EXPECT_TRUE(result == 0 || result == ND_E_NO_ADAPTER || result == ND_E_DRIVER_CALL_FAILED) << std::hex << result;
        netDetect::_ELWA_WAKE_REASON reason = facade_->GetWakeReason();
        EXPECT_TRUE(reason == netDetect::ELWA_WAKE_NONE || reason == netDetect::ELWA_WAKE_ERROR) << reason;
    }
    // The thread uses the fixture's simulator client, so it has to end before the test does.
    // Joining it here also means that no more events arrive while the journal is examined.
    events.join();
    // 4097 is the one adapter's handle and 0 is what a reset leaves behind. Any other number would
    // be a handle read while it was being changed.
    for (const auto& call : Calls("D3OPSWifiSetNetDetectState")) {
        unsigned handle = call["args"]["handle"];
        EXPECT_TRUE(handle == 4097 || handle == 0) << handle;
    }
}

// States the facade never keeps: a backend that was never initialized, and one whose
// initialization failed.
TEST_F(BrcmTest, BackendNeverInitializedAnswersFromStateZeroAndUninitializeStillTearsDown) {
    TraceCapture trace;
    OwnBackend backend;
    // The result reports state 0, but the teardown steps run regardless. With no library bound,
    // the attempt to remove the callback ends in 0x8004030c, which is logged and does not replace
    // the result.
    EXPECT_EQ(backend.Uninitialize(), ND_E_NOT_INITIALIZED);
    EXPECT_TRUE(trace.Contains("Net Detect BRCM:  Feature not initialized \n", kUninit, 6));
    EXPECT_TRUE(trace.Contains("Net Detect BRCM:  Error removing the callback  Error=0x8004030c\\n",
                               "netDetect::ELWAWLANBRCM::UnRegisterQvrsCallback", 3));
    EXPECT_EQ(backend.Uninitialize(), ND_E_NOT_INITIALIZED);   // still state 0
    EXPECT_EQ(backend.CheckInitState(), ND_E_NOT_INITIALIZED);
    EXPECT_EQ(backend.ConfigNetDetectFeature(0, 10), ND_E_NOT_INITIALIZED);
    EXPECT_TRUE(trace.Contains("Net Detect BRCM:  In ConfigNetDetectFeature - Error in Initialization state \n"));
    EXPECT_EQ(backend.ClearNetDetectConfig(), ND_E_NOT_INITIALIZED);
    EXPECT_EQ(backend.GetWakeReason(), netDetect::ELWA_WAKE_ERROR);
    EXPECT_EQ(backend.WakeByNetDetect(), 0);
    // Done means that no initialization is in progress, not that one succeeded. State 0 and a
    // failed Initialize both answer 1, and only a pending one answers 0.
    EXPECT_EQ(backend.NetDetectInitializationDone(), 1);
    // The support query runs discovery, which has no library to ask.
    EXPECT_EQ(backend.NetDetectSupported(), 0);
    EXPECT_TRUE(trace.Contains("Net Detect BRCM:  Error in D3OPSGetAdapterList 0x8004030c \n", kLocate, 3));
    // The errors above arose inside the backend: none of these calls got as far as the simulator.
    EXPECT_EQ(sim_.Journal().size(), 0u);
}

TEST_F(BrcmTest, BackendWhoseInitializeFailedReportsItAndMayInitializeAgain) {
    // Limiting the fault to one call lets the same scenario serve both the failing Initialize and
    // the one that succeeds.
    Scenario(std::string(R"({"faults": {"D3OPSInitialize": {"result": 31, "calls": 1}}, )") + (kOneAdapter + 1));
    TraceCapture trace;
    OwnBackend backend;
    EXPECT_EQ(backend.Initialize(nullptr), 31);
    // A failed backend has a code of its own, distinct from the one for a backend that was never
    // initialized, so callers can tell the two apart.
    EXPECT_EQ(backend.CheckInitState(), ND_E_DEFERRED_INIT_FAILED);
    EXPECT_TRUE(trace.Contains("Net Detect BRCM:  Defered Initialization Failed\n"));
    EXPECT_EQ(backend.ConfigNetDetectFeature(0, 10), ND_E_DEFERRED_INIT_FAILED);
    EXPECT_EQ(backend.ClearNetDetectConfig(), ND_E_DEFERRED_INIT_FAILED);
    EXPECT_EQ(backend.GetWakeReason(), netDetect::ELWA_WAKE_ERROR);
    EXPECT_EQ(backend.NetDetectInitializationDone(), 1);

    EXPECT_EQ(backend.Initialize(nullptr), 0);
    // A repeated Initialize is refused with 1247 and disturbs nothing: the state check that
    // follows still gives 0.
    EXPECT_EQ(backend.Initialize(nullptr), 1247);
    EXPECT_TRUE(trace.Contains("Net Detect BRCM:  Feature already initialized \n", kInit, 6));
    EXPECT_EQ(backend.CheckInitState(), 0);
    EXPECT_EQ(backend.Uninitialize(), 0);
    // After a proper teardown the backend is back in state 0 and reports neither the earlier
    // failure nor the success.
    EXPECT_EQ(backend.CheckInitState(), ND_E_NOT_INITIALIZED);
}

TEST_F(BrcmTest, InitializeHoldsItsLockWhileInTheLibrarySoStateReadersWaitForTheEnd) {
    // The delay keeps Initialize inside the library for 300 ms, long enough for the main thread to
    // ask while the lock is held.
    Scenario(std::string(R"({"faults": {"D3OPSInitialize": {"delay_ms": 300}}, )") + (kOneAdapter + 1));
    OwnBackend backend;
    // Starts at a value that the test does not expect, so a result that was never written cannot
    // pass for success.
    long initResult = -1;
    std::thread initializer([&] { initResult = backend.Initialize(nullptr); });
    while (Count("D3OPSInitialize") == 0) std::this_thread::yield();   // inside the library now
    EXPECT_EQ(backend.NetDetectInitializationDone(), 1);   // not 0: it waited for state 2
    EXPECT_EQ(backend.CheckInitState(), 0);                // not ND_E_INIT_PENDING
    // The result is a plain variable written by the other thread, so it may be read only after the
    // join.
    initializer.join();
    EXPECT_EQ(initResult, 0);
    EXPECT_EQ(backend.Uninitialize(), 0);
}

// A library that reports a bound adapter from inside D3OPSRegisterCallback, on the caller's
// thread: the agent's bind-event callback then reaches the backend while its Initialize is in
// progress (state 1, the initialization lock held by this very thread).
namespace {

// The agent's callback is handed nothing but a bool, so the backend to question and the answers it
// gave live in static members, where both the callback and the test can reach them.
struct DuringInitialize {
    // Runs on the thread that already holds the initialization lock. Each call must therefore come
    // back with the pending answer instead of waiting for a lock that this thread itself would
    // have to release.
    static void Ask(bool bound) {
        boundSeen = bound;
        checkInitState = backend->CheckInitState();
        initializationDone = backend->NetDetectInitializationDone();
        // A nested Initialize is the delicate one: it has to be turned away before it loads or
        // starts anything a second time.
        initialize = backend->Initialize(nullptr);
        configure = backend->ConfigNetDetectFeature(0, 10);
        clear = backend->ClearNetDetectConfig();
        wakeReason = backend->GetWakeReason();
    }
    static inline OwnBackend* backend = nullptr;
    // Each starting value differs from the one the test expects, so a callback that never ran
    // cannot pass. The codes start at 0 where pending is expected, the done flag at -1 where 0 is
    // expected, and the wake reason at none where an error is expected.
    static inline bool boundSeen = false;
    static inline long checkInitState = 0, initialize = 0, configure = 0, clear = 0;
    static inline int initializationDone = -1;
    static inline netDetect::_ELWA_WAKE_REASON wakeReason = netDetect::ELWA_WAKE_NONE;
};

}  // namespace

TEST_F(BrcmTest, CallsFromInsideInitializeFindTheInitializationPending) {
    Scenario(std::string(R"({"event_on_register": 0, )") + (kOneAdapter + 1));
    OwnBackend backend;
    // Set before Initialize, because the callback runs during it and follows this pointer without
    // a check.
    DuringInitialize::backend = &backend;
    backend.SetBindEventCallback(&DuringInitialize::Ask);
    TraceCapture trace;
    EXPECT_EQ(backend.Initialize(nullptr), 0);

    EXPECT_TRUE(DuringInitialize::boundSeen);
    EXPECT_EQ(DuringInitialize::checkInitState, ND_E_INIT_PENDING);
    EXPECT_EQ(DuringInitialize::initializationDone, 0);
    EXPECT_EQ(DuringInitialize::initialize, ND_E_INIT_PENDING);
    EXPECT_EQ(DuringInitialize::configure, ND_E_INIT_PENDING);
    EXPECT_EQ(DuringInitialize::clear, ND_E_INIT_PENDING);
    EXPECT_EQ(DuringInitialize::wakeReason, netDetect::ELWA_WAKE_ERROR);
    EXPECT_TRUE(trace.Contains("Net Detect BRCM:  Initialization Pending\n", "netDetect::ELWAWLANBRCM::CheckInitState", 6))
        << trace.Dump();
    EXPECT_TRUE(trace.Contains("Net Detect BRCM:  Initialization Pending\n", kInit, 6));
    EXPECT_TRUE(trace.Contains("Net Detect BRCM:  In ConfigNetDetectFeature - Error in Initialization state \n",
                               "netDetect::ELWAWLANBRCM::ConfigNetDetectFeature", 6));
    // None of them reached the library, and the outer Initialize went on to discovery.
    EXPECT_EQ(Count("D3OPSWifiSetNetDetectState") + Count("D3OPSWifiQueryWakeData"), 0u);
    // One call in total shows that the nested Initialize did not start the library again.
    EXPECT_EQ(Count("D3OPSInitialize"), 1u);
    EXPECT_EQ(backend.NetDetectSupported(), 1);
    EXPECT_EQ(backend.NetDetectInitializationDone(), 1);
    EXPECT_EQ(backend.Uninitialize(), 0);
    // The backend is a local object, so the static pointer is cleared before it would be left
    // dangling.
    DuringInitialize::backend = nullptr;
}
