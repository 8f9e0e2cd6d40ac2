// The maker's backend from Initialize to Uninitialize through the facade: the deferred
// initialization's ending (clearing a Net Detect configuration left armed, the event
// registration), the answers while it is pending, the teardown, and every way Initialize can
// fail, each leaving nothing running.
#include "brisen_fixture.h"

#include "brisen/brisen_backend.h"
#include <memory>
#include <ostream>

#include "platform/testing/fault_points.h"
#include "platform/testing/test_helpers.h"
#include "settings/settings.h"
#include "wlanlib/call_thread.h"

namespace zp = zorv::platform;
namespace zt = zorv::platform::testing;

namespace brisen_test {
namespace {

constexpr const char* kAsync = "netDetect::InitializeAsync";

class Lifecycle : public BrisenTest {};

TEST_F(Lifecycle, DeferredInitializationClearsALeftArmedNetDetectAndRegistersForEvents) {
    Scenario(kOneAdapter);
    ASSERT_EQ(Initialize(), 0);
    ASSERT_TRUE(WaitForDeferredEnd());

    // The first list request, then discovery's own, both with the Net Detect header.
    auto lists = Calls("WifiGetAdapterList");
    ASSERT_GE(lists.size(), 2u);
    for (const Json& call : lists) {
        EXPECT_EQ(call["args"]["header_version"], 145);
        EXPECT_EQ(call["args"]["header_size"], 25124);
    }
    auto clears = Calls("WifiSetNetDetectState");
    ASSERT_EQ(clears.size(), 1u);
    ExpectNetDetectState(clears[0], 1, 0, 10, 0);
    auto registrations = Calls("RegisterHalvexCallback");
    ASSERT_EQ(registrations.size(), 1u);
    EXPECT_NE(registrations[0]["args"]["context"], 0);
    EXPECT_EQ(registrations[0]["args"]["callback"], reinterpret_cast<uintptr_t>(&netDetect::QVRSEventCallback));

    EXPECT_TRUE(trace_.Contains("Net Detect:  In Async Initialize \n", kAsync, 6)) << trace_.Dump();
    EXPECT_TRUE(trace_.Contains("Net Detect:  Successful Defered Initialization \n", kAsync, 6));
    EXPECT_TRUE(trace_.Contains("Net Detect:  found adapter supporting net detect \n", kAsync, 6));
    EXPECT_TRUE(trace_.Contains("Net Detect:  Entering Defered Initialization \n",
                                Fn("DeferedInitialization").c_str(), 6));
    EXPECT_EQ(facade_->NetDetectInitializationDone(), 1);
}

TEST_F(Lifecycle, WithoutANetDetectAdapterNothingIsClearedButEventsAreRegistered) {
    Scenario(R"({"adapters": [{"id": 4, "net_detect": 0}]})");
    ASSERT_EQ(Initialize(), 0);
    ASSERT_TRUE(WaitForDeferredEnd());
    EXPECT_EQ(Count("WifiSetNetDetectState"), 0u);
    EXPECT_EQ(Count("RegisterHalvexCallback"), 1u);
    EXPECT_TRUE(trace_.Contains("Net Detect:  No net detect adapter found 0x0 \n", kAsync, 6)) << trace_.Dump();
}

// A list call that succeeds without a list still ends the waiting: state 2, then discovery
// (which finds no list either) and the registration.
TEST_F(Lifecycle, AListCallWithoutAListStillEndsTheDeferredInitialization) {
    Scenario(R"({"adapters": [{"id": 1}], "faults": {"WifiGetAdapterList": {"null_out": true}}})");
    ASSERT_EQ(Initialize(), 0);
    ASSERT_TRUE(WaitForDeferredEnd());
    EXPECT_EQ(Count("WifiGetAdapterList"), 2u);   // no retry; discovery's own request
    EXPECT_TRUE(trace_.Contains("Net Detect:  Successful Defered Initialization \n", kAsync, 6)) << trace_.Dump();
    EXPECT_TRUE(trace_.Contains("But pAdapterList is NULL\n", kAsync, 6));
    EXPECT_TRUE(trace_.Contains("Net Detect:  pAdapterList is null !! \n", Fn("LocateAdapters").c_str(), 6));
    EXPECT_TRUE(trace_.Contains("Net Detect:  No net detect adapter found 0x0 \n", kAsync, 6));
    EXPECT_EQ(Count("WifiSetNetDetectState"), 0u);
    EXPECT_EQ(Count("FreeListMemory"), 0u);   // nothing to give back
    EXPECT_EQ(Count("RegisterHalvexCallback"), 1u);
    // Initialized, without an adapter: the next operation asks for the list again.
    Scenario(kOneAdapter);
    EXPECT_EQ(facade_->ClearNetDetectConfig(), 0);
}

// The constructor raises the trace threshold to 16 until the next settings read; a backend
// that was never initialized answers "not initialized".
TEST_F(Lifecycle, ANewBackendTracesUpToLevelSixteenAndIsNotInitialized) {
    netDetect::ProductSettings.LoggingLevel.store(6);
    netDetect::ELWAWLANBrisen backend;
    EXPECT_EQ(netDetect::ProductSettings.LoggingLevel.load(), 16u);
    EXPECT_EQ(backend.CheckInitState(), ND_E_NOT_INITIALIZED);
    EXPECT_TRUE(trace_.Contains("Net Detect:  Feature not initialized \n", Fn("CheckInitState").c_str(), 6))
        << trace_.Dump();
    EXPECT_EQ(backend.NetDetectInitializationDone(), 1);
    EXPECT_EQ(backend.Uninitialize(), ND_E_NOT_INITIALIZED);
    // Initialize reads the settings again: the registry's threshold holds once more.
    ASSERT_EQ(backend.Initialize(nullptr), 0);
    EXPECT_EQ(netDetect::ProductSettings.LoggingLevel.load(), 6u);
    ASSERT_TRUE(WaitFor([&] { return Count("RegisterHalvexCallback") > 0; }));
    EXPECT_EQ(backend.Uninitialize(), 0);
}

TEST_F(Lifecycle, AFailedClearingOrRegistrationAtTheEndKeepsTheBackendInitialized) {
    Scenario(R"({"adapters": [{"id": 1}], "faults": {
        "WifiSetNetDetectState": {"result": 5, "calls": 1},
        "RegisterHalvexCallback": {"result": 9}}})");
    ASSERT_EQ(Initialize(), 0);
    ASSERT_TRUE(WaitForDeferredEnd());
    EXPECT_TRUE(trace_.Contains("Net Detect:  Error in clearing net detect config 0x80040301 \n", kAsync, 6))
        << trace_.Dump();
    EXPECT_EQ(facade_->ClearNetDetectConfig(), 0);   // state 2: the operations work
}

