// kernel_objects_posix.h - the host build's waitable objects behind platform.h's handles.
// Private to src/platform/ (platform_posix.cpp, pipe_client_posix.cpp, testing_posix.cpp).
//
// Built, with registry_posix.cpp, into the one shared library libzorv_host_system.so that stands
// in for the system's own process-wide state (as kernel32.dll and advapi32.dll hold it on
// Windows): the test programs that link the module's code statically and a ZorvNetDetect.dll
// they load share one handle table, one registry and one last error per thread, and the table
// outlives every load of the module.
//
// A handle is a small number (a multiple of 4, the lowest one free, as Windows and Wine hand
// them out) naming an entry of one process-wide table; each entry shares the object, so that a
// thread object outlives its handle while the thread runs. All objects are guarded by one lock
// and one condition: a signal wakes every waiter, which then checks its own objects. That keeps
// a wait for two objects of different kinds as simple as a wait for one.
#ifndef ZORV_PLATFORM_KERNEL_OBJECTS_POSIX_H
#define ZORV_PLATFORM_KERNEL_OBJECTS_POSIX_H

#include <cstdint>

#include "platform/platform.h"

namespace zorv::platform::kernel {

// The calling thread's last error (GetLastError / SetLastError).
uint32_t LastError();
void SetLastError(uint32_t code);

// From the first WatchProcessEnd on, ProcessEnding turns true once the process has begun to end
// (exit, a return from main), before any shared object's destructor runs. Called while the
// program runs (not from a constructor of a shared object loaded at start-up, whose exit handlers
// run after the loader's).
void WatchProcessEnd();
bool ProcessEnding();

// Each Create enters a new object in the table; null when the table is full. The objects and
// the code that ends a thread live here, so that nothing of them is in a module's shared object:
// a thread's handle is signalled only once the thread runs no code of the module any more, and
// an object outlives every load of the module that made it.
Handle CreateEvent();                                     // auto-reset, initially clear
Handle CreateSemaphore(long initialCount, long maximumCount);
// Runs proc(argument) on a new (detached) thread; its handle is signalled with proc's result as
// exit code when proc has returned. A module reference (a dlopen handle, may be null) is given
// back with dlclose once proc has returned and before the handle is signalled, from this
// library's code, as FreeLibraryAndExitThread does: the last one may unmap proc's module.
Handle CreateThread(ThreadProc proc, void* argument, void* moduleReference);
// Owns the connected Unix socket from now on (closed with the last reference, also on failure).
Handle CreatePipe(int descriptor);

bool IsOpen(Handle handle);
bool Close(Handle handle);
uint32_t OpenHandles();
// A pipe's socket; -1 for any other handle.
int PipeDescriptor(Handle pipe);

// Waits for the objects (one or two); Object0/Object1 say which one was taken, the first
// winning when both are ready. An event is reset and a semaphore counted down by the wait.
WaitResult Wait(Handle first, Handle second, uint32_t milliseconds);
bool SetEvent(Handle event, bool signalled);
bool ReleaseSemaphore(Handle semaphore, long count);
bool ExitCode(Handle thread, uint32_t* code);

}  // namespace zorv::platform::kernel

#endif
