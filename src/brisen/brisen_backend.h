// brisen_backend.h - ELWAWLANBrisen, the backend for the maker's wireless library.
//
// The facade creates this backend when the maker's library is installed, calls its
// Initialize and forwards every virtual operation to it. Initialize starts the call thread
// (which loads the library) and a deferred-initialization thread, InitializeAsync, that waits
// for an adapter list, locates the adapters, clears a Net Detect configuration left armed,
// registers for bind and unbind events and then marks the backend initialized. The operations are spread over small files:
//   lifecycle.cpp           construction, Initialize, deferred initialization, Uninitialize
//   discovery.cpp           adapter discovery and the three support queries
//   net_detect_config.cpp   arming and clearing Net Detect
//   wake_reason.cpp         wake reason, wake-code mapping, bind and unbind events
//   remote_wake_state.cpp   Remote Wake adapter state, addresses and MAC
//   remote_wake_config.cpp  Remote Wake configuration, ARP offload, versions
//   remote_wake_reason.cpp  Remote Wake reason and wake packet
// Threads and locks: agent threads run the operations; InitializeAsync runs on its own
// thread; the library's event thread runs QVRSEventCallback. Lock order: the initialization
// lock, then the thread lock (taken by StopTarskThread), then the call layer's semaphore; the
// discovery lock is innermost and held only for the stores of a discovery's result or a reset.
// The discovery members and the flags are atomics, read without a lock. No lock is held across
// a library call that may wait for the library's callbacks in progress (the deregistration, the
// stop of the call thread, which uninitializes and unloads the library), since such a callback
// may call the module: only the failure paths of Initialize and of the deferred initialization
// stop the call thread under the initialization lock, before any registration was made.
//
// Design decisions (each keeps the agent from seeing a half-initialized or half-stopped backend):
// - Uninitialize waits 10000 ms for InitializeAsync and, when it has not ended by then, keeps
//   waiting until it has (it ends after its current attempt, which the call layer bounds), so
//   that the backend is never destroyed under that thread. The destructor waits the same way
//   for a deferred-initialization thread that ended on its own (state 3) and closes its handle.
// - When StartTarskThread fails, or the deferred-initialization thread cannot be created,
//   Initialize stops the call thread (and with it the library) before it returns.
// - InitializeAsync enters state 2 only once its whole tail has ended (discovery, the clearing
//   of a Net Detect configuration left armed, the event registration): until then
//   NetDetectInitializationDone answers 0 and the feature operations ND_E_INIT_PENDING, so an
//   agent that arms the moment the initialization is done is never undone by the clearing.
//   The tail's own call of slot 6 passes CheckInitState (it runs on InitializeAsync's thread).
// - InitializeAsync does not enter state 2 once Uninitialize has asked it to stop; a callback
//   registration it made after Uninitialize deregistered is undone before the call thread stops.
//   After a stop it begins no step of its tail, and the call layer refuses at once every
//   library call the tail still makes (WithdrawTarskCalls; an adapter list it gives back goes
//   to the call thread): it ends with the call in progress, not after one wait per call left.
// - Uninitialize closes the backend's events first (event_callbacks.h: an event that comes
//   later reaches neither the backend nor the agent), waits for the deferred initialization,
//   then until no other thread is inside a callback for the backend, and only then deregisters
//   and stops the call thread, holding no lock meanwhile. Called inside one of the backend's
//   callbacks, it returns 0 at once with the state 0 and leaves those waits, the deregistration
//   and the stop to a thread of the module that runs them once the callback has returned
//   (DeferUninitialize); the backend is destroyed there.
// - LocateAdapters clears the discovery members only when it gets no list, and publishes what
//   the walk found with the adapters-located flag last, so that an operation on another thread
//   never takes a discovery still walking the list for "no adapter". A bind or unbind event (any
//   reset) during a discovery makes its result stale: it is not published, so the next
//   operation discovers again. The same holds for the adapters GetWakeReason and
//   GetRemoteWakeReason find on their own.
// - A support query that fails in the call layer (ND_E_NOT_INITIALIZED, ND_E_TIMEOUT,
//   ND_E_CALL_CANCELLED, ND_E_NO_ENTRY_POINT, ND_E_OUT_OF_MEMORY) counts as "not supported",
//   in discovery, in the WoWLAN queries and in GetRemoteWakeReason's own walk.
// - GetWakeReason with a successful wake-data query that stores no record logs
//   "Could not get wake data from Brisen" and answers ELWA_WAKE_ERROR.
// - Address texts of the TCP/IP record without a terminating zero inside their field are bad
//   data (ND_E_BAD_DATA); nothing past the field is read.
// - GetRemoteWakeReason given no place for the packet (a null `packet`) still sets reason and
//   length but keeps no buffer: the copy is released at once, since nobody could free it.
// - The Remote Wake operations of the adapter state, configuration and ARP offload catch text
//   exceptions like the others and answer ND_E_EXCEPTION (0 for IsRemoteWakeSupported).
#ifndef ZORV_BRISEN_BRISEN_BACKEND_H
#define ZORV_BRISEN_BRISEN_BACKEND_H