TEST_F(Lifecycle, UninitializeDeregistersAndStopsTheCallThreadWhichEndsTheLibrarySession) {
    const uint32_t handlesBefore = zt::ProcessHandleCount();
    Start(kOneAdapter);
    auto registered = Sim().Export<int (*)()>("CallbackRegistered");
    ASSERT_NE(registered, nullptr);
    EXPECT_EQ(registered(), 1);

    EXPECT_EQ(facade_->Uninitialize(), 0);
    auto deregistrations = Calls("DeregisterHalvexCallback");
    ASSERT_EQ(deregistrations.size(), 1u);
    EXPECT_EQ(deregistrations[0]["args"]["matches"], true);
    EXPECT_EQ(registered(), 0);
    EXPECT_EQ(Count("UninitializeTarskApi"), 1u);
    EXPECT_TRUE(WaitFor([&] { return zt::ProcessThreadCount() <= baselineThreads_; }, 2000));
    // The channel's objects and both threads' handles are closed.
    EXPECT_EQ(zt::ProcessHandleCount(), handlesBefore);
    EXPECT_TRUE(trace_.Contains("Net Detect:  return value from Network impl = 0 \n",
                                "netDetect::ELWAWLAN::Uninitialize", 3));

    // No backend any more; a new Initialize starts from scratch.
    EXPECT_EQ(facade_->ConfigNetDetectFeature(0, 10), ND_E_NOT_INITIALIZED);
    Start(kOneAdapter);
    EXPECT_EQ(facade_->ClearNetDetectConfig(), 0);
}

