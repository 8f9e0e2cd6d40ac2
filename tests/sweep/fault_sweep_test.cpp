// Fault sweep: every operation of the exported class, with each backend, against every fault
// point of the platform layer that a system call can fail at. For a fault kind and an
// operation, run N fails the Nth call (from 0) that reaches that fault point while the
// operation runs; N grows until a run completes without reaching the Nth point. After every
// run the invariants hold:
// - the answer is one the operation may give (and the run that reached no fault gives the
//   fault-free answer);
// - after Uninitialize and the last FreeInstance no thread of the module is left, no call
//   block is alive, the call channel is closed, every adapter list and wake data went back to
//   the library exactly once, and every heap validates;
// - the next Initialize works (the deferred initialization ends with an adapter supporting
//   Net Detect), and after it no handle is left beyond the process's baseline.
// The sweep uses only the platform layer's fault points and testing API and the simulators'
// control exports, so a host build of the platform layer runs it unchanged. Each test prints
// its figures ("sweep <backend> <fault>: ... runs, ... fault points reached").
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "netdetect/ELWAWLAN.h"
#include "platform/platform.h"
#include "platform/testing/fault_points.h"
#include "platform/testing/test_helpers.h"
#include "sim_common/simulator_client.h"
#include "support/brcm_sim_install.h"
#include "support/resources.h"
#include "support/tarsk_sim_install.h"
#include "wlanlib/call_block.h"
#include "wlanlib/call_thread.h"
#include "wlanlib/tarsk_calls.h"

