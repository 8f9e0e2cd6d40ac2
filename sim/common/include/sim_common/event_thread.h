// event_thread.h - delivers a simulator's events to the callback that the module registered,
// on a thread of the simulator's own (never the thread that commands the event).
//
// The simulator stores the registered callback with SetCallback (the function it wraps builds
// the vendor's event record from the event code) and removes it with ClearCallback: no
// delivery calls it from then on. A delivery already in progress runs on, unless the
// deregistration is asked to wait for it (the rule "wait_for_callbacks", a library that
// promises that no callback runs once its deregistration has returned); a deregistration made
// on a delivery's own thread, from inside the callback, never waits for that delivery. Fire
// runs one delivery at a time, each on a fresh thread, and, when asked to wait, joins it before
// returning; without waiting the thread is joined by the next Fire, by Drain or by a waiting
// ClearCallback. Used by the simulators in sim/.
#ifndef ZORV_SIM_COMMON_EVENT_THREAD_H
#define ZORV_SIM_COMMON_EVENT_THREAD_H

#include <cstdint>
#include <functional>
#include <mutex>
#include <atomic>
#include <thread>
#include <vector>

#include "sim_common/slim_lock.h"

namespace zorv::sim {

class EventThread {
public:
    using Callback = std::function<void(long eventCode)>;

    EventThread() = default;
    ~EventThread();   // joins what is still running
    EventThread(const EventThread&) = delete;
    EventThread& operator=(const EventThread&) = delete;

    void SetCallback(Callback callback);
    // With waitForDeliveries, also waits until every delivery in progress on another thread has
    // returned from the callback, and joins the deliveries' threads.
    void ClearCallback(bool waitForDeliveries);
    bool HasCallback() const;
    // Delivers `eventCode`; false (nothing runs) when no callback is registered.
    bool Fire(long eventCode, bool wait = true);
    // Delivers `eventCode` on the calling thread, inside the caller's call ("event_on_caller");
    // false (nothing runs) when no callback is registered.
    bool DeliverOnCaller(long eventCode);
    // Joins every delivery started without waiting (not the calling thread's own): what a
    // library's uninitialization does with its event threads before it may be unloaded.
    void Drain();
    // Thread id (Win32) of the most recent delivery, 0 before the first.
    uint32_t LastDeliveryThread() const;

private:
    void Deliver(long eventCode);

    mutable Mutex callbackMutex_;   // guards callback_ and delivering_
    ConditionVariable returned_;    // a delivery has returned from the callback
    Mutex deliveryMutex_;           // held while a callback runs: one delivery at a time
    Mutex threadsMutex_;            // guards threads_
    Callback callback_;
    std::vector<uint32_t> delivering_;   // threads inside the callback now
    std::vector<std::thread> threads_;
    std::atomic<uint32_t> lastThread_{0};
};

}  // namespace zorv::sim

#endif