TEST_F(Lifecycle, WhilePendingTheOperationsAnswerInitPendingAndIsRemoteWakeSupportedTheList) {
    Scenario(R"({"adapters": [{"id": 1}], "faults": {"WifiGetAdapterList": {"delay_ms": 1500, "calls": 1}}})");
    ASSERT_EQ(Initialize(), 0);
    zp::Sleep(100);   // the first list request is under way
    EXPECT_EQ(facade_->NetDetectInitializationDone(), 0);
    int flag = 7;
    unsigned char bytes[8] = {};
    unsigned a = 0, b = 0;
    netDetect::_ELWA_WAKE_REASON reason = netDetect::ELWA_WAKE_NONE;
    unsigned long length = 0;
    unsigned char* packet = nullptr;
    EXPECT_EQ(facade_->ConfigNetDetectFeature(0, 10), ND_E_INIT_PENDING);
    EXPECT_EQ(facade_->ClearNetDetectConfig(), ND_E_INIT_PENDING);
    EXPECT_EQ(facade_->GetWakeReason(), netDetect::ELWA_WAKE_ERROR);
    EXPECT_EQ(facade_->IsAdapterEnabled(flag), ND_E_INIT_PENDING);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(facade_->IsAdapterAssociated(flag), ND_E_INIT_PENDING);
    EXPECT_EQ(facade_->GetIPInfo(bytes, bytes + 4, flag), ND_E_INIT_PENDING);
    EXPECT_EQ(facade_->GetMACInfo(bytes), ND_E_INIT_PENDING);
    EXPECT_EQ(facade_->ConfigRW(1, bytes), ND_E_INIT_PENDING);
    EXPECT_EQ(facade_->DeconfigRW(), ND_E_INIT_PENDING);
    EXPECT_EQ(facade_->EnableArpOffload(bytes, bytes), ND_E_INIT_PENDING);
    EXPECT_EQ(facade_->GetBlobandARPVerInfo(a, b), ND_E_INIT_PENDING);
    EXPECT_EQ(facade_->GetRemoteWakeReason(reason, length, &packet), ND_E_INIT_PENDING);
    EXPECT_EQ(Count("WifiGetAdapterList"), 1u);   // none of them ran discovery
    EXPECT_EQ(Count("WifiSetNetDetectState"), 0u);

    const std::string checkName = Fn("CheckInitState");
    EXPECT_TRUE(trace_.Contains("Net Detect:  Initialization Pending\n", checkName.c_str(), 6)) << trace_.Dump();
    EXPECT_TRUE(trace_.Contains("Net Detect Library  not initialized", Fn("IsAdapterEnabled").c_str(), 3));
    EXPECT_TRUE(trace_.Contains("Tarsk not initialized", Fn("IsAdapterAssociated").c_str(), 3));
    EXPECT_TRUE(trace_.Contains("Trying to GetIP Info but but Brisen interface has not initialized yet",
                                Fn("GetIPInfo").c_str(), 3));
    EXPECT_TRUE(trace_.Contains("Trying to Get MAC Info but Brisen Interface has not initialized yet",
                                Fn("GetMACInfo").c_str(), 3));
    EXPECT_EQ(trace_.Count("Trying to config/deconfig RW but Tarsk has not initialized yet",
                           Fn("ConfigDeconfigRemoteWakeFeature").c_str(), 3), 2);
    // The support query is no operation of the state: it waits its turn for the library's list.
    EXPECT_EQ(facade_->IsRemoteWakeSupported(), 1);

    ASSERT_TRUE(WaitForDeferredEnd());
    EXPECT_EQ(facade_->ClearNetDetectConfig(), 0);
}

