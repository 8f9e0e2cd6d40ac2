// brcm_entry_points.h - the nine entry points of Broadcom's wireless library bcmwlapiu.dll: their
// places, signatures and the one list of their exported names, in the order in which the
// binding resolves them. A missing entry point at place k (from 0) fails the binding with
// 0x80040777 + k. The call wrappers (brcm_library.cpp) are written out, one per called entry
// point; D3OPSGetAPIVersion is resolved and never called, and is declared as taking the address
// of a 32-bit version word.
#ifndef ZORV_BRCMLIB_BRCM_ENTRY_POINTS_H
#define ZORV_BRCMLIB_BRCM_ENTRY_POINTS_H

#include <cstdint>
#include <iterator>

#include "brcmlib/brcm_records.h"

namespace netDetect {

// Each entry point's place: in the resolve order and in the bound library's table.
enum BrcmEntryId : unsigned {
    kBrcmGetAPIVersion = 0,
    kBrcmInitialize = 1,
    kBrcmUninitialize = 2,
    kBrcmGetAdapterList = 3,
    kBrcmGetAdapterFeaturesEx = 4,
    kBrcmWifiSetNetDetectState = 5,
    kBrcmWifiQueryWakeData = 6,
    kBrcmRegisterCallback = 7,
    kBrcmDeregisterCallback = 8,
};
inline constexpr unsigned kBrcmEntryPointCount = 9;

// The library's signatures.
namespace brcm {
using GetAPIVersion = long (*)(uint32_t* version);
using Initialize = long (*)();
using Uninitialize = long (*)();
using GetAdapterList = long (*)(BrcmAdapterList* list, uint32_t* bytes);
using GetAdapterFeaturesEx = long (*)(uint32_t handle, BrcmAdapterFeatures* features);
using WifiSetNetDetectState = long (*)(uint32_t handle, uint32_t enable, BrcmNetDetectParams* params);
using WifiQueryWakeData = long (*)(uint32_t handle, BrcmWakeData* wakeData);
using RegisterCallback = long (*)(BrcmCallbackRegistration* registration);
using DeregisterCallback = long (*)(BrcmEventCallback callback);
}  // namespace brcm

struct BrcmEntryPoint {
    BrcmEntryId id;
    const char* name;
};

// The list, in resolve order.
inline constexpr BrcmEntryPoint kBrcmEntryPoints[] = {
    {kBrcmGetAPIVersion, "D3OPSGetAPIVersion"},
    {kBrcmInitialize, "D3OPSInitialize"},
    {kBrcmUninitialize, "D3OPSUninitialize"},
    {kBrcmGetAdapterList, "D3OPSGetAdapterList"},
    {kBrcmGetAdapterFeaturesEx, "D3OPSGetAdapterFeaturesEx"},
    {kBrcmWifiSetNetDetectState, "D3OPSWifiSetNetDetectState"},
    {kBrcmWifiQueryWakeData, "D3OPSWifiQueryWakeData"},
    {kBrcmRegisterCallback, "D3OPSRegisterCallback"},
    {kBrcmDeregisterCallback, "D3OPSDeregisterCallback"},
};
static_assert(std::size(kBrcmEntryPoints) == kBrcmEntryPointCount, "a row per entry point");

namespace brcm_list {
constexpr bool EachRowAtItsPlace() {
    for (unsigned place = 0; place < kBrcmEntryPointCount; ++place) {
        if (kBrcmEntryPoints[place].id != place) return false;
    }
    return true;
}
static_assert(EachRowAtItsPlace(), "the places are the resolve order");
}  // namespace brcm_list

}  // namespace netDetect

#endif
