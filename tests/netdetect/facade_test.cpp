// The facade on a machine without either wireless library: the singleton, the no-backend
// answers of every slot, Initialize's choice and its retry, allocation failures, and the
// exception convention every operation shares. With each backend's simulator: the way of a
// bind-event callback set while Initialize runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "config/settings_reader.h"
#include "netdetect/ELWAWLAN.h"
#include "platform/testing/fault_points.h"
#include "platform/testing/test_helpers.h"
#include "rules/exception_guard.h"
#include "sim_common/simulator_client.h"
#include "support/brcm_sim_install.h"
#include "support/resources.h"
#include "support/tarsk_sim_install.h"
#include "support/trace_capture.h"

using netDetect::ELWAWLAN;
namespace zp = zorv::platform;
namespace zt = zorv::platform::testing;

namespace {

constexpr const char* kInitialize = "netDetect::ELWAWLAN::Initialize";

// The agent's reference to the facade, released at the end of each test.
class FacadeTest : public ::testing::Test {
protected:
    void SetUp() override { facade_ = ELWAWLAN::GetInstance(); ASSERT_NE(facade_, nullptr); }
    void TearDown() override {
        while (ELWAWLAN::m_ClassReferenceCount > 0) ELWAWLAN::FreeInstance();
    }
    ELWAWLAN* facade_ = nullptr;
};

}  // namespace

TEST(Singleton, IsCountedAndRecreatedAfterTheLastRelease) {
    ELWAWLAN* first = ELWAWLAN::GetInstance();
    ELWAWLAN* second = ELWAWLAN::GetInstance();
    EXPECT_EQ(first, second);
    EXPECT_EQ(ELWAWLAN::m_ClassReferenceCount, 2u);

    ELWAWLAN::FreeInstance();
    EXPECT_EQ(ELWAWLAN::m_ClassInstance, first);
    ELWAWLAN::FreeInstance();
    EXPECT_EQ(ELWAWLAN::m_ClassInstance, nullptr);
    EXPECT_EQ(ELWAWLAN::m_ClassReferenceCount, 0u);

    // A release without a reference does not wrap the count around.
    ELWAWLAN::FreeInstance();
    EXPECT_EQ(ELWAWLAN::m_ClassReferenceCount, 0u);

    ELWAWLAN* fresh = ELWAWLAN::GetInstance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->Uninitialize(), ND_E_NOT_INITIALIZED);  // a new facade, state 0
    ELWAWLAN::FreeInstance();
}

TEST(Singleton, GetInstanceAnswersNullWhenTheFacadeCannotBeAllocated) {
    zt::ArmFault(zp::Fault::Allocate, 0);
    EXPECT_EQ(ELWAWLAN::GetInstance(), nullptr);
    EXPECT_EQ(ELWAWLAN::m_ClassReferenceCount, 0u);
    ELWAWLAN* facade = ELWAWLAN::GetInstance();
    EXPECT_NE(facade, nullptr);
    ELWAWLAN::FreeInstance();
}

// Eight threads of a multithreaded agent take and drop references in rounds while the agent's
// own thread holds one: no count update is lost, so the held facade is never destroyed under
// it, and afterwards it works as before.
TEST(Singleton, BalancedPairsOnEightThreadsBesideAHeldReferenceKeepIt) {
    constexpr int kThreads = 8, kRounds = 50, kPairsEach = 5000;
    zorv::test::TarskSimInstall install;
    ASSERT_TRUE(install.Ok()) << install.Error();
    ELWAWLAN* held = ELWAWLAN::GetInstance();
    ASSERT_NE(held, nullptr);
    for (int round = 0; round < kRounds; ++round) {
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&] {
                for (int i = 0; i < kPairsEach; ++i) {
                    if (ELWAWLAN::GetInstance() != held) ++wrong;
                    ELWAWLAN::FreeInstance();
                }
            });
        }
        for (std::thread& thread : threads) thread.join();
        ASSERT_EQ(wrong.load(), 0) << "round " << round;
        ASSERT_EQ(ELWAWLAN::m_ClassReferenceCount, 1u) << "round " << round;
        ASSERT_EQ(ELWAWLAN::m_ClassInstance, held) << "round " << round;
    }
    ASSERT_EQ(held->Initialize(nullptr), 0);
    EXPECT_TRUE(zorv::test::WaitFor([&] { return held->NetDetectInitializationDone() == 1; }));
    EXPECT_EQ(held->ConfigNetDetectFeature(0, 10), 0);
    EXPECT_EQ(held->Uninitialize(), 0);
    ELWAWLAN::FreeInstance();
    EXPECT_EQ(ELWAWLAN::m_ClassInstance, nullptr);
}

