// call_semaphore.cpp - the counted fast path and the kernel semaphore behind it (call_semaphore.h).
#include "wlanlib/call_semaphore.h"

#include "platform/platform.h"
#include "wlanlib/call_hooks.h"

namespace netDetect {

namespace platform = zorv::platform;

bool CallSemaphore::Create() {
    semaphore_.Reset(platform::CreateSemaphore(0, 1));
    return static_cast<bool>(semaphore_);
}

bool CallSemaphore::Take(uint32_t milliseconds) {
    if (count_.fetch_sub(1, std::memory_order_acq_rel) > 0) {
        // Test builds: the fault point of the kernel wait that the free place saved.
        if (!platform::ShouldFail(platform::Fault::WaitTimeout)) return true;
        GiveBack();
        return false;
    }
    if (platform::WaitOne(semaphore_.Get(), milliseconds) == platform::WaitResult::Object0) return true;
    // Out of time, but still counted as waiting: withdraw, unless a give-back has chosen this
    // caller in the meantime; then its hand-over is on its way through the kernel semaphore and
    // must be taken, and is passed on at once: the caller's time was up.
    hooks::PauseBeforeSlotWithdrawal();
    long now = count_.load(std::memory_order_acquire);
    while (now < 0) {
        if (count_.compare_exchange_weak(now, now + 1, std::memory_order_acq_rel)) return false;
    }
    while (platform::WaitOne(semaphore_.Get(), platform::kInfinite) != platform::WaitResult::Object0) {
    }
    GiveBack();
    return false;
}

void CallSemaphore::GiveBack() {
    if (count_.fetch_add(1, std::memory_order_acq_rel) < 0) platform::ReleaseSemaphore(semaphore_.Get(), 1);
}

}  // namespace netDetect
