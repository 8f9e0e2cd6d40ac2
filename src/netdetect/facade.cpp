// facade.cpp - the one instance of netDetect::ELWAWLAN that the agent works with: a counted
// singleton whose Initialize chooses the backend (the maker's library when it is installed, else
// Broadcom's when its file exists) and forwards every operation to it.
//
// Decisions (an agent can always retry, and never reaches a destroyed backend):
// - A backend whose Initialize fails is released at once; the state becomes 3, never stays 1.
// - The latest bind-event callback set, before or during Initialize, reaches the backend that
//   Initialize ends up holding (CallbackRoute).
// - Uninitialize holds the facade lock only to claim the backend: meanwhile the state is 1 and
//   no operation reaches the backend, whose Uninitialize waits for the library's callbacks,
//   which may call the facade. A backend left to finish after a callback (event_callbacks.h) is
//   waited for by the next Initialize; inside a callback that Initialize answers
//   ND_E_INIT_PENDING.
// - Every forwarded operation counts as inside a backend from before it reads the backend pointer
//   until it returns: an Uninitialize finished on a thread of the module, after a callback that
//   may have come inside such an operation, waits for them (rules/event_callbacks.h).
// - A copy shares its source's backend, state and callback, with a critical section of its own.
// - No memory for the facade: GetInstance answers null; for a backend: ND_E_OUT_OF_MEMORY.
// - FreeInstance without a matching GetInstance does nothing.
// - GetInstance and FreeInstance may be called on several threads at once: the count and the
//   pointer change under one lock of their own (the facade lock belongs to an instance).
#include <new>

#include "brcm/brcm_backend.h"
#include "brisen/brisen_backend.h"
#include "config/settings_reader.h"
#include "log/trace.h"
#include "platform/platform.h"
#include "platform/result_codes.h"
#include "rules/bind_event_callback.h"
#include "rules/event_callbacks.h"
#include "rules/exception_guard.h"
#include "rules/init_state.h"
#include "wlanlib/tarsk_library.h"

