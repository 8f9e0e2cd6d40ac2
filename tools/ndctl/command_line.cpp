// command_line.cpp - parsing and checking ndctl's command line (the commands and their help:
// command_table.h).
#include "command_line.h"

#include "command_table.h"
#include "exit_status.h"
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

// Builds an outcome that ends ndctl with a text and an exit status. It leaves `run` alone, which
// only the end of ParseCommandLine sets to true.
ParseOutcome Stop(int status, std::string text, bool toStderr) {
    ParseOutcome outcome;
    outcome.exitStatus = status;
    outcome.output = std::move(text);
    outcome.toStderr = toStderr;
    return outcome;
}

// A bad command line gets its message and a short hint, never the whole help.
ParseOutcome Bad(const std::string& message, const CommandInfo* info) {
    const std::string usage = info ? "usage: " + Usage(*info) + " (see ndctl " + info->name + " --help)"
                                   : "usage: ndctl [options] COMMAND [arguments] (see ndctl --help)";
    ParseOutcome outcome = Stop(kExitUsage, "ndctl: " + message + "\n" + usage + "\n", true);
    outcome.error = message;
    outcome.usage = usage;
    outcome.command = info ? info->name : "";
    return outcome;
}

// Bad, keeping what was parsed before the fault (its --power-test, for the JSON object).
ParseOutcome BadOf(const Invocation& parsed, const std::string& message, const CommandInfo* info) {
    ParseOutcome outcome = Bad(message, info);
    outcome.invocation = parsed;
    return outcome;
}

// "no arguments", "1 argument (FILE)", "2 arguments (WAIT SCAN)"
std::string ArgumentCount(const CommandInfo& info) {
    const std::size_t count = info.positionals.size();
    if (count == 0) return "no arguments";
    std::string names;
    for (const char* name : info.positionals) names += (names.empty() ? "" : " ") + std::string(name);
    return std::to_string(count) + (count == 1 ? " argument (" : " arguments (") + names + ")";
}

