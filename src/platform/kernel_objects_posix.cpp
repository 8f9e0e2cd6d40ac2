// kernel_objects_posix.cpp - the handle table and the waits of the host build.
#include "platform/kernel_objects_posix.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace zorv::platform::kernel {
namespace {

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

}  // namespace

Object::~Object() {
    if (descriptor >= 0) ::close(descriptor);
}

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

void EndThread(Object& thread, uint32_t exitCode) {
    Table& table = TheTable();
    {
        std::lock_guard<std::mutex> lock(table.mutex);
        thread.exitCode = exitCode;
        thread.signalled = true;
    }
    table.changed.notify_all();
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
