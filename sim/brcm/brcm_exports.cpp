// brcm_exports.cpp - the entry points of the simulated bcmwlapiu.dll under the library's names.
//
// Each export forwards to its working part in brcm_sim.cpp. A variant build defines
// ZORV_SIM_OMIT_<entry point> to leave that one export out, so that the loader's missing-entry
// paths can be tested against a library that really lacks it.
#include "brcm_sim.h"
#include "platform/portability.h"

namespace bs = zorv::brcmsim;
using namespace netDetect;   // the record types, by name only (brcm_sim.h)

#define BRCM_EXPORT ZORV_DLL_EXPORT

#ifndef ZORV_SIM_OMIT_D3OPSGetAPIVersion
BRCM_EXPORT long D3OPSGetAPIVersion(uint32_t* version) { return bs::GetAPIVersion(version); }
#endif
#ifndef ZORV_SIM_OMIT_D3OPSInitialize
BRCM_EXPORT long D3OPSInitialize() { return bs::Initialize(); }
#endif
#ifndef ZORV_SIM_OMIT_D3OPSUninitialize
BRCM_EXPORT long D3OPSUninitialize() { return bs::Uninitialize(); }
#endif
#ifndef ZORV_SIM_OMIT_D3OPSGetAdapterList
BRCM_EXPORT long D3OPSGetAdapterList(BrcmAdapterList* list, uint32_t* size) { return bs::GetAdapterList(list, size); }
#endif
#ifndef ZORV_SIM_OMIT_D3OPSGetAdapterFeaturesEx
BRCM_EXPORT long D3OPSGetAdapterFeaturesEx(uint32_t handle, BrcmAdapterFeatures* features) {
    return bs::GetAdapterFeaturesEx(handle, features);
}
#endif
#ifndef ZORV_SIM_OMIT_D3OPSWifiSetNetDetectState
BRCM_EXPORT long D3OPSWifiSetNetDetectState(uint32_t handle, uint32_t enable, BrcmNetDetectParams* params) {
    return bs::WifiSetNetDetectState(handle, enable, params);
}
#endif
#ifndef ZORV_SIM_OMIT_D3OPSWifiQueryWakeData
BRCM_EXPORT long D3OPSWifiQueryWakeData(uint32_t handle, BrcmWakeData* wakeData) {
    return bs::WifiQueryWakeData(handle, wakeData);
}
#endif
#ifndef ZORV_SIM_OMIT_D3OPSRegisterCallback
BRCM_EXPORT long D3OPSRegisterCallback(BrcmCallbackRegistration* registration) {
    return bs::RegisterCallback(registration);
}
#endif
#ifndef ZORV_SIM_OMIT_D3OPSDeregisterCallback
BRCM_EXPORT long D3OPSDeregisterCallback(bs::EventCallbackFn callback) { return bs::DeregisterCallback(callback); }
#endif
