// command_line.cpp - parsing and checking ndctl's command line; the help texts.
#include "command_line.h"

#include "result_names.h"

#ifndef ZORV_VERSION_STRING
#error "ZORV_VERSION_STRING comes from the project's version in the top-level CMakeLists.txt"
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace ndctl {
namespace {

constexpr int kExitUsage = 2;

struct OptionInfo {
    const char* name;
    const char* valueName;   // null: a flag without value
};

struct CommandInfo {
    const char* name;
    Command command;
    std::vector<const char*> positionals;
    std::vector<OptionInfo> options;
    const char* summary;
    const char* details;
    const char* examples;   // lines of "ndctl ..." with what they do
};

const std::vector<CommandInfo>& Commands() {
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
         "module, which with the maker's library clears an armed Net Detect.\n"
         "Exit status 0 when every check passes, 1 when one fails, 3 when ZorvNetDetect.dll\n"
         "cannot be loaded (the checks that need no module still run).\n",
         "  ndctl doctor\n"
         "  ndctl --json doctor                  one JSON object, a step per check\n"},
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
         "  --seconds N      watch N seconds for bind and unbind events (default 0)\n"
         "Exit status 0 when no check failed (warnings allowed), 1 when one failed, 3 when no\n"
         "library is found or it does not load.\n",
         "  ndctl check-library                  the library the module would load\n"
         "  ndctl check-library --library C:\\new\\TarskApi.dll --seconds 30\n"
         "  ndctl --json check-library --arm     one JSON object, a step per check\n"},
    };
    return commands;
}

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

const char* const kExitStatus =
    "exit status: 0 success; 1 an operation failed; 2 bad command line; 3 ZorvNetDetect.dll could\n"
    "not be loaded or gave no instance; 4 the deferred initialization did not finish within the\n"
    "time limit; 130 ended by Ctrl-C or the console's close (after Uninitialize and FreeInstance)\n";

std::string Usage(const CommandInfo& info) {
    std::string usage = std::string("ndctl [options] ") + info.name;
    for (const char* positional : info.positionals) usage += std::string(" ") + positional;
    for (const OptionInfo& option : info.options) {
        usage += std::string(" [") + option.name + (option.valueName ? std::string(" ") + option.valueName : "") + "]";
    }
    return usage;
}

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
        char line[160];
        std::snprintf(line, sizeof line, "  %-12s %s\n", info.name, info.summary);
        text += line;
    }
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
    return "usage: " + Usage(info) + "\n\n" + info.summary + ".\n\n" + info.details + "\nexamples:\n" +
           info.examples + "\n" + kGlobalOptions + "\n" + kExitStatus;
}

const CommandInfo* FindCommand(const std::string& name) {
    for (const CommandInfo& info : Commands()) {
        if (name == info.name) return &info;
    }
    return nullptr;
}

ParseOutcome Stop(int status, std::string text, bool toStderr) {
    ParseOutcome outcome;
    outcome.exitStatus = status;
    outcome.output = std::move(text);
    outcome.toStderr = toStderr;
    return outcome;
}

// A bad command line gets its message and a short hint, never the whole help.
ParseOutcome Bad(const std::string& message, const CommandInfo* info) {
    std::string text = "ndctl: " + message + "\n";
    text += info ? "usage: " + Usage(*info) + " (see ndctl " + info->name + " --help)\n"
                 : "usage: ndctl [options] COMMAND [arguments] (see ndctl --help)\n";
    return Stop(kExitUsage, text, true);
}

// Edit distance, for the command a typo was meant to be.
std::size_t Distance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

ParseOutcome UnknownCommand(const std::string& name) {
    const CommandInfo* closest = nullptr;
    std::size_t best = 3;   // at most two edits away
    for (const CommandInfo& info : Commands()) {
        std::size_t distance = Distance(name, info.name);
        if (distance < best) {
            best = distance;
            closest = &info;
        }
    }
    std::string message = "unknown command " + name;
    if (closest != nullptr) message += "; did you mean " + std::string(closest->name) + "?";
    return Bad(message, nullptr);
}