TEST_F(FacadeTest, EverySlotGivesItsNoBackendAnswerWithoutLogging) {
    zorv::test::TraceCapture trace;
    int flag = 7;
    unsigned char bytes[8] = {};
    unsigned int a = 0, b = 0;
    unsigned long length = 0;
    unsigned char* packet = nullptr;
    netDetect::_ELWA_WAKE_REASON reason = netDetect::ELWA_WAKE_ERROR;

    struct Case {
        const char* slot;
        std::function<long()> call;
        long expected;
    };
    const Case cases[] = {
        {"NetDetectSupported", [&] { return facade_->NetDetectSupported(); }, ND_E_NOT_INITIALIZED},
        {"IsNDWoWLANSupported", [&] { return facade_->IsNDWoWLANSupported(); }, ND_E_NOT_INITIALIZED},
        {"IsRWWoWLANSupported", [&] { return facade_->IsRWWoWLANSupported(); }, ND_E_NOT_INITIALIZED},
        {"ConfigNetDetectFeature", [&] { return facade_->ConfigNetDetectFeature(0, 10); }, ND_E_NOT_INITIALIZED},
        {"ClearNetDetectConfig", [&] { return facade_->ClearNetDetectConfig(); }, ND_E_NOT_INITIALIZED},
        {"GetWakeReason", [&] { return static_cast<long>(facade_->GetWakeReason()); }, netDetect::ELWA_WAKE_NONE},
        {"WakeByNetDetect", [&] { return static_cast<long>(facade_->WakeByNetDetect()); }, 0},
        {"NetDetectInitializationDone", [&] { return static_cast<long>(facade_->NetDetectInitializationDone()); }, 0},
        {"IsRemoteWakeSupported", [&] { return static_cast<long>(facade_->IsRemoteWakeSupported()); }, 0},
        {"IsAdapterEnabled", [&] { return facade_->IsAdapterEnabled(flag); }, ND_E_NOT_INITIALIZED},
        {"IsAdapterAssociated", [&] { return facade_->IsAdapterAssociated(flag); }, ND_E_NOT_INITIALIZED},
        {"GetIPInfo", [&] { return facade_->GetIPInfo(bytes, bytes + 4, flag); }, ND_E_NOT_INITIALIZED},
        {"GetMACInfo", [&] { return facade_->GetMACInfo(bytes); }, ND_E_NOT_INITIALIZED},
        {"ConfigRW", [&] { return facade_->ConfigRW(1, bytes); }, ND_E_NOT_INITIALIZED},
        {"DeconfigRW", [&] { return facade_->DeconfigRW(); }, ND_E_NOT_INITIALIZED},
        {"EnableArpOffload", [&] { return facade_->EnableArpOffload(bytes, bytes); }, ND_E_NOT_INITIALIZED},
        {"GetBlobandARPVerInfo", [&] { return facade_->GetBlobandARPVerInfo(a, b); }, ND_E_NOT_INITIALIZED},
        {"GetRemoteWakeReason", [&] { return facade_->GetRemoteWakeReason(reason, length, &packet); },
         ND_E_NOT_INITIALIZED},
    };
    for (const Case& c : cases) EXPECT_EQ(c.call(), c.expected) << c.slot;
    // Outputs are left as the caller had them.
    EXPECT_EQ(flag, 7);
    EXPECT_EQ(reason, netDetect::ELWA_WAKE_ERROR);
    EXPECT_EQ(packet, nullptr);
    EXPECT_TRUE(trace.Entries().empty()) << trace.Dump();
}

TEST_F(FacadeTest, WithNeitherLibraryInitializeFailsAndMayBeRetried) {
    zorv::test::TraceCapture trace(1, 16);
    EXPECT_EQ(facade_->Initialize(nullptr), ND_E_NO_ADAPTER);
    // State 3: nothing to uninitialize, and every slot still answers without a backend.
    EXPECT_EQ(facade_->Uninitialize(), ND_E_NOT_INITIALIZED);
    EXPECT_EQ(facade_->ConfigNetDetectFeature(0, 10), ND_E_NOT_INITIALIZED);

    // A second Initialize goes through the whole choice again.
    EXPECT_EQ(facade_->Initialize(nullptr), ND_E_NO_ADAPTER);

    // The settings were read, which creates the product's key.
    zp::RegistryKey key;
    EXPECT_EQ(zp::RegistryOpenKey("Software\\Halvex\\Zorv\\Always Updated", &key), 0);
}

