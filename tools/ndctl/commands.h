// commands.h - one ndctl run: the agent's calling order around the operations of one command.
//
// The load of ZorvNetDetect.dll, GetInstance, Initialize (with the chosen power-test callback, or none), a wait for
// NetDetectInitializationDone within the time limit, SetBindEventCallback (watch only), the
// command's operations, Uninitialize (when Initialize succeeded), FreeInstance. An interrupt
// (console.h) skips what is left before Uninitialize; the report is printed in every case.
#ifndef ZORV_TOOLS_NDCTL_COMMANDS_H
#define ZORV_TOOLS_NDCTL_COMMANDS_H

#include "command_line.h"

namespace ndctl {

// 130: ended by Ctrl-C, Ctrl-Break or the console's close (as shells report an interrupt).
enum ExitStatus {
    kExitOk = 0,
    kExitFailed = 1,
    kExitUsage = 2,
    kExitNoModule = 3,
    kExitInitTimeout = 4,
    kExitInterrupted = 130
};

// Runs the invocation against the module and returns the exit status.
int Run(const Invocation& invocation);

}  // namespace ndctl

#endif
