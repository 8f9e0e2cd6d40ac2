// command_table.cpp - the commands' table and the help texts made from it (command_table.h).
#include "command_table.h"

#include <cstdio>

namespace ndctl {

// Holds the one table of commands and builds the help texts from it. FindCommand looks an entry up
// by name, Usage turns an entry into its usage line, CommandHelp puts that line above the entry's
// own texts, and GeneralHelp lists the name and summary of each entry. The global options and the
// general exit statuses are not in the table but in two constants that both help texts append.
// Names, arguments and options are data, while the details and examples are prose written by hand,
// so a changed option has to be changed in both places.
const std::vector<CommandInfo>& Commands() {
    // Built on the first call and kept until the program ends. The vector is const and never
    // grows, so a reference from here or a pointer from FindCommand stays valid for the whole run.
    // The values of an entry follow the order of the fields in CommandInfo: name, command,
    // positionals, options, summary, details, examples and exit statuses. An entry that stops
    // after its examples leaves exitStatus null and gets the general text; doctor and
    // check-library bring their own. A null value name, as for --arm, marks a flag.
    static const std::vector<CommandInfo> commands = {
        {"status", Command::kStatus, {}, {},
         "which backend, the initialization outcome, Net Detect and Remote Wake support",
         "Initializes the module, waits for the deferred initialization and reports which vendor\n"
         "library the module loaded and the answers of NetDetectSupported, IsNDWoWLANSupported,\n"
         "IsRWWoWLANSupported and IsRemoteWakeSupported.\n",
         "  ndctl status\n"
         "  ndctl --json status                  one JSON object, for scripts\n"
         "  ndctl status --json-out status.json  the lines, and the JSON object in a file\n"},
        {"arm", Command::kArm, {"WAIT", "SCAN"}, {},
         "arm Net Detect (ConfigNetDetectFeature), then the power test",
         "WAIT is the wait period and SCAN the scan interval, both in seconds. The module accepts\n"
         "scan intervals of 10 to 1800 seconds in steps of 5 (else ERROR_INVALID_PARAMETER).\n"
         "The module then runs the power test (see --power-test).\n",
         "  ndctl arm 30 60                      wait 30 s, scan every 60 s\n"
         "  ndctl --power-test=off arm 30 60     the agent's power test reports the power off\n"},
        {"clear", Command::kClear, {}, {}, "disarm Net Detect (ClearNetDetectConfig)",
         "Calls ClearNetDetectConfig.\n",
         "  ndctl clear\n"},
        {"wake-reason", Command::kWakeReason, {}, {},
         "why the machine woke (GetWakeReason) and whether by Net Detect",
         "Calls GetWakeReason and WakeByNetDetect (which asks the library again). Fails when the\n"
         "reason is ELWA_WAKE_ERROR.\n",
         "  ndctl wake-reason                    after the machine woke\n"},
        {"rw-status", Command::kRwStatus, {}, {},
         "Remote Wake adapter: enabled, associated, IPv4 address, gateway, value, MAC",
         "Calls IsRemoteWakeSupported, IsAdapterEnabled, IsAdapterAssociated, GetIPInfo and\n"
         "GetMACInfo. GetIPInfo writes the address and the gateway as 32-bit integers in host\n"
         "order; they are shown as the addresses those integers stand for.\n",
         "  ndctl rw-status\n"},
        {"rw-config", Command::kRwConfig, {"FILE"}, {{"--power-arg", "N"}},
         "hand a Remote Wake configuration block to the adapter (ConfigRW)",
         "FILE holds the configuration block in the library's format, at most 2708 bytes; a\n"
         "shorter file is padded with zero bytes to 2708. The module passes it on unread, then\n"
         "runs the power test with N as its first argument.\n"
         "\n"
         "  --power-arg N   first argument of the power test (default 1)\n",
         "  ndctl rw-config block.bin\n"
         "  ndctl rw-config --power-arg=3 -- block.bin\n"},
        {"rw-deconfig", Command::kRwDeconfig, {}, {}, "remove the Remote Wake configuration (DeconfigRW)",
         "Calls DeconfigRW; the module then runs the power test with 0.\n",
         "  ndctl rw-deconfig\n"},
        {"arp-offload", Command::kArpOffload, {"MAC", "IP"}, {},
         "offload ARP answering for MAC and IPv4 address IP (EnableArpOffload)",
         "MAC is six hexadecimal bytes separated by ':' or '-' (00:1b:21:0a:0b:0c), IP a dotted\n"
         "IPv4 address (192.168.1.20). Both are handed over as bytes in the order written\n"
         "(192.168.1.20 as c0 a8 01 14, network order); the module copies them unchanged.\n",
         "  ndctl arp-offload 00:1b:21:0a:0b:0c 192.168.1.20\n"},
        {"rw-versions", Command::kRwVersions, {}, {},
         "versions of the configuration block format and of ARP offload (GetBlobandARPVerInfo)",
         "Calls GetBlobandARPVerInfo.\n",
         "  ndctl rw-versions\n"},
        {"rw-reason", Command::kRwReason, {}, {{"--packet-out", "FILE"}},
         "Remote Wake reason and wake packet (GetRemoteWakeReason)",
         "Calls GetRemoteWakeReason once (the module then deconfigures Remote Wake) and shows a\n"
         "packet wake's packet as a hex dump.\n"
         "\n"
         "  --packet-out FILE   also write the packet's bytes to FILE\n",
         "  ndctl rw-reason --packet-out packet.bin\n"},
        {"watch", Command::kWatch, {}, {{"--seconds", "N"}, {"--events", "N"}, {"--simulate", "EVENT"}},
         "print bind and unbind events as they arrive (SetBindEventCallback)",
         "Sets a bind-event callback after Initialize and prints every bind and unbind event.\n"
         "\n"
         "  --seconds N      how long to watch (default 10)\n"
         "  --events N       stop after N events; fail when fewer arrive in time\n"
         "  --simulate EVENT bind or unbind, repeatable: fire that event into the vendor\n"
         "                   library's simulator of this repository (demo and tests only; a\n"
         "                   real vendor library has no such control)\n",
         "  ndctl watch --seconds 60             a minute of bind and unbind events\n"
         "  ndctl watch --events 1 --seconds 30  wait for one event; fail when none comes\n"},
        {"doctor", Command::kDoctor, {}, {},
         "check everything the module needs and say what is wrong and what to do",
         "Checks, in order, each with pass, FAIL or n/a (not applicable), one line of evidence\n"
         "and, for a failure, the remedy:\n"
         "  module          ZorvNetDetect.dll found and loaded, its version\n"
         "  settings        the product's keys; every value not at its default, changed by its\n"
         "                  rule or refused (type, size), with the key it came from\n"
         "  vendor library  InstallDir and the library it names (or Broadcom's fixed path):\n"
         "                  there, loads (a missing DLL it needs named), its entry points\n"
         "  initialization  Initialize, the time until NetDetectInitializationDone, a failed\n"
         "                  deferred initialization\n"
         "  adapters        Net Detect and Remote Wake support, radio, association, addresses\n"
         "  trace           the sinks the settings turn on; whether a collector serves the log\n"
         "                  pipe and whether the module would write to it\n"
         "It reads the settings with the module's own reader. Like every run it initializes the\n"
         "module, which with the maker's library clears an armed Net Detect.\n",
         "  ndctl doctor\n"
         "  ndctl --json doctor                  one JSON object, a step per check\n",
         "exit status: 0 every check passed (n/a counts as passed); 1 a check failed; 2 bad command\n"
         "line; 3 ZorvNetDetect.dll could not be loaded or gave no instance (the checks that need no\n"
         "module still run); 4 the deferred initialization did not finish within the time limit;\n"
         "130 ended by Ctrl-C or the console's close; the first of 130, 3, 4 and 1 that applies\n"},
        {"check-library", Command::kCheckLibrary, {}, {{"--library", "WHICH"}, {"--arm", nullptr}, {"--seconds", "N"}},
         "qualify a vendor library: every assumption the module makes of it, checked",
         "Finds the vendor library as the module does (or takes --library), loads it and calls its\n"
         "entry points directly, as the module's layers do (the maker's from one call thread in the\n"
         "multithreaded COM apartment), without ZorvNetDetect.dll. One line per check, pass, warn or\n"
         "FAIL, with what was measured and, for a failure, what the module does when it meets this:\n"
         "  exports       every entry point of the module's lists\n"
         "  adapter list  the header versions and size accepted, Count within the bound, types\n"
         "  list memory   every list back through FreeListMemory; 200 list/free cycles\n"
         "  support       the support answers are 0 or 1\n"
         "  wake data     the wake record's packet length within the bound\n"
         "  latency       median and worst of every read-only entry point and of the frees (warn\n"
         "                above 1 s, FAIL at the call layer's limit of 10 s)\n"
         "  events        registration; events on a thread of the library's own; none after the\n"
         "                deregistration; whether the deregistration waits for a callback\n"
         "  arming        (--arm) arm and clear Net Detect\n"
         "  lifecycle     end, unload and load again; no thread of the library left\n"
         "  boundary      no exception out of any entry point\n"
         "It arms and configures nothing unless --arm.\n"
         "\n"
         "  --library WHICH  maker, broadcom or the path of a library file (default: the one the\n"
         "                   module would load)\n"
         "  --arm            also arm Net Detect for a moment (wait 1 s, scan 10 s) and clear it\n"
         "  --seconds N      watch N seconds for bind and unbind events (default 0)\n",
         "  ndctl check-library                  the library the module would load\n"
         "  ndctl check-library --library C:\\new\\TarskApi.dll --seconds 30\n"
         "  ndctl --json check-library --arm     one JSON object, a step per check\n",
         "exit status: 0 no check failed (warnings allowed); 1 a check failed; 2 bad command line;\n"
         "3 no library found, or it does not load; 130 ended by Ctrl-C or the console's close\n"},
    };
    return commands;
}

namespace {

// These options belong to no single command, so Usage shows them only as "[options]" and this text
// explains them. The defaults named here repeat the initial values in Invocation (PowerTest::kOk
// and 30 seconds) and must be changed together with them. The text ends with a line break, so a
// caller needs to add just one more to get a blank line after it.
const char* const kGlobalOptions =
    "options (before or after the command; --opt VALUE or --opt=VALUE; after \"--\" every\n"
    "argument is positional):\n"
    "  --json                       one JSON object on standard output instead of lines (the\n"
    "                               module's standard-output trace goes to standard error)\n"
    "  --json-out FILE              also write the JSON object to FILE\n"
    "  --power-test ok|fail|off|none  what the PowerTestCallback answers (default ok):\n"
    "                               ok: 0 and power enabled; fail: 1; off: 0 and power not\n"
    "                               enabled; none: Initialize gets no callback\n"
    "  --wait-seconds N             time limit for the deferred initialization (default 30)\n"
    "  -h, --help                   this text, or the command's with a command\n"
    "  --version                    ndctl's version (the project's, which the DLL carries too)\n";

// The general help prints this as it is; a command's help prints it only when its entry has no
// exit statuses of its own. The numbers are plain text, so a changed or added status has to be
// carried over by hand, here and in the texts of doctor and check-library.
const char* const kExitStatus =
    "exit status: 0 success; 1 an operation failed; 2 bad command line; 3 ZorvNetDetect.dll could\n"
    "not be loaded or gave no instance; 4 the deferred initialization did not finish within the\n"
    "time limit; 130 ended by Ctrl-C or the console's close (after Uninitialize and FreeInstance)\n";

}  // namespace

// Required arguments stand bare and options stand in brackets, both in the order of the table. For
// rw-config this gives "ndctl [options] rw-config FILE [--power-arg N]", and for clear, which has
// neither, just "ndctl [options] clear". CommandHelp relies on there being no line break at the
// end.
std::string Usage(const CommandInfo& info) {
    std::string usage = std::string("ndctl [options] ") + info.name;
    for (const char* positional : info.positionals) usage += std::string(" ") + positional;
    for (const OptionInfo& option : info.options) {
        // The null test has to come first, because a std::string must not be made from a null
        // pointer. For check-library the result is " [--library WHICH]" for an option with a value
        // and " [--arm]" for the flag. The parentheses keep the choice apart from the additions
        // around it, since + binds tighter than ?:.
        usage += std::string(" [") + option.name + (option.valueName ? std::string(" ") + option.valueName : "") + "]";
    }
    return usage;
}

// Joins a fixed introduction, one line per table entry, a few examples and the two shared texts. A
// new entry in the table appears in the list without a change here, whereas the examples are a
// fixed choice.
std::string GeneralHelp() {
    std::string text =
        "usage: ndctl [options] COMMAND [arguments]\n"
        "       ndctl COMMAND --help\n"
        "\n"
        "Drives ZorvNetDetect.dll as the agent does: GetInstance, Initialize, a wait for the\n"
        "deferred initialization, the command's operations, Uninitialize, FreeInstance. Every\n"
        "result is shown with its ND_E_ name and hexadecimal value.\n"
        "\n"
        "commands:\n";
    for (const CommandInfo& info : Commands()) {
        // The buffer limits a line to 159 characters. Two spaces, the name's 12 columns and one
        // more space take 15 of them, which leaves 143 for the summary and one for the line break.
        // A longer summary would be cut and lose its line break, so the next command would run on
        // in the same line. A name longer than 12 characters is not cut; it only moves its own
        // summary to the right.
        char line[160];
        std::snprintf(line, sizeof line, "  %-12s %s\n", info.name, info.summary);
        text += line;
    }
    // "help" has no entry in the table, so it is added to the list by hand, and FindCommand
    // returns null for it.
    text += "  help [COMMAND]\n\n";
    text += "examples:\n"
            "  ndctl status\n"
            "  ndctl arm 30 60\n"
            "  ndctl --json wake-reason\n"
            "  ndctl watch --help\n\n";
    text += kGlobalOptions;
    text += "\n";
    text += kExitStatus;
    return text;
}

std::string CommandHelp(const CommandInfo& info) {
    // The punctuation added here sets rules for the table's texts: a summary must not end with a
    // full stop, because one is appended, and details and examples must end with a line break, so
    // that the single one added after each makes a blank line. Usage returns a std::string, which
    // makes every + in the chain a string addition, although the first operand is a plain literal.
    return "usage: " + Usage(info) + "\n\n" + info.summary + ".\n\n" + info.details + "\nexamples:\n" +
           info.examples + "\n" + kGlobalOptions + "\n" + (info.exitStatus ? info.exitStatus : kExitStatus);
}

// Compares whole names with exact case, so "Arm" or "stat" finds nothing, and neither does an
// empty name. The pointer leads into the static table: the caller must not free it and may keep
// it. A linear search is enough for a table this short.
const CommandInfo* FindCommand(const std::string& name) {
    for (const CommandInfo& info : Commands()) {
        if (name == info.name) return &info;
    }
    // Null is the ordinary answer for an unknown name, so a caller has to test for it before it
    // reads the entry.
    return nullptr;
}

}  // namespace ndctl
