// brcm_backend.cpp - the Broadcom backend's lifecycle: construction, Initialize, Uninitialize,
// CheckInitState and NetDetectInitializationDone, under the backend's initialization lock.
#include "brcm/brcm_backend.h"

#include "config/settings_reader.h"
#include "log/trace.h"
#include "rules/event_callbacks.h"
#include "rules/exception_guard.h"

namespace netDetect {

namespace {

using zorv::platform::LockGuard;
using zorv::platform::UniqueLock;

constexpr const char* kInitializeName = "netDetect::ELWAWLANBRCM::Initialize";
constexpr const char* kUninitializeName = "netDetect::ELWAWLANBRCM::Uninitialize";
constexpr const char* kCheckInitStateName = "netDetect::ELWAWLANBRCM::CheckInitState";

constexpr const char* kLinePrefix = "Net Detect BRCM:  ";

}  // namespace

ELWAWLANBRCM::ELWAWLANBRCM() = default;
ELWAWLANBRCM::~ELWAWLANBRCM() = default;   // the lock goes; a bound library is Uninitialize's

void ELWAWLANBRCM::Release(UniqueLock& lock, InitState state) {
    const bool registered = m_CallbackRegistered;
    m_PowerTestCallback = nullptr;
    m_BrcmInitState = state;
    lock.unlock();
    // The library must not call into this backend once it is unloaded (the facade deletes a
    // backend whose Initialize failed): a registration still in force is removed first, once
    // callbacks in progress, which may wait for the initialization lock, have returned.
    AwaitCallbacksReturned(this);
    if (registered) UnRegisterQvrsCallback();
    m_Library.Unbind();
    m_ModuleHold.Reset();
}

long ELWAWLANBRCM::Initialize(PowerTestCallback callback) {
    UniqueLock lock(m_InitLock);   // held until Initialize returns or releases, also past an exception
    bool started = false;
    return GuardStringExceptionsWith(
        kInitializeName, kBrcmExceptionLine, [&] { return InitializeLocked(lock, callback, started); },
        [&] {
            if (!lock.owns_lock()) lock.lock();
            // Undo what this run started, also what a release it began left loaded.
            if (started && (m_BrcmInitState == InitState::Pending || m_Library.IsLoaded())) {
                Release(lock, InitState::Failed);
            }
            return ND_E_EXCEPTION;
        });
}

long ELWAWLANBRCM::InitializeLocked(UniqueLock& lock, PowerTestCallback callback, bool& started) {
    RegInit();
    TraceLog(6, kInitializeName, "Net Detect BRCM:  Entering Initialize \n");
    long refusal = InitializeRefusal(m_BrcmInitState, kInitializeName, kLinePrefix);
    if (refusal != 0) return refusal;

    m_BrcmInitState = InitState::Pending;
    started = true;
    long result = m_Library.Bind();
    if (result != 0) {
        Release(lock, InitState::Failed);
        TraceLog(3, kInitializeName, "Net Detect BRCM:  Error Loading Library = %x \n", static_cast<unsigned>(result));
        return result;
    }

    TraceLog(6, kInitializeName, "Net Detect BRCM:  Successfully loaded library \n");
    TraceLog(6, kInitializeName, "Net Detect BRCM:  Calling D3OPSInitialize \n");
    result = m_Library.Initialize();
    if (result != 0) {
        Release(lock, InitState::Failed);
        TraceLog(3, kInitializeName, "Net Detect BRCM:  Error During Initialize = %x \n", static_cast<unsigned>(result));
        return result;
    }

    TraceLog(6, kInitializeName, "Net Detect BRCM:  Successfully Called D3OPSInitialize \n");
    m_PowerTestCallback = callback;
    RegisterQvrsCallback();   // a failure is logged there and does not stop the initialization

    result = LocateAdapters();
    if (result != 0) {
        // Not uninitialized; the callback is deregistered before the library is unloaded.
        Release(lock, InitState::Failed);
        TraceLog(3, kInitializeName, "Net Detect BRCM:  Error Locating Adapters = %x \n", static_cast<unsigned>(result));
        return result;
    }

    m_BrcmInitState = InitState::Ready;
    return 0;
}

long ELWAWLANBRCM::Uninitialize() {
    UniqueLock lock(m_InitLock);
    return GuardStringExceptionsWith(
        kUninitializeName, kBrcmExceptionLine, [&] { return UninitializeLocked(lock); },
        [&] {
            if (!lock.owns_lock()) lock.lock();
            Release(lock, InitState::None);   // nothing stays loaded after Uninitialize
            return ND_E_EXCEPTION;
        });
}

long ELWAWLANBRCM::UninitializeLocked(UniqueLock& lock) {
    long result = 0;
    if (m_BrcmInitState != InitState::Ready) {
        if (m_BrcmInitState == InitState::None || m_BrcmInitState == InitState::Failed) {
            TraceLog(6, kUninitializeName, "Net Detect BRCM:  Feature not initialized \n");
        } else {
            TraceLog(6, kUninitializeName, "Net Detect BRCM:  Unknown Initialization State \n");
        }
        result = ND_E_NOT_INITIALIZED;   // the teardown below runs all the same
    }
    m_BrcmInitState = InitState::None;
    CloseEvents(this);
    lock.unlock();
    if (!DeferUninitialize(this, &ELWAWLANBRCM::FinishDeferredUninitialize, kUninitializeName, kLinePrefix)) {
        FinishUninitialize();
    }
    return result;
}

void ELWAWLANBRCM::FinishUninitialize() {
    AwaitCallbacksReturned(this);
    UnRegisterQvrsCallback();
    if (m_Library.IsBound(kBrcmUninitialize)) m_Library.Uninitialize();   // result ignored
    UniqueLock lock(m_InitLock);
    Release(lock, InitState::None);
}

void ELWAWLANBRCM::FinishDeferredUninitialize(ELWAWLAN* backend) {
    auto* self = static_cast<ELWAWLANBRCM*>(backend);
    GuardStringExceptionsWith(
        kUninitializeName, kBrcmExceptionLine,
        [&] {
            self->FinishUninitialize();
            return 0;
        },
        [&] {
            UniqueLock lock(self->m_InitLock);
            self->Release(lock, InitState::None);
            return 0;
        });
    delete self;
}

long ELWAWLANBRCM::CheckInitState() {
    InitState state;
    {
        LockGuard guard(m_InitLock);
        state = m_BrcmInitState;
    }
    return InitStateResult(state, kCheckInitStateName, kLinePrefix);
}

int ELWAWLANBRCM::NetDetectInitializationDone() {
    LockGuard guard(m_InitLock);
    return m_BrcmInitState == InitState::Pending ? 0 : 1;
}

}  // namespace netDetect
