// brcm_library.cpp - loading bcmwlapiu.dll, resolving its entry points, and the call wrappers
// (each through CallForeign: the library is built with Microsoft's compiler).
#include "brcm/brcm_library.h"

#include "netdetect/ELWAWLAN.h"
#include "backend/exception_guard.h"
#include "platform/result_codes.h"

namespace netDetect {

long BrcmLibrary::Bind() {
    module_.Reset(zorv::platform::LoadLibrary(kBrcmLibraryPath));
    if (!module_) return zorv::platform::kErrorFileNotFound;
    for (unsigned k = 0; k < kEntryCount; ++k) {
        entries_[k] = zorv::platform::GetProcAddress(module_.Get(), kBrcmEntryPointNames[k]);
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

// Each call wrapper: ND_E_NO_ENTRY_POINT when its entry point is not bound, otherwise the
// library's result, unchanged.
#define ZORV_BRCM_WRAPPER_Called(Name, parameters, arguments)                        \
    long BrcmLibrary::Name parameters {                                              \
        auto fn = Get<D3OPS##Name##Fn>(k##Name);                                     \
        return fn ? CallForeign([&] { return fn arguments; }) : ND_E_NO_ENTRY_POINT; \
    }
#define ZORV_BRCM_WRAPPER_ResolvedOnly(Name, parameters, arguments)
#define ZORV_BRCM_WRAPPER(Name, Use, parameters, arguments) ZORV_BRCM_WRAPPER_##Use(Name, parameters, arguments)
ZORV_BRCM_ENTRY_POINTS(ZORV_BRCM_WRAPPER)
#undef ZORV_BRCM_WRAPPER
#undef ZORV_BRCM_WRAPPER_ResolvedOnly
#undef ZORV_BRCM_WRAPPER_Called

}  // namespace netDetect
