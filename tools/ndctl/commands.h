// commands.h - one ndctl run: the agent's calling order around the operations of one command.
//
// The load of ZorvNetDetect.dll, GetInstance, Initialize (with the chosen power-test callback, or none), a wait for
// NetDetectInitializationDone within the time limit, SetBindEventCallback (watch only), the
// command's operations, Uninitialize (when Initialize succeeded), FreeInstance. An interrupt
// (console.h) skips what is left before Uninitialize; the report is printed in every case.
#ifndef ZORV_TOOLS_NDCTL_COMMANDS_H
#define ZORV_TOOLS_NDCTL_COMMANDS_H

#include <string>

#include "command_line.h"
#include "netdetect/ELWAWLAN.h"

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

// What status and the doctor say before they start: what every run does, and what the agent's
// own start does too.
inline constexpr const char* kClearsArmedNote =
    "with the maker's wireless library, initializing the module clears an armed Net Detect (as the "
    "agent's own start does); arm it again afterwards";

// The steps of the agent's order, and the texts, that the doctor shares with the commands.
class Report;
// GetIPInfo's host-order address as the dotted address it stands for; a MAC as 02:00:5e:...
std::string HostOrderDotted(const unsigned char* bytes);
std::string MacText(const unsigned char* mac);
// The power-test callback given to Initialize, answering as --power-test says.
long PowerTestAnswer(unsigned int testArg, unsigned int* powerEnabled);
struct InitializationWait {
    bool done = false;          // NetDetectInitializationDone answered 1
    bool interrupted = false;   // an interrupt ended the wait
    double seconds = 0;
};
// Asks NetDetectInitializationDone every 100 ms until it answers 1, the limit has passed or an
// interrupt arrives, with a progress line on a terminal.
InitializationWait WaitForDeferredInitialization(netDetect::ELWAWLAN* module, Report& report, unsigned limitSeconds);
struct Uninitialized {
    long result = 0;
    double seconds = 0;
};
// Uninitialize on a thread of its own, its progress on a terminal while it waits.
Uninitialized UninitializeShowingProgress(netDetect::ELWAWLAN* module, Report& report);

}  // namespace ndctl

#endif