// "-5" or "4294967296": a number, but not one ndctl can pass on.
bool LooksNumeric(const std::string& text) {
    std::size_t start = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (start >= text.size()) return false;
    for (std::size_t i = start; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// Parses a whole number of 0 to 4294967295 for `what`; else the message that says why.
bool ParseNumber(const std::string& what, const std::string& text, const char* unit, unsigned* value,
                 std::string* error) {
    if (ParseUnsigned(text, value)) return true;
    if (LooksNumeric(text)) {
        *error = what + " " + text + " is out of range (0 to 4294967295)";
    } else {
        *error = what + " must be a whole number" + (unit ? std::string(" of ") + unit : std::string()) + ", not \"" +
                 text + "\"";
    }
    return false;
}

bool ParsePowerTest(const std::string& text, PowerTest* mode) {
    if (text == "ok") *mode = PowerTest::kOk;
    else if (text == "fail") *mode = PowerTest::kFail;
    else if (text == "off") *mode = PowerTest::kOff;
    else if (text == "none") *mode = PowerTest::kNone;
    else return false;
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads the configuration block file: at most kRemoteWakeBlockSize bytes, zero-padded.
bool ReadBlock(const std::string& path, std::vector<unsigned char>* block, std::string* error) {
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *error = "cannot open the configuration block file " + path + ": " + FileErrorReason(errno);
        return false;
    }
    std::vector<unsigned char> bytes;
    unsigned char chunk[4096];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    const bool failed = std::ferror(file) != 0;
    const int reason = errno;
    std::fclose(file);
    if (failed) {
        *error = "cannot read the configuration block file " + path + ": " + FileErrorReason(reason);
        return false;
    }
    if (bytes.empty() || bytes.size() > kRemoteWakeBlockSize) {
        *error = "the configuration block file " + path + " holds " + std::to_string(bytes.size()) +
                 " bytes; it must hold 1 to " + std::to_string(kRemoteWakeBlockSize);
        return false;
    }
    bytes.resize(kRemoteWakeBlockSize, 0);
    *block = std::move(bytes);
    return true;
}

// The packet output file must be creatable before the module is asked for the packet.
bool CheckWritable(const std::string& path, std::string* error) {
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (file == nullptr) {
        *error = "cannot write the packet file " + path + ": " + FileErrorReason(errno);
        return false;
    }
    std::fclose(file);
    return true;
}

}  // namespace

bool ParseUnsigned(const std::string& text, unsigned* value) {
    if (text.empty() || text.size() > 10) return false;
    unsigned long long parsed = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        parsed = parsed * 10 + static_cast<unsigned>(c - '0');
    }
    if (parsed > 0xFFFFFFFFull) return false;
    *value = static_cast<unsigned>(parsed);
    return true;
}

bool ParseMac(const std::string& text, unsigned char mac[6]) {
    // Six pairs of hex digits with one separator between pairs; ':' or '-', the same throughout.
    if (text.size() != 17) return false;
    const char separator = text[2];
    if (separator != ':' && separator != '-') return false;
    unsigned char parsed[6];
    for (int i = 0; i < 6; ++i) {
        int high = HexDigit(text[i * 3]), low = HexDigit(text[i * 3 + 1]);
        if (high < 0 || low < 0) return false;
        if (i < 5 && text[i * 3 + 2] != separator) return false;
        parsed[i] = static_cast<unsigned char>(high * 16 + low);
    }
    for (int i = 0; i < 6; ++i) mac[i] = parsed[i];
    return true;
}

bool ParseIPv4(const std::string& text, unsigned char ip[4]) {
    unsigned char parsed[4];
    std::size_t position = 0;
    for (int part = 0; part < 4; ++part) {
        std::size_t end = text.find('.', position);
        if (part < 3 && end == std::string::npos) return false;
        if (part == 3) end = text.size();
        std::string piece = text.substr(position, end - position);
        unsigned value = 0;
        if (piece.size() > 3 || !ParseUnsigned(piece, &value) || value > 255) return false;
        parsed[part] = static_cast<unsigned char>(value);
        position = end + 1;
    }
    if (position != text.size() + 1) return false;
    for (int i = 0; i < 4; ++i) ip[i] = parsed[i];
    return true;
}

const char* CommandName(Command command) {
    for (const CommandInfo& info : Commands()) {
        if (info.command == command) return info.name;
    }
    return "?";
}

const char* PowerTestName(PowerTest mode) {
    switch (mode) {
        case PowerTest::kOk: return "ok";
        case PowerTest::kFail: return "fail";
        case PowerTest::kOff: return "off";
        case PowerTest::kNone: return "none";
    }
    return "?";
}

