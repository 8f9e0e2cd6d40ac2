// attach_win32.cpp - a simulator DLL's entry point: counts its attaches and detaches
// (process_counter.h) under the counter name that zorv_add_simulator passes (ZORV_SIM_COUNTER).
// Compiled into each simulator DLL itself, where the loader finds DllMain.
#include <windows.h>

#include "sim_common/process_counter.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) zorv::sim::RecordProcessAttach(ZORV_SIM_COUNTER);
    if (reason == DLL_PROCESS_DETACH) zorv::sim::RecordProcessDetach(ZORV_SIM_COUNTER);
    return TRUE;
}
