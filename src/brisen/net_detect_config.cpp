// net_detect_config.cpp - arming and clearing Net Detect on the Net Detect adapter of
// ELWAWLANBrisen, with the scan-interval rule, the Remote Wake deconfiguration before arming
// and the agent's power test after it.
#include "brisen/brisen_backend.h"
#include "log/trace.h"
#include "rules/exception_guard.h"
#include "rules/power_test.h"
#include "rules/scan_interval.h"
#include "wlanlib/tarsk_calls.h"

namespace netDetect {

namespace {

constexpr const char* kConfigName = "netDetect::ELWAWLANBrisen::ConfigNetDetectFeature";
constexpr const char* kClearName = "netDetect::ELWAWLANBrisen::ClearNetDetectConfig";

constexpr uint32_t kNetDetectStateArg = 1;

}  // namespace

long ELWAWLANBrisen::ConfigNetDetectFeature(unsigned int waitPeriod, unsigned int scanInterval) {
    return GuardStringExceptions(kConfigName, kNetDetectExceptionLine, ND_E_EXCEPTION, [&]() -> long {
        long state = CheckInitState();
        if (state != 0) return state;
        if (m_AdaptersLocated == 0 && !NetDetectSupported()) return ND_E_NO_ADAPTER;
        if (m_NetDetectSupported == 0) return ND_E_NO_ADAPTER;
        if (!IsValidScanInterval(scanInterval)) {
            TraceLog(6, kConfigName, "Net Detect:  Invalid Scan Time \n");
            return zorv::platform::kErrorInvalidParameter;
        }

        WifiNetDetectParams params{};
        params.ScanInterval = scanInterval;
        params.WaitPeriod = waitPeriod;
        params.EnableA = 1;
        params.EnableB = 1;

        if (m_RemoteWakeConfigured != 0 && DeconfigRW() != 0) {
            TraceLog(6, kConfigName, "Net Detect:  Error Disabling RW before enabling B2B");
            return ND_E_DRIVER_CALL_FAILED;
        }

        WifiRecordHeader header = MakeHeader(kNetDetectHeaderVersion, kNetDetectParamsRecordSize);
        TraceLog(6, kConfigName, "Net Detect:  Before Wait Period=%dseconds, Scan Interval = %dseconds\n",
                 static_cast<int>(waitPeriod), static_cast<int>(scanInterval));
        long result = BrisenIntf::WifiSetNetDetectState(m_NetDetectAdapterId, kNetDetectStateArg, &header, &params);
        TraceLog(6, kConfigName, "Net Detect:  After SetNetDetectState \n");
        if (result != 0) {
            TraceLog(3, kConfigName, "Net Detect:  Error Enabling net detect adapter Error=0x%x\\n",
                     static_cast<unsigned>(result));
            return ND_E_DRIVER_CALL_FAILED;
        }

        result = RunPowerTest(m_PowerTestCallback, 1, kConfigName, "Net Detect:  ");
        if (result == 0) m_NetDetectArmed = 1;
        return result;
    });
}

long ELWAWLANBrisen::ClearNetDetectConfig() {
    return GuardStringExceptions(kClearName, kNetDetectExceptionLine, ND_E_EXCEPTION, [&]() -> long {
        long state = CheckInitState();
        if (state != 0) return state;
        if (m_AdaptersLocated == 0 && !NetDetectSupported()) return ND_E_NO_ADAPTER;
        if (m_NetDetectSupported == 0) return ND_E_NO_ADAPTER;

        WifiNetDetectParams params{};
        params.ScanInterval = 0;
        params.WaitPeriod = 10;
        params.EnableA = 0;
        params.EnableB = 0;
        WifiRecordHeader header = MakeHeader(kNetDetectHeaderVersion, kNetDetectParamsRecordSize);
        long result = BrisenIntf::WifiSetNetDetectState(m_NetDetectAdapterId, kNetDetectStateArg, &header, &params);
        if (result == 0) {
            m_NetDetectArmed = 0;
            return 0;
        }
        TraceLog(3, kClearName, "Net Detect:  Error disabling net detect adapter Error=0x%x\\n",
                 static_cast<unsigned>(result));
        return ND_E_DRIVER_CALL_FAILED;
    });
}

}  // namespace netDetect
