// event_thread.cpp - delivering simulated events on a thread of the simulator's own.
#include "sim_common/event_thread.h"

#include <algorithm>
#include <chrono>

#include "sim_common/system.h"

namespace zorv::sim {

EventThread::~EventThread() {
    // At process exit the system has already ended the other threads; their objects can only
    // be let go. When the DLL is unloaded normally, Drain() has run (ClearCallback does it).
    std::lock_guard<Mutex> lock(threadsMutex_);
    for (std::thread& thread : threads_)
        if (thread.joinable()) thread.detach();
    threads_.clear();
}

void EventThread::SetCallback(Callback callback) {
    std::lock_guard<Mutex> lock(callbackMutex_);
    callback_ = std::move(callback);
}

void EventThread::ClearCallback(bool waitForDeliveries) {
    const uint32_t self = system::CurrentThreadId();
    {
        std::unique_lock<Mutex> lock(callbackMutex_);
        callback_ = nullptr;
        if (!waitForDeliveries) return;
        auto othersReturned = [&] {
            for (uint32_t thread : delivering_)
                if (thread != self) return false;
            return true;
        };
        while (!returned_.wait_for(lock, std::chrono::minutes(1), othersReturned)) {
        }
    }
    Drain();
}

bool EventThread::HasCallback() const {
    std::lock_guard<Mutex> lock(callbackMutex_);
    return static_cast<bool>(callback_);
}

void EventThread::Deliver(long eventCode) {
    const uint32_t self = system::CurrentThreadId();
    lastThread_.store(self);
    std::lock_guard<Mutex> delivery(deliveryMutex_);
    Callback callback;
    {
        std::lock_guard<Mutex> lock(callbackMutex_);
        callback = callback_;
        if (callback) delivering_.push_back(self);
    }
    if (!callback) return;
    callback(eventCode);
    std::lock_guard<Mutex> lock(callbackMutex_);
    delivering_.erase(std::find(delivering_.begin(), delivering_.end(), self));
    returned_.notify_all();
}

bool EventThread::Fire(long eventCode, bool wait) {
    if (!HasCallback()) return false;
    Drain();
    std::thread thread([this, eventCode] { Deliver(eventCode); });
    if (wait) {
        thread.join();
    } else {
        std::lock_guard<Mutex> lock(threadsMutex_);
        threads_.push_back(std::move(thread));
    }
    return true;
}

bool EventThread::DeliverOnCaller(long eventCode) {
    if (!HasCallback()) return false;
    Deliver(eventCode);
    return true;
}

void EventThread::Drain() {
    std::vector<std::thread> threads;
    {
        std::lock_guard<Mutex> lock(threadsMutex_);
        threads.swap(threads_);
    }
    for (std::thread& thread : threads)
        if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) thread.join();
        else if (thread.joinable()) thread.detach();
}

uint32_t EventThread::LastDeliveryThread() const { return lastThread_.load(); }

}  // namespace zorv::sim
