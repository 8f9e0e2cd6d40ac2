// tarsk_exports.cpp - the entry points of the simulated TarskApi.dll under the library's names.
//
// Each export forwards to its working part in tarsk_sim.cpp. A variant build defines
// ZORV_SIM_OMIT_<entry point> to leave one export out, or ZORV_SIM_OMIT_RemoteWake to leave
// out the four Remote Wake entry points together, so that the loader's missing-entry paths
// can be tested against a library that really lacks them.
#include "platform/portability.h"
#include "tarsk_sim.h"

namespace ts = zorv::tarsksim;
using namespace netDetect;   // the record types, by name only (tarsk_layout.h)

// Gives the entry points their typed signatures and passes the arguments unchanged to the
// functions of the same name in ts, whose result goes straight back. Journaling, fault rules and
// pointer checks happen there. The record types are only declared, so no code here can look inside
// a record.
#define TARSK_EXPORT ZORV_DLL_EXPORT

#ifndef ZORV_SIM_OMIT_WifiSetNetDetectState
TARSK_EXPORT long WifiSetNetDetectState(uint32_t adapter, uint32_t state, WifiRecordHeader* header,
                                        WifiNetDetectParams* params) {
    return ts::WifiSetNetDetectState(adapter, state, header, params);
}
#endif
#ifndef ZORV_SIM_OMIT_GetAdapterFeaturesEx
// The record is journaled only as null or not, and its bytes stay untouched even on success.
TARSK_EXPORT long GetAdapterFeaturesEx(uint32_t adapter, void* features) {
    return ts::GetAdapterFeaturesEx(adapter, features);
}
#endif
#ifndef ZORV_SIM_OMIT_GetAdapterFeatures
// Success writes just the four bytes at offset 156; the rest of the caller's record keeps its
// contents.
TARSK_EXPORT long GetAdapterFeatures(uint32_t adapter, WifiAdapterFeatures* features) {
    return ts::GetAdapterFeatures(adapter, features);
}
#endif
#ifndef ZORV_SIM_OMIT_WifiGetAdapterList
TARSK_EXPORT long WifiGetAdapterList(WifiRecordHeader* header, WifiAdapterList** list) {
    // A typed pointer-to-pointer does not convert to void** by itself, hence the cast. The list
    // stored there belongs to the caller until FreeListMemory.
    return ts::WifiGetAdapterList(header, reinterpret_cast<void**>(list));
}
#endif
#ifndef ZORV_SIM_OMIT_FreeListMemory
// Takes back wake data as well as lists.
TARSK_EXPORT long FreeListMemory(void* memory) { return ts::FreeListMemory(memory); }
#endif
#ifndef ZORV_SIM_OMIT_UninitializeTarskApi
// Leaves a registered callback and outstanding memory as they are.
TARSK_EXPORT long UninitializeTarskApi() { return ts::UninitializeTarskApi(); }
#endif
#ifndef ZORV_SIM_OMIT_WifiIsNetDetectSupported
// The result is the answer itself, not an error code: 0 means unsupported or unknown adapter.
TARSK_EXPORT long WifiIsNetDetectSupported(uint32_t adapter) { return ts::WifiIsNetDetectSupported(adapter); }
#endif
#ifndef ZORV_SIM_OMIT_WifiQueryWakeData
TARSK_EXPORT long WifiQueryWakeData(uint32_t adapter, WifiRecordHeader* header, WifiWakeData** wakeData) {
    // The wake data stored through this pointer must also be returned through FreeListMemory.
    return ts::WifiQueryWakeData(adapter, header, reinterpret_cast<void**>(wakeData));
}
#endif
#ifndef ZORV_SIM_OMIT_RegisterHalvexCallback
// Callback and context are copied out during the call, so the registration record need not outlive
// it.
TARSK_EXPORT long RegisterHalvexCallback(WifiCallbackRegistration* registration) {
    return ts::RegisterHalvexCallback(registration);
}
#endif
#ifndef ZORV_SIM_OMIT_DeregisterHalvexCallback
// The callback must be the one registered last; another one gets 87 and the registration stays.
TARSK_EXPORT long DeregisterHalvexCallback(ts::EventCallback callback) { return ts::DeregisterHalvexCallback(callback); }
#endif
#ifndef ZORV_SIM_OMIT_WifiGetTcpipConfigInfo
TARSK_EXPORT long WifiGetTcpipConfigInfo(uint32_t adapter, WifiRecordHeader* header, WifiTcpipConfigInfo* info) {
    return ts::WifiGetTcpipConfigInfo(adapter, header, info);
}
#endif
#ifndef ZORV_SIM_OMIT_WifiGetDeviceInfo
TARSK_EXPORT long WifiGetDeviceInfo(uint32_t adapter, WifiRecordHeader* header, WifiDeviceInfo* info) {
    return ts::WifiGetDeviceInfo(adapter, header, info);
}
#endif
#ifndef ZORV_SIM_OMIT_GetAssociationStatus
TARSK_EXPORT long GetAssociationStatus(uint32_t adapter, uint32_t* status) {
    return ts::GetAssociationStatus(adapter, status);
}
#endif
#ifndef ZORV_SIM_OMIT_GetAdapterHWStatus
// Takes no adapter, so no adapter's own fault rules apply.
TARSK_EXPORT long GetAdapterHWStatus(uint64_t* slot) { return ts::GetAdapterHWStatus(slot); }
#endif
#ifndef ZORV_SIM_OMIT_GetAdapterState
TARSK_EXPORT long GetAdapterState(uint32_t adapter, uint32_t* state) { return ts::GetAdapterState(adapter, state); }
#endif
#ifndef ZORV_SIM_OMIT_GetHwRadioState
TARSK_EXPORT long GetHwRadioState(uint32_t adapter, uint32_t* state) { return ts::GetHwRadioState(adapter, state); }
#endif
#ifndef ZORV_SIM_OMIT_GetRadioState
TARSK_EXPORT long GetRadioState(uint32_t adapter, uint32_t* state) { return ts::GetRadioState(adapter, state); }
#endif

#ifndef ZORV_SIM_OMIT_RemoteWake
TARSK_EXPORT long WifiIsRemoteWakeSupported(uint32_t adapter) { return ts::WifiIsRemoteWakeSupported(adapter); }
TARSK_EXPORT long WifiGetRemoteWakeVersionInfo(uint32_t adapter, WifiRecordHeader* header,
                                               WifiRemoteWakeVersionInfo* info) {
    return ts::WifiGetRemoteWakeVersionInfo(adapter, header, info);
}
// The block is untyped here; a non-null one must have 2708 readable bytes, because all of them are
// journaled.
TARSK_EXPORT long WifiSetRemoteWakeConfiguration(uint32_t adapter, WifiRecordHeader* header, void* block) {
    return ts::WifiSetRemoteWakeConfiguration(adapter, header, block);
}
TARSK_EXPORT long WifiSetRemoteWakeArpOffload(uint32_t adapter, WifiRecordHeader* header, WifiArpOffloadInfo* info) {
    return ts::WifiSetRemoteWakeArpOffload(adapter, header, info);
}
#endif
