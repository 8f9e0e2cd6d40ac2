// lifecycle.cpp - construction, Initialize, the deferred initialization on its own thread,
// Uninitialize, CheckInitState and NetDetectInitializationDone of ELWAWLANBrisen.
//
// Initialize starts the call thread (which loads the library) and a thread running
// InitializeAsync, then returns; InitializeAsync waits for an adapter list (at most 5
// attempts, 1000 ms apart), locates the adapters, clears a Net Detect configuration left
// armed, registers for bind and unbind events, and only then marks the backend initialized.
#include <new>

#include "brisen/brisen_backend.h"
#include "brisen/library_access.h"
#include "config/settings_reader.h"
#include "log/trace.h"
#include "rules/event_callbacks.h"
#include "rules/exception_guard.h"
#include "rules/init_state.h"
#include "wlanlib/tarsk_calls.h"

namespace netDetect {

namespace {

using zorv::platform::LockGuard;
using zorv::platform::UniqueLock;

constexpr const char* kConstructorName = "netDetect::ELWAWLANBrisen::ELWAWLANBrisen";
constexpr const char* kInitializeName = "netDetect::ELWAWLANBrisen::Initialize";
constexpr const char* kDeferedName = "netDetect::ELWAWLANBrisen::DeferedInitialization";
constexpr const char* kAsyncName = "netDetect::InitializeAsync";
constexpr const char* kUninitializeName = "netDetect::ELWAWLANBrisen::Uninitialize";
constexpr const char* kCheckInitStateName = "netDetect::ELWAWLANBrisen::CheckInitState";
constexpr const char* kLinePrefix = "Net Detect:  ";

constexpr const char* kConstructorExceptionLine =
    "Net Detect:  Constructor Unanticipated Exception occured Exception = %s \n";

constexpr unsigned kMaxListRetries = 4;          // 5 attempts in all
constexpr uint32_t kListRetryPauseMs = 1000;
constexpr uint32_t kDeferredThreadWaitMs = 10000;
constexpr uint32_t kTraceThresholdBeforeSettings = 16;

}  // namespace

ELWAWLANBrisen::ELWAWLANBrisen()
    : m_BrisenInitState(InitState::None),
      m_AdaptersLocated(0),
      m_NetDetectSupported(0),
      m_RemoteWakeSupported(0),
      m_NetDetectAdapterId(0),
      m_RemoteWakeAdapterId(0),
      m_NetDetectArmed(0),
      m_RemoteWakeConfigured(0),
      m_LibraryStarted(0),
      m_PowerTestCallback(nullptr),
      m_StopRequested(0),
      m_EventsRegistered(0),
      m_DeregisterOnFinish(false),
      m_DiscoveryGeneration(0),
      m_TailThread(0) {
    GuardStringExceptions(kConstructorName, kConstructorExceptionLine, 0, [&] {
        ResetTarskLibraryState();   // the library's entry-point table and module handle
        ProductSettings.LoggingLevel.store(kTraceThresholdBeforeSettings, std::memory_order_relaxed);
        return 0;
    });
}

ELWAWLANBrisen::~ELWAWLANBrisen() {
    // A deferred initialization that gave up on its own leaves its handle; the thread may be
    // in its last steps, so wait for it before the members it uses go away.
    ReapDeferredThread(zorv::platform::kInfinite);
}

void ELWAWLANBrisen::ClearDiscovery() {
    LockGuard guard(m_DiscoveryLock);
    m_AdaptersLocated = 0;
    m_NetDetectSupported = 0;
    m_RemoteWakeSupported = 0;
    m_NetDetectAdapterId = 0;
    m_RemoteWakeAdapterId = 0;
}

void ELWAWLANBrisen::AdaptersChanged() {
    {
        LockGuard guard(m_DiscoveryLock);
        ++m_DiscoveryGeneration;
    }
    ClearDiscovery();
}

uint32_t ELWAWLANBrisen::DiscoveryGeneration() {
    LockGuard guard(m_DiscoveryLock);
    return m_DiscoveryGeneration;
}

bool ELWAWLANBrisen::PublishDiscovery(uint32_t generation, const DiscoveryFinding& found) {
    LockGuard guard(m_DiscoveryLock);
    if (generation != m_DiscoveryGeneration) return false;
    m_NetDetectAdapterId = found.netDetect ? found.netDetectId : 0;
    m_NetDetectSupported = found.netDetect ? 1 : 0;
    m_RemoteWakeAdapterId = found.remoteWake ? found.remoteWakeId : 0;
    m_RemoteWakeSupported = found.remoteWake ? 1 : 0;
    m_AdaptersLocated = 1;
    return true;
}

ELWAWLANBrisen::DiscoveryFinding ELWAWLANBrisen::PublishedDiscovery() {
    LockGuard guard(m_DiscoveryLock);
    DiscoveryFinding found;
    found.located = m_AdaptersLocated != 0;
    found.netDetect = m_NetDetectSupported != 0;
    found.netDetectId = m_NetDetectAdapterId;
    found.remoteWake = m_RemoteWakeSupported != 0;
    found.remoteWakeId = m_RemoteWakeAdapterId;
    return found;
}

void ELWAWLANBrisen::PublishNetDetectAdapter(uint32_t generation, bool found, unsigned int adapterId) {
    LockGuard guard(m_DiscoveryLock);
    if (generation != m_DiscoveryGeneration) return;
    if (found) m_NetDetectAdapterId = adapterId;
    m_NetDetectSupported = found ? 1 : 0;
}

void ELWAWLANBrisen::PublishRemoteWakeAdapter(uint32_t generation, unsigned int adapterId) {
    LockGuard guard(m_DiscoveryLock);
    if (generation != m_DiscoveryGeneration) return;
    m_RemoteWakeAdapterId = adapterId;
    m_RemoteWakeSupported = 1;
}

void ELWAWLANBrisen::StopLibrary() {
    if (m_LibraryStarted.exchange(0) != 0) StopTarskThread(m_ThreadLock);
}

void ELWAWLANBrisen::ReapDeferredThread(uint32_t firstWaitMs) {
    if (!m_DeferredThread) return;
    if (zorv::platform::WaitOne(m_DeferredThread.Get(), firstWaitMs) == zorv::platform::WaitResult::Timeout) {
        // Its attempt in progress is bounded by the call layer's time limits; the backend must
        // outlive it.
        TraceLog(6, kUninitializeName, "Net Detect:  Waiting for Defered Initialization to end \n");
        zorv::platform::WaitOne(m_DeferredThread.Get(), zorv::platform::kInfinite);
    }
    m_DeferredThread.Reset();
}

long ELWAWLANBrisen::Initialize(PowerTestCallback callback) {
    return GuardStringExceptions(kInitializeName, kNetDetectExceptionLine, ND_E_EXCEPTION, [&]() -> long {
        {
            LockGuard guard(m_InitLock);
            RegInit();
            TraceLog(6, kInitializeName, "Net Detect:  Entering Initialize \n");
            long refusal = InitializeRefusal(m_BrisenInitState, kInitializeName, kLinePrefix);
            if (refusal != 0) return refusal;
            m_BrisenInitState = InitState::Pending;
        }

        long result = StartTarskThread();
        if (result != 0) {
            TraceLog(3, kInitializeName, "Net Detect:  Error Loading Brisen Library Error=0x%x\\n",
                     static_cast<unsigned>(result));
            LockGuard guard(m_InitLock);
            // The call thread may exist although the start failed (a failed load, a time-out):
            // stop it, so that nothing stays running.
            StopTarskThread(m_ThreadLock);
            m_BrisenInitState = InitState::Failed;
            return result;
        }

        m_LibraryStarted = 1;
        m_NetDetectArmed = 0;
        m_RemoteWakeConfigured = 0;
        m_PowerTestCallback = callback;
        return DeferedInitialization();
    });
}

long ELWAWLANBrisen::DeferedInitialization() {
    TraceLog(6, kDeferedName, "Net Detect:  Entering Defered Initialization \n");
    m_StopRequested = 0;
    ReapDeferredThread(zorv::platform::kInfinite);   // one that ended before a retried Initialize
    m_DeferredThread.Reset(zorv::platform::CreateThread(&ELWAWLANBrisen::InitializeAsync, this));
    if (m_DeferredThread) return 0;

    LockGuard guard(m_InitLock);
    m_BrisenInitState = InitState::Failed;
    TraceLog(3, kDeferedName, "Net Detect:  Failure in thread creation\n");
    StopLibrary();   // nothing would stop the call thread and the library otherwise
    return ND_E_THREAD_CREATE;
}

ELWAWLANBrisen::DeferredOutcome ELWAWLANBrisen::AwaitAdapterList() {
    AdapterListRecord list;   // only its arrival matters here; it is given back on the way out
    long result = RequestAdapterList(kNetDetectHeaderVersion, list);
    for (unsigned retries = 0; m_StopRequested == 0 && result != 0 && retries < kMaxListRetries; ++retries) {
        TraceLog(6, kAsyncName, "Net Detect:  In Async Initialize Did not get adapter list  \n");
        zorv::platform::Sleep(kListRetryPauseMs);
        result = RequestAdapterList(kNetDetectHeaderVersion, list);
    }
    if (m_StopRequested != 0) return DeferredOutcome::Stopped;
    if (result != 0) return DeferredOutcome::NoAdapterList;
    TraceLog(6, kAsyncName, "Net Detect:  Successful Defered Initialization \n");
    if (!list) TraceLog(6, kAsyncName, "But pAdapterList is NULL\n");
    return DeferredOutcome::Listed;
}

bool ELWAWLANBrisen::EnterInitializationTail() {
    {
        LockGuard guard(m_InitLock);
        // Uninitialize may have asked to stop during the last attempt; it then owns the state.
        if (m_StopRequested == 0) m_TailThread = zorv::platform::CurrentThreadId();
    }
    return m_StopRequested == 0;
}

void ELWAWLANBrisen::RunInitializationTail() {
    // The tail (discovery, the clearing, the registration) runs while the state is still
    // pending: an agent that arms the moment NetDetectInitializationDone answers 1 must find the
    // clearing done, the adapters located and the events registered. Only this thread's own
    // calls of slots 2 and 6 are let through by CheckInitState meanwhile. Each step begins only
    // while no stop is asked for; once one is, the call layer refuses the library calls of the
    // step in progress at once (Uninitialize withdraws them).
    const bool netDetect = m_StopRequested == 0 && NetDetectSupported() != 0;
    if (m_StopRequested == 0) {
        if (netDetect) {
            TraceLog(6, kAsyncName, "Net Detect:  found adapter supporting net detect \n");
            long cleared = ClearNetDetectConfig();
            if (cleared != 0) {
                TraceLog(6, kAsyncName, "Net Detect:  Error in clearing net detect config 0x%x \n",
                         static_cast<unsigned>(cleared));
            }
        } else {
            TraceLog(6, kAsyncName, "Net Detect:  No net detect adapter found 0x%x \n", 0u);
        }
    }
    bool registering;
    {
        // Uninitialize closes the events under this lock: they are never opened after that.
        LockGuard guard(m_InitLock);
        registering = m_StopRequested == 0;
        if (registering) OpenEvents(this);
    }
    if (registering && BrisenIntf::RegisterHalvexCallback(&QVRSEventCallback, this) == 0) m_EventsRegistered = 1;

    LockGuard guard(m_InitLock);
    m_TailThread = 0;
    WithdrawTarskCalls(0);   // this thread's, if Uninitialize withdrew them
    // A stop asked for during the tail leaves the state to Uninitialize, which undoes the
    // registration once this thread has ended.
    if (m_StopRequested == 0) m_BrisenInitState = InitState::Ready;
}

void ELWAWLANBrisen::EndDeferredInitialization(DeferredOutcome outcome) {
    if (outcome == DeferredOutcome::Stopped) {
        TraceLog(6, kAsyncName, "Net Detect:  In Async Initialize  Exiting Deferred Initialization \n");
    } else {
        TraceLog(6, kAsyncName,
                 "Net Detect:  Error in number of iteration attempts to get a valid adapter list\n");
    }
    LockGuard guard(m_InitLock);
    m_BrisenInitState = InitState::Failed;
    ClearDiscovery();
    // A stop leaves the library to Uninitialize; a library that never listed is stopped here,
    // under the lock: nothing was registered, so no callback can be waiting for it.
    if (outcome == DeferredOutcome::NoAdapterList) StopLibrary();
}

unsigned long ELWAWLANBrisen::InitializeAsync(void* argument) {
    ELWAWLANBrisen& backend = *static_cast<ELWAWLANBrisen*>(argument);
    backend.ClearDiscovery();
    TraceLog(6, kAsyncName, "Net Detect:  In Async Initialize \n");
    DeferredOutcome outcome = backend.AwaitAdapterList();
    if (outcome == DeferredOutcome::Listed && !backend.EnterInitializationTail()) outcome = DeferredOutcome::Stopped;
    if (outcome == DeferredOutcome::Listed) {
        backend.RunInitializationTail();
    } else {
        backend.EndDeferredInitialization(outcome);
    }
    return 0;
}

long ELWAWLANBrisen::Uninitialize() {
    UniqueLock lock(m_InitLock, std::defer_lock);
    return GuardStringExceptionsWith(
        kUninitializeName, kNetDetectExceptionLine,
        [&]() -> long {
            lock.lock();
            if (m_BrisenInitState == InitState::None || m_BrisenInitState == InitState::Failed) {
                TraceLog(6, kUninitializeName, "Net Detect:  Feature not initialized \n");
                return ND_E_NOT_INITIALIZED;
            }
            if (m_BrisenInitState == InitState::Ready) m_DeregisterOnFinish = true;
            m_BrisenInitState = InitState::None;
            m_StopRequested = 1;
            if (m_TailThread != 0) WithdrawTarskCalls(m_TailThread);   // the tail gives up at once
            CloseEvents(this);
            lock.unlock();

            if (!DeferUninitialize(this, &ELWAWLANBrisen::FinishDeferredUninitialize, kUninitializeName, kLinePrefix)) {
                FinishUninitialize();
            }
            return 0;
        },
        [&]() -> long {
            if (!lock.owns_lock()) lock.lock();
            m_BrisenInitState = InitState::None;
            lock.unlock();
            return ND_E_EXCEPTION;
        });
}

void ELWAWLANBrisen::FinishUninitialize() {
    // The deferred initialization ends with the library call it is in (in its retries for the
    // list, the attempt after the pause it is in), which the call layer's limits bound.
    ReapDeferredThread(kDeferredThreadWaitMs);
    // A callback in progress may call the module, which needs the call thread the
    // deregistration would keep waiting for it: it returns first.
    AwaitCallbacksReturned(this);
    if (m_DeregisterOnFinish.exchange(false) || m_EventsRegistered != 0) {
        // Also one the deferred initialization made after the stop was asked for.
        BrisenIntf::DeregisterHalvexCallback(&QVRSEventCallback);
        m_EventsRegistered = 0;
    }
    StopLibrary();
    m_PowerTestCallback = nullptr;
    LockGuard guard(m_InitLock);
    m_BrisenInitState = InitState::None;
}

void ELWAWLANBrisen::FinishDeferredUninitialize(ELWAWLAN* backend) {
    auto* self = static_cast<ELWAWLANBrisen*>(backend);
    GuardStringExceptions(kUninitializeName, kNetDetectExceptionLine, 0, [&] {
        self->FinishUninitialize();
        return 0;
    });
    delete self;
}

long ELWAWLANBrisen::CheckInitState() {
    InitState state;
    {
        LockGuard guard(m_InitLock);
        state = m_BrisenInitState;
        // The deferred initialization's own clearing, at the end of its run, is served as when
        // ready; every other caller still finds the initialization pending.
        if (state == InitState::Pending && m_TailThread == zorv::platform::CurrentThreadId()) state = InitState::Ready;
    }
    return InitStateResult(state, kCheckInitStateName, kLinePrefix);
}

int ELWAWLANBrisen::NetDetectInitializationDone() {
    LockGuard guard(m_InitLock);
    return m_BrisenInitState != InitState::Pending ? 1 : 0;
}

}  // namespace netDetect
