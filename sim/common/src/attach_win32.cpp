// attach_win32.cpp - a simulator DLL's entry point: counts its attaches and detaches
// (process_counter.h) under the counter name that zorv_add_simulator passes (ZORV_SIM_COUNTER),
// and, unloaded rather than at the process's end, gives back the static runtime's memory.
// Compiled into each simulator DLL itself, where the loader finds DllMain.
#include <windows.h>

#include "platform/static_runtime.h"
#include "sim_common/process_counter.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) zorv::sim::RecordProcessAttach(ZORV_SIM_COUNTER);
    if (reason == DLL_PROCESS_DETACH) zorv::sim::RecordProcessDetach(ZORV_SIM_COUNTER);
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) zorv::platform::ReleaseStaticRuntime();
    return TRUE;
}