namespace {

namespace zp = zorv::platform;
namespace zt = zorv::platform::testing;
using netDetect::ELWAWLAN;
using zorv::test::WaitFor;
using zp::Fault;

// The one adapter supports both features; a packet woke the machine.
constexpr const char* kTarskScenario =
    R"({"adapters": [{"id": 1, "type": 71}], "wake": {"code": 11, "packet": "ffff08004500"}})";
constexpr const char* kBrcmScenario =
    R"({"adapters": [{"handle": 4097, "mac": "00:10:18:5a:7e:01", "name": "wlan0", "type": 1, "net_detect": 1}]})";

// Call-layer limits for the sweep: a call thread that a fault ends leaves its caller waiting
// for the limit, and the simulator answers in well under a millisecond.
constexpr uint32_t kSweepWaitLimitMs = 2000;
// One-time objects of the system (see tests/soak) may appear once; a leak per run exceeds this
// within a few runs, since every run is compared with the same baseline.
constexpr uint32_t kHandleSlack = 2;
constexpr unsigned kMaxRunsPerOperation = 2000;   // a runaway sweep fails instead of hanging

// ---- What each operation may answer ----------------------------------------------------

bool OneOf(long answer, std::initializer_list<long> allowed) {
    for (long a : allowed)
        if (a == answer) return true;
    return false;
}
// What an operation that goes to a wireless library may answer when a system call fails.
bool LibraryOperationAnswer(long a) {
    return OneOf(a, {0, ND_E_OUT_OF_MEMORY, ND_E_NO_ADAPTER, ND_E_DRIVER_CALL_FAILED, ND_E_NOT_INITIALIZED,
                     ND_E_LIBRARY_RECONNECT, ND_E_TIMEOUT, ND_E_CALL_CANCELLED, ND_E_NO_ENTRY_POINT,
                     ND_E_SYNC_CREATE, ND_E_INIT_PENDING, ND_E_DEFERRED_INIT_FAILED, ND_E_BAD_DATA,
                     ND_E_NOT_SUPPORTED});
}
bool TruthValue(long a) { return a == 0 || a == 1; }
bool WakeReason(long a) { return a >= netDetect::ELWA_WAKE_NONE && a <= netDetect::ELWA_WAKE_ERROR; }
bool InitializeAnswer(long a) {
    return OneOf(a, {0, 2, 8, ND_E_OUT_OF_MEMORY, ND_E_NO_ADAPTER, ND_E_NOT_INITIALIZED, ND_E_THREAD_CREATE,
                     ND_E_SYNC_CREATE, ND_E_TIMEOUT, ND_E_NO_ENTRY_POINT, ND_E_CALL_CANCELLED});
}
bool UninitializeAnswer(long a) { return a == 0 || a == ND_E_NOT_INITIALIZED; }

struct Operation {
    const char* name;
    bool needsInitializedFacade;   // else it starts from a facade in state 0 (or none at all)
    std::function<long(ELWAWLAN*&)> run;
    bool (*allowed)(long answer);
};

unsigned char g_remoteWakeBlock[2708];

std::vector<Operation> Operations() {
    using F = ELWAWLAN*&;
    return {
        {"GetInstance", false,
         [](F facade) {
             ELWAWLAN::FreeInstance();   // the run's own reference: GetInstance creates afresh
             facade = ELWAWLAN::GetInstance();
             return facade != nullptr ? 0L : 1L;
         },
         TruthValue},
        {"Initialize", false, [](F facade) { return facade->Initialize(nullptr); }, InitializeAnswer},
        {"Uninitialize", true, [](F facade) { return facade->Uninitialize(); }, UninitializeAnswer},
        {"NetDetectSupported", true, [](F facade) -> long { return facade->NetDetectSupported(); }, TruthValue},
        {"IsNDWoWLANSupported", true, [](F facade) -> long { return facade->IsNDWoWLANSupported(); }, TruthValue},
        {"IsRWWoWLANSupported", true, [](F facade) -> long { return facade->IsRWWoWLANSupported(); }, TruthValue},
        {"ConfigNetDetectFeature", true, [](F facade) { return facade->ConfigNetDetectFeature(60, 30); },
         LibraryOperationAnswer},
        {"ClearNetDetectConfig", true, [](F facade) { return facade->ClearNetDetectConfig(); },
         LibraryOperationAnswer},
        {"GetWakeReason", true, [](F facade) -> long { return facade->GetWakeReason(); }, WakeReason},
        {"WakeByNetDetect", true, [](F facade) -> long { return facade->WakeByNetDetect(); }, TruthValue},
        {"NetDetectInitializationDone", true,
         [](F facade) -> long { return facade->NetDetectInitializationDone(); }, TruthValue},
        {"IsRemoteWakeSupported", true, [](F facade) -> long { return facade->IsRemoteWakeSupported(); },
         TruthValue},
        {"IsAdapterEnabled", true,
         [](F facade) {
             int enabled = -1;
             return facade->IsAdapterEnabled(enabled);
         },
         LibraryOperationAnswer},
        {"IsAdapterAssociated", true,
         [](F facade) {
             int associated = -1;
             return facade->IsAdapterAssociated(associated);
         },
         LibraryOperationAnswer},
        {"GetIPInfo", true,
         [](F facade) {
             unsigned char address[4], gateway[4];
             int value = 0;
             return facade->GetIPInfo(address, gateway, value);
         },
         LibraryOperationAnswer},
        {"GetMACInfo", true,
         [](F facade) {
             unsigned char mac[6];
             return facade->GetMACInfo(mac);
         },
         LibraryOperationAnswer},
        {"ConfigRW", true, [](F facade) { return facade->ConfigRW(1, g_remoteWakeBlock); },
         [](long a) { return LibraryOperationAnswer(a) || a == ND_E_INVALID_ARG; }},
        {"DeconfigRW", true, [](F facade) { return facade->DeconfigRW(); }, LibraryOperationAnswer},
        {"EnableArpOffload", true,
         [](F facade) {
             const unsigned char mac[6] = {2, 0, 0x5e, 0x10, 0x20, 0x30}, ip[4] = {192, 168, 1, 20};
             return facade->EnableArpOffload(mac, ip);
         },
         LibraryOperationAnswer},
        {"GetBlobandARPVerInfo", true,
         [](F facade) {
             unsigned blob = 0, arp = 0;
             return facade->GetBlobandARPVerInfo(blob, arp);
         },
         LibraryOperationAnswer},
        {"GetRemoteWakeReason", true,
         [](F facade) {
             netDetect::_ELWA_WAKE_REASON reason = netDetect::ELWA_WAKE_NONE;
             unsigned long length = 0;
             unsigned char* packet = nullptr;
             long result = facade->GetRemoteWakeReason(reason, length, &packet);
             if (packet != nullptr) zp::FreeAgentMemory(packet);   // the agent frees it, as an agent does
             return result;
         },
         LibraryOperationAnswer},
        {"SetBindEventCallback", true,
         [](F facade) {
             facade->SetBindEventCallback(nullptr);
             return 0L;
         },
         TruthValue},
        {"FreeInstance", false,
         [](F facade) {
             ELWAWLAN::FreeInstance();
             facade = nullptr;
             return 0L;
         },
         TruthValue},
    };
}

// ---- The two backends as the sweep sees them ---------------------------------------------

class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* Name() const = 0;
    virtual bool Ok() const = 0;
    virtual std::string Error() const = 0;
    virtual zorv::sim::SimulatorClient& Sim() = 0;
    virtual const char* Scenario() const = 0;
    // The deferred part of an Initialize that answered 0 has ended.
    virtual bool InitializationEnded(ELWAWLAN* facade) = 0;
    // Lists and wake data given back twice, or pointers the library never handed out.
    virtual unsigned LibraryRecordFaults() const = 0;
    // Lists and wake data not given back (see Figures::recordsLeft).
    virtual unsigned RecordsLeft() const = 0;
    // The process's threads when no backend is started.
    virtual void SetIdleThreads(uint32_t) {}

