// slim_lock.cpp - SRW lock and condition variable of the simulators (see slim_lock.h).
#include "sim_common/slim_lock.h"

#include <windows.h>

namespace zorv::sim {

// Runs the simulators' locking on the Windows primitives by treating one pointer-sized member as
// the native object in place, so a size mismatch has to stop the build.
static_assert(sizeof(SRWLOCK) == sizeof(void*) && sizeof(CONDITION_VARIABLE) == sizeof(void*));

namespace {
SRWLOCK* Srw(void*& storage) { return reinterpret_cast<SRWLOCK*>(&storage); }
}  // namespace

void Mutex::lock() { ::AcquireSRWLockExclusive(Srw(srw_)); }
void Mutex::unlock() { ::ReleaseSRWLockExclusive(Srw(srw_)); }
bool Mutex::try_lock() { return ::TryAcquireSRWLockExclusive(Srw(srw_)) != FALSE; }

void ConditionVariable::notify_all() { ::WakeAllConditionVariable(reinterpret_cast<CONDITION_VARIABLE*>(&cv_)); }

// The caller holds the mutex; it is released during the sleep and retaken before returning. The
// outcome is dropped, so callers must recheck their condition.
void ConditionVariable::WaitOnce(Mutex& mutex, uint32_t milliseconds) {
    ::SleepConditionVariableSRW(reinterpret_cast<CONDITION_VARIABLE*>(&cv_), Srw(mutex.srw_), milliseconds, 0);
}

}  // namespace zorv::sim
