// kernel_objects_posix.cpp - the handle table and the waits of the host build.
#include "platform/kernel_objects_posix.h"

#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace zorv::platform::kernel {
namespace {

enum class Kind { Event, Semaphore, Thread, Pipe };

struct Object {
    explicit Object(Kind k) : kind(k) {}
    ~Object() {
        if (descriptor >= 0) ::close(descriptor);
        // A thread nobody waited for to the end cleans up after itself.
        if (kind == Kind::Thread && started && !signalled) pthread_detach(thread);
    }
    const Kind kind;
    // Guarded by the table's lock.
    bool signalled = false;     // event set; thread ended and joined (gone from the process)
    long count = 0;             // semaphore
    long maximum = 0;
    uint32_t exitCode = kStillActive;
    int descriptor = -1;        // pipe: the connected Unix socket, closed with the object
    pthread_t thread{};         // thread: joinable until a waiter joins it
    bool started = false;
    bool returned = false;      // its procedure has returned
    bool joining = false;       // a waiter joins it now
};

thread_local uint32_t t_lastError = 0;
std::atomic<bool> g_processEnding{false};

constexpr std::size_t kMaxHandles = 16384;

struct Table {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::shared_ptr<Object>> slots;   // slot i is handle value 4 * (i + 1)
    uint32_t open = 0;
};

// Never destroyed: threads of the module and the simulators may still close handles while the
// process ends.
Table& TheTable() {
    static Table* const table = new Table;
    return *table;
}

std::size_t SlotOf(Handle handle) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    if (value == 0 || value % 4 != 0) return kMaxHandles;
    return value / 4 - 1;
}

// The object's entry while the table's lock is held; null when the handle names nothing.
Object* Locked(Table& table, Handle handle) {
    const std::size_t slot = SlotOf(handle);
    return slot < table.slots.size() ? table.slots[slot].get() : nullptr;
}

// Takes the object if it is ready (resetting an event, counting down a semaphore).
bool TryTake(Object& object) {
    switch (object.kind) {
        case Kind::Event:
            if (!object.signalled) return false;
            object.signalled = false;   // auto-reset
            return true;
        case Kind::Semaphore:
            if (object.count == 0) return false;
            --object.count;
            return true;
        case Kind::Thread:
            return object.signalled;
        case Kind::Pipe:
            return true;
    }
    return false;
}

// Enters the object in the table; null when the table is full.
Handle Insert(std::shared_ptr<Object> object) {
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    std::size_t slot = 0;
    while (slot < table.slots.size() && table.slots[slot]) ++slot;
    if (slot >= kMaxHandles) return nullptr;
    if (slot == table.slots.size()) table.slots.emplace_back();
    table.slots[slot] = std::move(object);
    ++table.open;
    return reinterpret_cast<Handle>(static_cast<uintptr_t>(4 * (slot + 1)));
}

std::shared_ptr<Object> Find(Handle handle) {
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    const std::size_t slot = SlotOf(handle);
    return slot < table.slots.size() ? table.slots[slot] : nullptr;
}

// Notes that a thread's procedure has returned, with its exit code, and wakes its waiters, one
// of which joins it (JoinReturnedThread).
void EndThread(Object& thread, uint32_t exitCode) {
    Table& table = TheTable();
    {
        std::lock_guard<std::mutex> lock(table.mutex);
        thread.exitCode = exitCode;
        thread.returned = true;
    }
    table.changed.notify_all();
}

// A thread whose procedure has returned still runs a few instructions (here and in the C
// library) before it is gone. Its handle counts as signalled only after a join, so that a
// waiter goes on only once the thread has left the process, as on Windows (an agent may free
// the module and count threads at once). The first waiter to see it joins it, outside the
// lock; others wait for the join's signal. True when the lock was let go (look again).
bool JoinReturnedThread(Table& table, std::unique_lock<std::mutex>& lock, Handle handle) {
    const std::size_t slot = SlotOf(handle);
    if (slot >= table.slots.size()) return false;
    std::shared_ptr<Object> object = table.slots[slot];   // kept while the lock is let go
    if (!object || object->kind != Kind::Thread || !object->started || !object->returned || object->joining) {
        return false;
    }
    object->joining = true;
    lock.unlock();
    pthread_join(object->thread, nullptr);
    lock.lock();
    object->signalled = true;
    table.changed.notify_all();
    return true;
}

struct ThreadStart {
    ThreadProc proc;
    void* argument;
    void* moduleReference;
    std::shared_ptr<Object> thread;
};

void* RunThread(void* raw) {
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(raw));
    const uint32_t code = static_cast<uint32_t>(start->proc(start->argument));
    if (start->moduleReference != nullptr) ::dlclose(start->moduleReference);
    EndThread(*start->thread, code);
    return nullptr;
}

}  // namespace

uint32_t LastError() { return t_lastError; }
void SetLastError(uint32_t code) { t_lastError = code; }

