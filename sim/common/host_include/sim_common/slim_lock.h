// slim_lock.h (host build) - the simulators' lock and condition variable. The Windows form
// (sim/common/include/sim_common/slim_lock.h) wraps an SRW lock so that no kernel handle appears
// in the test process; here the standard library's mutex holds none, and ThreadSanitizer knows it.
// The host build's include path puts this file first. Used by sim/common and the simulators.
#ifndef ZORV_SIM_COMMON_SLIM_LOCK_H
#define ZORV_SIM_COMMON_SLIM_LOCK_H

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zorv::sim {

using Mutex = std::mutex;

class ConditionVariable {
public:
    void notify_all() { condition_.notify_all(); }
    // Waits (the lock released meanwhile) until done() is true or the time is up; done()'s answer.
    template <typename Done>
    bool wait_for(std::unique_lock<Mutex>& lock, std::chrono::milliseconds timeout, Done done) {
        return condition_.wait_for(lock, timeout, done);
    }

private:
    std::condition_variable condition_;
};

}  // namespace zorv::sim

#endif
