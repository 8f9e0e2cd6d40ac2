// dll_main_win32.cpp - the entry point of ZorvNetDetect.dll (the production DLL only).
//
// Loading does nothing of the module's own. Unloading (FreeLibrary, not the end of the
// process) runs what the module registered with AtModuleUnload and gives back what the
// statically linked runtime holds (static_runtime.h), so that an agent that loads and frees
// the DLL on demand does not grow with every load.
#include <windows.h>

#include "platform/platform_hooks.h"
#include "platform/static_runtime.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        zorv::platform::hooks::RunModuleUnloadActions();
        zorv::platform::ReleaseStaticRuntime();
    }
    return TRUE;
}
