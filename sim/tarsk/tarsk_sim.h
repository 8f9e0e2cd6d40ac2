// tarsk_sim.h - the working parts of the simulated TarskApi.dll, one function per entry point.
//
// tarsk_exports.cpp exports these under the library's names (leaving out the ones a variant
// build omits); tarsk_sim.cpp implements them on the simulator core: every call is journaled
// with its arguments and the records it was handed, the scenario's fault rules apply, lists and
// wake data are tracked until they come back through FreeListMemory. Kept free of the JSON
// header so that each variant build compiles only the small export file.
#ifndef ZORV_SIM_TARSK_SIM_H
#define ZORV_SIM_TARSK_SIM_H

#include <cstdint>

#include "wlanlib/tarsk_records.h"

namespace zorv::tarsksim {

using netDetect::WifiAdapterFeatures;
using netDetect::WifiAdapterList;
using netDetect::WifiArpOffloadInfo;
using netDetect::WifiCallbackRegistration;
using netDetect::WifiDeviceInfo;
using netDetect::WifiNetDetectParams;
using netDetect::WifiRecordHeader;
using netDetect::WifiRemoteWakeVersionInfo;
using netDetect::WifiTcpipConfigInfo;
using netDetect::WifiWakeData;

long WifiGetAdapterList(WifiRecordHeader* header, WifiAdapterList** list);
long FreeListMemory(void* memory);
long WifiIsNetDetectSupported(uint32_t adapter);
long WifiIsRemoteWakeSupported(uint32_t adapter);
long GetAdapterFeatures(uint32_t adapter, WifiAdapterFeatures* features);
long GetAdapterFeaturesEx(uint32_t adapter, void* features);
long WifiSetNetDetectState(uint32_t adapter, uint32_t state, WifiRecordHeader* header,
                           WifiNetDetectParams* params);
long WifiQueryWakeData(uint32_t adapter, WifiRecordHeader* header, WifiWakeData** wakeData);
long RegisterHalvexCallback(WifiCallbackRegistration* registration);
long DeregisterHalvexCallback(netDetect::TarskEventCallback callback);
long WifiGetTcpipConfigInfo(uint32_t adapter, WifiRecordHeader* header, WifiTcpipConfigInfo* info);
long WifiGetDeviceInfo(uint32_t adapter, WifiRecordHeader* header, WifiDeviceInfo* info);
long WifiSetRemoteWakeConfiguration(uint32_t adapter, WifiRecordHeader* header, void* block);
long WifiSetRemoteWakeArpOffload(uint32_t adapter, WifiRecordHeader* header, WifiArpOffloadInfo* info);
long WifiGetRemoteWakeVersionInfo(uint32_t adapter, WifiRecordHeader* header,
                                  WifiRemoteWakeVersionInfo* info);
long GetAssociationStatus(uint32_t adapter, uint32_t* status);
long GetAdapterState(uint32_t adapter, uint32_t* state);
long GetHwRadioState(uint32_t adapter, uint32_t* state);
long GetRadioState(uint32_t adapter, uint32_t* state);
long GetAdapterHWStatus(uint64_t* slot);
long UninitializeTarskApi();

}  // namespace zorv::tarsksim

#endif
