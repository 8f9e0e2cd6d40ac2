// wake_reason.cpp - the wake reason after a wake (GetWakeReason, WakeByNetDetect), the mapping
// of the library's wake codes (also GetRemoteWakeReason's), and the library's bind and unbind
// events (QVRSEventCallback), which reset discovery and tell the agent's bind-event callback.
#include "brisen/brisen_backend.h"
#include "brisen/library_access.h"
#include "log/trace.h"
#include "rules/bind_event_callback.h"
#include "rules/event_callbacks.h"
#include "rules/exception_guard.h"
#include "rules/wake_by_net_detect.h"

namespace netDetect {

namespace {

constexpr const char* kWakeReasonName = "netDetect::ELWAWLANBrisen::GetWakeReason";
constexpr const char* kEventCallbackName = "netDetect::QVRSEventCallback";

}  // namespace

// Shared by GetWakeReason and ReadRemoteWakeReason, so a change here alters both answers. The
// numbers of the codes and of the reasons do not run in step: 4 gives reason 8 and 15 gives reason
// 6. Codes not listed, such as 0 and 14, give ELWA_WAKE_NONE.
_ELWA_WAKE_REASON MapTarskWakeCode(uint32_t wakeCode, bool remoteWakeConfigured) {
    switch (wakeCode) {
        case 1: return ELWA_WAKE_NET_DETECT;
        case 2: return ELWA_WAKE_REASON_2;
        case 3: return ELWA_WAKE_REASON_3;
        case 4: return ELWA_WAKE_REASON_8;
        // Codes 5 to 10 depend on whether Remote Wake was configured. Code 7, for example, gives
        // reason 5 when it was, and otherwise reason 8, the same as code 4.
        case 5: case 6: case 7: case 8: case 9: case 10:
            return remoteWakeConfigured ? ELWA_WAKE_REASON_5 : ELWA_WAKE_REASON_8;
        case 11: return ELWA_WAKE_PACKET;
        case 12: return ELWA_WAKE_REASON_5;
        case 13: return ELWA_WAKE_REASON_10;
        case 15: return ELWA_WAKE_REASON_6;
        case 16: return ELWA_WAKE_REASON_7;
        default: return ELWA_WAKE_NONE;
    }
}

_ELWA_WAKE_REASON ELWAWLANBrisen::GetWakeReason() {
    return GuardStringExceptions(kWakeReasonName, kNetDetectExceptionLine, ELWA_WAKE_ERROR,
                                 [&]() -> _ELWA_WAKE_REASON {
        if (CheckInitState() != 0) return ELWA_WAKE_ERROR;

        // The adapter this walk finds is the one asked; it is recorded for the other operations
        // unless a bind or unbind event came meanwhile.
        const uint32_t generation = DiscoveryGeneration();
        AdapterListRecord list;
        if (ReestablishLibraryContact(kNetDetectHeaderVersion, kWakeReasonName, list) != 0) return ELWA_WAKE_ERROR;
        if (!list) {
            TraceLog(6, kWakeReasonName, "But pAdapterList is NULL\n");
            return ELWA_WAKE_ERROR;
        }
        unsigned int adapterId = 0;
        const bool found = FindNetDetectAdapter(list.Get(), &adapterId);
        PublishNetDetectAdapter(generation, found, adapterId);
        list.Reset();
        if (!found) {
            TraceLog(6, kWakeReasonName, "Net Detect:  Unable to find an adapter supporting net detect\n");
            return ELWA_WAKE_ERROR;
        }

        WifiRecordHeader header = MakeHeader(kNetDetectHeaderVersion, kWakeDataRecordSize);
        WakeDataRecord wakeData;
        long result = BrisenIntf::WifiQueryWakeData(adapterId, &header, wakeData.Put());
        if (result != 0) {
            TraceLog(3, kWakeReasonName, "Net Detect:  Error retrieving the wake reason  Error=0x%x\\n",
                     static_cast<unsigned>(result));
            return ELWA_WAKE_ERROR;
        }
        if (!wakeData) {
            TraceLog(6, kWakeReasonName, "Could not get wake data from Brisen");
            return ELWA_WAKE_ERROR;
        }
        const uint32_t wakeCode = wakeData.Get()->WakeCode;
        TraceLog(6, kWakeReasonName, "Net Detect:  Tarsk Wake Reason code=0x%x\\n", wakeCode);
        _ELWA_WAKE_REASON reason = MapTarskWakeCode(wakeCode, m_RemoteWakeConfigured != 0);
        wakeData.Reset();
        return reason;
    });
}

int ELWAWLANBrisen::WakeByNetDetect() { return WakeByNetDetectOf(*this); }

void QVRSEventCallback(const WifiEventData* event, void* context) {
    if (event == nullptr) return;
    bool bound;
    if (event->EventCode == kTarskBindEvent) {
        TraceLog(6, kEventCallbackName, "Net Detect:  Received BIND event \n");
        bound = true;
    } else if (event->EventCode == kTarskUnbindEvent) {
        TraceLog(6, kEventCallbackName, "Net Detect:  Received UNBIND event \n");
        bound = false;
    } else {
        return;
    }
    auto* backend = static_cast<ELWAWLANBrisen*>(context);
    if (backend == nullptr) return;
    EventScope scope(backend);
    if (!scope.Admitted()) return;   // its Uninitialize has begun: the agent hears no more
    backend->AdaptersChanged();
    CallBindEventCallback(kEventCallbackName, kNetDetectExceptionLine, LoadBindEventCallback(backend->m_BindEventCallback),
                          bound);
}

}  // namespace netDetect
