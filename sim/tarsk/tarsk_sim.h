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

#include "tarsk_layout.h"

namespace zorv::tarsksim {

// Records are passed as their bytes (tarsk_layout.h); the calling convention is that of the
// library's typed pointers.
long WifiGetAdapterList(void* header, void** list);
long FreeListMemory(void* memory);
long WifiIsNetDetectSupported(uint32_t adapter);
long WifiIsRemoteWakeSupported(uint32_t adapter);
long GetAdapterFeatures(uint32_t adapter, void* features);
long GetAdapterFeaturesEx(uint32_t adapter, void* features);
long WifiSetNetDetectState(uint32_t adapter, uint32_t state, void* header, void* params);
long WifiQueryWakeData(uint32_t adapter, void* header, void** wakeData);
long RegisterHalvexCallback(void* registration);
long DeregisterHalvexCallback(EventCallback callback);
long WifiGetTcpipConfigInfo(uint32_t adapter, void* header, void* info);
long WifiGetDeviceInfo(uint32_t adapter, void* header, void* info);
long WifiSetRemoteWakeConfiguration(uint32_t adapter, void* header, void* block);
long WifiSetRemoteWakeArpOffload(uint32_t adapter, void* header, void* info);
long WifiGetRemoteWakeVersionInfo(uint32_t adapter, void* header, void* info);
long GetAssociationStatus(uint32_t adapter, uint32_t* status);
long GetAdapterState(uint32_t adapter, uint32_t* state);
long GetHwRadioState(uint32_t adapter, uint32_t* state);
long GetRadioState(uint32_t adapter, uint32_t* state);
long GetAdapterHWStatus(uint64_t* slot);
long UninitializeTarskApi();

}  // namespace zorv::tarsksim

#endif