TEST_F(FacadeTest, InitializeReportsMemoryShortageForTheBackendAndMayBeRetried) {
    // The settings read allocates (the whitelist buffer) before the backend is created: let
    // those allocations through and fail the backend's.
    const unsigned before = zt::FaultPointHits(zp::Fault::Allocate);
    netDetect::RegInit();
    const unsigned allocationsOfTheSettingsRead = zt::FaultPointHits(zp::Fault::Allocate) - before;
    zt::ArmFault(zp::Fault::Allocate, allocationsOfTheSettingsRead);
    EXPECT_EQ(facade_->Initialize(nullptr), ND_E_OUT_OF_MEMORY);
    EXPECT_EQ(facade_->Uninitialize(), ND_E_NOT_INITIALIZED);
    EXPECT_EQ(facade_->Initialize(nullptr), ND_E_NO_ADAPTER);
}

namespace {

// A facade object of the test's own, whose state the test may set: the rows of Initialize's
// and Uninitialize's state check that no real initialization holds long enough to observe.
struct FacadeProbe : ELWAWLAN {
    using ELWAWLAN::m_Backend;
    using ELWAWLAN::m_BindEventCallback;
    using ELWAWLAN::m_InitState;
};

constexpr const char* kUninitialize = "netDetect::ELWAWLAN::Uninitialize";

// The messages traced under the facade's own names, in order.
std::vector<std::pair<unsigned, std::string>> FacadeLines(const zorv::test::TraceCapture& trace) {
    std::vector<std::pair<unsigned, std::string>> lines;
    for (const auto& entry : trace.Entries()) {
        if (entry.function == kInitialize || entry.function == kUninitialize)
            lines.emplace_back(entry.level, entry.message);
    }
    return lines;
}

void NoteBind(bool) {}

}  // namespace

TEST(FacadeState, InitializeInStateOneTwoOrUnknownAnswersAtOnceAndChangesNothing) {
    struct Row {
        unsigned state;
        long result;
        const char* line;
    };
    const Row rows[] = {
        {1, ND_E_INIT_PENDING, "Net Detect:  Initialization Pending\n"},
        {2, 1247, "Net Detect:  Feature already initialized \n"},
        {7, ND_E_NOT_INITIALIZED, "Net Detect:  Unknown Initialization State \n"},
    };
    for (const Row& row : rows) {
        FacadeProbe facade;
        facade.m_InitState = row.state;
        zorv::test::TraceCapture trace;
        EXPECT_EQ(facade.Initialize(nullptr), row.result) << row.line;
        EXPECT_EQ(facade.m_InitState, row.state) << row.line;
        EXPECT_EQ(facade.m_Backend, nullptr) << row.line;
        // The entry line and the state's line, and nothing else: the settings were not read.
        const std::vector<std::pair<unsigned, std::string>> expected = {
            {6, "Net Detect:  Entering Initialize \n"}, {6, row.line}};
        EXPECT_EQ(FacadeLines(trace), expected) << trace.Dump();
        EXPECT_EQ(trace.Entries().size(), 2u) << trace.Dump();
    }
}

TEST(FacadeState, UninitializeOutsideStateTwoAnswersNotInitializedSilently) {
    for (unsigned state : {0u, 1u, 3u, 7u}) {
        FacadeProbe facade;
        facade.m_InitState = state;
        zorv::test::TraceCapture trace;
        EXPECT_EQ(facade.Uninitialize(), ND_E_NOT_INITIALIZED) << "state " << state;
        EXPECT_EQ(facade.m_InitState, state);
        EXPECT_TRUE(trace.Entries().empty()) << trace.Dump();
    }
}