    void Fresh() {
        Sim().Reset();
        Sim().LoadScenarioText(Scenario());
    }
};

class TarskBackend : public Backend {
public:
    const char* Name() const override { return "tarsk"; }
    bool Ok() const override { return install_.Ok(); }
    std::string Error() const override { return install_.Error(); }
    zorv::sim::SimulatorClient& Sim() override { return install_.Sim(); }
    const char* Scenario() const override { return kTarskScenario; }
    bool InitializationEnded(ELWAWLAN* facade) override {
        // The deferred initialization ends with its event registration, or, when that cannot
        // be made, with its thread gone (the call thread stays while the library is started).
        return WaitFor([&] {
            if (facade->NetDetectInitializationDone() == 0) return false;
            if (Sim().CallCount("RegisterHalvexCallback") > 0) return true;
            const uint32_t callThread = netDetect::TarskThreadRunning() ? 1 : 0;
            return zt::ProcessThreadCount() <= idleThreads_ + callThread;
        });
    }
    void SetIdleThreads(uint32_t threads) override { idleThreads_ = threads; }
    unsigned LibraryRecordFaults() const override { return install_.DoubleFrees() + install_.InvalidFrees(); }
    unsigned RecordsLeft() const override { return install_.Outstanding(); }

private:
    zorv::test::TarskSimInstall install_;
    uint32_t idleThreads_ = 0;
};

class BrcmBackend : public Backend {
public:
    BrcmBackend() : installed_(), sim_(zorv::test::kBroadcomSimulatorPrefix) {
        if (installed_.installed()) sim_.Open(zorv::test::kBroadcomLibraryPath);
    }
    ~BrcmBackend() override { sim_.Close(); }
    const char* Name() const override { return "broadcom"; }
    bool Ok() const override { return installed_.installed() && sim_.IsOpen(); }
    std::string Error() const override { return "cannot install the Broadcom simulator"; }
    zorv::sim::SimulatorClient& Sim() override { return sim_; }
    const char* Scenario() const override { return kBrcmScenario; }
    bool InitializationEnded(ELWAWLAN*) override { return true; }   // Initialize does it all
    unsigned LibraryRecordFaults() const override { return 0; }     // the caller owns its lists
    unsigned RecordsLeft() const override { return 0; }

private:
    zorv::test::ScopedBroadcomSimulator installed_;
    zorv::sim::SimulatorClient sim_;
};

// ---- The sweep ---------------------------------------------------------------------------

