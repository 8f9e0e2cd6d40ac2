// brisen_backend.h - ELWAWLANBrisen, the backend for the maker's library TarskApi.dll, which it
// drives only through the call layer's typed calls (wlanlib/tarsk_calls.h).
//
// Initialize starts the call thread (which loads the library) and the deferred initialization,
// InitializeAsync, which waits for an adapter list, locates the adapters, clears a Net Detect
// configuration left armed, registers for events and then enters state 2. No lock is held
// across a library call that may wait for callbacks in progress (the deregistration, the stop
// of the call thread), except on Initialize's failure paths, before any registration. Decisions:
// - The backend outlives InitializeAsync: Uninitialize and the destructor wait for its end.
// - A failed Initialize leaves nothing running: it stops the call thread before it returns.
// - State 2 comes only after the whole tail, so an arming made the moment the initialization is
//   done is never undone by the clearing; only the tail's own slot 6 passes CheckInitState
//   meanwhile. A tail asked to stop does not enter state 2, begins no further step, has its
//   library calls refused at once (WithdrawTarskCalls) and undoes a late registration.
// - Uninitialize closes the backend's events first, then waits without a lock for the deferred
//   initialization and for every other thread in one of its callbacks; inside a callback it
//   leaves the rest to a thread of the module that runs once the callback has returned
//   (rules/event_callbacks.h).
// - Discovery clears nothing before it has a list and publishes the adapters-located flag last.
//   Only a bind or unbind event makes a discovery in progress (or one of the wake reasons' own
//   walks) stale; the module's own clearing (the deferred initialization's, a discovery that
//   got no list) does not. A stale discovery is made again, at most 3 walks in all.
// - The support queries answer from the discovery in force, read as one, or from the one they
//   make, never from flags that another thread's clearing may have reset meanwhile; slot 10
//   answers so also while the deferred initialization runs.
// - A support query that fails in the call layer counts as "not supported".
// - A wake-data query without a record answers ELWA_WAKE_ERROR; an address text without its
//   zero inside the field is ND_E_BAD_DATA; no packet place given, no packet copy kept.
#ifndef ZORV_BRISEN_BRISEN_BACKEND_H
#define ZORV_BRISEN_BRISEN_BACKEND_H

#include <atomic>
#include <cstdint>

#include "log/trace.h"
#include "netdetect/ELWAWLAN.h"
#include "platform/platform.h"
#include "rules/init_state.h"
#include "wlanlib/tarsk_records.h"

namespace netDetect {

// The library's wake code and whether Remote Wake is configured, as a wake reason.
_ELWA_WAKE_REASON MapTarskWakeCode(uint32_t wakeCode, bool remoteWakeConfigured);

// The library's bind and unbind events (wake_reason.cpp), on the library's thread; `context` is
// the backend that registered it (BrisenIntf::RegisterHalvexCallback).
void QVRSEventCallback(const WifiEventData* event, void* context);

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

    // Discovery (discovery.cpp). `finding`, when given, gets what the discovery found, also
    // when it was not kept.
    struct DiscoveryFinding {
        bool located = false;
        bool netDetect = false;
        unsigned int netDetectId = 0;
        bool remoteWake = false;
        unsigned int remoteWakeId = 0;
    };
    long LocateAdapters(DiscoveryFinding* finding = nullptr);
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

    // Forgets what discovery found, the module's own clearing: a discovery in progress stays
    // valid (discovery lock).
    void ClearDiscovery();
    // A bind or unbind event: forgets what discovery found and makes every discovery in
    // progress stale.
    void AdaptersChanged();
    // The discovery generation, read at a discovery's start; each AdaptersChanged moves it on.
    uint32_t DiscoveryGeneration();
    // What a discovery that began at `generation` found, published (the adapters-located flag
    // last) unless it is stale; false when it was.
    bool PublishDiscovery(uint32_t generation, const DiscoveryFinding& found);
    // The discovery in force, read as one (located false when there is none), or else the
    // finding of a discovery made now.
    DiscoveryFinding PublishedDiscovery();
    DiscoveryFinding CurrentDiscovery();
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
