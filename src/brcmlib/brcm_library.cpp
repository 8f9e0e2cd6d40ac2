// brcm_library.cpp - loading bcmwlapiu.dll, resolving its entry points in the list's order, and
// the call wrappers.
#include "brcmlib/brcm_library.h"

#include "netdetect/ELWAWLAN.h"
#include "platform/result_codes.h"
#include "rules/exception_guard.h"

namespace netDetect {

// Turns a library path into a table of callable entry points and sends every call through that
// table. Bind fills the table row by row and stops at the first missing name, undoing the rows
// before it; the wrappers only name a signature and a place, and Call does the lookup. Bind has to
// succeed before a wrapper can reach the library, and after Unbind they all answer
// ND_E_NO_ENTRY_POINT again.
long BrcmLibrary::Bind(const char* path) {
    module_.Reset(zorv::platform::LoadLibrary(path));
    if (!module_) return zorv::platform::kErrorFileNotFound;
    for (const BrcmEntryPoint& row : kBrcmEntryPoints) {
        entries_[row.id] = zorv::platform::GetProcAddress(module_.Get(), row.name);
        if (entries_[row.id] == nullptr) {
            // Rows already resolved point into the module, so they are dropped with it. If place 3
            // is missing, places 0 to 2 are emptied and the result is 0x80040777 + 3 = 0x8004077A.
            Unbind();
            return ND_E_MISSING_ENTRY_01 + static_cast<long>(row.id);   // the place in the list
        }
    }
    return 0;
}

void BrcmLibrary::Unbind() {
    // The table is emptied before the module goes, so no entry outlives the code it points to.
    ClearEntries();
    module_.Reset();
}

void BrcmLibrary::ClearEntries() {
    for (void*& entry : entries_) entry = nullptr;
}

template <typename Fn, typename... Arguments>
long BrcmLibrary::Call(BrcmEntryId id, Arguments... arguments) const {
    // The table holds untyped pointers, so nothing checks that Fn fits the entry point: each
    // wrapper must pair its place with the signature of the same name.
    auto fn = reinterpret_cast<Fn>(entries_[id]);
    return fn ? CallForeign([&] { return fn(arguments...); }) : ND_E_NO_ENTRY_POINT;
}

long BrcmLibrary::Initialize() { return Call<brcm::Initialize>(kBrcmInitialize); }

long BrcmLibrary::Uninitialize() { return Call<brcm::Uninitialize>(kBrcmUninitialize); }

long BrcmLibrary::GetAdapterList(BrcmAdapterList* list, uint32_t* bytes) {
    return Call<brcm::GetAdapterList>(kBrcmGetAdapterList, list, bytes);
}

long BrcmLibrary::GetAdapterFeaturesEx(uint32_t handle, BrcmAdapterFeatures* features) {
    return Call<brcm::GetAdapterFeaturesEx>(kBrcmGetAdapterFeaturesEx, handle, features);
}

long BrcmLibrary::WifiSetNetDetectState(uint32_t handle, uint32_t enable, BrcmNetDetectParams* params) {
    return Call<brcm::WifiSetNetDetectState>(kBrcmWifiSetNetDetectState, handle, enable, params);
}

long BrcmLibrary::WifiQueryWakeData(uint32_t handle, BrcmWakeData* wakeData) {
    return Call<brcm::WifiQueryWakeData>(kBrcmWifiQueryWakeData, handle, wakeData);
}

long BrcmLibrary::RegisterCallback(BrcmCallbackRegistration* registration) {
    return Call<brcm::RegisterCallback>(kBrcmRegisterCallback, registration);
}

long BrcmLibrary::DeregisterCallback(BrcmEventCallback callback) {
    return Call<brcm::DeregisterCallback>(kBrcmDeregisterCallback, callback);
}

}  // namespace netDetect
