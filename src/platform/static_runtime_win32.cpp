// static_runtime_win32.cpp - the pieces of the statically linked C++ runtime that a DLL of
// this project replaces or gives back: ReleaseStaticRuntime, and the guards of function-local
// statics.
//
// libstdc++'s own guards start winpthreads on the first guarded static (pthread_once), which
// gives the thread that gets there a record of its own (a thread handle, an event, heap) and
// the DLL a TLS index. The agent's threads outlive the DLL, and winpthreads gives these back
// only when the thread ends while the DLL is still loaded: every load of the DLL would leave
// them behind. These guards use a slim reader/writer lock and a condition variable, which are
// constant-initialized and hold nothing to give back.
#include <windows.h>

#include <cstdint>

#include "platform/static_runtime.h"

namespace __gnu_cxx {
// libstdc++'s own release of its emergency exception pool (meant for leak checkers).
void __freeres() noexcept;
}  // namespace __gnu_cxx

namespace zorv::platform {

void ReleaseStaticRuntime() { __gnu_cxx::__freeres(); }

}  // namespace zorv::platform

namespace {

SRWLOCK g_guardLock = SRWLOCK_INIT;
CONDITION_VARIABLE g_guardDone = CONDITION_VARIABLE_INIT;

// The Itanium C++ ABI's 64-bit guard: the compiler tests byte 0 (initialized) before calling
// __cxa_guard_acquire; byte 1 marks an initialization in progress on some thread.
unsigned char* Initialized(int64_t* guard) { return reinterpret_cast<unsigned char*>(guard); }
unsigned char* InProgress(int64_t* guard) { return reinterpret_cast<unsigned char*>(guard) + 1; }

}  // namespace

extern "C" int __cxa_guard_acquire(int64_t* guard) {
    if (__atomic_load_n(Initialized(guard), __ATOMIC_ACQUIRE) != 0) return 0;
    ::AcquireSRWLockExclusive(&g_guardLock);
    for (;;) {
        if (*Initialized(guard) != 0) {
            ::ReleaseSRWLockExclusive(&g_guardLock);
            return 0;
        }
        if (*InProgress(guard) == 0) {
            *InProgress(guard) = 1;
            ::ReleaseSRWLockExclusive(&g_guardLock);
            return 1;   // this thread runs the initialization
        }
        ::SleepConditionVariableSRW(&g_guardDone, &g_guardLock, INFINITE, 0);
    }
}

extern "C" void __cxa_guard_release(int64_t* guard) {
    ::AcquireSRWLockExclusive(&g_guardLock);
    *InProgress(guard) = 0;
    __atomic_store_n(Initialized(guard), 1, __ATOMIC_RELEASE);
    ::ReleaseSRWLockExclusive(&g_guardLock);
    ::WakeAllConditionVariable(&g_guardDone);
}

// The initialization threw: another thread may try.
extern "C" void __cxa_guard_abort(int64_t* guard) {
    ::AcquireSRWLockExclusive(&g_guardLock);
    *InProgress(guard) = 0;
    ::ReleaseSRWLockExclusive(&g_guardLock);
    ::WakeAllConditionVariable(&g_guardDone);
}