TEST(FacadeState, InitializeWithNeitherLibraryTracesItsTwoLinesAroundTheSettingsRead) {
    // The settings read sets the trace threshold: let it keep level 6.
    constexpr const char* kSettingsKey = "Software\\Halvex\\Zorv\\Always Updated";
    ASSERT_TRUE(zt::RegistrySetDword(kSettingsKey, "LoggingLevel", 6));
    FacadeProbe facade;
    zorv::test::TraceCapture trace;
    EXPECT_EQ(facade.Initialize(nullptr), ND_E_NO_ADAPTER);
    zt::RegistryDeleteValue(kSettingsKey, "LoggingLevel");
    EXPECT_EQ(facade.m_InitState, 3u);
    EXPECT_EQ(facade.m_Backend, nullptr);
    const std::vector<std::pair<unsigned, std::string>> expected = {
        {6, "Net Detect:  Entering Initialize \n"},
        {6, "Net Detect ELWAWLAN:  Performing Library Initialize \n"}};
    EXPECT_EQ(FacadeLines(trace), expected) << trace.Dump();
    // The settings are read between the two lines.
    const auto entries = trace.Entries();
    std::size_t entering = entries.size(), settings = entries.size(), performing = entries.size();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].message == "Net Detect:  Entering Initialize \n") entering = i;
        if (entries[i].function == "RegInit" && settings == entries.size()) settings = i;
        if (entries[i].message == "Net Detect ELWAWLAN:  Performing Library Initialize \n") performing = i;
    }
    EXPECT_LT(entering, settings) << trace.Dump();
    EXPECT_LT(settings, performing) << trace.Dump();
}

// A backend whose Uninitialize throws a string, as code the backend calls might.
struct ThrowingBackend : ELWAWLAN {
    long Uninitialize() override { throw "backend gone"; }
};

TEST(FacadeState, AStringExceptionOutOfTheBackendsUninitializeIsCaughtAndTheLockReleased) {
    ThrowingBackend backend;
    FacadeProbe facade;
    facade.m_Backend = &backend;
    facade.m_InitState = 2;
    zorv::test::TraceCapture trace;
    EXPECT_EQ(facade.Uninitialize(), ND_E_EXCEPTION);
    EXPECT_EQ(trace.Count("Net Detect:  Error Unanticipated Exception occured Exception = backend gone \n",
                          kUninitialize, 3),
              1)
        << trace.Dump();
    // The facade lock was released on the way out: another thread takes it at once.
    std::pair<FacadeProbe*, long> args{&facade, 0};
    zp::UniqueHandle thread(zp::CreateThread(
        [](void* context) -> unsigned long {
            auto* args = static_cast<std::pair<FacadeProbe*, long>*>(context);
            args->second = args->first->Uninitialize();
            return 0;
        },
        &args));
    ASSERT_TRUE(thread);
    EXPECT_EQ(zp::WaitOne(thread.Get(), 5000), zp::WaitResult::Object0);
    EXPECT_EQ(args.second, ND_E_EXCEPTION);
    facade.m_Backend = nullptr;
}

TEST(FacadeState, ACopySharesBackendStateAndCallbackAndLocksOnItsOwn) {
    auto* source = new FacadeProbe;
    source->m_InitState = 2;
    source->SetBindEventCallback(&NoteBind);
    FacadeProbe copy(*source);
    FacadeProbe assigned;
    assigned = *source;
    delete source;   // its lock goes with it; the copies keep theirs
    for (FacadeProbe* facade : {&copy, &assigned}) {
        EXPECT_EQ(facade->m_InitState, 2u);
        EXPECT_EQ(facade->m_BindEventCallback, &NoteBind);
        EXPECT_EQ(facade->m_Backend, nullptr);
        EXPECT_EQ(facade->Initialize(nullptr), 1247);   // takes the copy's own lock
    }
}

// ---------------------------------------------------------------------------------------------
// A bind-event callback set while Initialize is in a backend's library reaches the backend
// being initialized at once and stays with the backend the facade holds afterwards: the latest
// callback set wins over the one set before Initialize. Each backend with its simulator; the
// library's load (on the agent's thread for Broadcom's backend, on the call thread for the
// maker's, whose Initialize returns before its deferred part) is held until the agent has set
// the callback.

namespace {

struct CallbackDuringInitialize {
    const char* backend;
    bool makers;                  // the maker's library, else Broadcom's at its fixed path
    const char* scenario;
    long bindEvent;               // the simulator's code of a bind event
    std::vector<bool> expected;   // what the later callback hears, the bind event last
};

void PrintTo(const CallbackDuringInitialize& row, std::ostream* out) { *out << row.backend; }

class CallbackDuringInitializeTest : public FacadeTest,
                                     public ::testing::WithParamInterface<CallbackDuringInitialize> {};

std::atomic<int> g_earlierCallbackCalls{0};
void EarlierCallback(bool) { ++g_earlierCallbackCalls; }
std::mutex g_laterMutex;
std::vector<bool> g_laterEvents;
void LaterCallback(bool bound) {
    std::lock_guard<std::mutex> lock(g_laterMutex);
    g_laterEvents.push_back(bound);
}

// Holds every library load of a thread other than the agent's until released.
struct LoadHold {
    uint32_t agentThread = zp::CurrentThreadId();
    std::atomic<bool> reached{false};
    std::atomic<bool> released{false};
};

}  // namespace

