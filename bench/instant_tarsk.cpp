// instant_tarsk.cpp - a TarskApi.dll for the benchmarks whose every entry point returns at once:
// what a typed call costs is then the call channel's own cost, with nothing of a library's.
// Every state query answers 1; the adapter list and the wake data are never asked for.
#include <cstdint>

#include "wlanlib/tarsk_records.h"

using namespace netDetect;

#define INSTANT_EXPORT extern "C" __declspec(dllexport)

INSTANT_EXPORT long WifiSetNetDetectState(uint32_t, uint32_t, WifiRecordHeader*, WifiNetDetectParams*) { return 0; }
INSTANT_EXPORT long GetAdapterFeaturesEx(uint32_t, void*) { return 0; }
INSTANT_EXPORT long GetAdapterFeatures(uint32_t, WifiAdapterFeatures*) { return 0; }
INSTANT_EXPORT long WifiGetAdapterList(WifiRecordHeader*, WifiAdapterList** list) {
    if (list != nullptr) *list = nullptr;
    return 0;
}
INSTANT_EXPORT long FreeListMemory(void*) { return 0; }
INSTANT_EXPORT long UninitializeTarskApi() { return 0; }
INSTANT_EXPORT long WifiIsNetDetectSupported(uint32_t) { return 1; }
INSTANT_EXPORT long WifiQueryWakeData(uint32_t, WifiRecordHeader*, WifiWakeData** wake) {
    if (wake != nullptr) *wake = nullptr;
    return 0;
}
INSTANT_EXPORT long RegisterHalvexCallback(WifiCallbackRegistration*) { return 0; }
INSTANT_EXPORT long DeregisterHalvexCallback(TarskEventCallback) { return 0; }
INSTANT_EXPORT long WifiGetDeviceInfo(uint32_t, WifiRecordHeader*, WifiDeviceInfo*) { return 0; }
INSTANT_EXPORT long WifiGetTcpipConfigInfo(uint32_t, WifiRecordHeader*, WifiTcpipConfigInfo*) { return 0; }
INSTANT_EXPORT long WifiSetRemoteWakeConfiguration(uint32_t, WifiRecordHeader*, void*) { return 0; }
INSTANT_EXPORT long WifiIsRemoteWakeSupported(uint32_t) { return 1; }
INSTANT_EXPORT long WifiSetRemoteWakeArpOffload(uint32_t, WifiRecordHeader*, WifiArpOffloadInfo*) { return 0; }
INSTANT_EXPORT long WifiGetRemoteWakeVersionInfo(uint32_t, WifiRecordHeader*, WifiRemoteWakeVersionInfo*) { return 0; }
INSTANT_EXPORT long GetAssociationStatus(uint32_t, uint32_t* status) { return *status = 1, 0; }
INSTANT_EXPORT long GetAdapterHWStatus(uint64_t* status) { return *status = 1, 0; }
INSTANT_EXPORT long GetAdapterState(uint32_t, uint32_t* state) { return *state = 1, 0; }
INSTANT_EXPORT long GetHwRadioState(uint32_t, uint32_t* state) { return *state = 1, 0; }
INSTANT_EXPORT long GetRadioState(uint32_t, uint32_t* state) { return *state = 1, 0; }
