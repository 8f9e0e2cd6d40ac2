// event_callbacks.cpp - the record of event callbacks and the deferred Uninitialize
// (event_callbacks.h).
#include "rules/event_callbacks.h"

#include <atomic>
#include <cstdint>

#include "log/trace.h"
#include "platform/platform.h"

namespace netDetect {

namespace platform = zorv::platform;

namespace {

constexpr unsigned kMaxBackends = 8;
constexpr unsigned kMaxInside = 16;
constexpr unsigned kMaxDeferred = 4;
constexpr uint32_t kAwaitPollMs = 1;

std::atomic<int> g_operationsInside{0};   // BackendOperation scopes in progress

struct Events {
    const void* backend = nullptr;   // null: a free place
    bool open = false;
    unsigned inside = 0;             // threads inside a callback for it
};

struct InsideThread {
    uint32_t thread = 0;             // 0: a free place
    const void* backend = nullptr;
};

struct Deferred {
    ELWAWLAN* backend = nullptr;     // null: a free place
    FinishUninitialize finish = nullptr;
    platform::Handle thread = nullptr;
};

struct Record {
    platform::CriticalSection lock;
    Events events[kMaxBackends];
    InsideThread inside[kMaxInside];
    Deferred deferred[kMaxDeferred];
};

// Built at the first use, and destroyed when the module is unloaded, not when the process ends:
// a library's event thread may still pass through a callback then.
union RecordStorage {
    RecordStorage() : record() {}
    ~RecordStorage() {}
    Record record;
};

RecordStorage& Storage() {
    static RecordStorage storage;
    return storage;
}

void DestroyRecord();

Record& TheRecord() {
    static const bool destroyedAtUnload = [] {
        platform::AtModuleUnload(&DestroyRecord);
        return true;
    }();
    (void)destroyedAtUnload;
    return Storage().record;
}

// Caller holds the lock.
Events* Find(Record& record, const void* backend) {
    for (Events& events : record.events)
        if (events.backend == backend) return &events;
    return nullptr;
}

// The caller's own places inside callbacks for `backend` (any backend when null); lock held.
unsigned OwnInside(const Record& record, const void* backend, uint32_t thread) {
    unsigned own = 0;
    for (const InsideThread& entry : record.inside)
        if (entry.thread == thread && (backend == nullptr || entry.backend == backend)) ++own;
    return own;
}

// Forgets a closed backend that no thread is inside any more; lock held.
void ForgetIfDone(Events& events) {
    if (!events.open && events.inside == 0) events = Events{};
}

unsigned long RunDeferred(void* place) {
    Deferred& deferred = *static_cast<Deferred*>(place);
    // The operation that the library's call with the callback belonged to may still run in the
    // backend; it ends within its own bounds.
    while (g_operationsInside.load(std::memory_order_seq_cst) > 0) platform::Sleep(kAwaitPollMs);
    deferred.finish(deferred.backend);   // the backend is gone after this
    return 0;
}

// At the module's unload, which comes only after every deferred thread has ended (each held
// the module): their handles, when nobody waited for them, and the record's lock go.
void DestroyRecord() {
    Record& record = Storage().record;
    for (Deferred& deferred : record.deferred) {
        if (deferred.thread != nullptr) platform::CloseHandle(deferred.thread);
    }
    record.~Record();
}

}  // namespace

BackendOperation::BackendOperation() { g_operationsInside.fetch_add(1, std::memory_order_seq_cst); }
BackendOperation::~BackendOperation() { g_operationsInside.fetch_sub(1, std::memory_order_seq_cst); }

void OpenEvents(const void* backend) {
    Record& record = TheRecord();
    platform::LockGuard guard(record.lock);
    Events* events = Find(record, backend);
    if (events == nullptr) events = Find(record, nullptr);
    if (events == nullptr) return;   // full: this backend's events are not admitted
    events->backend = backend;
    events->open = true;
}

void CloseEvents(const void* backend) {
    Record& record = TheRecord();
    platform::LockGuard guard(record.lock);
    if (Events* events = Find(record, backend)) events->open = false;
}

void AwaitCallbacksReturned(const void* backend) {
    Record& record = TheRecord();
    const uint32_t self = platform::CurrentThreadId();
    for (;;) {
        {
            platform::LockGuard guard(record.lock);
            Events* events = Find(record, backend);
            if (events == nullptr) return;
            events->open = false;
            if (events->inside <= OwnInside(record, backend, self)) {
                ForgetIfDone(*events);
                return;
            }
        }
        platform::Sleep(kAwaitPollMs);
    }
}

bool InsideEventCallback(const void* backend) {
    Record& record = TheRecord();
    platform::LockGuard guard(record.lock);
    return OwnInside(record, backend, platform::CurrentThreadId()) > 0;
}

EventScope::EventScope(const void* backend) : backend_(backend), admitted_(false) {
    Record& record = TheRecord();
    platform::LockGuard guard(record.lock);
    Events* events = backend != nullptr ? Find(record, backend) : nullptr;
    if (events == nullptr || !events->open) return;
    ++events->inside;
    admitted_ = true;
    for (InsideThread& entry : record.inside) {
        if (entry.thread == 0) {
            entry = InsideThread{platform::CurrentThreadId(), backend};
            break;
        }
    }
}

EventScope::~EventScope() {
    if (!admitted_) return;
    Record& record = TheRecord();
    platform::LockGuard guard(record.lock);
    const uint32_t self = platform::CurrentThreadId();
    for (unsigned i = kMaxInside; i-- > 0;) {
        if (record.inside[i].thread == self && record.inside[i].backend == backend_) {
            record.inside[i] = InsideThread{};
            break;
        }
    }
    if (Events* events = Find(record, backend_)) {
        --events->inside;
        ForgetIfDone(*events);
    }
}

bool DeferUninitialize(ELWAWLAN* backend, FinishUninitialize finish, const char* function, const char* prefix) {
    if (!InsideEventCallback(backend)) return false;
    // The deregistration may wait for this very callback, and the library's unload would unmap
    // the code it returns to: both come once it has returned.
    TraceLog(6, function, "%sUninitialize inside an event callback, the library is released once it has returned \n",
             prefix);
    Record& record = TheRecord();
    platform::LockGuard guard(record.lock);
    for (Deferred& deferred : record.deferred) {
        if (deferred.backend == nullptr && deferred.thread == nullptr) {
            deferred.backend = backend;
            deferred.finish = finish;
            return true;
        }
    }
    // Not reached: Initialize waits for every deferred Uninitialize, and one is deferred at most
    // per Initialize. Should it be, the backend stays, with its library registered and loaded.
    TraceLog(3, function, "%sNo room to release the library later \n", prefix);
    return true;
}

bool TakeOverBackend(ELWAWLAN* backend) {
    Record& record = TheRecord();
    platform::LockGuard guard(record.lock);
    for (Deferred& deferred : record.deferred) {
        if (deferred.backend != backend || deferred.thread != nullptr) continue;
        deferred.thread = platform::CreateThread(&RunDeferred, &deferred);
        if (deferred.thread == nullptr) {
            // The backend stays, with its events closed and its library registered and loaded:
            // nothing may be unloaded under a callback, and no thread is left to do it later.
            TraceLog(3, "netDetect::TakeOverBackend", "Net Detect:  Failure in thread creation\n");
            deferred = Deferred{};
        }
        return true;
    }
    return false;
}

bool AwaitDeferredUninitializations() {
    Record& record = TheRecord();
    // Inside a callback the thread to wait for waits for this one: look, never wait.
    const uint32_t waitMs = InsideEventCallback(nullptr) ? 0 : platform::kInfinite;
    for (;;) {
        platform::Handle thread = nullptr;
        {
            platform::LockGuard guard(record.lock);
            for (const Deferred& deferred : record.deferred) {
                if (deferred.thread != nullptr) thread = deferred.thread;
            }
        }
        if (thread == nullptr) return true;
        if (platform::WaitOne(thread, waitMs) != platform::WaitResult::Object0) return false;
        platform::LockGuard guard(record.lock);
        for (Deferred& deferred : record.deferred) {
            if (deferred.thread != thread) continue;
            platform::CloseHandle(thread);
            deferred = Deferred{};
        }
    }
}

}  // namespace netDetect
