// ndctl.cpp - a command-line stand-in for the agent.
//
// Each run does what the agent does, in its order: GetInstance, Initialize, a wait until the
// deferred initialization is over, the operations of one command, Uninitialize and
// FreeInstance. It reaches the module only through the public header. The command line is
// checked completely before the first call into the DLL (command_line.h).
//
// Exit status: 0 success; 1 an operation reported a failure; 2 bad command line; 3 the module
// could not be loaded or gave no instance; 4 the deferred initialization did not finish within
// the time limit; 130 ended early by Ctrl-C or the console's close.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "commands.h"

int main(int argc, char** argv) {
    // Lines end in a bare line feed, also when a script on the other side of a pipe reads them.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    std::vector<std::string> args(argv + 1, argv + argc);
    ndctl::ParseOutcome outcome = ndctl::ParseCommandLine(args);
    if (!outcome.run) {
        std::fputs(outcome.output.c_str(), outcome.toStderr ? stderr : stdout);
        return outcome.json ? ndctl::ReportBadCommandLine(outcome) : outcome.exitStatus;
    }
    return ndctl::Run(outcome.invocation);
}
