// process_counter.h - counts how often a simulator DLL was attached to and detached from the
// process, in a place that outlives the DLL: two environment variables of the process,
// "<name>_ATTACHES" and "<name>_DETACHES". A test that holds no reference of its own can so
// tell whether the module left the library loaded: if it unloaded it, the test's next load
// attaches afresh and the attach count grows by one more.
// The simulator's DllMain calls RecordProcessAttach / RecordProcessDetach (both only touch
// the environment, which is safe under the loader lock). Used by the simulators in sim/.
#ifndef ZORV_SIM_COMMON_PROCESS_COUNTER_H
#define ZORV_SIM_COMMON_PROCESS_COUNTER_H

namespace zorv::sim {

void RecordProcessAttach(const char* name);
void RecordProcessDetach(const char* name);
unsigned ProcessAttachCount(const char* name);
unsigned ProcessDetachCount(const char* name);

}  // namespace zorv::sim

#endif
