// call_thread.cpp - the call channel and its thread: start, stop, hand-over, dispatch.
//
// One module-wide channel. Its objects (semaphore, four events, thread handle) are written
// only while no one holds a channel reference; the module holds one from a successful start
// until its thread is known to have ended, and every caller holds one from its call-slot
// prologue to the end of ExecuteTarskCall. The last reference closes the objects. The request
// in flight is the call block in g_currentRequest; the thread takes it out with one exchange.
// See call_thread.h for the choices made.
#include "wlanlib/call_thread.h"

#include <atomic>
#include <initializer_list>

#include "log/trace.h"
#include "netdetect/ELWAWLAN.h"
#include "platform/platform.h"
#include "wlanlib/call_block.h"
#include "wlanlib/locator.h"
#include "wlanlib/tarsk_calls.h"

namespace netDetect {

namespace platform = zorv::platform;

namespace {

constexpr const char* kThreadProcName = "netDetect::TarskThreadProc";
constexpr const char* kExecuteName = "netDetect::ExecuteTarskCall";
constexpr const char* kStartName = "netDetect::StartTarskThread";

struct ChannelObjects {
    platform::Handle semaphore;
    platform::Handle stopEvent;
    platform::Handle requestEvent;
    platform::Handle resultEvent;
    platform::Handle exitEvent;
    platform::Handle thread;
};

ChannelObjects g_objects{};                       // see the file comment for who writes them
// References to the open channel; two negative values mark the moments when its objects are
// being created (by StartTarskThread) or closed (by the last reference), when no one else may
// touch them.
constexpr int kChannelCreating = -1;
constexpr int kChannelClosing = -2;
std::atomic<int> g_channelReferences{0};
std::atomic<bool> g_moduleReference{false};       // the module's own reference is held
std::atomic<uint32_t> g_callCounter{0};
std::atomic<bool> g_callPending{false};
std::atomic<bool> g_threadRunning{false};
std::atomic<bool> g_stopInProgress{false};        // written under StopTarskThread's lock
std::atomic<TarskCallBlock*> g_currentRequest{nullptr};

#if defined(ZORV_TESTING)
std::atomic<uint32_t> g_waitLimitMs{kTarskCallTimeoutMs};
std::atomic<uint32_t> g_signalDelayMs{0};
uint32_t WaitLimitMs() { return g_waitLimitMs.load(); }
// Widens, for tests, the gap between an answer and its signal.
void PauseBeforeSignal() {
    if (uint32_t delay = g_signalDelayMs.load()) platform::Sleep(delay);
}
// Widens, for tests, the gap between the exit event and the thread's end.
std::atomic<uint32_t> g_exitDelayMs{0};
void PauseAfterExitSignal() {
    if (uint32_t delay = g_exitDelayMs.load()) platform::Sleep(delay);
}
#else
constexpr uint32_t WaitLimitMs() { return kTarskCallTimeoutMs; }
inline void PauseBeforeSignal() {}
inline void PauseAfterExitSignal() {}
#endif

void CloseChannelObjects() {
    // The order of a stop: thread, exit, result, request, stop, semaphore.
    platform::Handle* handles[] = {&g_objects.thread,       &g_objects.exitEvent, &g_objects.resultEvent,
                                   &g_objects.requestEvent, &g_objects.stopEvent, &g_objects.semaphore};
    for (platform::Handle* handle : handles) {
        if (*handle != nullptr) CloseHandleSafely(*handle);
        *handle = nullptr;
    }
    if (TarskCallBlock* left = g_currentRequest.exchange(nullptr)) left->Release();
}

// Takes a reference to an open channel; false when none is open.
bool PinChannel() {
    int references = g_channelReferences.load(std::memory_order_acquire);
    while (references > 0) {
        if (g_channelReferences.compare_exchange_weak(references, references + 1, std::memory_order_acq_rel)) {
            return true;
        }
    }
    return false;
}

void UnpinChannel() {
    int references = g_channelReferences.load(std::memory_order_acquire);
    for (;;) {
        if (references == 1) {
            if (g_channelReferences.compare_exchange_weak(references, kChannelClosing, std::memory_order_acq_rel)) {
                CloseChannelObjects();
                g_channelReferences.store(0, std::memory_order_release);
                return;
            }
        } else if (g_channelReferences.compare_exchange_weak(references, references - 1, std::memory_order_acq_rel)) {
            return;
        }
    }
}

// Claims a closed channel for creating its objects; false while one is open. Waits out a
// close in progress.
bool ClaimClosedChannel() {
    for (;;) {
        int expected = 0;
        if (g_channelReferences.compare_exchange_strong(expected, kChannelCreating, std::memory_order_acq_rel)) {
            return true;
        }
        if (expected != kChannelClosing) return false;
        platform::Sleep(1);
    }
}

// Once the thread has ended: lets go of the module's reference (at most once).
void DropModuleReference() {
    if (g_moduleReference.exchange(false)) UnpinChannel();
}

bool OldThreadEnded() {
    return g_objects.thread == nullptr || platform::WaitOne(g_objects.thread, 0) == platform::WaitResult::Object0;
}

// Waits at most 10000 ms for the call semaphore of a pinned channel. 0, or ND_E_TIMEOUT (the
// pin is then given back).
long WaitForCallSemaphore() {
    if (platform::WaitOne(g_objects.semaphore, WaitLimitMs()) != platform::WaitResult::Object0) {
        TraceLog(6, kExecuteName, "BrisenIntf Interface Timeout obtaining Semaphore\n");
        UnpinChannel();
        return ND_E_TIMEOUT;
    }
    return 0;
}

// Gives back the call slot: the semaphore, then the pin.
void ReleaseCallSlot() {
    platform::ReleaseSemaphore(g_objects.semaphore, 1);
    UnpinChannel();
}

// Waits for the answer to block: at most 10000 ms from now, ignoring a signal left
// over from an earlier request. True when the block was answered.
bool WaitForAnswer(TarskCallBlock& block) {
    const uint32_t limit = WaitLimitMs();
    uint64_t start = platform::TickCount();
    for (;;) {
        uint64_t elapsed = platform::TickCount() - start;
        uint32_t remaining = elapsed >= limit ? 0 : limit - static_cast<uint32_t>(elapsed);
        platform::WaitResult wait = platform::WaitOne(g_objects.resultEvent, remaining);
        if (block.Answered()) return true;
        if (wait != platform::WaitResult::Object0 || remaining == 0) return false;
    }
}

tarsk::FreeListMemory FreeListMemoryEntry() {
    return reinterpret_cast<tarsk::FreeListMemory>(TarskEntries().Slots[kCallFreeListMemory]);
}

// The thread's answer to the stop event: a request still waiting is cancelled.
void CancelWaitingRequest() {
    TarskCallBlock* block = g_currentRequest.exchange(nullptr);
    if (block == nullptr) return;
    if (block->Answer(ND_E_CALL_CANCELLED)) {
        TraceLog(6, kThreadProcName, "BrisenIntf Tarsk Thread clearing pending call\n");
        platform::SetEvent(g_objects.resultEvent);
    }
    block->Release();
}

void ServeRequest() {
    TarskCallBlock* block = g_currentRequest.exchange(nullptr);
    if (block == nullptr) return;   // replaced and dropped, or cancelled
    long result = DispatchTarskCall(block->CallId(), block->LibraryRequest());
    if (block->Answer(result)) {
        PauseBeforeSignal();
        platform::SetEvent(g_objects.resultEvent);
    } else {
        TraceLog(6, kThreadProcName, "BrisenIntf: Tarsk Thread call ID has timed out 0x%x\n",
                 g_callCounter.load());
        block->ReleaseLibraryAllocations(FreeListMemoryEntry());
    }
    block->Release();
}

template <typename Fn>
Fn Entry(TarskCallId id) {
    return reinterpret_cast<Fn>(TarskEntries().Slots[id]);
}

}  // namespace

bool TarskThreadRunning() { return g_threadRunning.load(); }
bool TarskChannelInUse() { return g_channelReferences.load() != 0; }

long StartTarskThread() {
    if (PinChannel()) {
        if (g_moduleReference.load() && OldThreadEnded()) DropModuleReference();
        UnpinChannel();
    }
    if (!ClaimClosedChannel()) {
        TraceLog(3, kStartName, "BrisenIntf Tarsk Thread of an earlier start is still running\n");
        return ND_E_SYNC_CREATE;
    }

    // Created in this order, closed in the reverse order on a failure.
    g_callCounter.store(0);
    g_objects.semaphore = platform::CreateSemaphore(1, 1);
    bool created = g_objects.semaphore != nullptr;
    for (platform::Handle* event : {&g_objects.stopEvent, &g_objects.requestEvent, &g_objects.resultEvent,
                                    &g_objects.exitEvent}) {
        if (!created) break;
        *event = platform::CreateAutoResetEvent();
        created = *event != nullptr;
    }
    if (created) {
        // The thread only waits for the events until someone stops it, which needs the
        // channel open: it cannot end before the module's reference below exists.
        g_objects.thread = platform::CreateThread(&TarskThreadProc, nullptr);
        created = g_objects.thread != nullptr;
    }
    if (!created) {
        CloseChannelObjects();
        g_channelReferences.store(0, std::memory_order_release);
        return ND_E_SYNC_CREATE;
    }
    g_moduleReference.store(true);
    g_channelReferences.store(1, std::memory_order_release);

    // The thread may not have set its running flag yet: the load does not ask for it.
    PinChannel();
    long status = WaitForCallSemaphore();
    if (status != 0) return status;
    return ExecuteTarskCall(nullptr, kCallLoadTarskApi);
}

long StopTarskThread(platform::CriticalSection& lock) {
    {
        platform::LockGuard guard(lock);
        if (g_stopInProgress.load()) return 0;
        g_stopInProgress.store(true);
    }
    if (PinChannel()) {
        if (g_objects.stopEvent != nullptr) platform::SetEvent(g_objects.stopEvent);
        // The exit event comes from the thread's last lines of module code; the stop also waits
        // for the thread itself to be gone (it is only returning then), so that an agent may free
        // the DLL as soon as Uninitialize has returned.
        if (g_objects.exitEvent != nullptr &&
            platform::WaitOne(g_objects.exitEvent, WaitLimitMs()) == platform::WaitResult::Object0 &&
            platform::WaitOne(g_objects.thread, WaitLimitMs()) == platform::WaitResult::Object0) {
            DropModuleReference();
        }
        UnpinChannel();
    }
    platform::LockGuard guard(lock);
    g_stopInProgress.store(false);
    return 0;
}

long AcquireTarskCallSlot() {
    if (!g_threadRunning.load() || !PinChannel()) return ND_E_NOT_INITIALIZED;
    long status = WaitForCallSemaphore();
    if (status != 0) return status;
    if (!g_threadRunning.load()) {
        ReleaseCallSlot();
        return ND_E_NOT_INITIALIZED;
    }
    return 0;
}

long ExecuteTarskCall(const TarskCallRequest* request, uint32_t callId) {
    g_callCounter.fetch_add(1);
    TarskCallBlock* block = TarskCallBlock::Create(request, callId);
    if (block == nullptr) {
        TraceLog(3, kExecuteName, "BrisenIntf Interface no memory for the call\n");
        ReleaseCallSlot();
        return ND_E_OUT_OF_MEMORY;
    }
    // The result event is cleared before the request is published, so that a cancellation of
    // this very request cannot be wiped out.
    platform::ResetEvent(g_objects.resultEvent);
    if (TarskCallBlock* replaced = g_currentRequest.exchange(block)) replaced->Release();
    g_callPending.store(true);
    platform::SetEvent(g_objects.requestEvent);

    bool answered = WaitForAnswer(*block);
    g_callPending.store(false);
    if (!answered) {
        // Not taken by the thread yet: withdrawn, never performed.
        TarskCallBlock* expected = block;
        if (g_currentRequest.compare_exchange_strong(expected, nullptr)) block->Release();
    }
    long result;
    if (!answered && block->Abandon()) {
        TraceLog(6, kExecuteName, "BrisenIntf Interface Timeout Waiting for Result\n");
        result = ND_E_TIMEOUT;
    } else {
        result = block->Result();
        block->CopyBackToCaller();
    }
    block->Release();
    ReleaseCallSlot();
    return result;
}

long DispatchTarskCall(uint32_t callId, TarskCallRequest& r) {
    if (callId > kCallLoadTarskApi) return ND_E_BAD_DATA;
    if (callId == kCallLoadTarskApi) return LoadTarskApi();
    if (TarskEntries().Slots[callId] == nullptr) {
        if (callId == kCallWifiGetAdapterList) NoteAdapterListCalled();
        return ND_E_NO_ENTRY_POINT;
    }
    switch (static_cast<TarskCallId>(callId)) {
        case kCallWifiSetNetDetectState:
            return Entry<tarsk::WifiSetNetDetectState>(kCallWifiSetNetDetectState)(r.AdapterId, r.StateArg, r.Header,
                                                                                  r.NetDetectParams);
        case kCallGetAdapterFeaturesEx:
            return Entry<tarsk::GetAdapterFeaturesEx>(kCallGetAdapterFeaturesEx)(r.AdapterId, r.FeaturesEx);
        case kCallGetAdapterFeatures:
            return Entry<tarsk::GetAdapterFeatures>(kCallGetAdapterFeatures)(r.AdapterId, r.Features);
        case kCallWifiGetAdapterList: {
            long result = Entry<tarsk::WifiGetAdapterList>(kCallWifiGetAdapterList)(r.Header, r.AdapterListOut);
            NoteAdapterListCalled();
            return result;
        }
        case kCallFreeListMemory:
            return Entry<tarsk::FreeListMemory>(kCallFreeListMemory)(r.FreeTarget);
        case kCallUninitializeTarskApi:
            return Entry<tarsk::UninitializeTarskApi>(kCallUninitializeTarskApi)();
        case kCallWifiIsNetDetectSupported:
            return Entry<tarsk::WifiIsNetDetectSupported>(kCallWifiIsNetDetectSupported)(r.AdapterId);
        case kCallWifiQueryWakeData:
            return Entry<tarsk::WifiQueryWakeData>(kCallWifiQueryWakeData)(r.AdapterId, r.Header, r.WakeDataOut);
        case kCallRegisterHalvexCallback:
            return Entry<tarsk::RegisterHalvexCallback>(kCallRegisterHalvexCallback)(r.Registration);
        case kCallDeregisterHalvexCallback:
            return Entry<tarsk::DeregisterHalvexCallback>(kCallDeregisterHalvexCallback)(r.CallbackFunction);
        case kCallWifiGetDeviceInfo:
            return Entry<tarsk::WifiGetDeviceInfo>(kCallWifiGetDeviceInfo)(r.AdapterId, r.Header, r.DeviceInfo);
        case kCallWifiGetTcpipConfigInfo:
            return Entry<tarsk::WifiGetTcpipConfigInfo>(kCallWifiGetTcpipConfigInfo)(r.AdapterId, r.Header,
                                                                                    r.TcpipInfo);
        case kCallWifiSetRemoteWakeConfiguration:
            return Entry<tarsk::WifiSetRemoteWakeConfiguration>(kCallWifiSetRemoteWakeConfiguration)(
                r.AdapterId, r.Header, r.RemoteWakeConfig);
        case kCallWifiIsRemoteWakeSupported:
            return Entry<tarsk::WifiIsRemoteWakeSupported>(kCallWifiIsRemoteWakeSupported)(r.AdapterId);
        case kCallWifiSetRemoteWakeArpOffload:
            return Entry<tarsk::WifiSetRemoteWakeArpOffload>(kCallWifiSetRemoteWakeArpOffload)(r.AdapterId, r.Header,
                                                                                              r.ArpOffload);
        case kCallWifiGetRemoteWakeVersionInfo:
            return Entry<tarsk::WifiGetRemoteWakeVersionInfo>(kCallWifiGetRemoteWakeVersionInfo)(
                r.AdapterId, r.Header, r.VersionInfo);
        case kCallGetAssociationStatus:
            return Entry<tarsk::GetAssociationStatus>(kCallGetAssociationStatus)(r.AdapterId, r.AssociationOut);
        case kCallGetAdapterHWStatus:
            return Entry<tarsk::GetAdapterHWStatus>(kCallGetAdapterHWStatus)(&r.HwStatus);
        case kCallGetAdapterState:
            return Entry<tarsk::GetAdapterState>(kCallGetAdapterState)(r.AdapterId, r.StateOut);
        case kCallGetHwRadioState:
            return Entry<tarsk::GetHwRadioState>(kCallGetHwRadioState)(r.AdapterId, r.StateOut);
        case kCallGetRadioState:
            return Entry<tarsk::GetRadioState>(kCallGetRadioState)(r.AdapterId, r.StateOut);
        case kCallLoadTarskApi:
            break;
    }
    return ND_E_BAD_DATA;
}

unsigned long TarskThreadProc(void*) {
    // The stop event comes first, so it wins when both are set.
    platform::Handle stopEvent = g_objects.stopEvent;
    platform::Handle requestEvent = g_objects.requestEvent;
    g_threadRunning.store(true);
    long com = platform::CoInitializeMultithreaded();
    TraceLog(6, kThreadProcName, "COM initialized in thread[0x%x], hr=0x%x\n", platform::CurrentThreadId(),
             static_cast<unsigned>(com));

    for (;;) {
        platform::WaitResult wait = platform::WaitAny(stopEvent, requestEvent, platform::kInfinite);
        if (wait == platform::WaitResult::Object1) {
            ServeRequest();
            continue;
        }
        if (wait == platform::WaitResult::Object0) {
            TraceLog(6, kThreadProcName, "BrisenIntf Tarsk Thread stopping thread proc \n");
            g_threadRunning.store(false);
            CancelWaitingRequest();
        } else {
            TraceLog(3, kThreadProcName, "Brisen Tarsk Thread Invalid wait \n");
            g_threadRunning.store(false);
        }
        break;
    }

    UnloadTarskApi();
    if (com >= 0) {
        platform::CoUninitialize();
        TraceLog(6, kThreadProcName, "COM uninitialized in thread[0x%x]\n", platform::CurrentThreadId());
    }
    TraceLog(6, kThreadProcName, "BrisenIntf Exiting Thread Proc\n");
    platform::SetEvent(g_objects.exitEvent);
    PauseAfterExitSignal();
    return 0;
}

#if defined(ZORV_TESTING)
uint32_t testing::TarskCallCounter() { return g_callCounter.load(); }
void testing::SetTarskWaitLimitMs(uint32_t milliseconds) { g_waitLimitMs.store(milliseconds); }
void testing::SetTarskAnswerSignalDelayMs(uint32_t milliseconds) { g_signalDelayMs.store(milliseconds); }
void testing::SetTarskExitSignalDelayMs(uint32_t milliseconds) { g_exitDelayMs.store(milliseconds); }
bool testing::TarskCallPending() { return g_callPending.load(); }
bool testing::ResetTarskChannel(uint32_t waitMs) {
    if (PinChannel()) {
        if (g_moduleReference.load() && g_objects.thread != nullptr) platform::WaitOne(g_objects.thread, waitMs);
        if (OldThreadEnded()) DropModuleReference();
        UnpinChannel();
    }
    g_stopInProgress.store(false);
    return g_channelReferences.load() == 0;
}
#endif

}  // namespace netDetect