namespace netDetect {

namespace {

using zorv::platform::CriticalSection;
using zorv::platform::LockGuard;

constexpr const char* kInitializeName = "netDetect::ELWAWLAN::Initialize";
constexpr const char* kUninitializeName = "netDetect::ELWAWLAN::Uninitialize";
constexpr const char* kLinePrefix = "Net Detect:  ";

// The public header stores the state as its number.
constexpr unsigned int Stored(InitState state) { return static_cast<unsigned int>(state); }

static_assert(sizeof(CriticalSection) == 40 && alignof(CriticalSection) <= 8,
              "the facade lock must fit the storage the public header gives it");

}  // namespace

ELWAWLAN* ELWAWLAN::m_ClassInstance = nullptr;
unsigned int ELWAWLAN::m_ClassReferenceCount = 0;

// Allocates a backend; null when memory is short (or the test build's
// Allocate fault point says so).
template <typename T>
T* NewObject() {
    if (zorv::platform::ShouldFail(zorv::platform::Fault::Allocate)) return nullptr;
    return new (std::nothrow) T();
}

static CriticalSection& FacadeLock(unsigned char* storage) {
    return *reinterpret_cast<CriticalSection*>(storage);
}

// The way of the bind-event callback to a backend. SetBindEventCallback may be called at any
// time, also while Initialize is initializing a backend that the facade does not hold yet; it
// hands the callback to the backend being initialized or to the one held. The facade's
// callback, the backend being initialized and the backend pointer change only under this
// lock, so the latest callback set reaches the backend that Initialize ends up holding, and
// never one already destroyed. Innermost lock; nothing runs under it but these stores.
// One route, for the facade whose Initialize runs (the agent has one facade). Created on
// first use, so loading the module creates nothing.
struct CallbackRoute {
    CriticalSection lock;
    const ELWAWLAN* facade = nullptr;   // whose Initialize is initializing `backend`
    ELWAWLAN* backend = nullptr;
};

static CallbackRoute& Route() {
    static CallbackRoute route;
    return route;
}

// From now on SetBindEventCallback on `facade` also reaches `backend`, which gets the
// facade's callback at once.
static void RouteToInitializing(const ELWAWLAN* facade, const BindEventCallback& facadeCallback, ELWAWLAN* backend) {
    CallbackRoute& route = Route();
    LockGuard guard(route.lock);
    route.facade = facade;
    route.backend = backend;
    backend->SetBindEventCallback(LoadBindEventCallback(facadeCallback));
}

// Ends the route to a backend being initialized and sets the facade's backend pointer to
// `held` (null: none), before a backend let go of is destroyed. The pointer is stored and read
// (Reached) as one atomic access: a library's callback may call an operation on its thread
// while Uninitialize lets go of the backend.
static void RouteToHeld(const ELWAWLAN* facade, ELWAWLAN*& backendPointer, ELWAWLAN* held) {
    CallbackRoute& route = Route();
    LockGuard guard(route.lock);
    if (route.facade == facade) {
        route.facade = nullptr;
        route.backend = nullptr;
    }
    // Ordered with the count of operations inside a backend (Forward): a deferred Uninitialize
    // that sees none in progress after this store waits for every one that reached the backend.
    __atomic_store_n(&backendPointer, held, __ATOMIC_SEQ_CST);
}

// The backend that an operation reaches, read once.
static ELWAWLAN* Reached(ELWAWLAN* const& backendPointer) { return __atomic_load_n(&backendPointer, __ATOMIC_ACQUIRE); }

// An operation forwarded: call(backend) on the backend reached, or the answer without one;
// counted as inside a backend (rules/event_callbacks.h) before the pointer is read.
template <typename Call, typename Absent>
static auto Forward(ELWAWLAN* const& backendPointer, Absent absent, Call call) -> decltype(call(*backendPointer)) {
    BackendOperation inside;
    ELWAWLAN* backend = __atomic_load_n(&backendPointer, __ATOMIC_SEQ_CST);
    return backend ? call(*backend) : static_cast<decltype(call(*backend))>(absent);
}

// The backend that SetBindEventCallback on `facade` reaches; caller holds the route's lock.
static ELWAWLAN* RoutedBackend(const CallbackRoute& route, const ELWAWLAN* facade, ELWAWLAN* held) {
    if (held != nullptr) return held;
    return route.facade == facade ? route.backend : nullptr;
}

// The singleton's count and pointer change together under this lock, so that balanced
// GetInstance and FreeInstance pairs on any threads never destroy a facade that another
// reference holds. Created on first use, like the route's.
static CriticalSection& InstanceLock() {
    static CriticalSection lock;
    return lock;
}

ELWAWLAN* ELWAWLAN::GetInstance() {
    LockGuard guard(InstanceLock());
    if (m_ClassInstance == nullptr) {
        if (zorv::platform::ShouldFail(zorv::platform::Fault::Allocate)) return nullptr;
        m_ClassInstance = new (std::nothrow) ELWAWLAN();
        if (m_ClassInstance == nullptr) return nullptr;
    }
    ++m_ClassReferenceCount;
    return m_ClassInstance;
}

void ELWAWLAN::FreeInstance() {
    ELWAWLAN* last = nullptr;
    {
        LockGuard guard(InstanceLock());
        if (m_ClassReferenceCount == 0) return;
        if (--m_ClassReferenceCount == 0) {
            last = m_ClassInstance;
            m_ClassInstance = nullptr;
        }
    }
    delete last;   // no longer reachable: a GetInstance meanwhile makes a fresh one
}

ELWAWLAN::ELWAWLAN() : m_Backend(nullptr), m_InitState(Stored(InitState::None)), m_BindEventCallback(nullptr) {
    new (m_FacadeLock) CriticalSection();
}

ELWAWLAN::~ELWAWLAN() { FacadeLock(m_FacadeLock).~CriticalSection(); }

// Slot 0: destroys the object through its virtual destructor and, with bit 0 of flags, frees it.
void* ELWAWLAN::ScalarDeletingDestructor(unsigned int flags) {
    if (flags & 1) {
        delete this;
    } else {
        this->~ELWAWLAN();
    }
    return this;
}

ELWAWLAN::ELWAWLAN(const ELWAWLAN& other)
    : m_Backend(Reached(other.m_Backend)),
      m_InitState(other.m_InitState),
      m_BindEventCallback(LoadBindEventCallback(other.m_BindEventCallback)) {
    new (m_FacadeLock) CriticalSection();
}

ELWAWLAN& ELWAWLAN::operator=(const ELWAWLAN& other) {
    if (this != &other) {
        __atomic_store_n(&m_Backend, Reached(other.m_Backend), __ATOMIC_RELEASE);
        m_InitState = other.m_InitState;
        StoreBindEventCallback(m_BindEventCallback, LoadBindEventCallback(other.m_BindEventCallback));
    }
    return *this;
}

// One Initialize of a facade from the moment it has claimed the state (moved it to pending)
// until it ends: the steps that choose, make and initialize the backend, and the one end that
// holds the backend or lets it go and leaves the state ready or failed. The facade's fields are
// reached through references, as the exported class has no room for more members.
class ClaimedInitialization {
public:
    ClaimedInitialization(const ELWAWLAN* facade, CriticalSection& lock, ELWAWLAN*& backend,
                          unsigned int& state, const BindEventCallback& bindEventCallback)
        : facade_(facade), lock_(lock), backend_(backend), state_(state), bindEventCallback_(bindEventCallback) {}

