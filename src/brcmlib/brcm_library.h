// brcm_library.h - the binding of Broadcom's library: the loaded bcmwlapiu.dll and its nine
// entry points (brcm_entry_points.h), called directly on the caller's thread.
//
// Bind loads the library by its fixed full path and resolves the entry points in the list's
// order; Unbind unloads it and empties the table. Each call wrapper answers ND_E_NO_ENTRY_POINT
// when its entry point is not bound and otherwise passes the library's result on unchanged.
#ifndef ZORV_BRCMLIB_BRCM_LIBRARY_H
#define ZORV_BRCMLIB_BRCM_LIBRARY_H

#include <cstdint>

#include "brcmlib/brcm_entry_points.h"
#include "brcmlib/brcm_records.h"
#include "platform/platform.h"

namespace netDetect {

inline constexpr const char* kBrcmLibraryPath =
    "C:\\Program Files\\Broadcom\\Broadcom 802.11 Network Adapter\\bcmwlapiu.dll";

class BrcmLibrary {
public:
    BrcmLibrary() = default;
    BrcmLibrary(const BrcmLibrary&) = delete;
    BrcmLibrary& operator=(const BrcmLibrary&) = delete;
    // No destructor work: only Unbind releases a bound library.

    // 0 bound; 2 the file could not be loaded; 0x80040777 + k the k-th entry point is missing
    // (then nothing stays loaded). The backend binds the fixed path; a tool that qualifies a
    // library given by its path (ndctl check-library) names another.
    long Bind(const char* path = kBrcmLibraryPath);
    // Unloads the library if it is loaded and empties the table.
    void Unbind();
    bool IsBound(BrcmEntryId id) const { return entries_[id] != nullptr; }
    bool IsLoaded() const { return static_cast<bool>(module_); }

    // The call wrappers, one per entry point that the backend calls.
    long Initialize();
    long Uninitialize();
    long GetAdapterList(BrcmAdapterList* list, uint32_t* bytes);
    long GetAdapterFeaturesEx(uint32_t handle, BrcmAdapterFeatures* features);
    long WifiSetNetDetectState(uint32_t handle, uint32_t enable, BrcmNetDetectParams* params);
    long WifiQueryWakeData(uint32_t handle, BrcmWakeData* wakeData);
    long RegisterCallback(BrcmCallbackRegistration* registration);
    long DeregisterCallback(BrcmEventCallback callback);

private:
    // Calls entry point `id`, of signature Fn, through CallForeign (the library is built with
    // Microsoft's compiler); ND_E_NO_ENTRY_POINT when it is not bound.
    template <typename Fn, typename... Arguments>
    long Call(BrcmEntryId id, Arguments... arguments) const;
    void ClearEntries();

    zorv::platform::UniqueModule module_;
    void* entries_[kBrcmEntryPointCount] = {};
};

}  // namespace netDetect

#endif
