// brcm_backend.cpp - the Broadcom backend's lifecycle: construction, Initialize, Uninitialize,
// CheckInitState and NetDetectInitializationDone, under the backend's initialization lock.
#include "brcm/brcm_backend.h"

#include "config/settings.h"
#include "log/trace.h"
#include "netdetect/exception_guard.h"
#include "netdetect/facade.h"

namespace netDetect {

namespace {

using zorv::platform::LockGuard;

constexpr const char* kInitializeName = "netDetect::ELWAWLANBRCM::Initialize";
constexpr const char* kUninitializeName = "netDetect::ELWAWLANBRCM::Uninitialize";
constexpr const char* kCheckInitStateName = "netDetect::ELWAWLANBRCM::CheckInitState";

constexpr uint32_t kStateNone = 0;
constexpr uint32_t kStatePending = 1;
constexpr uint32_t kStateReady = 2;
constexpr uint32_t kStateFailed = 3;

}  // namespace

ELWAWLANBRCM::ELWAWLANBRCM() = default;
ELWAWLANBRCM::~ELWAWLANBRCM() = default;   // the lock goes; a bound library is Uninitialize's

void ELWAWLANBRCM::Release(uint32_t state) {
    // The library must not call into this backend once it is unloaded (the facade deletes a
    // backend whose Initialize failed): a registration still in force is removed first.
    if (m_CallbackRegistered) UnRegisterQvrsCallback();
    m_Library.Unbind();
    m_PowerTestCallback = nullptr;
    m_BrcmInitState = state;
}

long ELWAWLANBRCM::Initialize(PowerTestCallback callback) {
    LockGuard guard(m_InitLock);   // held until Initialize returns, also past an exception
    return GuardStringExceptionsWith(
        kInitializeName, kBrcmExceptionLine, [&] { return InitializeLocked(callback); },
        [&] {
            // State 1 under the lock is this run's own: undo what it started.
            if (m_BrcmInitState == kStatePending) Release(kStateFailed);
            return ND_E_EXCEPTION;
        });
}

long ELWAWLANBRCM::InitializeLocked(PowerTestCallback callback) {
    RegInit();
    TraceLog(6, kInitializeName, "Net Detect BRCM:  Entering Initialize \n");
    switch (m_BrcmInitState) {
        case kStateNone:
        case kStateFailed:
            break;   // a failed initialization may be retried
        case kStatePending:
            TraceLog(6, kInitializeName, "Net Detect BRCM:  Initialization Pending\n");
            return ND_E_INIT_PENDING;
        case kStateReady:
            TraceLog(6, kInitializeName, "Net Detect BRCM:  Feature already initialized \n");
            return kErrorAlreadyInitialized;
        default:
            TraceLog(6, kInitializeName, "Net Detect BRCM:  Unknown Initialization State \n");
            return ND_E_NOT_INITIALIZED;
    }

    m_BrcmInitState = kStatePending;
    long result = m_Library.Bind();
    if (result != 0) {
        Release(kStateFailed);
        TraceLog(3, kInitializeName, "Net Detect BRCM:  Error Loading Library = %x \n", static_cast<unsigned>(result));
        return result;
    }

    TraceLog(6, kInitializeName, "Net Detect BRCM:  Successfully loaded library \n");
    TraceLog(6, kInitializeName, "Net Detect BRCM:  Calling D3OPSInitialize \n");
    result = m_Library.Initialize();
    if (result != 0) {
        Release(kStateFailed);
        TraceLog(3, kInitializeName, "Net Detect BRCM:  Error During Initialize = %x \n", static_cast<unsigned>(result));
        return result;
    }

    TraceLog(6, kInitializeName, "Net Detect BRCM:  Successfully Called D3OPSInitialize \n");
    m_PowerTestCallback = callback;
    RegisterQvrsCallback();   // a failure is logged there and does not stop the initialization

    result = LocateAdapters();
    if (result != 0) {
        // Not uninitialized; the callback is deregistered before the library is unloaded.
        Release(kStateFailed);
        TraceLog(3, kInitializeName, "Net Detect BRCM:  Error Locating Adapters = %x \n", static_cast<unsigned>(result));
        return result;
    }

    m_BrcmInitState = kStateReady;
    return 0;
}

long ELWAWLANBRCM::Uninitialize() {
    LockGuard guard(m_InitLock);
    return GuardStringExceptionsWith(
        kUninitializeName, kBrcmExceptionLine, [&] { return UninitializeLocked(); },
        [&] {
            Release(kStateNone);   // nothing stays loaded after Uninitialize
            return ND_E_EXCEPTION;
        });
}

long ELWAWLANBRCM::UninitializeLocked() {
    long result = 0;
    if (m_BrcmInitState != kStateReady) {
        if (m_BrcmInitState == kStateNone || m_BrcmInitState == kStateFailed) {
            TraceLog(6, kUninitializeName, "Net Detect BRCM:  Feature not initialized \n");
        } else {
            TraceLog(6, kUninitializeName, "Net Detect BRCM:  Unknown Initialization State \n");
        }
        result = ND_E_NOT_INITIALIZED;   // the teardown below runs all the same
    }
    UnRegisterQvrsCallback();
    if (m_Library.IsBound(BrcmLibrary::kUninitialize)) m_Library.Uninitialize();   // result ignored
    Release(kStateNone);
    return result;
}

long ELWAWLANBRCM::CheckInitState() {
    uint32_t state;
    {
        LockGuard guard(m_InitLock);
        state = m_BrcmInitState;
    }
    switch (state) {
        case kStateReady:
            return 0;
        case kStateNone:
            TraceLog(6, kCheckInitStateName, "Net Detect BRCM:  Feature not initialized \n");
            return ND_E_NOT_INITIALIZED;
        case kStatePending:
            TraceLog(6, kCheckInitStateName, "Net Detect BRCM:  Initialization Pending\n");
            return ND_E_INIT_PENDING;
        case kStateFailed:
            TraceLog(6, kCheckInitStateName, "Net Detect BRCM:  Defered Initialization Failed\n");
            return ND_E_DEFERRED_INIT_FAILED;
        default:
            TraceLog(6, kCheckInitStateName, "Net Detect BRCM:  Unknown Initialization State \n");
            return ND_E_NOT_INITIALIZED;
    }
}

int ELWAWLANBRCM::NetDetectInitializationDone() {
    LockGuard guard(m_InitLock);
    return m_BrcmInitState == kStatePending ? 0 : 1;
}

}  // namespace netDetect
