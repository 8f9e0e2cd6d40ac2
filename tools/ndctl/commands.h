// commands.h - one ndctl run: the agent's calling order around the operations of one command.
//
// The load of ZorvNetDetect.dll, GetInstance, Initialize (with the chosen power-test callback, or none), a wait for
// NetDetectInitializationDone within the time limit, SetBindEventCallback (watch only), the
// command's operations, Uninitialize (when Initialize succeeded), FreeInstance. An interrupt
// (console.h) skips what is left before Uninitialize; the report is printed in every case.
// The doctor (doctor.h) is its own run; the steps both take are agent_steps.h's.
#ifndef ZORV_TOOLS_NDCTL_COMMANDS_H
#define ZORV_TOOLS_NDCTL_COMMANDS_H

#include "command_line.h"

namespace ndctl {

// Runs the invocation against the module and returns the exit status.
int Run(const Invocation& invocation);

// What status and the doctor say before they start: what every run does, and what the agent's
// own start does too.
inline constexpr const char* kClearsArmedNote =
    "with the maker's wireless library, initializing the module clears an armed Net Detect (as the "
    "agent's own start does); arm it again afterwards";

}  // namespace ndctl

#endif
