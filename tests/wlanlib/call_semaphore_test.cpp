// The call slot's semaphore on its own: one place whatever the timing, a hand-over to a waiter,
// the fast path's fault point, and a waiter whose time ran out as the place was handed to it.
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "platform/testing/fault_points.h"
#include "wlanlib/call_hooks.h"
#include "wlanlib/call_semaphore.h"

namespace zp = zorv::platform;
namespace zt = zorv::platform::testing;

namespace {

class CallSemaphoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(semaphore_.Create()); }
    void TearDown() override {
        zt::DisarmAllFaults();
        netDetect::testing::CallHooks().Reset();
    }
    // The place is free and there is one: it is taken once, not twice.
    void ExpectOneFreePlace() {
        ASSERT_TRUE(semaphore_.Take(0));
        EXPECT_FALSE(semaphore_.Take(0));
        semaphore_.GiveBack();
    }

    netDetect::CallSemaphore semaphore_;
};

// The WaitTimeout fault point, reached on the thread `thread` (0: none yet): `waiting` is set
// when that thread reaches its kernel wait; with `failOnce` that one wait times out at once.
struct WaitWatch {
    std::atomic<uint32_t> thread{0};
    std::atomic<bool> waiting{false};
    bool failOnce = false;
    std::atomic<bool> failed{false};

    static bool Reached(void* context) {
        auto* watch = static_cast<WaitWatch*>(context);
        if (zp::CurrentThreadId() != watch->thread.load()) return false;
        watch->waiting = true;
        return watch->failOnce && !watch->failed.exchange(true);
    }
    void Arm() { zt::ArmFaultWhen(zp::Fault::WaitTimeout, &Reached, this); }
    void AwaitWaiting() const {
        while (!waiting.load()) std::this_thread::yield();
    }
};

TEST_F(CallSemaphoreTest, AHeldPlaceTimesOutAndIsOnePlaceWhenGivenBack) {
    ASSERT_TRUE(semaphore_.Take(0));
    EXPECT_FALSE(semaphore_.Take(0));
    EXPECT_FALSE(semaphore_.Take(20));
    semaphore_.GiveBack();
    ExpectOneFreePlace();
}

TEST_F(CallSemaphoreTest, TheFastPathFailsAtTheWaitTimeoutFaultPointAndLeavesThePlaceFree) {
    zt::ArmFault(zp::Fault::WaitTimeout, 0, 1);
    EXPECT_FALSE(semaphore_.Take(10000));   // at once: the fault stands for the saved kernel wait
    ExpectOneFreePlace();
}

TEST_F(CallSemaphoreTest, AGiveBackHandsThePlaceToTheWaiter) {
    ASSERT_TRUE(semaphore_.Take(0));
    WaitWatch watch;
    watch.Arm();
    std::atomic<bool> taken{false};
    std::thread waiter([&] {
        watch.thread = zp::CurrentThreadId();
        taken = semaphore_.Take(10000);
        if (taken) semaphore_.GiveBack();
    });
    watch.AwaitWaiting();
    semaphore_.GiveBack();
    waiter.join();
    EXPECT_TRUE(taken);
    zt::DisarmAllFaults();
    ExpectOneFreePlace();
}

// The waiter's wait times out at once, and while it pauses before withdrawing, the holder hands
// it the place: it takes that hand-over, passes it on and answers false, and one place is left.
TEST_F(CallSemaphoreTest, AHandOverToAWaiterWhoseTimeRanOutIsPassedOnAndLeavesOnePlace) {
    netDetect::testing::CallHooks().slotWithdrawDelayMs = 300;
    ASSERT_TRUE(semaphore_.Take(0));
    WaitWatch watch;
    watch.failOnce = true;
    watch.Arm();
    std::atomic<bool> taken{true};
    std::thread waiter([&] {
        watch.thread = zp::CurrentThreadId();
        taken = semaphore_.Take(10000);
    });
    watch.AwaitWaiting();   // timed out, pausing before the withdrawal
    semaphore_.GiveBack();
    waiter.join();
    EXPECT_FALSE(taken);
    zt::DisarmAllFaults();
    ExpectOneFreePlace();
}

TEST_F(CallSemaphoreTest, ContendingCallersHoldThePlaceOneAtATime) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 300;
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> taken{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < kThreads; ++t) {
        callers.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round) {
                if (!semaphore_.Take(10000)) continue;
                if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
                std::this_thread::yield();
                inside.fetch_sub(1);
                taken.fetch_add(1);
                semaphore_.GiveBack();
            }
        });
    }
    for (std::thread& caller : callers) caller.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(taken.load(), kThreads * kRounds);
    ExpectOneFreePlace();
}

}  // namespace