// Registered while the process runs, so that the handler runs before the loader's own exit
// handler (registered at start-up), which runs the shared objects' destructors. This library is
// never unloaded (-z nodelete), so the handler is still there at the end.
void WatchProcessEnd() {
    static const bool watching = std::atexit([] { g_processEnding.store(true); }) == 0;
    (void)watching;
}
bool ProcessEnding() { return g_processEnding.load(); }

Handle CreateEvent() { return Insert(std::make_shared<Object>(Kind::Event)); }

Handle CreateSemaphore(long initialCount, long maximumCount) {
    auto semaphore = std::make_shared<Object>(Kind::Semaphore);
    semaphore->count = initialCount;
    semaphore->maximum = maximumCount;
    return Insert(std::move(semaphore));
}

Handle CreateThread(ThreadProc proc, void* argument, void* moduleReference) {
    auto thread = std::make_shared<Object>(Kind::Thread);
    Handle handle = Insert(thread);
    if (handle == nullptr) return nullptr;
    auto* start = new (std::nothrow) ThreadStart{proc, argument, moduleReference, thread};
    pthread_t id;
    if (start == nullptr || pthread_create(&id, nullptr, RunThread, start) != 0) {
        delete start;
        Close(handle);
        return nullptr;
    }
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    thread->thread = id;
    thread->started = true;
    return handle;
}

Handle CreatePipe(int descriptor) {
    auto pipe = std::make_shared<Object>(Kind::Pipe);
    pipe->descriptor = descriptor;
    return Insert(std::move(pipe));
}

bool IsOpen(Handle handle) { return Find(handle) != nullptr; }

int PipeDescriptor(Handle pipe) {
    std::shared_ptr<Object> object = Find(pipe);
    return object && object->kind == Kind::Pipe ? object->descriptor : -1;
}

bool Close(Handle handle) {
    Table& table = TheTable();
    std::shared_ptr<Object> released;   // destroyed outside the lock (a pipe closes its socket)
    std::lock_guard<std::mutex> lock(table.mutex);
    const std::size_t slot = SlotOf(handle);
    if (slot >= table.slots.size() || !table.slots[slot]) return false;
    released.swap(table.slots[slot]);
    --table.open;
    return true;
}

uint32_t OpenHandles() {
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    return table.open;
}

WaitResult Wait(Handle first, Handle second, uint32_t milliseconds) {
    Table& table = TheTable();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::unique_lock<std::mutex> lock(table.mutex);
    for (;;) {
        if (JoinReturnedThread(table, lock, first) || (second != nullptr && JoinReturnedThread(table, lock, second))) {
            continue;
        }
        // Looked up afresh on every round: a handle closed during the wait fails it.
        Object* objects[2] = {Locked(table, first), second != nullptr ? Locked(table, second) : nullptr};
        if (objects[0] == nullptr || (second != nullptr && objects[1] == nullptr)) {
            SetLastError(kErrorInvalidHandle);
            return WaitResult::Failed;
        }
        if (TryTake(*objects[0])) return WaitResult::Object0;
        if (objects[1] != nullptr && TryTake(*objects[1])) return WaitResult::Object1;
        if (milliseconds == 0) return WaitResult::Timeout;
        if (milliseconds == kInfinite) {
            table.changed.wait(lock);
        } else if (table.changed.wait_until(lock, deadline) == std::cv_status::timeout) {
            // One last look: the signal may have come with the time-out.
            objects[0] = Locked(table, first);
            objects[1] = second != nullptr ? Locked(table, second) : nullptr;
            if (objects[0] != nullptr && TryTake(*objects[0])) return WaitResult::Object0;
            if (objects[1] != nullptr && TryTake(*objects[1])) return WaitResult::Object1;
            return WaitResult::Timeout;
        }
    }
}

bool SetEvent(Handle event, bool signalled) {
    Table& table = TheTable();
    {
        std::lock_guard<std::mutex> lock(table.mutex);
        Object* object = Locked(table, event);
        if (object == nullptr || object->kind != Kind::Event) {
            SetLastError(kErrorInvalidHandle);
            return false;
        }
        object->signalled = signalled;
    }
    if (signalled) table.changed.notify_all();
    return true;
}

bool ReleaseSemaphore(Handle semaphore, long count) {
    Table& table = TheTable();
    {
        std::lock_guard<std::mutex> lock(table.mutex);
        Object* object = Locked(table, semaphore);
        if (object == nullptr || object->kind != Kind::Semaphore) {
            SetLastError(kErrorInvalidHandle);
            return false;
        }
        if (count <= 0 || object->count + count > object->maximum) {
            SetLastError(298);   // ERROR_TOO_MANY_POSTS
            return false;
        }
        object->count += count;
    }
    table.changed.notify_all();
    return true;
}

bool ExitCode(Handle thread, uint32_t* code) {
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    Object* object = Locked(table, thread);
    if (object == nullptr || object->kind != Kind::Thread) {
        SetLastError(kErrorInvalidHandle);
        return false;
    }
    if (code) *code = object->exitCode;
    return true;
}

}  // namespace zorv::platform::kernel