    // previousState: the state found before the claim, put back when a backend is held already.
    long Run(PowerTestCallback callback, unsigned int previousState) {
        RegInit();
        TraceLog(6, kInitializeName, "Net Detect ELWAWLAN:  Performing Library Initialize \n");
        if (Reached(backend_) != nullptr) {
            // Only a copy of an initialized facade gets here; it keeps the shared backend.
            LockGuard guard(lock_);
            state_ = previousState;
            return zorv::platform::kErrorAlreadyInitialized;
        }
        ELWAWLANBrisen* brisen = NewObject<ELWAWLANBrisen>();
        if (brisen == nullptr) return End(brisen, ND_E_OUT_OF_MEMORY);
        RouteToInitializing(facade_, bindEventCallback_, brisen);
        if (IsTarskApiPresent()) return End(brisen, brisen->Initialize(callback));
        RouteToHeld(facade_, backend_, nullptr);   // let go of it before it is destroyed
        delete brisen;
        return InitializeBroadcom(callback);
    }

    // After a string exception: the route ends, what is held stays, the state is failed.
    long Abandon() {
        RouteToHeld(facade_, backend_, Reached(backend_));
        LockGuard guard(lock_);
        state_ = Stored(InitState::Failed);
        return ND_E_EXCEPTION;
    }

private:
    long InitializeBroadcom(PowerTestCallback callback) {
        ELWAWLANBRCM* brcm = NewObject<ELWAWLANBRCM>();
        if (brcm == nullptr) return End(brcm, ND_E_OUT_OF_MEMORY);
        if (!zorv::platform::FileExists(kBrcmLibraryPath)) return End(brcm, ND_E_NO_ADAPTER);
        RouteToInitializing(facade_, bindEventCallback_, brcm);
        return End(brcm, brcm->Initialize(callback));
    }

    // Typed, so that a backend let go of is destroyed through its own public destructor.
    template <typename Backend>
    long End(Backend* backend, long result) {
        LockGuard guard(lock_);
        RouteToHeld(facade_, backend_, result == 0 ? backend : nullptr);
        if (result == 0) {
            state_ = Stored(InitState::Ready);
        } else {
            delete backend;
            state_ = Stored(InitState::Failed);
        }
        return result;
    }

