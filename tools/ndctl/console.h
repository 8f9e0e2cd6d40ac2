// console.h - what ndctl does with its console: Ctrl-C, Ctrl-Break and the console's close
// end the run the agent's way, and --json keeps standard output for its object alone.
//
// An interrupt only sets a flag: the run notices it between calls into the module and in its
// waits, skips what is left of the command, and still calls Uninitialize and FreeInstance and
// prints its report. A close, logoff or shutdown holds the system's handler thread until the
// process has ended, since the process is ended the moment that handler returns.
#ifndef ZORV_TOOLS_NDCTL_CONSOLE_H
#define ZORV_TOOLS_NDCTL_CONSOLE_H

#include <cstdio>

namespace ndctl {

// Installs the console control handler for the rest of the process.
void InstallInterruptHandler();

// Null until an interrupt arrived; then what it was: "Ctrl-C", "Ctrl-Break", "console closed",
// "logoff" or "shutdown".
const char* Interruption();

// What the run is doing, for the line that tells what an interrupt cut short (a text that
// lives for the whole process); InterruptedPhase() is the phase when the interrupt arrived.
void SetPhase(const char* phase);
const char* InterruptedPhase();

// Sleeps `ms`, or less when an interrupt arrives; true when one has.
bool WaitForInterrupt(unsigned ms);

// Gives the JSON object a standard output of its own: returns a stream on the process's
// standard output, and points standard output (the C runtime's and the process's handle,
// which the module's standard-output trace uses) at standard error. Null when that fails.
std::FILE* TakeStandardOutput();

// True when the stream writes to a console.
bool IsTerminal(std::FILE* stream);

}  // namespace ndctl

#endif
