// call_thread.h - the call channel: the one thread through which every call into
// TarskApi.dll, its load and its unload pass, and the hand-over of requests to it.
//
// A caller takes the one-place call semaphore (AcquireTarskCallSlot), hands a request to the
// thread with ExecuteTarskCall and waits at most 10000 ms for the answer. Each request travels
// in a call block of its own (call_block.h) that holds copies of every record, header and out
// value of the call; the library works on those copies, and they are written back to the
// caller's memory only when the answer came in time. A call that outlives its caller's wait
// runs to its end on the thread, its answer reaches nobody, and what the library allocated for
// it goes back through FreeListMemory.
//
// Choices made here:
// - The answer of a request reaches only that request: the thread and the caller settle who
//   finished first with one atomic step on the request's own block (Answer / Abandon), and a
//   result signal that belongs to an earlier request is recognised and ignored by the waiting
//   caller, which goes on waiting for the rest of its 10000 ms.
// - A request whose caller gave up before the thread took it is withdrawn and never
//   performed; only a call already inside the library runs on after its caller's time-out.
//   So a caller told ND_E_TIMEOUT knows that nothing more will start for its request.
// - A typed call that obtains the semaphore after the thread has stopped answers
//   ND_E_NOT_INITIALIZED at once instead of waiting 10000 ms for a thread that is gone.
// - The channel's objects are closed only once the thread has ended and no caller is inside
//   a call any more (the last one out closes them). While an old thread lives (a stop whose
//   exit wait timed out), a new StartTarskThread is refused with ND_E_SYNC_CREATE and the
//   level-3 line "BrisenIntf Tarsk Thread of an earlier start is still running\n" under
//   "netDetect::StartTarskThread"; the first start after the old thread ended closes the old
//   objects and builds a new channel. The entry-point table is thus never shared by two
//   threads.
// - When the thread cannot enter the COM apartment it still serves requests, and does not
//   leave the apartment at its end.
// - A call block that cannot be allocated fails the request with ND_E_OUT_OF_MEMORY (level 3
//   "BrisenIntf Interface no memory for the call\n" under "netDetect::ExecuteTarskCall");
//   the request is not performed.
// - A list call that ran while no library was loaded leaves nothing to undo: the unload then
//   calls no UninitializeTarskApi.
//
// Callers: the typed calls (typed_calls.cpp), StartTarskThread, tests. Calls: the loader
// (locator.h), the trace log, the platform layer.
#ifndef ZORV_WLANLIB_CALL_THREAD_H
#define ZORV_WLANLIB_CALL_THREAD_H

#include <cstdint>

#include "wlanlib/tarsk_entry_points.h"
#include "wlanlib/tarsk_records.h"

namespace netDetect {

// One field per argument of any call; a caller fills only the fields of its call.
struct TarskCallRequest {
    uint32_t AdapterId;
    uint32_t StateArg;
    WifiRecordHeader* Header;
    WifiNetDetectParams* NetDetectParams;
    void* FeaturesEx;
    WifiAdapterFeatures* Features;
    WifiAdapterList** AdapterListOut;
    void* FreeTarget;
    WifiWakeData** WakeDataOut;
    WifiCallbackRegistration* Registration;
    TarskEventCallback CallbackFunction;
    WifiDeviceInfo* DeviceInfo;
    WifiTcpipConfigInfo* TcpipInfo;
    WifiRemoteWakeVersionInfo* VersionInfo;
    void* RemoteWakeConfig;
    WifiArpOffloadInfo* ArpOffload;
    uint32_t* AssociationOut;
    uint64_t HwStatus;
    uint32_t* StateOut;
};
static_assert(sizeof(TarskCallRequest) == 144, "the request block is 144 bytes");

inline constexpr uint32_t kTarskCallTimeoutMs = 10000;

// The prologue of every typed call: ND_E_NOT_INITIALIZED (no log line) when the thread is not
// running; ND_E_TIMEOUT with "BrisenIntf Interface Timeout obtaining Semaphore\n" when the
// semaphore is not free within 10000 ms; 0 when the caller now holds it and must call
// ExecuteTarskCall.
long AcquireTarskCallSlot();

// Performs one request; the caller holds the call slot (AcquireTarskCallSlot), which this
// always gives back.
// Given no request, the request is all zero. The result is the entry point's, or
// ND_E_TIMEOUT, ND_E_CALL_CANCELLED, ND_E_NO_ENTRY_POINT, ND_E_BAD_DATA, ND_E_OUT_OF_MEMORY.
long ExecuteTarskCall(const TarskCallRequest* request, uint32_t callId);

// On the call thread: calls the entry point of callId with the arguments of request and
// returns its result (ID 21 loads the library).
long DispatchTarskCall(uint32_t callId, TarskCallRequest& request);

// True while the channel's objects are open (a thread started and not yet known to have ended,
// or a caller still inside a call).
bool TarskChannelInUse();

// The call thread's procedure; always returns 0.
unsigned long TarskThreadProc(void* unused);

#if defined(ZORV_TESTING)
namespace testing {
// The call counter (requests issued since the last start).
uint32_t TarskCallCounter();
// Sets the channel's three 10000 ms limits (call slot, result, a stop's wait for the thread's
// end) for the process, so that time-outs can be tested quickly; 10000 puts them back.
void SetTarskWaitLimitMs(uint32_t milliseconds);
// Makes the call thread pause this long between answering a request and signalling the
// answer (0: no pause), so that tests can put a caller's time-out inside that gap.
void SetTarskAnswerSignalDelayMs(uint32_t milliseconds);
// Makes the call thread pause this long after signalling its exit event, before it returns
// (0: no pause), so that tests can see whether a stop waits for the thread's end.
void SetTarskExitSignalDelayMs(uint32_t milliseconds);
// True while a caller waits for the answer to its request.
bool TarskCallPending();
// Lets go of a channel whose stop timed out: waits at most waitMs for its old thread to end,
// then closes the objects once no caller is inside. Also clears the stop-in-progress flag.
// True when no channel is open afterwards.
bool ResetTarskChannel(uint32_t waitMs);
}  // namespace testing
#endif

}  // namespace netDetect

#endif