// Edit distance, for the command a typo was meant to be.
std::size_t Distance(const std::string& a, const std::string& b) {
    // A single row of the usual table is enough. After round i, row[j] is the number of
    // single-character insertions, deletions and replacements that turn the first i characters of
    // `a` into the first j of `b`.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // Keeps the previous round's value for j - 1, which the inner loop has already overwritten
        // by the time row[j] is worked out.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t above = row[j];
            // The smallest of deleting from `a`, inserting from `b`, and replacing, which is free
            // when the characters agree. "stauts" against "status" comes to 2, because swapped
            // neighbours count as two replacements.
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
        // A strict comparison, so with equal distances the command listed first is kept, and a
        // name three or more edits away from all commands gets no suggestion.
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
    // Skips one leading sign. A sign alone, or an empty text, is then refused because no digit is
    // left.
    std::size_t start = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (start >= text.size()) return false;
    for (std::size_t i = start; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// Parses a whole number of 0 to 4294967295 for `what`; else the message that says why.
bool ParseNumber(const std::string& what, const std::string& text, const char* unit, unsigned* value,
                 std::string* error) {
    // On failure `value` keeps what it held and only the message is chosen: WAIT given as "-5" is
    // reported as out of range, while "5s" is told it must be a whole number of seconds. A null
    // `unit` leaves the unit out.
    if (ParseUnsigned(text, value)) return true;
    if (LooksNumeric(text)) {
        *error = what + " " + text + " is out of range (0 to 4294967295)";
    } else {
        *error = what + " must be a whole number" + (unit ? std::string(" of ") + unit : std::string()) + ", not \"" +
                 text + "\"";
    }
    return false;
}

// The words must match exactly, in lower case. An unknown word returns false and leaves `mode`
// unchanged.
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

// Accepts decimal digits only: no sign, space or hex prefix. Leading zeros are allowed within the
// ten characters, and `value` is written only on success.
bool ParseUnsigned(const std::string& text, unsigned* value) {
    // Ten digits are enough for 4294967295 and keep the sum below at 9999999999 or less, far from
    // overflowing 64 bits, so the range check after the loop sees the true number.
    if (text.empty() || text.size() > 10) return false;
    unsigned long long parsed = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        parsed = parsed * 10 + static_cast<unsigned>(c - '0');
    }
    // Catches the ten-digit numbers that do not fit 32 bits, from 4294967296 up.
    if (parsed > 0xFFFFFFFFull) return false;
    *value = static_cast<unsigned>(parsed);
    return true;
}

bool ParseMac(const std::string& text, unsigned char mac[6]) {
    // Six pairs of hex digits with one separator between pairs; ':' or '-', the same throughout.
    if (text.size() != 17) return false;
    // The third character settles which separator the whole text must use, so "00:1b-21:0a:0b:0c"
    // is refused.
    const char separator = text[2];
    if (separator != ':' && separator != '-') return false;
    unsigned char parsed[6];
    for (int i = 0; i < 6; ++i) {
        int high = HexDigit(text[i * 3]), low = HexDigit(text[i * 3 + 1]);
        if (high < 0 || low < 0) return false;
        // Pair i starts at character i * 3 and its separator follows two characters later. The
        // last pair has none, and reading one would go past the 17 characters.
        if (i < 5 && text[i * 3 + 2] != separator) return false;
        parsed[i] = static_cast<unsigned char>(high * 16 + low);
    }
    // Copied only once all six bytes have been accepted, so a refused text leaves the caller's
    // array untouched.
    for (int i = 0; i < 6; ++i) mac[i] = parsed[i];
    return true;
}

bool ParseIPv4(const std::string& text, unsigned char ip[4]) {
    unsigned char parsed[4];
    std::size_t position = 0;
    for (int part = 0; part < 4; ++part) {
        std::size_t end = text.find('.', position);
        if (part < 3 && end == std::string::npos) return false;
        // The last part takes all the remaining text, so a fifth part is not overlooked: in
        // "1.2.3.4.5" it is "4.5", which ParseUnsigned refuses because of the dot.
        if (part == 3) end = text.size();
        std::string piece = text.substr(position, end - position);
        unsigned value = 0;
        // An empty part, as in "1..2.3", fails in ParseUnsigned. Parts are read as decimal even
        // with leading zeros, so "010" is 10 and not octal 8.
        if (piece.size() > 3 || !ParseUnsigned(piece, &value) || value > 255) return false;
        parsed[part] = static_cast<unsigned char>(value);
        position = end + 1;
    }
    if (position != text.size() + 1) return false;
    for (int i = 0; i < 4; ++i) ip[i] = parsed[i];
    return true;
}

// Reads the name from the command table, so a command without a row there yields "?".
const char* CommandName(Command command) {
    for (const CommandInfo& info : Commands()) {
        if (info.command == command) return info.name;
    }
    return "?";
}

// The reverse of ParsePowerTest, so both must use the same words. The switch has no default, which
// lets compilers warn when a new mode is not handled.
const char* PowerTestName(PowerTest mode) {
    switch (mode) {
        case PowerTest::kOk: return "ok";
        case PowerTest::kFail: return "fail";
        case PowerTest::kOff: return "off";
        case PowerTest::kNone: return "none";
    }
    return "?";
}

namespace {

ParseOutcome ParseArguments(const std::vector<std::string>& args) {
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
            if (!flag(&wantHelp)) return BadOf(invocation, name + " takes no value", info);
        } else if (name == "--version") {
            if (!flag(&wantVersion)) return BadOf(invocation, "--version takes no value", info);
        } else if (name == "--json") {
            if (!flag(&invocation.json)) return BadOf(invocation, "--json takes no value", info);
            invocation.lines = false;
        } else if (name == "--json-out") {
            if (!value(&invocation.jsonOut) || invocation.jsonOut.empty())
                return BadOf(invocation, "--json-out needs a file name", info);
        } else if (name == "--power-test") {
            if (!value(&text) || !ParsePowerTest(text, &invocation.powerTest))
                return BadOf(invocation, "--power-test needs ok, fail, off or none" + (text.empty() ? std::string() : ", not \"" + text + "\""),
                           info);
        } else if (name == "--wait-seconds") {
            if (!number("--wait-seconds", "seconds", &invocation.waitSeconds)) return BadOf(invocation, error, info);
        } else if (info != nullptr && command == Command::kRwConfig && name == "--power-arg") {
            if (!number("--power-arg", nullptr, &invocation.powerArg)) return BadOf(invocation, error, info);
        } else if (info != nullptr && command == Command::kRwReason && name == "--packet-out") {
            if (!value(&invocation.packetOut) || invocation.packetOut.empty())
                return BadOf(invocation, "--packet-out needs a file name", info);
        } else if (info != nullptr && command == Command::kWatch && name == "--seconds") {
            if (!number("--seconds", "seconds", &invocation.watchSeconds)) return BadOf(invocation, error, info);
        } else if (info != nullptr && command == Command::kCheckLibrary && name == "--seconds") {
            if (!number("--seconds", "seconds", &invocation.checkSeconds)) return BadOf(invocation, error, info);
        } else if (info != nullptr && command == Command::kCheckLibrary && name == "--library") {
            if (!value(&invocation.library) || invocation.library.empty())
                return BadOf(invocation, "--library needs maker, broadcom or the path of a library file", info);
        } else if (info != nullptr && command == Command::kCheckLibrary && name == "--arm") {
            if (!flag(&invocation.arm)) return BadOf(invocation, "--arm takes no value", info);
        } else if (info != nullptr && command == Command::kWatch && name == "--events") {
            if (!number("--events", nullptr, &invocation.watchEvents)) return BadOf(invocation, error, info);
        } else if (info != nullptr && command == Command::kWatch && name == "--simulate") {
            if (!value(&text) || (text != "bind" && text != "unbind"))
                return BadOf(invocation, "--simulate needs bind or unbind" + (text.empty() ? std::string() : ", not \"" + text + "\""),
                           info);
            invocation.simulate.push_back(text == "bind" ? SimulatedEvent::kBind : SimulatedEvent::kUnbind);
        } else {
            return BadOf(invocation, "unknown option " + name + (info ? std::string(" for ") + info->name : std::string()), info);
        }
    }

    if (wantVersion) return Stop(0, std::string("ndctl ") + ZORV_VERSION_STRING + "\n", false);
    if (wantHelp || helpCommand) return Stop(0, info ? CommandHelp(*info) : GeneralHelp(), false);
    if (info == nullptr) return BadOf(invocation, "no command given", nullptr);
    if (positionals.size() != info->positionals.size()) {
        return BadOf(invocation, std::string(info->name) + " takes " + ArgumentCount(*info) + ", got " +
                                     std::to_string(positionals.size()),
                     info);
    }

    switch (info->command) {
        case Command::kArm:
            if (!ParseNumber("WAIT", positionals[0], "seconds", &invocation.waitPeriod, &error) ||
                !ParseNumber("SCAN", positionals[1], "seconds", &invocation.scanInterval, &error))
                return BadOf(invocation, error, info);
            break;
        case Command::kRwConfig:
            invocation.blockFile = positionals[0];
            if (!ReadBlock(invocation.blockFile, &invocation.block, &error)) return BadOf(invocation, error, info);
            break;
        case Command::kArpOffload:
            if (!ParseMac(positionals[0], invocation.mac))
                return BadOf(invocation, "MAC must be six hex bytes such as 00:1b:21:0a:0b:0c, not " + positionals[0], info);
            if (!ParseIPv4(positionals[1], invocation.ip))
                return BadOf(invocation, "IP must be an IPv4 address such as 192.168.1.20, not " + positionals[1], info);
            break;
        case Command::kRwReason:
            if (!invocation.packetOut.empty() && !CheckWritable(invocation.packetOut, &error)) return BadOf(invocation, error, info);
            break;
        default:
            break;
    }
    ParseOutcome outcome;
    outcome.run = true;
    outcome.invocation = std::move(invocation);
    return outcome;
}

}  // namespace

ParseOutcome ParseCommandLine(const std::vector<std::string>& args) {
    ParseOutcome outcome = ParseArguments(args);
    if (!outcome.run && outcome.exitStatus == kExitUsage) {
        // Asked for JSON: an exact --json before any "--", wherever the parse stopped.
        for (const std::string& arg : args) {
            if (arg == "--") break;
            if (arg == "--json") outcome.json = true;
        }
    }
    return outcome;
}

}  // namespace ndctl