ParseOutcome ParseCommandLine(const std::vector<std::string>& args) {
    Invocation invocation;
    const CommandInfo* info = nullptr;
    bool helpCommand = false;
    bool wantHelp = false;
    bool wantVersion = false;
    bool positionalOnly = false;   // after "--"
    std::vector<std::string> positionals;
    std::string error;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!positionalOnly && arg == "--") {
            positionalOnly = true;
            continue;
        }
        // A negative number is an argument (told as out of range below), not an option.
        const bool option = !positionalOnly && arg.size() >= 2 && arg[0] == '-' && !LooksNumeric(arg);
        if (!option) {
            if (info == nullptr && !helpCommand && arg == "help") {
                helpCommand = true;
            } else if (info == nullptr) {
                info = FindCommand(arg);
                if (info == nullptr) return UnknownCommand(arg);
                invocation.command = info->command;
            } else {
                positionals.push_back(arg);
            }
            continue;
        }
        // --name=value, or --name followed by its value.
        std::string name = arg;
        std::string inlineValue;
        bool hasInline = false;
        std::size_t equals = arg.find('=');
        if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            name = arg.substr(0, equals);
            inlineValue = arg.substr(equals + 1);
            hasInline = true;
        }
        auto value = [&](std::string* out) {
            if (hasInline) {
                *out = inlineValue;
                return true;
            }
            if (i + 1 >= args.size()) return false;
            *out = args[++i];
            return true;
        };
        auto flag = [&](bool* out) {
            if (hasInline) return false;
            *out = true;
            return true;
        };
        auto number = [&](const char* what, const char* unit, unsigned* out) {
            std::string text;
            if (!value(&text)) {
                error = std::string(what) + " needs a whole number" + (unit ? std::string(" of ") + unit : std::string());
                return false;
            }
            return ParseNumber(what, text, unit, out, &error);
        };
        const Command command = info != nullptr ? info->command : Command::kStatus;
        std::string text;
        if (name == "-h" || name == "--help") {
            if (!flag(&wantHelp)) return Bad(name + " takes no value", info);
        } else if (name == "--version") {
            if (!flag(&wantVersion)) return Bad("--version takes no value", info);
        } else if (name == "--json") {
            if (!flag(&invocation.json)) return Bad("--json takes no value", info);
            invocation.lines = false;
        } else if (name == "--json-out") {
            if (!value(&invocation.jsonOut) || invocation.jsonOut.empty())
                return Bad("--json-out needs a file name", info);
        } else if (name == "--power-test") {
            if (!value(&text) || !ParsePowerTest(text, &invocation.powerTest))
                return Bad("--power-test needs ok, fail, off or none" + (text.empty() ? std::string() : ", not \"" + text + "\""),
                           info);
        } else if (name == "--wait-seconds") {
            if (!number("--wait-seconds", "seconds", &invocation.waitSeconds)) return Bad(error, info);
        } else if (info != nullptr && command == Command::kRwConfig && name == "--power-arg") {
            if (!number("--power-arg", nullptr, &invocation.powerArg)) return Bad(error, info);
        } else if (info != nullptr && command == Command::kRwReason && name == "--packet-out") {
            if (!value(&invocation.packetOut) || invocation.packetOut.empty())
                return Bad("--packet-out needs a file name", info);
        } else if (info != nullptr && command == Command::kWatch && name == "--seconds") {
            if (!number("--seconds", "seconds", &invocation.watchSeconds)) return Bad(error, info);
        } else if (info != nullptr && command == Command::kCheckLibrary && name == "--seconds") {
            if (!number("--seconds", "seconds", &invocation.checkSeconds)) return Bad(error, info);
        } else if (info != nullptr && command == Command::kCheckLibrary && name == "--library") {
            if (!value(&invocation.library) || invocation.library.empty())
                return Bad("--library needs maker, broadcom or the path of a library file", info);
        } else if (info != nullptr && command == Command::kCheckLibrary && name == "--arm") {
            if (!flag(&invocation.arm)) return Bad("--arm takes no value", info);
        } else if (info != nullptr && command == Command::kWatch && name == "--events") {
            if (!number("--events", nullptr, &invocation.watchEvents)) return Bad(error, info);
        } else if (info != nullptr && command == Command::kWatch && name == "--simulate") {
            if (!value(&text) || (text != "bind" && text != "unbind"))
                return Bad("--simulate needs bind or unbind" + (text.empty() ? std::string() : ", not \"" + text + "\""),
                           info);
            invocation.simulate.push_back(text == "bind" ? SimulatedEvent::kBind : SimulatedEvent::kUnbind);
        } else {
            return Bad("unknown option " + name + (info ? std::string(" for ") + info->name : std::string()), info);
        }
    }

    if (wantVersion) return Stop(0, std::string("ndctl ") + ZORV_VERSION_STRING + "\n", false);
    if (wantHelp || helpCommand) return Stop(0, info ? CommandHelp(*info) : GeneralHelp(), false);
    if (info == nullptr) return Bad("no command given", nullptr);
    if (positionals.size() != info->positionals.size()) {
        return Bad(std::string(info->name) + " takes " + std::to_string(info->positionals.size()) +
                       " argument(s), got " + std::to_string(positionals.size()),
                   info);
    }

    switch (info->command) {
        case Command::kArm:
            if (!ParseNumber("WAIT", positionals[0], "seconds", &invocation.waitPeriod, &error) ||
                !ParseNumber("SCAN", positionals[1], "seconds", &invocation.scanInterval, &error))
                return Bad(error, info);
            break;
        case Command::kRwConfig:
            invocation.blockFile = positionals[0];
            if (!ReadBlock(invocation.blockFile, &invocation.block, &error)) return Bad(error, info);
            break;
        case Command::kArpOffload:
            if (!ParseMac(positionals[0], invocation.mac))
                return Bad("MAC must be six hex bytes such as 00:1b:21:0a:0b:0c, not " + positionals[0], info);
            if (!ParseIPv4(positionals[1], invocation.ip))
                return Bad("IP must be an IPv4 address such as 192.168.1.20, not " + positionals[1], info);
            break;
        case Command::kRwReason:
            if (!invocation.packetOut.empty() && !CheckWritable(invocation.packetOut, &error)) return Bad(error, info);
            break;
        default:
            break;
    }
    ParseOutcome outcome;
    outcome.run = true;
    outcome.invocation = std::move(invocation);
    return outcome;
}

}  // namespace ndctl
