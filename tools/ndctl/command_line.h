// command_line.h - ndctl's command line: the subcommands, their arguments and options, and
// their help texts.
//
// Parsing checks everything that can be checked without the module (numbers, MAC and IPv4
// addresses, the configuration block file, the packet output file's folder) so that a bad
// command line ends with a clear message before the tool makes its first call into the DLL:
// the message and a one-line usage hint on standard error, exit status 2, and with --json also
// one JSON object of the usual schema on standard output (commands.h), so that a script that
// reads the object meets one here too. Only an exact "--json" before any "--" asks for it.
#ifndef ZORV_TOOLS_NDCTL_COMMAND_LINE_H
#define ZORV_TOOLS_NDCTL_COMMAND_LINE_H

#include <string>
#include <vector>

namespace ndctl {

enum class PowerTest { kOk, kFail, kOff, kNone };

enum class Command {
    kStatus,
    kArm,
    kClear,
    kWakeReason,
    kRwStatus,
    kRwConfig,
    kRwDeconfig,
    kArpOffload,
    kRwVersions,
    kRwReason,
    kWatch,
    kDoctor,
    kCheckLibrary,
};

// A simulated adapter event that `watch --simulate` fires into a simulator (demo and tests).
enum class SimulatedEvent { kBind, kUnbind };

// The size of the Remote Wake configuration block that ConfigRW hands to the library.
constexpr unsigned kRemoteWakeBlockSize = 2708;

struct Invocation {
    Command command = Command::kStatus;
    bool json = false;                         // the JSON object on standard output, no lines
    bool lines = true;                         // the readable lines on standard output
    std::string jsonOut;                       // --json-out: also write the JSON object here
    PowerTest powerTest = PowerTest::kOk;
    unsigned waitSeconds = 30;                 // limit for the deferred initialization
    // arm
    unsigned waitPeriod = 0;
    unsigned scanInterval = 0;
    // rw-config
    std::string blockFile;
    std::vector<unsigned char> block;          // kRemoteWakeBlockSize bytes, zero-padded
    unsigned powerArg = 1;
    // arp-offload
    unsigned char mac[6] = {};
    unsigned char ip[4] = {};
    // rw-reason
    std::string packetOut;
    // watch
    unsigned watchSeconds = 10;
    unsigned watchEvents = 0;                  // 0: watch for the whole time
    std::vector<SimulatedEvent> simulate;
    // check-library
    std::string library;                       // "maker", "broadcom", a path; empty: the module's choice
    bool arm = false;
    unsigned checkSeconds = 0;                 // how long to watch for events
};

// What parsing decided: run the invocation, or print text and leave with an exit status.
struct ParseOutcome {
    bool run = false;
    Invocation invocation;       // when !run after a bad command line: what was parsed before it
    int exitStatus = 0;          // when !run
    std::string output;          // when !run: help text (stdout) or an error message (stderr)
    bool toStderr = false;
    // A bad command line (exit status 2): its message, the usage line, the command named (or
    // empty), and whether --json was asked for.
    std::string error;
    std::string usage;
    std::string command;
    bool json = false;
};

ParseOutcome ParseCommandLine(const std::vector<std::string>& args);

const char* CommandName(Command command);
const char* PowerTestName(PowerTest mode);

// Strict parsers shared with the tests of the argument checks.
bool ParseUnsigned(const std::string& text, unsigned* value);
bool ParseMac(const std::string& text, unsigned char mac[6]);
bool ParseIPv4(const std::string& text, unsigned char ip[4]);

}  // namespace ndctl

#endif
