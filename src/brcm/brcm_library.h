// brcm_library.h - the binding of Broadcom's library: the loaded bcmwlapiu.dll and its nine
// entry points, called directly on the caller's thread.
//
// Bind loads the library by its fixed full path and resolves the entry points in table order;
// Unbind unloads it and empties the table. The table's places, the names and the call wrappers
// come from the one list of the entry points, ZORV_BRCM_ENTRY_POINTS (brcm_records.h). Each
// call wrapper answers ND_E_NO_ENTRY_POINT when its entry point is not bound and otherwise
// passes the library's result on unchanged.
#ifndef ZORV_BRCM_BRCM_LIBRARY_H
#define ZORV_BRCM_BRCM_LIBRARY_H

#include "brcm/brcm_records.h"
#include "platform/platform.h"

namespace netDetect {

inline constexpr const char* kBrcmLibraryPath =
    "C:\\Program Files\\Broadcom\\Broadcom 802.11 Network Adapter\\bcmwlapiu.dll";

class BrcmLibrary {
public:
    // The entry points' places in the table, in the list's order (ZORV_BRCM_ENTRY_POINTS).
    enum Entry : unsigned {
#define ZORV_BRCM_ENTRY(Name, ...) k##Name,
        ZORV_BRCM_ENTRY_POINTS(ZORV_BRCM_ENTRY)
#undef ZORV_BRCM_ENTRY
        kEntryCount
    };

    BrcmLibrary() = default;
    BrcmLibrary(const BrcmLibrary&) = delete;
    BrcmLibrary& operator=(const BrcmLibrary&) = delete;
    // No destructor work: only Unbind releases a bound library.

    // 0 bound; 2 the file could not be loaded; 0x80040777 + k the k-th entry point is missing
    // (then nothing stays loaded).
    long Bind();
    // Unloads the library if it is loaded and empties the table.
    void Unbind();
    bool IsBound(Entry entry) const { return entries_[entry] != nullptr; }
    bool IsLoaded() const { return static_cast<bool>(module_); }

    // The call wrappers, one per Called row of the list: long Initialize(), long
    // GetAdapterList(BrcmAdapterList* list, uint32_t* bytes), ...
#define ZORV_BRCM_WRAPPER_Called(Name, parameters) long Name parameters;
#define ZORV_BRCM_WRAPPER_ResolvedOnly(Name, parameters)
#define ZORV_BRCM_WRAPPER(Name, Use, parameters, arguments) ZORV_BRCM_WRAPPER_##Use(Name, parameters)
    ZORV_BRCM_ENTRY_POINTS(ZORV_BRCM_WRAPPER)
#undef ZORV_BRCM_WRAPPER
#undef ZORV_BRCM_WRAPPER_ResolvedOnly
#undef ZORV_BRCM_WRAPPER_Called

private:
    template <typename Fn>
    Fn Get(Entry entry) const { return reinterpret_cast<Fn>(entries_[entry]); }
    void ClearEntries();

    zorv::platform::UniqueModule module_;
    void* entries_[kEntryCount] = {};
};

// The exported names by table place, which is the resolution order: the place decides the
// missing-entry code. Tools that explain the module's choice (ndctl) look for the same names.
inline constexpr const char* kBrcmEntryPointNames[BrcmLibrary::kEntryCount] = {
#define ZORV_BRCM_NAME(Name, ...) "D3OPS" #Name,
    ZORV_BRCM_ENTRY_POINTS(ZORV_BRCM_NAME)
#undef ZORV_BRCM_NAME
};

}  // namespace netDetect

#endif
