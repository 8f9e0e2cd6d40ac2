// brcm_sim.h - the working parts of the simulated bcmwlapiu.dll, one function per entry point.
//
// brcm_exports.cpp exports these under the library's D3OPS names (leaving out the one a variant
// build omits); brcm_sim.cpp implements them on the simulator core. Kept free of the JSON header
// so that each variant build compiles only the small export file.
#ifndef ZORV_SIM_BRCM_SIM_H
#define ZORV_SIM_BRCM_SIM_H

#include <cstdint>

// The records by name only: the simulator reads and writes them by byte offset, independently
// of the module's declarations, so that a wrong layout in the module shows up in the tests. The
// entry points still take pointers to these (incomplete) types, so that each has exactly the
// function type through which the module calls it.
namespace netDetect {
struct BrcmAdapterList;
struct BrcmAdapterFeatures;
struct BrcmNetDetectParams;
struct BrcmWakeData;
struct BrcmCallbackRegistration;
struct BrcmEventData;
}  // namespace netDetect

namespace zorv::brcmsim {

using EventCallbackFn = void (*)(const netDetect::BrcmEventData* eventData, void* context);

long GetAPIVersion(uint32_t* version);
long Initialize();
long Uninitialize();
long GetAdapterList(netDetect::BrcmAdapterList* list, uint32_t* size);
long GetAdapterFeaturesEx(uint32_t handle, netDetect::BrcmAdapterFeatures* features);
long WifiSetNetDetectState(uint32_t handle, uint32_t enable, netDetect::BrcmNetDetectParams* params);
long WifiQueryWakeData(uint32_t handle, netDetect::BrcmWakeData* wakeData);
long RegisterCallback(netDetect::BrcmCallbackRegistration* registration);
long DeregisterCallback(EventCallbackFn callback);

}  // namespace zorv::brcmsim

#endif
