// call_thread.h - the call channel: the one thread through which every call into TarskApi.dll,
// its load and its unload pass, and the hand-over of requests to it.
//
// Each start makes a channel (call semaphore, four events, thread) published through one atomic
// shared pointer; the published pointer, the thread and every caller inside a call hold a
// reference, and the last one closes the handles. Decisions:
// - An answer reaches only its own request: one atomic step on the request's call block
//   (call_block.h) settles whether the thread's answer or the caller's time-out came first.
// - A request whose caller gave up before the thread took it is never performed: a caller told
//   ND_E_TIMEOUT knows that nothing more starts for it.
// - Once the thread has handled the stop nothing waits for it: a request it finds waiting gets
//   ND_E_CALL_CANCELLED, a later one ND_E_NOT_INITIALIZED from its own caller.
// - A stop that saw its thread end unpublishes the channel; callers still inside finish on the
//   old objects and a new start does not wait for them. After a stop that timed out the
//   channel stays (its thread owns the entry table) and a start is refused while it runs.
// - A thread that cannot enter the COM apartment still serves.
// - The call thread never waits for itself: a library call requested on it (from a callback
//   that the library runs inside the call being served) takes no semaphore and is made at once,
//   nested in that call, with the same exception trap and copies; the call in progress keeps
//   its own wait, counter and flags. The thread is told apart by the id it records as it starts.
#ifndef ZORV_WLANLIB_CALL_THREAD_H
#define ZORV_WLANLIB_CALL_THREAD_H

#include <cstdint>
#include <memory>

#include "wlanlib/call_hooks.h"
#include "wlanlib/tarsk_entry_points.h"
#include "wlanlib/tarsk_records.h"
#include "wlanlib/tarsk_request.h"

namespace netDetect {

class TarskChannel;   // one start's channel (call_thread.cpp)

// The call slot: the call semaphore of the channel that was published when the slot was taken,
// with a reference to that channel. ExecuteTarskCall gives it back; so does the slot's end.
class TarskCallSlot {
public:
    TarskCallSlot() = default;
    ~TarskCallSlot() { GiveBack(); }
    TarskCallSlot(const TarskCallSlot&) = delete;
    TarskCallSlot& operator=(const TarskCallSlot&) = delete;

    bool Held() const { return channel_ != nullptr; }
    void GiveBack();

private:
    friend long AcquireTarskCallSlot(TarskCallSlot& slot);
    friend long ExecuteTarskCall(TarskCallSlot& slot, const TarskCallRequest* request, uint32_t callId);
    friend long StartTarskThread();
    std::shared_ptr<TarskChannel> channel_;
    bool nested_ = false;   // taken on the call thread itself: no semaphore held
};

// The prologue of every typed call: ND_E_NOT_INITIALIZED (no log line) when the thread is not
// running; 0 at once on the call thread itself (nothing waited for); ND_E_TIMEOUT with "BrisenIntf Interface Timeout obtaining Semaphore\n" when the
// semaphore is not free within 10000 ms; 0 when `slot` now holds it and the caller must call
// ExecuteTarskCall.
long AcquireTarskCallSlot(TarskCallSlot& slot);

// Performs one request (TarskCallRequest, tarsk_request.h) on the channel of `slot` and
// gives the slot back. Given no request, the request is all zero. The result is the entry point's, or ND_E_TIMEOUT, ND_E_CALL_CANCELLED,
// ND_E_NOT_INITIALIZED (published after the thread left its loop, or no slot held),
// ND_E_NO_ENTRY_POINT, ND_E_BAD_DATA, ND_E_OUT_OF_MEMORY.
long ExecuteTarskCall(TarskCallSlot& slot, const TarskCallRequest* request, uint32_t callId);

// On the call thread: calls the entry point of callId with the arguments of request and
// returns its result (ID 21 loads the library).
long DispatchTarskCall(uint32_t callId, TarskCallRequest& request);

// True while a channel is published: from a start until a stop that saw its thread end (or a
// start that found the thread of a timed-out stop ended).
bool TarskChannelInUse();

// Hands memory the library allocated to the published channel's thread, which gives it back
// through FreeListMemory before it serves its next request, or before it unloads the library;
// the caller does not wait. False (nothing handed over) when no channel is published or its
// places for such memory are taken.
bool GiveBackOnCallThread(void* memory);

// The call thread's procedure; `channel` is the start's hand-over of its channel. Returns 0.
unsigned long TarskThreadProc(void* channel);

#if defined(ZORV_TESTING)
namespace testing {
// The published channel's call counter (requests issued since its start, not those nested
// on the call thread); 0 when none.
uint32_t TarskCallCounter();
// True while a caller waits for the answer to its request on the published channel.
bool TarskCallPending();
// Lets go of a channel whose stop timed out: waits at most waitMs for its thread to end, then
// unpublishes it. Also clears the stop-in-progress flag. True when none is published afterwards.
bool ResetTarskChannel(uint32_t waitMs);
}  // namespace testing
#endif

}  // namespace netDetect

#endif
