// static_runtime.h - what a DLL with the statically linked C++ runtime gives back when it is
// unloaded.
//
// Each DLL of this project links libstdc++ statically, so each one carries its own copy of the
// runtime's process-lifetime state. The one piece of it that lives on the heap is the emergency
// pool for exceptions thrown while memory is short (about 73 KB, allocated when the DLL is
// loaded); nothing frees it, so every FreeLibrary would leave it behind. A DLL calls
// ReleaseStaticRuntime from its DLL_PROCESS_DETACH when it is being unloaded (not when the
// process ends), after which no code of that DLL throws again.
// Used by ZorvNetDetect.dll (dll_main_win32.cpp) and by the simulators in sim/.
#ifndef ZORV_PLATFORM_STATIC_RUNTIME_H
#define ZORV_PLATFORM_STATIC_RUNTIME_H

namespace zorv::platform {

void ReleaseStaticRuntime();

}  // namespace zorv::platform

#endif
