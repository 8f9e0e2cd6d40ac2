// settings.h - ProductSettings, the one process-wide settings record: plain data that RegInit
// (config/settings_reader.h) fills and every layer may read; it includes nothing of the module's.
//
// Only LoggingEnabled and LoggingLevel drive the module (TraceLog reads them on every call from
// any thread: relaxed atomics); RegInit sets them to 5 and 6 while it reads. The record is
// constant-initialized, to the defaults except PeriodicWakePref 2, NetDetectPref 1,
// RemoteWakePref 1 and AudioDelayMilliSeconds 4000. The whitelist keeps at most kWhiteListSlots
// entries; slots past the last read's count keep what an earlier read left.
#ifndef ZORV_SETTINGS_SETTINGS_H
#define ZORV_SETTINGS_SETTINGS_H

#include <atomic>
#include <cstdint>


namespace netDetect {

constexpr unsigned kPortTextBytes = 256;
constexpr unsigned kMediaTextBytes = 260;
constexpr unsigned kWhiteListSlots = 10;
constexpr unsigned kWhiteListEntryBytes = 260;

struct ProductSettingsRecord {
    // OEM-only switches and the three feature preferences (0 off, 1 on unless the user says
    // otherwise, 2 off unless the user says otherwise, 3 the built-in default).
    uint32_t NDFFSCoExist = 0;
    uint32_t PeriodicWakePref = 2;
    uint32_t NetDetectPref = 1;
    uint32_t RemoteWakePref = 1;
    // Feature switches from the primary key, as the preferences allow.
    uint32_t PeriodicWakeEnabled = 0;
    uint32_t WakeOnNetworkDetectEnabled = 1;
    uint32_t WakeOnRemoteWakeEnabled = 0;

    uint32_t S3SleepDurationSeconds = 900;
    uint32_t S3SleepDurationNightSeconds = 7200;
    uint32_t S0WakeDurationLimitSeconds = 180;
    uint32_t S0WakeIntervalDutyCyclePercent = 10;
    uint32_t IPConnectDurationSeconds = 10;
    uint32_t S0WakePowerPercent = 5;
    uint32_t DCBatteryThresholdHalt = 15;
    uint32_t DCBatteryThresholdPercent10 = 5400;
    uint32_t DCBatteryThresholdPercent20 = 3600;
    uint32_t DCBatteryThresholdPercent30 = 1800;
    uint32_t DCBatteryThresholdPercent40 = 1200;
    uint32_t DCBatteryThresholdPercent50 = 900;
    uint32_t DCBatteryThresholdPercent60 = 600;
    uint32_t DCBatteryThresholdPercent70 = 300;
    uint32_t DCBatteryThresholdPercent80 = 240;
    uint32_t DCBatteryThresholdPercent90 = 120;
    uint32_t ACBatteryThresholdPercent20 = 1800;
    uint32_t ACBatteryThresholdPercent30 = 900;
    uint32_t ACBatteryThresholdPercent40 = 600;
    uint32_t ACBatteryThresholdPercent50 = 300;
    uint32_t ACBatteryThresholdPercent60 = 240;
    uint32_t ACBatteryThresholdPercent70 = 180;
    uint32_t ACBatteryThresholdPercent80 = 120;
    uint32_t ACBatteryThresholdPercent90 = 60;
    uint32_t ThermalThresholdCentigrade = 50;
    uint32_t NightTimeDuskMinutes = 1140;
    uint32_t NightTimeDawnMinutes = 420;
    // A message is traced when its level is at most this.
    std::atomic<uint32_t> LoggingLevel{4};
    // Bit mask of the trace sinks: 2 log pipe, 4 debugger output, 8 standard output; 0 is off.
    std::atomic<uint32_t> LoggingEnabled{3};
    uint32_t EmailUpdateWaitTimeout = 10;
    uint32_t DaytimeMuteDisabled = 0;
    uint32_t FilterAlienRTCTimer = 1;
    uint32_t NetDetectScanIntervalSeconds = 120;
    uint32_t NetDetectNoWait = 0;
    uint32_t AudioDelayMilliSeconds = 4000;
    uint32_t FFSDaySleepDurationThresholdSeconds = 1200;
    uint32_t NWHWaitMinSeconds = 10;
    uint32_t NWHWaitMinSecondsDT = 30;
    uint32_t IgnoreStaticIP = 0;
    uint32_t IgnoreLANIP = 0;
    uint32_t WiFiB2BEnable = 0;
    // Nonzero turns the range checks off (the preference clamp, the port text check and the
    // IgnoreHID bit still apply).
    uint32_t DebugEnabled = 0;
    uint32_t BiosOrDiskPasswordEnabled = 1;
    uint32_t DisableRemoteWakeOnBattery = 1;
    uint32_t RemoteWakeAutoWakeMinutes = 0;
    uint32_t MediaDownloadThresholdkbps = 100;
    uint32_t EnableDeadmanTimer = 1;
    uint32_t NightFFSTimerValue = 0;
    // Port lists: digits, blanks and control characters only, else empty.
    char MediaSrcPorts[kPortTextBytes] = {};
    char MediaDstPorts[kPortTextBytes] = {};
    uint32_t IgnoreHID = 0;
    uint32_t MaxOutlookPortScanTimeSeconds = 75;
    uint32_t SuspendDelaySeconds = 10;
    uint32_t ThermalThresholdCentigradeSuspend = 47;
    uint32_t ThermalThresholdCentigradeSuspendAC = 40;
    uint32_t EnterpriseMode = 2;
    uint32_t OutlookConnectSeconds = 20;
    uint32_t CustomerSupportChoice = 0;
    char CustomerSupportMedia[kMediaTextBytes] = {};
    uint32_t DisableHibernate = 0;
    uint32_t DisableHybridSleep = 0;
    uint32_t EnableCheckUpdate = 1;
    uint32_t PlatformType = 0;
    // Application names in lower case, letters and digits at both ends.
    char WhiteList[kWhiteListSlots][kWhiteListEntryBytes] = {};
    uint32_t WhiteListCount = 0;
};

extern ProductSettingsRecord ProductSettings;

}  // namespace netDetect

#if defined(ZORV_TESTING)
namespace netDetect::testing {
// Puts ProductSettings back to its initial values. Only while no other thread traces.
void ResetProductSettings();
}  // namespace netDetect::testing
#endif

#endif
