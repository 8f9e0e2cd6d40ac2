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

// A bad command line's JSON object on standard output (--json): the usual schema, with one
// failed step "command line" whose outputs are the message and the usage line; returns its
// exit status.
int ReportBadCommandLine(const ParseOutcome& outcome);

}  // namespace ndctl

#endif
