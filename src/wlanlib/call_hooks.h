// call_hooks.h - the call layer's test hooks: one record that tests set (ZORV_TESTING only), and
// the places where the call layer's code consults it, which the shipped DLL compiles to nothing
// (as platform_hooks.h does for the platform layer).
#ifndef ZORV_WLANLIB_CALL_HOOKS_H
#define ZORV_WLANLIB_CALL_HOOKS_H

#include <atomic>
#include <cstdint>

#include "platform/platform.h"
#include "wlanlib/tarsk_calls.h"

namespace netDetect {

#if defined(ZORV_TESTING)
namespace testing {
// What tests change and count in the call layer, for the whole process. Each setting starts as
// the module ships; Reset puts them all back (the counts go on).
struct TarskCallHooks {
    // The three 10000 ms limits: the call slot, the answer, a stop's wait for the thread's end.
    std::atomic<uint32_t> waitLimitMs{kTarskCallTimeoutMs};
    // Pauses that widen a race's window (0: none): between answering a request and signalling
    // the answer; between a slot wait's time-out and its withdrawal; between the call thread's
    // exit event and its end.
    std::atomic<uint32_t> answerSignalDelayMs{0};
    std::atomic<uint32_t> slotWithdrawDelayMs{0};
    std::atomic<uint32_t> exitSignalDelayMs{0};
    // The id a withdrawal is checked against in place of the caller's own (0: the caller's): a
    // thread given the id of one whose calls were withdrawn, as the system reuses ids.
    std::atomic<uint32_t> callerThreadId{0};
    // Channels and call blocks alive in the process (created and not yet freed).
    std::atomic<int> liveChannels{0};
    std::atomic<int> liveCallBlocks{0};

    void Reset() {
        waitLimitMs = kTarskCallTimeoutMs;
        answerSignalDelayMs = 0;
        slotWithdrawDelayMs = 0;
        exitSignalDelayMs = 0;
        callerThreadId = 0;
    }
};
TarskCallHooks& CallHooks();
// The thread whose library calls are withdrawn now (WithdrawTarskCalls; 0: none).
uint32_t WithdrawnTarskThread();
}  // namespace testing

namespace hooks {
inline uint32_t WaitLimitMs() { return testing::CallHooks().waitLimitMs.load(); }
inline void Pause(const std::atomic<uint32_t>& delayMs) {
    if (uint32_t delay = delayMs.load()) zorv::platform::Sleep(delay);
}
inline uint32_t CallerThreadId() {
    const uint32_t standIn = testing::CallHooks().callerThreadId.load();
    return standIn != 0 ? standIn : zorv::platform::CurrentThreadId();
}
inline void PauseBeforeAnswerSignal() { Pause(testing::CallHooks().answerSignalDelayMs); }
inline void PauseBeforeSlotWithdrawal() { Pause(testing::CallHooks().slotWithdrawDelayMs); }
inline void PauseAfterExitSignal() { Pause(testing::CallHooks().exitSignalDelayMs); }
inline void CountChannel(int change) { testing::CallHooks().liveChannels.fetch_add(change); }
inline void CountCallBlock(int change) { testing::CallHooks().liveCallBlocks.fetch_add(change); }
}  // namespace hooks
#else
namespace hooks {
constexpr uint32_t WaitLimitMs() { return kTarskCallTimeoutMs; }
inline uint32_t CallerThreadId() { return zorv::platform::CurrentThreadId(); }
inline void PauseBeforeAnswerSignal() {}
inline void PauseBeforeSlotWithdrawal() {}
inline void PauseAfterExitSignal() {}
inline void CountChannel(int) {}
inline void CountCallBlock(int) {}
}  // namespace hooks
#endif

}  // namespace netDetect

#endif