#include <atomic>
#include <cstdint>

#include "log/trace.h"
#include "netdetect/ELWAWLAN.h"
#include "backend/init_state.h"
#include "platform/platform.h"
#include "wlanlib/tarsk_records.h"

namespace netDetect {

// The library's wake code and whether Remote Wake is configured, as a wake reason.
_ELWA_WAKE_REASON MapTarskWakeCode(uint32_t wakeCode, bool remoteWakeConfigured);

class ELWAWLANBrisen : public ELWAWLAN {
public:
    ELWAWLANBrisen();
    ~ELWAWLANBrisen() override;
    ELWAWLANBrisen(const ELWAWLANBrisen&) = delete;
    ELWAWLANBrisen& operator=(const ELWAWLANBrisen&) = delete;

    // Lifecycle (lifecycle.cpp).
    long Initialize(PowerTestCallback callback);
    long Uninitialize() override;
    long CheckInitState();
    long DeferedInitialization();
    static unsigned long InitializeAsync(void* backend);
    int NetDetectInitializationDone() override;

    // Discovery (discovery.cpp).
    long LocateAdapters();
    bool FindNetDetectAdapter(const WifiAdapterList* list, unsigned int* adapterId);
    bool FindRWAdapter(const WifiAdapterList* list, unsigned int* adapterId);
    int NetDetectSupported() override;
    int IsNDWoWLANSupported() override;
    int IsRWWoWLANSupported() override;
    bool WoWLANSupported(unsigned int mode);

    // Net Detect configuration (net_detect_config.cpp).
    long ConfigNetDetectFeature(unsigned int waitPeriod, unsigned int scanInterval) override;
    long ClearNetDetectConfig() override;

    // Wake reason and events (wake_reason.cpp).
    _ELWA_WAKE_REASON GetWakeReason() override;
    int WakeByNetDetect() override;

    // Remote Wake adapter state (remote_wake_state.cpp).
    int IsRemoteWakeSupported() override;
    long IsAdapterEnabled(int& enabled) override;
    long IsAdapterAssociated(int& associated) override;
    long GetIPInfo(unsigned char* address, unsigned char* gateway, int& ipInfoValue) override;
    long GetMACInfo(unsigned char* mac) override;

    // Remote Wake configuration (remote_wake_config.cpp).
    long ConfigRW(unsigned int powerTestArg, void* block) override;
    long DeconfigRW() override;
    long ConfigDeconfigRemoteWakeFeature(unsigned int powerTestArg, void* block, bool configure);
    long EnableArpOffload(const unsigned char* mac, const unsigned char* ip) override;
    long GetBlobandARPVerInfo(unsigned int& blobVersion, unsigned int& arpVersion) override;

    // Remote Wake reason (remote_wake_reason.cpp).
    long GetRemoteWakeReason(_ELWA_WAKE_REASON& reason, unsigned long& length,
                             unsigned char** packet) override;

private:
    friend void QVRSEventCallback(const WifiEventData* event, void* context);

