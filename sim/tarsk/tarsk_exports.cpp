// tarsk_exports.cpp - the entry points of the simulated TarskApi.dll under the library's names.
//
// Each export forwards to its working part in tarsk_sim.cpp. A variant build defines
// ZORV_SIM_OMIT_<entry point> to leave one export out, or ZORV_SIM_OMIT_RemoteWake to leave
// out the four Remote Wake entry points together, so that the loader's missing-entry paths
// can be tested against a library that really lacks them.
#include <type_traits>

#include "platform/portability.h"
#include "tarsk_sim.h"
#include "wlanlib/tarsk_entry_points.h"

namespace ts = zorv::tarsksim;
using namespace netDetect;

#define TARSK_EXPORT ZORV_DLL_EXPORT
// Each export has exactly the signature through which the module's loader calls it.
#define TARSK_SIGNATURE(name) \
    static_assert(std::is_same_v<decltype(&::name), netDetect::tarsk::name>, #name " differs from the module's signature")

#ifndef ZORV_SIM_OMIT_WifiSetNetDetectState
TARSK_EXPORT long WifiSetNetDetectState(uint32_t adapter, uint32_t state, WifiRecordHeader* header,
                                        WifiNetDetectParams* params) {
    return ts::WifiSetNetDetectState(adapter, state, header, params);
}
TARSK_SIGNATURE(WifiSetNetDetectState);
#endif
#ifndef ZORV_SIM_OMIT_GetAdapterFeaturesEx
TARSK_EXPORT long GetAdapterFeaturesEx(uint32_t adapter, void* features) {
    return ts::GetAdapterFeaturesEx(adapter, features);
}
TARSK_SIGNATURE(GetAdapterFeaturesEx);
#endif
#ifndef ZORV_SIM_OMIT_GetAdapterFeatures
TARSK_EXPORT long GetAdapterFeatures(uint32_t adapter, WifiAdapterFeatures* features) {
    return ts::GetAdapterFeatures(adapter, features);
}
TARSK_SIGNATURE(GetAdapterFeatures);
#endif
#ifndef ZORV_SIM_OMIT_WifiGetAdapterList
TARSK_EXPORT long WifiGetAdapterList(WifiRecordHeader* header, WifiAdapterList** list) {
    return ts::WifiGetAdapterList(header, list);
}
TARSK_SIGNATURE(WifiGetAdapterList);
#endif
#ifndef ZORV_SIM_OMIT_FreeListMemory
TARSK_EXPORT long FreeListMemory(void* memory) { return ts::FreeListMemory(memory); }
TARSK_SIGNATURE(FreeListMemory);
#endif
#ifndef ZORV_SIM_OMIT_UninitializeTarskApi
TARSK_EXPORT long UninitializeTarskApi() { return ts::UninitializeTarskApi(); }
TARSK_SIGNATURE(UninitializeTarskApi);
#endif
#ifndef ZORV_SIM_OMIT_WifiIsNetDetectSupported
TARSK_EXPORT long WifiIsNetDetectSupported(uint32_t adapter) { return ts::WifiIsNetDetectSupported(adapter); }
TARSK_SIGNATURE(WifiIsNetDetectSupported);
#endif
#ifndef ZORV_SIM_OMIT_WifiQueryWakeData
TARSK_EXPORT long WifiQueryWakeData(uint32_t adapter, WifiRecordHeader* header, WifiWakeData** wakeData) {
    return ts::WifiQueryWakeData(adapter, header, wakeData);
}
TARSK_SIGNATURE(WifiQueryWakeData);
#endif
#ifndef ZORV_SIM_OMIT_RegisterHalvexCallback
TARSK_EXPORT long RegisterHalvexCallback(WifiCallbackRegistration* registration) {
    return ts::RegisterHalvexCallback(registration);
}
TARSK_SIGNATURE(RegisterHalvexCallback);
#endif
#ifndef ZORV_SIM_OMIT_DeregisterHalvexCallback
TARSK_EXPORT long DeregisterHalvexCallback(TarskEventCallback callback) { return ts::DeregisterHalvexCallback(callback); }
TARSK_SIGNATURE(DeregisterHalvexCallback);
#endif
#ifndef ZORV_SIM_OMIT_WifiGetTcpipConfigInfo
TARSK_EXPORT long WifiGetTcpipConfigInfo(uint32_t adapter, WifiRecordHeader* header, WifiTcpipConfigInfo* info) {
    return ts::WifiGetTcpipConfigInfo(adapter, header, info);
}
TARSK_SIGNATURE(WifiGetTcpipConfigInfo);
#endif
#ifndef ZORV_SIM_OMIT_WifiGetDeviceInfo
TARSK_EXPORT long WifiGetDeviceInfo(uint32_t adapter, WifiRecordHeader* header, WifiDeviceInfo* info) {
    return ts::WifiGetDeviceInfo(adapter, header, info);
}
TARSK_SIGNATURE(WifiGetDeviceInfo);
#endif
#ifndef ZORV_SIM_OMIT_GetAssociationStatus
TARSK_EXPORT long GetAssociationStatus(uint32_t adapter, uint32_t* status) {
    return ts::GetAssociationStatus(adapter, status);
}
TARSK_SIGNATURE(GetAssociationStatus);
#endif
#ifndef ZORV_SIM_OMIT_GetAdapterHWStatus
TARSK_EXPORT long GetAdapterHWStatus(uint64_t* slot) { return ts::GetAdapterHWStatus(slot); }
TARSK_SIGNATURE(GetAdapterHWStatus);
#endif
#ifndef ZORV_SIM_OMIT_GetAdapterState
TARSK_EXPORT long GetAdapterState(uint32_t adapter, uint32_t* state) { return ts::GetAdapterState(adapter, state); }
TARSK_SIGNATURE(GetAdapterState);
#endif
#ifndef ZORV_SIM_OMIT_GetHwRadioState
TARSK_EXPORT long GetHwRadioState(uint32_t adapter, uint32_t* state) { return ts::GetHwRadioState(adapter, state); }
TARSK_SIGNATURE(GetHwRadioState);
#endif
#ifndef ZORV_SIM_OMIT_GetRadioState
TARSK_EXPORT long GetRadioState(uint32_t adapter, uint32_t* state) { return ts::GetRadioState(adapter, state); }
TARSK_SIGNATURE(GetRadioState);
#endif

#ifndef ZORV_SIM_OMIT_RemoteWake
TARSK_EXPORT long WifiIsRemoteWakeSupported(uint32_t adapter) { return ts::WifiIsRemoteWakeSupported(adapter); }
TARSK_SIGNATURE(WifiIsRemoteWakeSupported);
TARSK_EXPORT long WifiGetRemoteWakeVersionInfo(uint32_t adapter, WifiRecordHeader* header,
                                               WifiRemoteWakeVersionInfo* info) {
    return ts::WifiGetRemoteWakeVersionInfo(adapter, header, info);
}
TARSK_SIGNATURE(WifiGetRemoteWakeVersionInfo);
TARSK_EXPORT long WifiSetRemoteWakeConfiguration(uint32_t adapter, WifiRecordHeader* header, void* block) {
    return ts::WifiSetRemoteWakeConfiguration(adapter, header, block);
}
TARSK_SIGNATURE(WifiSetRemoteWakeConfiguration);
TARSK_EXPORT long WifiSetRemoteWakeArpOffload(uint32_t adapter, WifiRecordHeader* header, WifiArpOffloadInfo* info) {
    return ts::WifiSetRemoteWakeArpOffload(adapter, header, info);
}
TARSK_SIGNATURE(WifiSetRemoteWakeArpOffload);
#endif
