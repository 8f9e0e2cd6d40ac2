// slim_lock.h - the simulators' lock and condition variable, which never hold a kernel handle.
//
// std::mutex of the posix thread model creates an event the first time two threads meet in it
// and keeps it until the mutex is destroyed, which a simulator's never is. Each first contention
// would then add a handle to the test process at a moment that depends on the machine's load,
// and the tests that compare the process's handle count around the module's start and stop
// would count it. These wrap an SRW lock and a Win32 condition variable instead: zero-initialized
// (so a global one needs no constructor to run), usable with std::lock_guard and
// std::unique_lock. Used by sim/common and the simulators.
#ifndef ZORV_SIM_COMMON_SLIM_LOCK_H
#define ZORV_SIM_COMMON_SLIM_LOCK_H

#include <chrono>
#include <cstdint>
#include <mutex>

namespace zorv::sim {

class Mutex {
public:
    constexpr Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;
    void lock();
    void unlock();
    bool try_lock();

private:
    friend class ConditionVariable;
    void* srw_ = nullptr;   // SRWLOCK
};

class ConditionVariable {
public:
    constexpr ConditionVariable() = default;
    ConditionVariable(const ConditionVariable&) = delete;
    ConditionVariable& operator=(const ConditionVariable&) = delete;
    void notify_all();
    // Waits (the lock released meanwhile) until done() is true or the time is up; done()'s answer.
    template <typename Done>
    bool wait_for(std::unique_lock<Mutex>& lock, std::chrono::milliseconds timeout, Done done) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return done();
            WaitOnce(*lock.mutex(), static_cast<uint32_t>(left.count()));
        }
        return true;
    }

private:
    void WaitOnce(Mutex& mutex, uint32_t milliseconds);
    void* cv_ = nullptr;    // CONDITION_VARIABLE
};

}  // namespace zorv::sim

#endif