    // Forgets what discovery found; a discovery in progress becomes stale (discovery lock).
    void ClearDiscovery();
    // The discovery generation, read at a discovery's start; each ClearDiscovery moves it on.
    uint32_t DiscoveryGeneration();
    // What a discovery that began at `generation` found, published (the adapters-located flag
    // last) unless it is stale; false when it was.
    bool PublishDiscovery(uint32_t generation, bool netDetect, unsigned int netDetectId, bool remoteWake,
                          unsigned int remoteWakeId);
    // The Net Detect or the Remote Wake adapter a walk of its own found (GetWakeReason,
    // GetRemoteWakeReason), recorded unless stale; the adapters-located flag stays as it is.
    void PublishNetDetectAdapter(uint32_t generation, bool found, unsigned int adapterId);
    void PublishRemoteWakeAdapter(uint32_t generation, unsigned int adapterId);
    // Stops the call thread when this backend started it (once).
    void StopLibrary();
    // What Uninitialize waits for and undoes once the state is 0 and the events are closed:
    // the deferred initialization's end, callbacks in progress, the registration, the call
    // thread. FinishDeferredUninitialize runs it on the module's own thread and destroys the
    // backend (DeferUninitialize).
    void FinishUninitialize();
    static void FinishDeferredUninitialize(ELWAWLAN* backend);
    // The preamble of the Remote Wake operations: CheckInitState, discovery when needed (a
    // failure logged with notInitializedLine at level 3 unless it is null), then the
    // no-adapter line. 0 when the Remote Wake adapter is known.
    long RemoteWakePreamble(const char* function, const char* notInitializedLine,
                            unsigned noAdapterLevel, const char* noAdapterLine);
    // The steps of InitializeAsync. AwaitAdapterList asks for the adapter list until one comes
    // (at most 5 attempts, 1000 ms apart) or a stop is asked for; EnterInitializationTail marks
    // this thread as the tail's unless a stop was asked for meanwhile; RunInitializationTail
    // clears, registers and marks the backend ready; EndDeferredInitialization marks it failed.
    enum class DeferredOutcome { Listed, Stopped, NoAdapterList };
    DeferredOutcome AwaitAdapterList();
    bool EnterInitializationTail();
    void RunInitializationTail();
    void EndDeferredInitialization(DeferredOutcome outcome);
    // The steps of GetRemoteWakeReason after the state check: the reconnection and the choice of
    // the Remote Wake adapter, then the wake data with the packet handed to the agent.
    long LocateRemoteWakeAdapter();
    long ReadRemoteWakeReason(_ELWA_WAKE_REASON& reason, unsigned long& length, unsigned char** packet);
    // Waits until the deferred-initialization thread has ended, then closes its handle.
    void ReapDeferredThread(uint32_t firstWaitMs);

    zorv::platform::CriticalSection m_ThreadLock;
    zorv::platform::CriticalSection m_InitLock;
    InitState m_BrisenInitState;
    std::atomic<int> m_AdaptersLocated;
    std::atomic<int> m_NetDetectSupported;
    std::atomic<int> m_RemoteWakeSupported;
    std::atomic<unsigned int> m_NetDetectAdapterId;
    std::atomic<unsigned int> m_RemoteWakeAdapterId;
    std::atomic<int> m_NetDetectArmed;
    std::atomic<int> m_RemoteWakeConfigured;
    std::atomic<int> m_LibraryStarted;
    std::atomic<PowerTestCallback> m_PowerTestCallback;
    SafelyClosedHandle m_DeferredThread;
    std::atomic<int> m_StopRequested;
    // Set while a registration for library events made by InitializeAsync is in force.
    std::atomic<int> m_EventsRegistered;
    // Set by an Uninitialize that found the backend initialized: FinishUninitialize deregisters.
    std::atomic<bool> m_DeregisterOnFinish;
    zorv::platform::CriticalSection m_DiscoveryLock;
    uint32_t m_DiscoveryGeneration;   // under m_DiscoveryLock
    // The thread of InitializeAsync while it runs the tail of a successful initialization
    // (discovery, clearing, registration) with the state still 1; 0 otherwise. Written under
    // the initialization lock, so that Uninitialize withdraws the library calls of a live tail.
    std::atomic<uint32_t> m_TailThread;
};

}  // namespace netDetect

#endif