TEST_P(CallbackDuringInitializeTest, ReachesTheBackendBeingInitializedAndStaysWithIt) {
    const CallbackDuringInitialize& row = GetParam();
    std::unique_ptr<zorv::test::TarskSimInstall> makers;
    std::unique_ptr<zorv::test::ScopedBroadcomSimulator> broadcom;
    zorv::sim::SimulatorClient broadcomSim{zorv::test::kBroadcomSimulatorPrefix};
    zorv::sim::SimulatorClient* sim = &broadcomSim;
    if (row.makers) {
        makers = std::make_unique<zorv::test::TarskSimInstall>();
        ASSERT_TRUE(makers->Ok()) << makers->Error();
        sim = &makers->Sim();
    } else {
        broadcom = std::make_unique<zorv::test::ScopedBroadcomSimulator>();
        ASSERT_TRUE(broadcom->installed());
        ASSERT_TRUE(broadcomSim.Open(zorv::test::kBroadcomLibraryPath));
    }
    sim->Reset();
    ASSERT_EQ(sim->LoadScenarioText(row.scenario), 0) << sim->LastError();
    g_earlierCallbackCalls = 0;
    g_laterEvents.clear();

    facade_->SetBindEventCallback(&EarlierCallback);
    LoadHold hold;
    zt::ArmFaultWhen(zp::Fault::LoadLibrary, [](void* context) {
        auto* held = static_cast<LoadHold*>(context);
        if (zp::CurrentThreadId() == held->agentThread) return false;
        held->reached = true;
        // Ten seconds at most, so that a test that never releases it cannot hang the run.
        for (int waited = 0; !held->released && waited < 10000; ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }, &hold);
    long result = -1;
    std::thread initializer([&] { result = facade_->Initialize(nullptr); });
    const bool reached = zorv::test::WaitFor([&] { return hold.reached.load(); });
    facade_->SetBindEventCallback(&LaterCallback);
    hold.released = true;
    initializer.join();
    zt::DisarmFault(zp::Fault::LoadLibrary);
    ASSERT_TRUE(reached) << "the backend's library was never loaded";
    ASSERT_EQ(result, 0);
    // The maker's backend registers for the events at the end of its deferred part.
    ASSERT_TRUE(zorv::test::WaitFor([&] { return facade_->NetDetectInitializationDone() != 0; }));

    ASSERT_EQ(sim->FireEvent(row.bindEvent), 0);   // 0: delivered
    {
        std::lock_guard<std::mutex> lock(g_laterMutex);
        EXPECT_EQ(g_laterEvents, row.expected);
    }
    EXPECT_EQ(g_earlierCallbackCalls, 0);
    EXPECT_EQ(facade_->Uninitialize(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Backends, CallbackDuringInitializeTest,
    ::testing::Values(
        // The library reports an unbind from inside the registration, during Initialize.
        CallbackDuringInitialize{"Broadcom", false,
                                 R"({"event_on_register": 1, "adapters": [{"handle": 4097, "type": 1, "net_detect": 1}]})",
                                 0, {false, true}},
        CallbackDuringInitialize{"Makers", true, R"({"adapters": [{"id": 1, "type": 71}]})", 259, {true}}),
    [](const ::testing::TestParamInfo<CallbackDuringInitialize>& info) { return std::string(info.param.backend); });

// ---------------------------------------------------------------------------------------------
// The exception convention shared by the facade and both backends.

TEST(ExceptionGuard, LogsTheCaughtTextAndReturnsTheFailureValue) {
    zorv::test::TraceCapture trace;
    long result = netDetect::GuardStringExceptions("netDetect::Test::Op", netDetect::kNetDetectExceptionLine,
                                                   ND_E_EXCEPTION, []() -> long { throw "boom"; });
    EXPECT_EQ(result, ND_E_EXCEPTION);
    EXPECT_TRUE(trace.Contains("Net Detect:  Error Unanticipated Exception occured Exception = boom \n",
                               "netDetect::Test::Op", 3))
        << trace.Dump();

    static char mutableText[] = "mutable";
    result = netDetect::GuardStringExceptions("netDetect::Test::Op", netDetect::kBrcmExceptionLine, -1L,
                                              []() -> long { throw static_cast<char*>(mutableText); });
    EXPECT_EQ(result, -1L);
    EXPECT_TRUE(trace.Contains("Net Detect BRCM:  Error Unanticipated Exception occured Exception = mutable \n"))
        << trace.Dump();
}

TEST(ExceptionGuard, ReleasesScopedLocksAndLetsOtherExceptionTypesPass) {
    zp::CriticalSection lock;
    netDetect::GuardStringExceptions("f", netDetect::kNetDetectExceptionLine, 0L, [&]() -> long {
        zp::LockGuard guard(lock);
        throw "inside the lock";
    });
    // The lock was released on the way out: another thread can take it.
    bool taken = false;
    std::pair<zp::CriticalSection*, bool*> args{&lock, &taken};
    zp::UniqueHandle thread(zp::CreateThread(
        [](void* context) -> unsigned long {
            auto* args = static_cast<std::pair<zp::CriticalSection*, bool*>*>(context);
            zp::LockGuard guard(*args->first);
            *args->second = true;
            return 0;
        },
        &args));
    ASSERT_TRUE(thread);
    EXPECT_EQ(zp::WaitOne(thread.Get(), 5000), zp::WaitResult::Object0);
    EXPECT_TRUE(taken);

    EXPECT_THROW(netDetect::GuardStringExceptions("f", netDetect::kNetDetectExceptionLine, 0L,
                                                  []() -> long { throw 42; }),
                 int);
}

// ---------------------------------------------------------------------------------------------
// The slot order agents call through: slot 0 is the one deleting destructor, 1 to 20 the
// operations in their fixed order.

namespace {

// The vtable slot a pointer to a virtual member function names (the Itanium C++ ABI stores the
// byte offset in the vtable plus one).
template <typename MemberFunction>
long SlotOf(MemberFunction function) {
    std::ptrdiff_t encoded;
    static_assert(sizeof(function) >= sizeof(encoded));
    std::memcpy(&encoded, &function, sizeof encoded);
    return static_cast<long>((encoded - 1) / static_cast<std::ptrdiff_t>(sizeof(void*)));
}

struct SlotProbe : ELWAWLAN {
    static long DestructorSlot() { return SlotOf(&SlotProbe::ScalarDeletingDestructor); }
};

}  // namespace

TEST(SlotOrder, MatchesTheAgentsView) {
    EXPECT_EQ(SlotProbe::DestructorSlot(), 0);
    EXPECT_EQ(SlotOf(&ELWAWLAN::Uninitialize), 1);
    EXPECT_EQ(SlotOf(&ELWAWLAN::NetDetectSupported), 2);
    EXPECT_EQ(SlotOf(&ELWAWLAN::IsNDWoWLANSupported), 3);
    EXPECT_EQ(SlotOf(&ELWAWLAN::IsRWWoWLANSupported), 4);
    EXPECT_EQ(SlotOf(&ELWAWLAN::ConfigNetDetectFeature), 5);
    EXPECT_EQ(SlotOf(&ELWAWLAN::ClearNetDetectConfig), 6);
    EXPECT_EQ(SlotOf(&ELWAWLAN::GetWakeReason), 7);
    EXPECT_EQ(SlotOf(&ELWAWLAN::WakeByNetDetect), 8);
    EXPECT_EQ(SlotOf(&ELWAWLAN::NetDetectInitializationDone), 9);
    EXPECT_EQ(SlotOf(&ELWAWLAN::IsRemoteWakeSupported), 10);
    EXPECT_EQ(SlotOf(&ELWAWLAN::IsAdapterEnabled), 11);
    EXPECT_EQ(SlotOf(&ELWAWLAN::IsAdapterAssociated), 12);
    EXPECT_EQ(SlotOf(&ELWAWLAN::GetIPInfo), 13);
    EXPECT_EQ(SlotOf(&ELWAWLAN::GetMACInfo), 14);
    EXPECT_EQ(SlotOf(&ELWAWLAN::ConfigRW), 15);
    EXPECT_EQ(SlotOf(&ELWAWLAN::DeconfigRW), 16);
    EXPECT_EQ(SlotOf(&ELWAWLAN::EnableArpOffload), 17);
    EXPECT_EQ(SlotOf(&ELWAWLAN::GetBlobandARPVerInfo), 18);
    EXPECT_EQ(SlotOf(&ELWAWLAN::GetRemoteWakeReason), 19);
    EXPECT_EQ(SlotOf(&ELWAWLAN::SetBindEventCallback), 20);
}