// The backend on its own, for the answers the facade's own state machine hides.
TEST_F(Lifecycle, BackendInitializeWhilePendingOrInitializedAndUninitializeWhilePending) {
    Scenario(R"({"adapters": [{"id": 1}], "faults": {"WifiGetAdapterList": {"delay_ms": 800, "calls": 1}}})");
    {
        netDetect::ELWAWLANBrisen backend;
        ASSERT_EQ(backend.Initialize(&PowerTestCallback), 0);
        EXPECT_EQ(backend.Initialize(&PowerTestCallback), ND_E_INIT_PENDING);
        EXPECT_TRUE(trace_.Contains("Net Detect:  Initialization Pending\n", Fn("Initialize").c_str(), 6));
        // Uninitialize while the first attempt runs: the thread stops after it, state 0.
        EXPECT_EQ(backend.Uninitialize(), 0);
        EXPECT_EQ(backend.CheckInitState(), ND_E_NOT_INITIALIZED);
        EXPECT_EQ(backend.NetDetectInitializationDone(), 1);
        EXPECT_EQ(Count("RegisterHalvexCallback"), 0u);
        EXPECT_TRUE(trace_.Contains("Net Detect:  In Async Initialize  Exiting Deferred Initialization \n", kAsync, 6))
            << trace_.Dump();
        EXPECT_EQ(backend.Uninitialize(), ND_E_NOT_INITIALIZED);
        EXPECT_TRUE(trace_.Contains("Net Detect:  Feature not initialized \n", Fn("Uninitialize").c_str(), 6));
    }
    EXPECT_TRUE(WaitFor([&] { return zt::ProcessThreadCount() <= baselineThreads_; }, 2000));

    ResetJournal();
    netDetect::ELWAWLANBrisen backend;
    ASSERT_EQ(backend.Initialize(nullptr), 0);
    // The state turns 2 once the registration has returned, not when the library journals it.
    ASSERT_TRUE(WaitFor([&] { return backend.NetDetectInitializationDone() == 1; }));
    EXPECT_EQ(Count("RegisterHalvexCallback"), 1u);
    EXPECT_EQ(backend.Initialize(nullptr), 1247);
    EXPECT_TRUE(trace_.Contains("Net Detect:  Feature already initialized \n", Fn("Initialize").c_str(), 6));
    EXPECT_EQ(backend.Uninitialize(), 0);
}

// Every failed Initialize: its result, the facade in state 3 without a backend, nothing left
// running, and a later Initialize that starts from scratch.
struct InitFailure {
    const char* name;
    const char* variant;   // the library installed ("": the full one); null: a folder in its place
    zp::Fault fault;       // Fault::Count: none
    unsigned skip;
    long expected;
    bool loadAnswersLate = false;   // the load answers after its wait (AnswerTheNextLoadAfterItsWait)
};

void PrintTo(const InitFailure& failure, std::ostream* out) { *out << failure.name; }

class InitializeFails : public BrisenTest, public ::testing::WithParamInterface<InitFailure> {};