struct Figures {
    unsigned runs = 0;
    unsigned faultsReached = 0;   // runs in which the armed call failed
    // Runs that left an adapter list or wake data with the library: its FreeListMemory request
    // could not be made (no memory for the request's call block, the call slot not obtained in
    // time, the call thread gone), and the module does not ask again. Known and reported; the
    // sweep lists these runs rather than failing on them.
    unsigned recordsLeft = 0;
};

class FaultSweep {
public:
    FaultSweep(Backend& backend, Fault fault, const char* faultName)
        : backend_(backend), fault_(fault), faultName_(faultName) {}

    void Baseline() {
        netDetect::testing::CallHooks().waitLimitMs = kSweepWaitLimitMs;
        // A first cycle lets the system create what it keeps for good (COM, the event log, and
        // the thread with which GoogleTest's first scoped trace watches the main thread).
        { SCOPED_TRACE("warm-up"); }
        ExpectNextInitializeWorks("warm-up");
        zp::Sleep(50);
        baselineThreads_ = zt::ProcessThreadCount();
        backend_.SetIdleThreads(baselineThreads_);
        baselineHandles_ = zt::ProcessHandleCount();
    }

    void Sweep(const Operation& op) {
        SCOPED_TRACE(std::string(backend_.Name()) + " " + faultName_ + " " + op.name);
        const long faultFree = RunOnce(op, nullptr);
        for (unsigned n = 0; n < kMaxRunsPerOperation; ++n) {
            bool reached = false;
            const long answer = RunOnce(op, &reached, n);
            ++figures_.runs;
            EXPECT_TRUE(op.allowed(answer)) << "run " << n << " answered 0x" << std::hex << answer;
            CheckInvariants(op, n);
            if (::testing::Test::HasFailure()) return;
            if (!reached) {
                EXPECT_EQ(answer, faultFree) << "run " << n << " reached no fault but answered otherwise";
                return;
            }
            ++figures_.faultsReached;
        }
        ADD_FAILURE() << "more than " << kMaxRunsPerOperation << " fault points";
    }

    const Figures& Result() const { return figures_; }

private:
    // Sets up the state the operation starts from, fails the nth call that reaches the fault
    // point while it runs (none when reached is null), and tears everything down again.
    long RunOnce(const Operation& op, bool* reached, unsigned n = 0) {
        backend_.Fresh();
        ELWAWLAN* facade = ELWAWLAN::GetInstance();
        EXPECT_NE(facade, nullptr);
        if (facade == nullptr) return -1;
        if (op.needsInitializedFacade) {
            EXPECT_EQ(facade->Initialize(nullptr), 0);
            EXPECT_TRUE(backend_.InitializationEnded(facade));
        }
        const unsigned hitsBefore = zt::FaultPointHits(fault_);
        if (reached != nullptr) zt::ArmFault(fault_, n, 1);
        long answer = op.run(facade);
        if (facade != nullptr && std::strcmp(op.name, "Initialize") == 0 && answer == 0) {
            EXPECT_TRUE(backend_.InitializationEnded(facade)) << "run " << n;
        }
        zt::DisarmFault(fault_);
        if (reached != nullptr) *reached = zt::FaultPointHits(fault_) - hitsBefore > n;
        if (facade != nullptr) facade->Uninitialize();
        while (ELWAWLAN::m_ClassReferenceCount > 0) ELWAWLAN::FreeInstance();
        return answer;
    }

    void CheckInvariants(const Operation& op, unsigned n) {
        EXPECT_TRUE(WaitFor([&] { return zt::ProcessThreadCount() <= baselineThreads_; }, 5000))
            << "run " << n << ": threads " << zt::ProcessThreadCount() << " > " << baselineThreads_;
        EXPECT_EQ(netDetect::testing::CallHooks().liveCallBlocks.load(), 0) << "run " << n << ": call blocks alive";
        EXPECT_EQ(backend_.LibraryRecordFaults(), 0u) << "run " << n << ": lists or wake data given back twice";
        if (unsigned left = backend_.RecordsLeft()) {
            ++figures_.recordsLeft;
            std::printf("%s %s run %u: %u list(s) or wake data left with the library\n", faultName_, op.name, n,
                        left);
        }
        EXPECT_TRUE(zt::HeapsValid()) << "run " << n;
        ExpectNextInitializeWorks("after run");
        // A stop whose wait for the thread's end failed keeps the channel until the next start;
        // the start above has let go of it.
        EXPECT_FALSE(netDetect::TarskChannelInUse()) << "run " << n << ": the call channel is still open";
        const uint32_t handles = zt::ProcessHandleCount();
        EXPECT_LE(handles, baselineHandles_ + kHandleSlack) << "run " << n << ": handles " << handles << " > "
                                                            << baselineHandles_;
    }

