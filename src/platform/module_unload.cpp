// module_unload.cpp - what AtModuleUnload registered, run by the module's unload (the DLL's
// entry point, dll_main_win32.cpp or dll_main_posix.cpp), the same on every platform.
#include <atomic>

#include "platform/platform.h"
#include "platform/platform_hooks.h"

namespace zorv::platform {

namespace {
constexpr unsigned kMaxUnloadActions = 4;
std::atomic<void (*)()> g_unloadActions[kMaxUnloadActions];
std::atomic<unsigned> g_unloadActionCount{0};
}  // namespace

void AtModuleUnload(void (*fn)()) {
    hooks::WatchForProcessEnd();
    const unsigned place = g_unloadActionCount.fetch_add(1);
    if (place < kMaxUnloadActions) g_unloadActions[place].store(fn);
}

void hooks::RunModuleUnloadActions() {
    unsigned count = g_unloadActionCount.exchange(0);
    if (count > kMaxUnloadActions) count = kMaxUnloadActions;
    while (count > 0) {
        if (void (*fn)() = g_unloadActions[--count].exchange(nullptr)) fn();
    }
}

}  // namespace zorv::platform
