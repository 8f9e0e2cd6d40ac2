// tarsk_entry_points.h - the entry points of the maker's wireless library TarskApi.dll: their
// signatures, their call IDs and the table that holds them once the library is loaded.
//
// A call ID names both a request of the call thread and the entry point it calls; IDs 0 to 20
// are the 21 entry points, 21 is the load of the library itself. TarskEntryTable has one slot
// per entry point, indexed by call ID. Every entry point returns a 32-bit result.
#ifndef ZORV_WLANLIB_TARSK_ENTRY_POINTS_H
#define ZORV_WLANLIB_TARSK_ENTRY_POINTS_H

#include <cstdint>

#include "wlanlib/tarsk_records.h"

namespace netDetect {

enum TarskCallId : uint32_t {
    kCallWifiSetNetDetectState = 0,
    kCallGetAdapterFeaturesEx = 1,
    kCallGetAdapterFeatures = 2,
    kCallWifiGetAdapterList = 3,
    kCallFreeListMemory = 4,
    kCallUninitializeTarskApi = 5,
    kCallWifiIsNetDetectSupported = 6,
    kCallWifiQueryWakeData = 7,
    kCallRegisterHalvexCallback = 8,
    kCallDeregisterHalvexCallback = 9,
    kCallWifiGetDeviceInfo = 10,
    kCallWifiGetTcpipConfigInfo = 11,
    kCallWifiSetRemoteWakeConfiguration = 12,
    kCallWifiIsRemoteWakeSupported = 13,
    kCallWifiSetRemoteWakeArpOffload = 14,
    kCallWifiGetRemoteWakeVersionInfo = 15,
    kCallGetAssociationStatus = 16,
    kCallGetAdapterHWStatus = 17,
    kCallGetAdapterState = 18,
    kCallGetHwRadioState = 19,
    kCallGetRadioState = 20,
    kCallLoadTarskApi = 21,
};
inline constexpr unsigned kTarskEntryPointCount = 21;

namespace tarsk {
// The entry points' signatures, by name.
using WifiSetNetDetectState = long (*)(uint32_t adapterId, uint32_t state, WifiRecordHeader* header,
                                       WifiNetDetectParams* params);
using GetAdapterFeaturesEx = long (*)(uint32_t adapterId, void* record);
using GetAdapterFeatures = long (*)(uint32_t adapterId, WifiAdapterFeatures* features);
using WifiGetAdapterList = long (*)(WifiRecordHeader* header, WifiAdapterList** list);
using FreeListMemory = long (*)(void* memory);
using UninitializeTarskApi = long (*)();
using WifiIsNetDetectSupported = long (*)(uint32_t adapterId);
using WifiQueryWakeData = long (*)(uint32_t adapterId, WifiRecordHeader* header, WifiWakeData** wakeData);
using RegisterHalvexCallback = long (*)(WifiCallbackRegistration* registration);
using DeregisterHalvexCallback = long (*)(TarskEventCallback callback);
using WifiGetDeviceInfo = long (*)(uint32_t adapterId, WifiRecordHeader* header, WifiDeviceInfo* info);
using WifiGetTcpipConfigInfo = long (*)(uint32_t adapterId, WifiRecordHeader* header,
                                        WifiTcpipConfigInfo* info);
using WifiSetRemoteWakeConfiguration = long (*)(uint32_t adapterId, WifiRecordHeader* header, void* block);
using WifiIsRemoteWakeSupported = long (*)(uint32_t adapterId);
using WifiSetRemoteWakeArpOffload = long (*)(uint32_t adapterId, WifiRecordHeader* header,
                                             WifiArpOffloadInfo* info);
using WifiGetRemoteWakeVersionInfo = long (*)(uint32_t adapterId, WifiRecordHeader* header,
                                              WifiRemoteWakeVersionInfo* info);
using GetAssociationStatus = long (*)(uint32_t adapterId, uint32_t* status);
using GetAdapterHWStatus = long (*)(uint64_t* status);
using GetAdapterState = long (*)(uint32_t adapterId, uint32_t* state);
using GetHwRadioState = long (*)(uint32_t adapterId, uint32_t* state);
using GetRadioState = long (*)(uint32_t adapterId, uint32_t* state);
}  // namespace tarsk

// The exported name of each entry point, by call ID.
inline constexpr const char* kTarskEntryPointNames[kTarskEntryPointCount] = {
    "WifiSetNetDetectState",        "GetAdapterFeaturesEx",        "GetAdapterFeatures",
    "WifiGetAdapterList",           "FreeListMemory",              "UninitializeTarskApi",
    "WifiIsNetDetectSupported",     "WifiQueryWakeData",           "RegisterHalvexCallback",
    "DeregisterHalvexCallback",     "WifiGetDeviceInfo",           "WifiGetTcpipConfigInfo",
    "WifiSetRemoteWakeConfiguration", "WifiIsRemoteWakeSupported", "WifiSetRemoteWakeArpOffload",
    "WifiGetRemoteWakeVersionInfo", "GetAssociationStatus",        "GetAdapterHWStatus",
    "GetAdapterState",              "GetHwRadioState",             "GetRadioState",
};

// The order in which the loader resolves the entry points. The first 17 are required: a
// missing one at place n (1-based) fails the load with 0x80040777 + n - 1. The last four, the
// Remote Wake entry points, may be missing.
inline constexpr unsigned kTarskRequiredEntryPointCount = 17;
inline constexpr TarskCallId kTarskResolveOrder[kTarskEntryPointCount] = {
    kCallWifiSetNetDetectState,   kCallGetAdapterFeaturesEx,     kCallGetAdapterFeatures,
    kCallWifiGetAdapterList,      kCallFreeListMemory,           kCallUninitializeTarskApi,
    kCallWifiIsNetDetectSupported, kCallWifiQueryWakeData,       kCallRegisterHalvexCallback,
    kCallDeregisterHalvexCallback, kCallWifiGetTcpipConfigInfo,  kCallWifiGetDeviceInfo,
    kCallGetAssociationStatus,    kCallGetAdapterHWStatus,       kCallGetAdapterState,
    kCallGetHwRadioState,         kCallGetRadioState,            kCallWifiIsRemoteWakeSupported,
    kCallWifiGetRemoteWakeVersionInfo, kCallWifiSetRemoteWakeConfiguration,
    kCallWifiSetRemoteWakeArpOffload,
};

// One slot per entry point, by call ID; all null while the library is not loaded.
struct TarskEntryTable {
    void* Slots[kTarskEntryPointCount];
};

}  // namespace netDetect

#endif
