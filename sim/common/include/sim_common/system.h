// system.h - what the simulators need of the system, one implementation per platform
// (src/system_win32.cpp, src/system_posix.cpp): the environment, thread identifiers, the
// caller's COM apartment and the file-system place of a Windows path.
// Used by the simulators in sim/.
#ifndef ZORV_SIM_COMMON_SYSTEM_H
#define ZORV_SIM_COMMON_SYSTEM_H

#include <cstdint>
#include <string>

namespace zorv::sim::system {

// The variable's value; empty when unset (or longer than 4095 bytes).
std::string ReadEnvironment(const char* name);
void WriteEnvironment(const char* name, const char* value);
// The system's identifier of the calling thread (as the module's platform layer gives it).
uint32_t CurrentThreadId();
uint32_t CurrentProcessId();
// The COM apartment of the calling thread: "mta", "sta", "main_sta", "neutral", "other" or "none".
const char* CallerApartment();
// Writes the text to the debugger output (the host build has none: nothing happens).
void DebugOutput(const char* text);
// The path under which the system opens `path` (the host build places Windows paths).
std::string HostPath(const std::string& path);
// Starts a thread that runs no code of the simulator's and never ends: it outlives the
// library's end and its unload ("leave_thread").
void StartLingeringThread();

}  // namespace zorv::sim::system

#endif
