// brcm_backend.h - ELWAWLANBRCM, the backend for Broadcom's wireless library bcmwlapiu.dll.
//
// The facade creates it when the maker's library is not installed and Broadcom's file exists.
// It offers Net Detect only and calls the library directly on the agent's thread. The
// initialization lock guards the state and is held by Initialize throughout; no lock is held
// across a library call that may wait for callbacks in progress (the deregistration, the
// library's uninitialization and unload). EventCallback, on the library's thread, resets the
// discovery members (atomics; a result and a reset are stored under the innermost discovery
// lock). Decisions (none leaves a library loaded or a callback armed):
// - A string exception out of Initialize ends like its other failures (state 3, unloaded); one
//   out of Uninitialize still unloads before state 0.
// - Every failure after the event registration deregisters before unloading, since the facade
//   then deletes the backend that the registration names; EventCallback ignores a null event.
// - Discovery publishes the adapters-located flag last and clears only when it gets no answer;
//   only an event during a discovery makes its result stale (a discovery's own clearing does
//   not), and then it is not published and the list is asked again, at most 3 times in all.
//   NetDetectSupported answers from the discovery in force, read as one, or from its own.
// - Uninitialize closes the backend's events first, then waits without a lock until no other
//   thread is in one of its callbacks; inside a callback it leaves the rest to a thread of the
//   module that runs once the callback has returned (rules/event_callbacks.h).
// - While its callback is registered the backend holds the module mapped.
// - ConfigRW and GetBlobandARPVerInfo keep the base class's answer, ND_E_NOT_INITIALIZED; the
//   other Remote Wake slots answer "not supported".
#ifndef ZORV_BRCM_BRCM_BACKEND_H
#define ZORV_BRCM_BRCM_BACKEND_H

#include <atomic>
#include <cstdint>

#include "brcmlib/brcm_library.h"
#include "brcmlib/brcm_records.h"
#include "netdetect/ELWAWLAN.h"
#include "platform/platform.h"
#include "rules/init_state.h"

namespace netDetect {

class ELWAWLANBRCM;

// Called by the library on its own thread; context is the backend that registered it.
void EventCallback(const BrcmEventData* event, void* context);

class ELWAWLANBRCM : public ELWAWLAN {
public:
    ELWAWLANBRCM();
    ~ELWAWLANBRCM() override;

    // Called once by the facade. 0, ERROR_ALREADY_INITIALIZED, or a failure code.
    long Initialize(PowerTestCallback callback);

    long Uninitialize() override;                                                  // slot 1
    int NetDetectSupported() override;                                             // slot 2
    int IsNDWoWLANSupported() override { return AnswerZero(); }                    // slot 3
    int IsRWWoWLANSupported() override { return AnswerZero(); }                    // slot 4
    long ConfigNetDetectFeature(unsigned int waitPeriod, unsigned int scanInterval) override;
    long ClearNetDetectConfig() override;                                          // slot 6
    _ELWA_WAKE_REASON GetWakeReason() override;                                    // slot 7
    int WakeByNetDetect() override;                                                // slot 8
    int NetDetectInitializationDone() override;                                    // slot 9
    int IsRemoteWakeSupported() override { return AnswerZero(); }                  // slot 10
    long IsAdapterEnabled(int&) override { return NotSupported(); }               // slot 11
    long IsAdapterAssociated(int&) override { return NotSupported(); }            // slot 12
    long GetIPInfo(unsigned char*, unsigned char*, int&) override { return NotSupported(); }
    long GetMACInfo(unsigned char*) override { return NotSupported(); }           // slot 14
    // slot 15 ConfigRW: the base class's.
    long DeconfigRW() override { return NotSupported(); }                          // slot 16
    long EnableArpOffload(const unsigned char*, const unsigned char*) override { return NotSupported(); }
    // slot 18 GetBlobandARPVerInfo: the base class's.
    long GetRemoteWakeReason(_ELWA_WAKE_REASON&, unsigned long&, unsigned char**) override {
        return NotSupported();                                                     // slot 19
    }
    // slot 20 SetBindEventCallback: the base class's (stores the callback EventCallback calls).

    long CheckInitState();
    // `netDetectSupported`, when given, gets the last walk's answer, also when it was not kept.
    long LocateAdapters(uint32_t* netDetectSupported = nullptr);
    int FindNetDetectAdapter(BrcmAdapterList* list, unsigned int* handle);
    long RegisterQvrsCallback();
    void UnRegisterQvrsCallback();

private:
    friend void EventCallback(const BrcmEventData* event, void* context);

    // The one answer of slots 3, 4 and 10, and the one answer of the Remote Wake slots.
    static int AnswerZero();
    static long NotSupported();

    // What one discovery found.
    struct DiscoveryFinding {
        bool located = false;
        uint32_t netDetectSupported = 0;
        uint32_t handle = 0;
    };
    // Forgets the located adapters, so that the next query locates them again (a discovery
    // that got no answer); a discovery in progress stays valid.
    void ResetDiscovery();
    // A bind or unbind event: forgets them and makes every discovery in progress stale.
    void AdaptersChanged();
    uint32_t DiscoveryGeneration();
    // Records what a discovery that began at `generation` found, the adapters-located flag
    // last, unless it is stale; false when it was.
    bool Publish(uint32_t generation, const DiscoveryFinding& found);
    // The discovery in force, read as one (located false when there is none).
    DiscoveryFinding PublishedDiscovery();
    // One list asked for and walked; 0 with `found`, or the failure (everything reset).
    long DiscoverOnce(DiscoveryFinding& found);
    // Ends in `state`, set under `lock` (held), which is then let go: a callback still
    // registered is deregistered once no other thread is inside one, and the library unloaded
    // (Initialize's failures, Uninitialize's end).
    void Release(zorv::platform::UniqueLock& lock, InitState state);
    // `started`: set once this run has moved the state to 1.
    long InitializeLocked(zorv::platform::UniqueLock& lock, PowerTestCallback callback, bool& started);
    long UninitializeLocked(zorv::platform::UniqueLock& lock);
    // Uninitialize's waits and library calls, once the state is 0 and the events are closed.
    // FinishDeferredUninitialize runs them on the module's own thread and destroys the backend.
    void FinishUninitialize();
    static void FinishDeferredUninitialize(ELWAWLAN* backend);

    zorv::platform::CriticalSection m_InitLock;
    InitState m_BrcmInitState = InitState::None;         // under m_InitLock
    std::atomic<uint32_t> m_NetDetectAdapterHandle{0};
    std::atomic<uint32_t> m_AdaptersLocated{0};
    std::atomic<uint32_t> m_NetDetectSupported{0};
    PowerTestCallback m_PowerTestCallback = nullptr;
    BrcmLibrary m_Library;                                // library handle and entry-point table
    bool m_CallbackRegistered = false;                    // see Release
    zorv::platform::UniqueModule m_ModuleHold;            // while the callback is registered
    zorv::platform::CriticalSection m_DiscoveryLock;
    uint32_t m_DiscoveryGeneration = 0;                   // under m_DiscoveryLock
};

}  // namespace netDetect

#endif
