// brcm_library.cpp - loading bcmwlapiu.dll, resolving its entry points, and the call wrappers
// (each through CallForeign: the library is built with Microsoft's compiler).
#include "brcm/brcm_library.h"

#include "netdetect/ELWAWLAN.h"
#include "backend/exception_guard.h"
#include "platform/result_codes.h"

namespace netDetect {

namespace {

// Resolution order; the position decides the missing-entry code.
constexpr const char* kEntryNames[BrcmLibrary::kEntryCount] = {
    "D3OPSGetAPIVersion",        "D3OPSInitialize",        "D3OPSUninitialize",
    "D3OPSGetAdapterList",       "D3OPSGetAdapterFeaturesEx", "D3OPSWifiSetNetDetectState",
    "D3OPSWifiQueryWakeData",    "D3OPSRegisterCallback",  "D3OPSDeregisterCallback"};

}  // namespace

long BrcmLibrary::Bind() {
    module_.Reset(zorv::platform::LoadLibrary(kBrcmLibraryPath));
    if (!module_) return zorv::platform::kErrorFileNotFound;
    for (unsigned k = 0; k < kEntryCount; ++k) {
        entries_[k] = zorv::platform::GetProcAddress(module_.Get(), kEntryNames[k]);
        if (entries_[k] == nullptr) {
            Unbind();
            return ND_E_MISSING_ENTRY_01 + static_cast<long>(k);
        }
    }
    return 0;
}

void BrcmLibrary::Unbind() {
    ClearEntries();
    module_.Reset();
}

void BrcmLibrary::ClearEntries() {
    for (void*& entry : entries_) entry = nullptr;
}

long BrcmLibrary::Initialize() {
    auto fn = Get<D3OPSInitializeFn>(kInitialize);
    return fn ? CallForeign([&] { return fn(); }) : ND_E_NO_ENTRY_POINT;
}

long BrcmLibrary::Uninitialize() {
    auto fn = Get<D3OPSUninitializeFn>(kUninitialize);
    return fn ? CallForeign([&] { return fn(); }) : ND_E_NO_ENTRY_POINT;
}

long BrcmLibrary::GetAdapterList(BrcmAdapterList* list, uint32_t* bytes) {
    auto fn = Get<D3OPSGetAdapterListFn>(kGetAdapterList);
    return fn ? CallForeign([&] { return fn(list, bytes); }) : ND_E_NO_ENTRY_POINT;
}

long BrcmLibrary::GetAdapterFeaturesEx(uint32_t handle, BrcmAdapterFeatures* features) {
    auto fn = Get<D3OPSGetAdapterFeaturesExFn>(kGetAdapterFeaturesEx);
    return fn ? CallForeign([&] { return fn(handle, features); }) : ND_E_NO_ENTRY_POINT;
}

long BrcmLibrary::WifiSetNetDetectState(uint32_t handle, uint32_t enable, BrcmNetDetectParams* params) {
    auto fn = Get<D3OPSWifiSetNetDetectStateFn>(kWifiSetNetDetectState);
    return fn ? CallForeign([&] { return fn(handle, enable, params); }) : ND_E_NO_ENTRY_POINT;
}

long BrcmLibrary::WifiQueryWakeData(uint32_t handle, BrcmWakeData* wakeData) {
    auto fn = Get<D3OPSWifiQueryWakeDataFn>(kWifiQueryWakeData);
    return fn ? CallForeign([&] { return fn(handle, wakeData); }) : ND_E_NO_ENTRY_POINT;
}

long BrcmLibrary::RegisterCallback(BrcmCallbackRegistration* registration) {
    auto fn = Get<D3OPSRegisterCallbackFn>(kRegisterCallback);
    return fn ? CallForeign([&] { return fn(registration); }) : ND_E_NO_ENTRY_POINT;
}

long BrcmLibrary::DeregisterCallback(BrcmEventCallback callback) {
    auto fn = Get<D3OPSDeregisterCallbackFn>(kDeregisterCallback);
    return fn ? CallForeign([&] { return fn(callback); }) : ND_E_NO_ENTRY_POINT;
}

}  // namespace netDetect
