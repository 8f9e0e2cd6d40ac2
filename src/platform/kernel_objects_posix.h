// kernel_objects_posix.h - the host build's waitable objects behind platform.h's handles.
// Private to src/platform/ (platform_posix.cpp, testing_posix.cpp).
//
// A handle is a small number (a multiple of 4, the lowest one free, as Windows and Wine hand
// them out) naming an entry of one process-wide table; each entry shares the object, so that a
// thread object outlives its handle while the thread runs. All objects are guarded by one lock
// and one condition: a signal wakes every waiter, which then checks its own objects. That keeps
// a wait for two objects of different kinds as simple as a wait for one.
#ifndef ZORV_PLATFORM_KERNEL_OBJECTS_POSIX_H
#define ZORV_PLATFORM_KERNEL_OBJECTS_POSIX_H

#include <cstdint>
#include <memory>

#include "platform/platform.h"

namespace zorv::platform::kernel {

enum class Kind { Event, Semaphore, Thread, Pipe };

struct Object {
    explicit Object(Kind k) : kind(k) {}
    ~Object();
    const Kind kind;
    // Guarded by the table's lock.
    bool signalled = false;     // event set, thread ended
    long count = 0;             // semaphore
    long maximum = 0;
    uint32_t exitCode = kStillActive;
    int descriptor = -1;        // pipe: the connected Unix socket, closed with the object
};

// Enters the object in the table; null when the table is full.
Handle Insert(std::shared_ptr<Object> object);
std::shared_ptr<Object> Find(Handle handle);   // null for a value that names nothing
bool Close(Handle handle);
uint32_t OpenHandles();

// Waits for the objects (one or two); Object0/Object1 say which one was taken, the first
// winning when both are ready. An event is reset and a semaphore counted down by the wait.
WaitResult Wait(Handle first, Handle second, uint32_t milliseconds);
bool SetEvent(Handle event, bool signalled);
bool ReleaseSemaphore(Handle semaphore, long count);
// Marks a thread object ended with its exit code and wakes its waiters.
void EndThread(Object& thread, uint32_t exitCode);
bool ExitCode(Handle thread, uint32_t* code);

}  // namespace zorv::platform::kernel

#endif
