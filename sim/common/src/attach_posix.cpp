// attach_posix.cpp - a simulator's load and unload in the host build: the shared object's
// constructor and destructor count them (process_counter.h) under ZORV_SIM_COUNTER. The
// destructor runs only when dlclose really unmaps the object, so a library the loader keeps
// shows up as a missing detach, as a DLL left loaded does on Windows.
#include "sim_common/process_counter.h"

__attribute__((constructor)) static void SimulatorAttached() { zorv::sim::RecordProcessAttach(ZORV_SIM_COUNTER); }
__attribute__((destructor)) static void SimulatorDetached() { zorv::sim::RecordProcessDetach(ZORV_SIM_COUNTER); }
