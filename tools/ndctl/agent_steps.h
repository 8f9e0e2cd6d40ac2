// agent_steps.h - the steps of the agent's calling order, and their texts, that the commands
// (commands.cpp) and the doctor (doctor*.cpp) both take: the power-test callback, the wait for
// the deferred initialization, the Uninitialize that shows its progress, and how addresses and
// times are written.
#ifndef ZORV_TOOLS_NDCTL_AGENT_STEPS_H
#define ZORV_TOOLS_NDCTL_AGENT_STEPS_H

#include <chrono>
#include <string>

#include "command_line.h"
#include "netdetect/ELWAWLAN.h"

namespace ndctl {

class Report;

// The report that the callbacks (plain functions, called on the module's threads) write to,
// and what the power-test callback answers; set for the run, before Initialize.
void SetCallbackReport(Report* report, PowerTest powerTest);
Report& CallbackReport();

// The power-test callback given to Initialize, answering as --power-test says.
long PowerTestAnswer(unsigned int testArg, unsigned int* powerEnabled);

// GetIPInfo's host-order address as the dotted address it stands for; a MAC as 02:00:5e:...
std::string HostOrderDotted(const unsigned char* bytes);
std::string MacText(const unsigned char* mac);

using Clock = std::chrono::steady_clock;
// "2.5 s"; the seconds since `start`; seconds rounded to the millisecond (for the JSON).
std::string Seconds(double seconds);
double Since(Clock::time_point start);
double Rounded(double seconds);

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