TEST_P(InitializeFails, LeavesNothingRunningAndALaterInitializeStartsAfresh) {
    const InitFailure& failure = GetParam();
    std::unique_ptr<zorv::test::TarskSimInstall> variant;
    if (failure.variant != nullptr && *failure.variant != '\0') {
        variant = std::make_unique<zorv::test::TarskSimInstall>(failure.variant);
        ASSERT_TRUE(variant->Ok()) << variant->Error();
    } else if (failure.variant == nullptr) {
        // The presence check finds a directory of the library's name, which does not load.
        const std::string folder = std::string(zt::ExecutableDirectory()) + "tarsk_not_a_library\\";
        ASSERT_TRUE(zt::CreateDirectories((folder + "bin\\TarskApi.dll").c_str()));
        ASSERT_TRUE(zt::RegistrySetString("SOFTWARE\\Halvex\\Wireless", "InstallDir", folder.c_str()));
    }
    const uint32_t handlesBefore = zt::ProcessHandleCount();
    if (failure.fault != zp::Fault::Count) zt::ArmFault(failure.fault, failure.skip);
    if (failure.loadAnswersLate) AnswerTheNextLoadAfterItsWait();

    EXPECT_EQ(Initialize(), failure.expected);
    zt::DisarmAllFaults();
    // The call thread that the start created (or that the deferred thread would have served)
    // has been stopped before Initialize returned.
    EXPECT_TRUE(WaitFor([&] { return zt::ProcessThreadCount() <= baselineThreads_; }, 2000))
        << zt::ProcessThreadCount() << " > " << baselineThreads_;
    EXPECT_FALSE(netDetect::TarskChannelInUse());               // its handles are closed
    EXPECT_EQ(zt::ProcessHandleCount(), handlesBefore);
    EXPECT_EQ(facade_->Uninitialize(), ND_E_NOT_INITIALIZED);   // facade state 3
    EXPECT_EQ(facade_->NetDetectInitializationDone(), 0);       // no backend held

    variant.reset();
    RestoreInstallDir();
    Start(kOneAdapter);
    EXPECT_EQ(facade_->ClearNetDetectConfig(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InitializeFails,
    ::testing::Values(
        InitFailure{"MissingGetRadioState", "without_GetRadioState", zp::Fault::Count, 0, ND_E_MISSING_ENTRY_17},
        InitFailure{"MissingWifiSetNetDetectState", "without_WifiSetNetDetectState", zp::Fault::Count, 0,
                    ND_E_MISSING_ENTRY_01},
        InitFailure{"LibraryDoesNotLoad", nullptr, zp::Fault::Count, 0, 2},
        InitFailure{"CallSemaphore", "", zp::Fault::CreateSemaphore, 0, ND_E_SYNC_CREATE},
        // The call slot is not free in time; or it is taken, then the load's answer does not
        // come in time.
        InitFailure{"CallSlotTimesOut", "", zp::Fault::WaitTimeout, 0, ND_E_TIMEOUT},
        InitFailure{"LoadTimesOut", "", zp::Fault::Count, 0, ND_E_TIMEOUT, true},
        // The first thread is the call thread, the second the deferred initialization.
        InitFailure{"DeferredThread", "", zp::Fault::CreateThread, 1, ND_E_THREAD_CREATE}),
    [](const ::testing::TestParamInfo<InitFailure>& info) { return std::string(info.param.name); });

TEST_F(Lifecycle, FailedLoadAndFailedThreadCreationAreLogged) {
    auto variant = std::make_unique<zorv::test::TarskSimInstall>("without_GetRadioState");
    ASSERT_TRUE(variant->Ok()) << variant->Error();
    EXPECT_EQ(Initialize(), ND_E_MISSING_ENTRY_17);
    EXPECT_TRUE(trace_.Contains("Net Detect:  Error Loading Brisen Library Error=0x80040787\\n",
                                Fn("Initialize").c_str(), 3))
        << trace_.Dump();

    variant.reset();
    RestoreInstallDir();
    zt::ArmFault(zp::Fault::CreateThread, 1);
    EXPECT_EQ(Initialize(), ND_E_THREAD_CREATE);
    EXPECT_TRUE(trace_.Contains("Net Detect:  Failure in thread creation\n", Fn("DeferedInitialization").c_str(), 3));

    // The load's answer does not come in time.
    trace_.Clear();
    AnswerTheNextLoadAfterItsWait();
    EXPECT_EQ(Initialize(), ND_E_TIMEOUT);
    EXPECT_TRUE(trace_.Contains("BrisenIntf Interface Timeout Waiting for Result\n", "netDetect::ExecuteTarskCall", 6))
        << trace_.Dump();
    EXPECT_TRUE(trace_.Contains("Net Detect:  Error Loading Brisen Library Error=0x8004030e\\n",
                                Fn("Initialize").c_str(), 3));
}

}  // namespace
}  // namespace brisen_test
