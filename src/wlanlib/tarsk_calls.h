// tarsk_calls.h - the wireless library access that the maker's backend uses: starting and
// stopping the call thread, and one typed function per library call.
//
// Every call into TarskApi.dll, its load and its unload run on one call thread
// (call_thread.cpp); the typed functions in netDetect::BrisenIntf pack their arguments, hand
// them to that thread, wait at most 10000 ms for the call slot and 10000 ms for the answer,
// log a non-zero result and return it unchanged. A call that outlives its caller's wait
// writes only into memory that the call layer owns, never into the caller's records.
#ifndef ZORV_WLANLIB_TARSK_CALLS_H
#define ZORV_WLANLIB_TARSK_CALLS_H

#include <cstdint>

#include "platform/platform.h"
#include "wlanlib/tarsk_records.h"

namespace netDetect {

// How long a typed call waits for the call slot, and then for the answer.
inline constexpr uint32_t kTarskCallTimeoutMs = 10000;

// Creates the channel and the call thread and loads the library through it. 0, the loader's
// result (2, 8, ND_E_MISSING_ENTRY_nn), ND_E_SYNC_CREATE or ND_E_TIMEOUT. On failure after the
// thread was created the thread keeps running until StopTarskThread.
long StartTarskThread();

// Ends the call thread (which unloads the library). `lock` guards the stop-in-progress flag;
// a second concurrent stop returns at once. Always 0.
long StopTarskThread(zorv::platform::CriticalSection& lock);

// True while the call thread serves requests.
bool TarskThreadRunning();
// The call thread's system id while it serves requests, else 0 (a tool that qualifies a library
// tells a callback on this thread from one on the library's own).
uint32_t TarskCallThreadId();

// Withdraws the library calls made on `thread` (0: on none): each typed call made there answers
// ND_E_CALL_CANCELLED at once, without a line and without asking the library, except that a
// FreeListMemory there goes to the call thread, which gives the memory back before its next
// request or at its end, and answers 0; so the caller never waits. One thread at a time: the
// deferred initialization's, once a stop has been asked for.
void WithdrawTarskCalls(uint32_t thread);

// Empties the entry-point table and forgets the library's module handle, without unloading
// anything. The maker's backend's constructor calls it once, before any call thread exists.
// While a channel is still open (the thread of a stop that gave up waiting still lives) it
// does nothing: that thread owns the table and unloads the library when it ends.
void ResetTarskLibraryState();

namespace BrisenIntf {

long WifiSetNetDetectState(uint32_t adapterId, uint32_t stateArg, WifiRecordHeader* header,
                           WifiNetDetectParams* params);
long GetAdapterFeatures(uint32_t adapterId, WifiAdapterFeatures* features);
long WifiGetAdapterList(WifiRecordHeader* header, WifiAdapterList** list);
long FreeListMemory(void* memory);
long WifiIsNetDetectSupported(uint32_t adapterId);
long WifiQueryWakeData(uint32_t adapterId, WifiRecordHeader* header, WifiWakeData** wakeData);
// The library calls `callback` with `context` on its own thread at every bind and unbind event.
long RegisterHalvexCallback(TarskEventCallback callback, void* context);
long DeregisterHalvexCallback(TarskEventCallback callback);
long WifiGetDeviceInfo(uint32_t adapterId, WifiRecordHeader* header, WifiDeviceInfo* info);
long WifiGetTcpipConfigInfo(uint32_t adapterId, WifiRecordHeader* header, WifiTcpipConfigInfo* info);
long WifiSetRemoteWakeConfiguration(uint32_t adapterId, WifiRecordHeader* header, void* block);
long WifiIsRemoteWakeSupported(uint32_t adapterId);
long WifiSetRemoteWakeArpOffload(uint32_t adapterId, WifiRecordHeader* header, WifiArpOffloadInfo* info);
long WifiGetRemoteWakeVersionInfo(uint32_t adapterId, WifiRecordHeader* header,
                                  WifiRemoteWakeVersionInfo* info);
long GetAssociationStatus(uint32_t adapterId, uint32_t* status);
long GetAdapterState(uint32_t adapterId, uint32_t* state);
long GetHwRadioState(uint32_t adapterId, uint32_t* state);
long GetRadioState(uint32_t adapterId, uint32_t* state);

}  // namespace BrisenIntf

}  // namespace netDetect

#endif
