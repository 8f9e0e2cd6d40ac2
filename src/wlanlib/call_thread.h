// call_thread.h - the call channel: the one thread through which every call into
// TarskApi.dll, its load and its unload pass, and the hand-over of requests to it.
//
// Each StartTarskThread makes a new channel object that owns its semaphore, its four events and
// its thread handle, and publishes it through one atomic shared pointer. The channel is counted:
// the published pointer, the call thread and every caller inside a call each hold a reference,
// and the last one to let go closes the handles (through CloseHandleSafely, in the order thread,
// exit, result, request, stop, semaphore). A caller takes the channel's one-place call
// semaphore (AcquireTarskCallSlot), hands a request to the thread with ExecuteTarskCall and
// waits at most 10000 ms for the answer. Each request travels in a call block of its own
// (call_block.h) that holds copies of every record, header and out value of the call; the
// library works on those copies, which stay valid however long a late call runs. The records
// that the library only reads (headers, Net Detect parameters, the Remote Wake configuration
// block, the ARP record, the callback registration) are copied in and never written back, so
// the caller's memory for them may be read-only; the library's outputs are copied back only
// when the answer came in time. A call that outlives its caller's wait runs to its end on the
// thread, its answer reaches nobody, and what the library allocated for it goes back through
// FreeListMemory.
//
// Choices made here:
// - The answer of a request reaches only that request: the thread and the caller settle who
//   finished first with one atomic step on the request's own block (Answer / Abandon), and a
//   result signal that belongs to an earlier request is recognised and ignored by the waiting
//   caller, which goes on waiting for the rest of its 10000 ms.
// - A request whose caller gave up before the thread took it is withdrawn and never
//   performed; only a call already inside the library runs on after its caller's time-out.
//   So a caller told ND_E_TIMEOUT knows that nothing more will start for its request.
// - Once the thread has handled the stop, nothing waits for it: a request it finds waiting is
//   answered ND_E_CALL_CANCELLED, one published after it left its loop is withdrawn by its own
//   caller at once with ND_E_NOT_INITIALIZED, and a typed call that obtains the semaphore
//   after that answers ND_E_NOT_INITIALIZED at once. (The thread marks its loop closed before
//   it takes the waiting request out, and a caller looks at that mark after it published its
//   request, so that one of the two always sees the other.)
// - A stop whose thread ended in time unpublishes the channel; callers still inside a call keep
//   their reference and finish against the old objects, and the next start makes a new channel
//   at once. After a stop whose exit wait timed out the channel stays published, since its
//   thread still owns the entry-point table; a StartTarskThread while that thread really still
//   runs is refused with ND_E_SYNC_CREATE and the level-3 line "BrisenIntf Tarsk Thread of an
//   earlier start is still running\n" under "netDetect::StartTarskThread". Once it has ended,
//   a start replaces the old channel.
// - When the thread cannot enter the COM apartment it still serves requests, and does not
//   leave the apartment at its end.
// - A call block that cannot be allocated fails the request with ND_E_OUT_OF_MEMORY (level 3
//   "BrisenIntf Interface no memory for the call\n" under "netDetect::ExecuteTarskCall");
//   the request is not performed. A channel that cannot be allocated fails the start with
//   ND_E_SYNC_CREATE, as its objects would.
// - A list call that ran while no library was loaded leaves nothing to undo: the unload then
//   calls no UninitializeTarskApi.
//
// Callers: the typed calls (typed_calls.cpp), StartTarskThread, tests. Calls: the loader
// (locator.h), the trace log, the platform layer.
#ifndef ZORV_WLANLIB_CALL_THREAD_H
#define ZORV_WLANLIB_CALL_THREAD_H

#include <cstdint>
#include <memory>

#include "wlanlib/tarsk_entry_points.h"
#include "wlanlib/tarsk_records.h"
#include "wlanlib/tarsk_request.h"

namespace netDetect {

inline constexpr uint32_t kTarskCallTimeoutMs = 10000;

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
};

// The prologue of every typed call: ND_E_NOT_INITIALIZED (no log line) when the thread is not
// running; ND_E_TIMEOUT with "BrisenIntf Interface Timeout obtaining Semaphore\n" when the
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
// The published channel's call counter (requests issued since its start); 0 when none.
uint32_t TarskCallCounter();
// Sets the channel's three 10000 ms limits (call slot, result, a stop's wait for the thread's
// end) for the process, so that time-outs can be tested quickly; 10000 puts them back.
void SetTarskWaitLimitMs(uint32_t milliseconds);
// Makes the call thread pause this long between answering a request and signalling the
// answer (0: no pause), so that tests can put a caller's time-out inside that gap.
void SetTarskAnswerSignalDelayMs(uint32_t milliseconds);
// Makes a caller whose wait for the call slot timed out pause this long before it withdraws
// (0: no pause), so that tests can put a hand-over of the slot inside that gap.
void SetTarskSlotWithdrawDelayMs(uint32_t milliseconds);
// Makes the call thread pause this long after signalling its exit event, before it returns
// (0: no pause), so that tests can see whether a stop waits for the thread's end.
void SetTarskExitSignalDelayMs(uint32_t milliseconds);
// True while a caller waits for the answer to its request on the published channel.
bool TarskCallPending();
// Lets go of a channel whose stop timed out: waits at most waitMs for its thread to end, then
// unpublishes it. Also clears the stop-in-progress flag. True when none is published afterwards.
bool ResetTarskChannel(uint32_t waitMs);
// Channel objects alive in the process (their handles not yet closed).
int LiveTarskChannels();
}  // namespace testing
#endif

}  // namespace netDetect

#endif
