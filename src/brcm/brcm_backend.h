// brcm_backend.h - ELWAWLANBRCM, the backend for Broadcom's wireless library bcmwlapiu.dll.
//
// The facade creates it when the maker's library is not installed and Broadcom's file exists.
// It offers Net Detect only and calls the library directly on the agent's thread; the
// initialization lock guards the state and is held by Initialize and Uninitialize throughout.
// Decisions (none leaves a library loaded or a callback armed):
// - A string exception out of Initialize ends like its other failures (state 3, unloaded); one
//   out of Uninitialize still unloads before state 0.
// - Every failure after the event registration deregisters before unloading, since the facade
//   then deletes the backend that the registration names; EventCallback ignores a null event.
// - Discovery publishes the adapters-located flag last and clears only when it gets no answer.
// - ConfigRW and GetBlobandARPVerInfo keep the base class's answer, ND_E_NOT_INITIALIZED; the
//   other Remote Wake slots answer "not supported".
#ifndef ZORV_BRCM_BRCM_BACKEND_H
#define ZORV_BRCM_BRCM_BACKEND_H

#include <atomic>
#include <cstdint>

#include "brcm/brcm_library.h"
#include "brcm/brcm_records.h"
#include "convention/init_state.h"
#include "netdetect/ELWAWLAN.h"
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

    // Forgets the located adapters, so that the next query locates them again.
    void ResetDiscovery();
    // Records what a discovery found, the adapters-located flag last.
    void Publish(uint32_t netDetectSupported, uint32_t handle);
    // Deregisters a callback still registered, unloads the library and ends in `state`
    // (Initialize's failures, Uninitialize's end).
    void Release(InitState state);
    long InitializeLocked(PowerTestCallback callback);
    long UninitializeLocked();

    zorv::platform::CriticalSection m_InitLock;
    InitState m_BrcmInitState = InitState::None;         // under m_InitLock
    std::atomic<uint32_t> m_NetDetectAdapterHandle{0};
    std::atomic<uint32_t> m_AdaptersLocated{0};
    std::atomic<uint32_t> m_NetDetectSupported{0};
    PowerTestCallback m_PowerTestCallback = nullptr;
    BrcmLibrary m_Library;                                // library handle and entry-point table
    bool m_CallbackRegistered = false;                    // under m_InitLock; see Release
};

}  // namespace netDetect

#endif