    const ELWAWLAN* facade_;
    CriticalSection& lock_;
    ELWAWLAN*& backend_;
    unsigned int& state_;
    const BindEventCallback& bindEventCallback_;
};

long ELWAWLAN::Initialize(PowerTestCallback callback) {
    CriticalSection& lock = FacadeLock(m_FacadeLock);
    return GuardStringExceptionsWith(
        kInitializeName, kNetDetectExceptionLine,
        [&]() -> long {
            TraceLog(6, kInitializeName, "Net Detect:  Entering Initialize \n");
            // The library of an earlier backend is let go first (an Uninitialize made inside one
            // of its callbacks left that to a thread of the module).
            if (!AwaitDeferredUninitializations()) {
                return InitializeRefusal(InitState::Pending, kInitializeName, kLinePrefix);
            }
            unsigned int previousState;
            {
                LockGuard guard(lock);
                previousState = m_InitState;
                long refusal = InitializeRefusal(static_cast<InitState>(m_InitState), kInitializeName, kLinePrefix);
                if (refusal != 0) return refusal;
                m_InitState = Stored(InitState::Pending);
            }
            ClaimedInitialization run(this, lock, m_Backend, m_InitState, m_BindEventCallback);
            return GuardStringExceptionsWith(
                kInitializeName, kNetDetectExceptionLine, [&] { return run.Run(callback, previousState); },
                [&] { return run.Abandon(); });
        },
        [&]() -> long {
            RouteToHeld(this, m_Backend, Reached(m_Backend));   // the route ends; what is held stays
            return ND_E_EXCEPTION;
        });
}

long ELWAWLAN::Uninitialize() {
    CriticalSection& lock = FacadeLock(m_FacadeLock);
    ELWAWLAN* backend = nullptr;
    return GuardStringExceptionsWith(
        kUninitializeName, kNetDetectExceptionLine,
        [&]() -> long {
            {
                LockGuard guard(lock);
                backend = Reached(m_Backend);
                if (m_InitState != Stored(InitState::Ready) || backend == nullptr) {
                    backend = nullptr;
                    return ND_E_NOT_INITIALIZED;
                }
                RouteToHeld(this, m_Backend, nullptr);   // no operation reaches it any more
                m_InitState = Stored(InitState::Pending);
            }
            long result = backend->Uninitialize();
            TraceLog(3, kUninitializeName, "Net Detect:  return value from Network impl = %x \n",
                     static_cast<unsigned>(result));
            if (!TakeOverBackend(backend)) delete backend;
            LockGuard guard(lock);
            m_InitState = Stored(InitState::None);
            return result;
        },
        [&]() -> long {
            if (backend != nullptr) {   // its Uninitialize threw: held again, as before the call
                LockGuard guard(lock);
                RouteToHeld(this, m_Backend, backend);
                m_InitState = Stored(InitState::Ready);
            }
            return ND_E_EXCEPTION;
        });
}

// Forwarding stubs: the backend's answer, or the no-backend result. No lock, no log line.
int ELWAWLAN::NetDetectSupported() {
    return Forward(m_Backend, ND_E_NOT_INITIALIZED, [&](ELWAWLAN& backend) { return backend.NetDetectSupported(); });
}
int ELWAWLAN::IsNDWoWLANSupported() {
    return Forward(m_Backend, ND_E_NOT_INITIALIZED, [&](ELWAWLAN& backend) { return backend.IsNDWoWLANSupported(); });
}
int ELWAWLAN::IsRWWoWLANSupported() {
    return Forward(m_Backend, ND_E_NOT_INITIALIZED, [&](ELWAWLAN& backend) { return backend.IsRWWoWLANSupported(); });
}

long ELWAWLAN::ConfigNetDetectFeature(unsigned int waitPeriod, unsigned int scanInterval) {
    return Forward(m_Backend, ND_E_NOT_INITIALIZED, [&](ELWAWLAN& backend) {
        return backend.ConfigNetDetectFeature(waitPeriod, scanInterval);
    });
}

long ELWAWLAN::ClearNetDetectConfig() {
    return Forward(m_Backend, ND_E_NOT_INITIALIZED, [&](ELWAWLAN& backend) { return backend.ClearNetDetectConfig(); });
}
_ELWA_WAKE_REASON ELWAWLAN::GetWakeReason() {
    return Forward(m_Backend, ELWA_WAKE_NONE, [&](ELWAWLAN& backend) { return backend.GetWakeReason(); });
}
int ELWAWLAN::WakeByNetDetect() {
    return Forward(m_Backend, 0, [&](ELWAWLAN& backend) { return backend.WakeByNetDetect(); });
}
int ELWAWLAN::NetDetectInitializationDone() {
    return Forward(m_Backend, 0, [&](ELWAWLAN& backend) { return backend.NetDetectInitializationDone(); });
}
int ELWAWLAN::IsRemoteWakeSupported() {
    return Forward(m_Backend, 0, [&](ELWAWLAN& backend) { return backend.IsRemoteWakeSupported(); });
}

long ELWAWLAN::IsAdapterEnabled(int& enabled) {
    return Forward(m_Backend, ND_E_NOT_INITIALIZED, [&](ELWAWLAN& backend) {
        return backend.IsAdapterEnabled(enabled);
    });
}

long ELWAWLAN::IsAdapterAssociated(int& associated) {
    return Forward(m_Backend, ND_E_NOT_INITIALIZED, [&](ELWAWLAN& backend) {
        return backend.IsAdapterAssociated(associated);
    });
}

long ELWAWLAN::GetIPInfo(unsigned char* address, unsigned char* gateway, int& ipInfoValue) {
    return Forward(m_Backend, ND_E_NOT_INITIALIZED, [&](ELWAWLAN& backend) {
        return backend.GetIPInfo(address, gateway, ipInfoValue);
    });
}

long ELWAWLAN::GetMACInfo(unsigned char* mac) {
    return Forward(m_Backend, ND_E_NOT_INITIALIZED, [&](ELWAWLAN& backend) { return backend.GetMACInfo(mac); });
}

long ELWAWLAN::ConfigRW(unsigned int powerTestArg, void* block) {
    return Forward(m_Backend, ND_E_NOT_INITIALIZED, [&](ELWAWLAN& backend) {
        return backend.ConfigRW(powerTestArg, block);
    });
}

long ELWAWLAN::DeconfigRW() {
    return Forward(m_Backend, ND_E_NOT_INITIALIZED, [&](ELWAWLAN& backend) { return backend.DeconfigRW(); });
}

long ELWAWLAN::EnableArpOffload(const unsigned char* mac, const unsigned char* ip) {
    return Forward(m_Backend, ND_E_NOT_INITIALIZED, [&](ELWAWLAN& backend) {
        return backend.EnableArpOffload(mac, ip);
    });
}

long ELWAWLAN::GetBlobandARPVerInfo(unsigned int& blobVersion, unsigned int& arpVersion) {
    return Forward(m_Backend, ND_E_NOT_INITIALIZED, [&](ELWAWLAN& backend) {
        return backend.GetBlobandARPVerInfo(blobVersion, arpVersion);
    });
}

long ELWAWLAN::GetRemoteWakeReason(_ELWA_WAKE_REASON& reason, unsigned long& length, unsigned char** packet) {
    return Forward(m_Backend, ND_E_NOT_INITIALIZED, [&](ELWAWLAN& backend) {
        return backend.GetRemoteWakeReason(reason, length, packet);
    });
}

void ELWAWLAN::SetBindEventCallback(BindEventCallback callback) {
    CallbackRoute& route = Route();
    LockGuard guard(route.lock);
    StoreBindEventCallback(m_BindEventCallback, callback);
    // In a backend object nothing is routed and no backend held: it only stores.
    if (ELWAWLAN* backend = RoutedBackend(route, this, Reached(m_Backend))) backend->SetBindEventCallback(callback);
}

}  // namespace netDetect
