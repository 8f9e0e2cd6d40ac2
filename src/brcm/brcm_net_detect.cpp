// brcm_net_detect.cpp - the Broadcom backend's Net Detect operations: the support query,
// arming and clearing through D3OPSWifiSetNetDetectState, the wake reason through
// D3OPSWifiQueryWakeData with Broadcom's wake-code mapping, and the answers of the slots this
// backend does not support.
#include "brcm/brcm_backend.h"
#include "log/trace.h"
#include "platform/result_codes.h"
#include "rules/exception_guard.h"
#include "rules/power_test.h"
#include "rules/scan_interval.h"
#include "rules/wake_by_net_detect.h"

namespace netDetect {

namespace {

// Arms, clears and reads back Net Detect by making one library call per operation. Arming,
// clearing and the wake query each check the initialization state first, then need the supported
// flag and adapter handle that discovery stored, and pass the library a record built on their own
// stack. Arming and clearing start discovery themselves when no adapters have been located; the
// wake query does not. A nonzero library result is only logged, and the caller gets the module's
// own code in its place.
constexpr const char* kConfigName = "netDetect::ELWAWLANBRCM::ConfigNetDetectFeature";
constexpr const char* kClearName = "netDetect::ELWAWLANBRCM::ClearNetDetectConfig";
constexpr const char* kWakeName = "netDetect::ELWAWLANBRCM::GetWakeReason";

constexpr uint32_t kClearWaitPeriod = 10;   // what clearing sends as its wait period

// Broadcom's wake code to the module's wake reason; codes without a meaning here are "none".
_ELWA_WAKE_REASON MapBrcmWakeCode(uint32_t code) {
    // Codes 1, 2 and 3 have a reason of their own; any other, such as 0 or 4, becomes
    // ELWA_WAKE_NONE. That is a valid answer, distinct from the ELWA_WAKE_ERROR that GetWakeReason
    // gives when it could not ask the library.
    switch (code) {
        case 1: return ELWA_WAKE_NET_DETECT;
        case 2: return ELWA_WAKE_REASON_8;
        case 3: return ELWA_WAKE_REASON_10;
        default: return ELWA_WAKE_NONE;
    }
}

}  // namespace

// Neither answer looks at the initialization state or the library, so both are the same before,
// during and after initialization.
int ELWAWLANBRCM::AnswerZero() { return 0; }
long ELWAWLANBRCM::NotSupported() { return ND_E_NOT_SUPPORTED; }

long ELWAWLANBRCM::ConfigNetDetectFeature(unsigned int waitPeriod, unsigned int scanInterval) {
    return GuardStringExceptions(kConfigName, kBrcmExceptionLine, ND_E_EXCEPTION, [&]() -> long {
        TraceLog(6, kConfigName, "Net Detect BRCM:  In ConfigNetDetectFeature \n");
        long result = CheckInitState();
        if (result != 0) {
            TraceLog(6, kConfigName, "Net Detect BRCM:  In ConfigNetDetectFeature - Error in Initialization state \n");
            return result;
        }
        if (m_AdaptersLocated.load() == 0) {
            TraceLog(6, kConfigName, "Net Detect BRCM:  In ConfigNetDetectFeature - Locating Adapter \n");
            if (NetDetectSupported() == 0) return ND_E_NO_ADAPTER;
        }
        // This flag is tested even when the adapters were located earlier, since located adapters
        // need not include one with Net Detect. Without the test the handle below could belong to
        // no usable adapter.
        if (m_NetDetectSupported.load() == 0) {
            TraceLog(6, kConfigName, "Net Detect BRCM:  In ConfigNetDetectFeature - No Adapter Supporting ND \n");
            return ND_E_NO_ADAPTER;
        }
        // The interval is checked after the adapter, so a bad interval on a machine without a Net
        // Detect adapter yields ND_E_NO_ADAPTER, not the parameter error.
        if (!IsValidScanInterval(scanInterval)) {   // the wait period is passed on as it is
            TraceLog(6, kConfigName, "Net Detect BRCM:  Invalid Scan Time \n");
            return zorv::platform::kErrorInvalidParameter;
        }

        // The record takes the scan interval before the wait period, the reverse of this method's
        // parameters. A wait of 30 with an accepted interval of 60 is sent as {kBrcmRecordVersion,
        // 60, 30, 0, 1}.
        BrcmNetDetectParams params = {kBrcmRecordVersion, scanInterval, waitPeriod, 0, 1};
        uint32_t handle = m_NetDetectAdapterHandle.load();
        TraceLog(6, kConfigName, "Net Detect BRCM:  Before Wait Period=%dseconds, Scan Interval = %dseconds\n",
                 static_cast<int>(waitPeriod), static_cast<int>(scanInterval));
        TraceLog(6, kConfigName, "Net Detect BRCM:  Before D3OPSWifiSetNetDetectState Handle = 0x%x\n", handle);
        // The enable value travels twice, as the second argument and as the record's last field;
        // both are 1 here and both 0 in ClearNetDetectConfig, and they must change together.
        result = m_Library.WifiSetNetDetectState(handle, 1, &params);
        TraceLog(6, kConfigName, "Net Detect BRCM:  After SetNetDetectState \n");
        if (result != 0) {
            TraceLog(3, kConfigName, "Net Detect BRCM:  Error Enabling net detect adapter Error=0x%x\\n",
                     static_cast<unsigned>(result));
            return ND_E_DRIVER_CALL_FAILED;
        }

        // Net Detect stays armed whatever the power test says.
        result = RunPowerTest(m_PowerTestCallback, 1, kConfigName, "Net Detect BRCM:  ");
        // Unlike the earlier failures, a nonzero result here reaches the caller after the library
        // has accepted the arming.
        if (result != 0) return result;
        TraceLog(6, kConfigName, "Net Detect BRCM:  Leaving ConfigNetDetectFeature \n");
        return 0;
    });
}

long ELWAWLANBRCM::ClearNetDetectConfig() {
    return GuardStringExceptions(kClearName, kBrcmExceptionLine, ND_E_EXCEPTION, [&]() -> long {
        long result = CheckInitState();
        if (result != 0) return result;
        // The order matters: NetDetectSupported runs only when nothing is located yet, and the
        // supported flag is read after it, so it reflects a discovery made just now.
        if ((m_AdaptersLocated.load() == 0 && NetDetectSupported() == 0) || m_NetDetectSupported.load() == 0)
            return ND_E_NO_ADAPTER;
        BrcmNetDetectParams params = {kBrcmRecordVersion, 0, kClearWaitPeriod, 0, 0};
        result = m_Library.WifiSetNetDetectState(m_NetDetectAdapterHandle.load(), 0, &params);
        if (result == 0) return 0;
        TraceLog(3, kClearName, "Net Detect BRCM:  Error disabling net detect adapter Error=0x%x\\n",
                 static_cast<unsigned>(result));
        return ND_E_DRIVER_CALL_FAILED;
    });
}

_ELWA_WAKE_REASON ELWAWLANBRCM::GetWakeReason() {
    return GuardStringExceptions(kWakeName, kBrcmExceptionLine, ELWA_WAKE_ERROR, [&]() -> _ELWA_WAKE_REASON {
        TraceLog(6, kWakeName, "Net Detect BRCM:  In GetWakeReason \n");
        if (CheckInitState() != 0) return ELWA_WAKE_ERROR;
        // Before any discovery has succeeded the answer is therefore an error, even if Net Detect
        // did wake the machine.
        if (m_NetDetectSupported.load() == 0) {   // discovery is not run from here
            TraceLog(6, kWakeName, "Net Detect BRCM:  Unable to find an adapter supporting net detect\n");
            return ELWA_WAKE_ERROR;
        }
        // The wake code starts at 0, so a successful call that leaves it unwritten maps to
        // ELWA_WAKE_NONE rather than to a stray value.
        BrcmWakeData wakeData = {kBrcmRecordVersion, 0, {0, 0}};
        TraceLog(6, kWakeName, "Net Detect BRCM:  In GetWakeReason  about to call D3OPSWiFiQueryWakeData \n");
        long result = m_Library.WifiQueryWakeData(m_NetDetectAdapterHandle.load(), &wakeData);
        if (result != 0) {
            TraceLog(3, kWakeName, "Net Detect BRCM:  Error retrieving the wake reason  Error=0x%x\\n",
                     static_cast<unsigned>(result));
            return ELWA_WAKE_ERROR;
        }
        TraceLog(6, kWakeName, "Net Detect BRCM:  BRCM Wake Reason code=0x%x\n", wakeData.wakeCode);
        _ELWA_WAKE_REASON reason = MapBrcmWakeCode(wakeData.wakeCode);
        TraceLog(6, kWakeName, "Net Detect BRCM:  Leaving GetWakeReason \n");
        return reason;
    });
}

int ELWAWLANBRCM::WakeByNetDetect() { return WakeByNetDetectOf(*this); }

}  // namespace netDetect
