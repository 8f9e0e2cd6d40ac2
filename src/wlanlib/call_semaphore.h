// call_semaphore.h - the call slot's semaphore: one place, with a counted fast path in front of
// a kernel semaphore, so that a caller who finds the place free takes it, and gives it back,
// without a request to the system.
//
// The count is 1 while the place is free, 0 while it is held, and -n while it is held with n
// callers waiting in the kernel semaphore (created with count 0, maximum 1). A give-back under
// contention hands the place from its holder straight to one waiter, in the order in which the
// system wakes them; a caller arriving meanwhile queues behind them, so nobody overtakes. A
// waiter gets the place within its own time limit or not at all: one whose time ran out
// withdraws from the count, unless a give-back chose it in that instant; it then takes that
// hand-over, so that it cannot reach a later waiter as well, and passes it straight on, still
// answering false. So the place never reaches two holders. In test builds the fast path
// consults the WaitTimeout fault point once, as the kernel wait it saves would.
#ifndef ZORV_WLANLIB_CALL_SEMAPHORE_H
#define ZORV_WLANLIB_CALL_SEMAPHORE_H

#include <atomic>
#include <cstdint>

#include "log/trace.h"

namespace netDetect {

class CallSemaphore {
public:
    // Creates the kernel semaphore; false when it cannot be created.
    bool Create();
    // True when the place is now the caller's; false when it did not come free in time.
    bool Take(uint32_t milliseconds);
    void GiveBack();

private:
    SafelyClosedHandle semaphore_;
    std::atomic<long> count_{1};
};

}  // namespace netDetect

#endif
