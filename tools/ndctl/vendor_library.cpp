// vendor_library.cpp - the loaded vendor library as the system shows it; the simulators'
// event control export; the release of the wake packet.
#include "vendor_library.h"

#include <windows.h>

namespace ndctl {
namespace {

struct Known {
    VendorLibrary which;
    const char* fileName;
    const char* controlPrefix;   // the simulator's control-export prefix
    long bindCode;               // the library's own event codes
    long unbindCode;
};

// The maker's library reports 0x103 bind and 0x104 unbind; Broadcom's 0 and 1.
const Known kKnown[] = {
    {VendorLibrary::kMaker, "TarskApi.dll", "TarskSim", 259, 260},
    {VendorLibrary::kBroadcom, "bcmwlapiu.dll", "BrcmSim", 0, 1},
};

}  // namespace

LoadedLibrary FindLoadedVendorLibrary() {
    LoadedLibrary loaded;
    for (const Known& known : kKnown) {
        HMODULE module = GetModuleHandleA(known.fileName);
        if (module == nullptr) continue;
        char path[MAX_PATH] = {};
        DWORD length = GetModuleFileNameA(module, path, sizeof path);
        loaded.which = known.which;
        loaded.path = length > 0 && length < sizeof path ? path : known.fileName;
        return loaded;
    }
    return loaded;
}

const char* VendorLibraryName(VendorLibrary which) {
    switch (which) {
        case VendorLibrary::kMaker: return "maker's wireless library";
        case VendorLibrary::kBroadcom: return "Broadcom library";
        case VendorLibrary::kNone: break;
    }
    return "none loaded";
}

int FireSimulatedEvent(SimulatedEvent event) {
    for (const Known& known : kKnown) {
        HMODULE module = GetModuleHandleA(known.fileName);
        if (module == nullptr) continue;
        using FireFn = int (*)(long, int);
        std::string name = std::string(known.controlPrefix) + "FireEvent";
        auto fire = reinterpret_cast<FireFn>(reinterpret_cast<void*>(GetProcAddress(module, name.c_str())));
        if (fire == nullptr) return -1;
        return fire(event == SimulatedEvent::kBind ? known.bindCode : known.unbindCode, 1);
    }
    return -1;
}

void FreeWakePacket(void* packet) {
    using FreeFn = void (*)(void*);
    HMODULE runtime = GetModuleHandleA("ucrtbase.dll");
    if (runtime == nullptr) runtime = GetModuleHandleA("msvcrt.dll");
    auto release = reinterpret_cast<FreeFn>(reinterpret_cast<void*>(GetProcAddress(runtime, "free")));
    if (release != nullptr) release(packet);
}

}  // namespace ndctl