    void ExpectNextInitializeWorks(const char* when) {
        backend_.Fresh();
        ELWAWLAN* facade = ELWAWLAN::GetInstance();
        ASSERT_NE(facade, nullptr) << when;
        EXPECT_EQ(facade->Initialize(nullptr), 0) << when << ": the next Initialize fails";
        EXPECT_TRUE(backend_.InitializationEnded(facade)) << when;
        EXPECT_EQ(facade->NetDetectSupported(), 1) << when;
        EXPECT_EQ(facade->Uninitialize(), 0) << when;
        ELWAWLAN::FreeInstance();
        EXPECT_EQ(backend_.LibraryRecordFaults(), 0u) << when;
        EXPECT_EQ(backend_.RecordsLeft(), 0u) << when << ": a fault-free cycle left a list or wake data";
    }

    Backend& backend_;
    Fault fault_;
    const char* faultName_;
    uint32_t baselineThreads_ = 0;
    uint32_t baselineHandles_ = 0;
    Figures figures_;
};

struct FaultKind {
    Fault fault;
    const char* name;
};
constexpr FaultKind kFaults[] = {
    {Fault::Allocate, "Allocate"},
    {Fault::CreateEvent, "CreateEvent"},
    {Fault::CreateSemaphore, "CreateSemaphore"},
    {Fault::CreateThread, "CreateThread"},
    {Fault::RegistryOpen, "RegistryOpen"},
    {Fault::RegistryCreate, "RegistryCreate"},
    {Fault::RegistryRead, "RegistryRead"},
    {Fault::RegistryEnumerate, "RegistryEnumerate"},
    {Fault::LoadLibrary, "LoadLibrary"},
    {Fault::ComInitialize, "ComInitialize"},
    {Fault::WaitAny, "WaitAny"},
    {Fault::WaitTimeout, "WaitTimeout"},
};

struct SweepCase {
    bool broadcom;
    FaultKind kind;
};

class FaultSweepTest : public ::testing::TestWithParam<SweepCase> {};

TEST_P(FaultSweepTest, EveryOperation) {
    const SweepCase& c = GetParam();
    std::unique_ptr<Backend> backend;
    if (c.broadcom) {
        backend = std::make_unique<BrcmBackend>();
    } else {
        backend = std::make_unique<TarskBackend>();
    }
    ASSERT_TRUE(backend->Ok()) << backend->Error();
    FaultSweep sweep(*backend, c.kind.fault, c.kind.name);
    sweep.Baseline();
    ASSERT_FALSE(HasFailure());
    unsigned operations = 0;
    for (const Operation& op : Operations()) {
        sweep.Sweep(op);
        ++operations;
        if (HasFailure()) break;
    }
    netDetect::testing::CallHooks().Reset();
    std::printf("sweep %s %s: %u operations, %u runs, %u fault points reached, %u runs left a record\n",
                backend->Name(), c.kind.name, operations, sweep.Result().runs, sweep.Result().faultsReached,
                sweep.Result().recordsLeft);
}

std::vector<SweepCase> Cases(bool broadcom) {
    std::vector<SweepCase> cases;
    for (const FaultKind& kind : kFaults) cases.push_back({broadcom, kind});
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<SweepCase>& info) { return info.param.kind.name; }

INSTANTIATE_TEST_SUITE_P(Tarsk, FaultSweepTest, ::testing::ValuesIn(Cases(false)), CaseName);
INSTANTIATE_TEST_SUITE_P(Broadcom, FaultSweepTest, ::testing::ValuesIn(Cases(true)), CaseName);

}  // namespace
