// brcm_backend.h - ELWAWLANBRCM, the backend for Broadcom's wireless library bcmwlapiu.dll.
//
// The facade creates it when the maker's wireless library is not installed but Broadcom's
// library file exists at its fixed path. It offers Net Detect only, calling the library
// directly on the caller's thread: Initialize binds the library, initializes it, registers
// for its bind and unbind events and finds the adapter that supports Net Detect; Uninitialize
// undoes all of it (and runs its teardown even when not initialized). Every Remote Wake slot
// answers that it is not supported, except ConfigRW and GetBlobandARPVerInfo, which keep the
// base class's implementation and so answer ND_E_NOT_INITIALIZED.
//
// Threads: every operation runs on the agent's thread; EventCallback runs on the library's
// event thread and resets the discovery members, which are atomics for that reason (agent
// threads read them without a lock; a discovery's result and a reset are stored under the
// discovery lock, innermost). The initialization lock guards the state; Initialize holds it
// for its run, library calls included, up to a failure's release. No lock is held across a
// library call that may wait for callbacks in progress (the deregistration, the library's
// uninitialization and unload), since such a callback may call the module and take it.
//
// Design decisions (each keeps a failure from leaving a library loaded or a callback armed):
// - An exception thrown as a string out of Initialize's body leaves the backend as every other
//   failure of Initialize does: state 3, library unloaded, entry-point table empty (a backend
//   stuck in state 1 with its library loaded could neither be retried nor released).
// - An exception thrown as a string out of Uninitialize's body still unloads the library and
//   empties the table before the state becomes 0, so nothing stays loaded after Uninitialize.
// - Every failure of Initialize after the event registration (discovery failing, an exception)
//   deregisters the callback before it unloads the library, since the facade then deletes the
//   backend that the registration names as context. EventCallback ignores a null event or
//   context.
// - LocateAdapters clears the discovery members only when it gets no answer, and publishes
//   what the walk found with the adapters-located flag last, so that an operation on another
//   thread never takes a discovery still walking the list for "no adapter". A bind or unbind
//   event (any reset) during a discovery makes its result stale: it is not published, so the
//   next operation discovers again and finds the adapter as it is now.
// - Uninitialize sets the state 0 and closes the backend's events (event_callbacks.h: a later
//   event reaches neither the backend nor the agent), then, holding no lock, waits until no
//   other thread is inside a callback for the backend and deregisters, uninitializes and
//   unloads the library. Called inside one of the backend's callbacks it returns at once and
//   leaves that to a thread of the module that runs it once the callback has returned
//   (DeferUninitialize), and destroys the backend there.
// - While the callback is registered the backend holds a reference to the module, so that an
//   agent that frees the DLL without Uninitialize leaves EventCallback mapped for the library.
#ifndef ZORV_BRCM_BRCM_BACKEND_H
#define ZORV_BRCM_BRCM_BACKEND_H

#include <atomic>
#include <cstdint>

#include "brcm/brcm_library.h"
#include "brcm/brcm_records.h"
#include "netdetect/ELWAWLAN.h"
#include "backend/init_state.h"
#include "platform/platform.h"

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
    long LocateAdapters();
    int FindNetDetectAdapter(BrcmAdapterList* list, unsigned int* handle);
    long RegisterQvrsCallback();
    void UnRegisterQvrsCallback();

private:
    friend void EventCallback(const BrcmEventData* event, void* context);

    // The one answer of slots 3, 4 and 10, and the one answer of the Remote Wake slots.
    static int AnswerZero();
    static long NotSupported();

    // Forgets the located adapters, so that the next query locates them again; a discovery in
    // progress becomes stale.
    void ResetDiscovery();
    uint32_t DiscoveryGeneration();
    // Records what a discovery that began at `generation` found, the adapters-located flag
    // last, unless it is stale; false when it was.
    bool Publish(uint32_t generation, uint32_t netDetectSupported, uint32_t handle);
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
