// options.cpp - parsing ndlog's command line.
#include "options.h"

#include <cstdint>
#include <cstring>

#include "log/log_wire.h"

namespace ndlog {

// Turns the argument vector into a CommandLine value and builds the help and refusal texts;
// nothing here prints or exits. ParseCommandLine is the entry: a first argument of exactly
// "report" hands the whole line to ParseReport, otherwise it reads the collector's options itself.
// Numeric options are looked up in kNumberOptions and checked by ParseNumber, which stores into
// the Options member that the table entry points at. The first problem found ends the parse
// through Refuse with a bare reason, which RefusalText or ReportRefusalText later wraps for
// printing.
const char* const kUsage = "ndlog [--level N] [--out FILE] [--seconds N] [--clients N]";
const char* const kReportUsage = "ndlog report LOG... -o FILE";

// The seven spaces line these forms up under the first one, which HelpText prints after "usage: ".
const char* const kHelpHead =
    "       ndlog report LOG... -o FILE\n"
    "       ndlog -h | --help | --version\n";
// Starts in mid-sentence with a space because HelpText puts "Serves " and the pipe name directly
// before it. The ranges quoted here are typed by hand, so a change in kNumberOptions must be
// repeated here.
const char* const kHelpBody =
    " as the product's log collector and prints each line a\n"
    "module sends as: time stamp, process id (p:), thread (t:), level, message. Start it\n"
    "before the program that loads the module: a module process joins the pipe once, at its\n"
    "first trace, and loses its trace for good when no collector is serving then.\n"
    "Only local processes of LocalSystem, of the local administrators and of the user running\n"
    "ndlog may write to it; a module sends its trace only to a collector that runs as its own\n"
    "user, as LocalSystem or as an (elevated) administrator.\n"
    "\n"
    "options (each also as --option=value):\n"
    "  --level N    show only lines of level N or more severe (0 to 16; a smaller number is\n"
    "               more severe: 1 notices, 3 errors, 4 warnings, 6 information)\n"
    "  --out FILE   also append the lines to FILE, each after the date and time at which\n"
    "               ndlog received it (ISO 8601 with the UTC offset)\n"
    "  --seconds N  stop after N seconds (1 to 31536000; default: run until stopped)\n"
    "  --clients N  stop when N module processes have come and gone (1 to 1000000)\n"
    "  -h, --help   show this help\n"
    "  --version    show ndlog's version\n"
    "\n"
    "examples:\n"
    "  ndlog                            every line, until stopped with Ctrl-C\n"
    "  ndlog --level 4 --out zorv.log   errors, warnings and notices, also appended to zorv.log\n"
    "  ndlog --clients=1 --seconds=60   the trace of the next module process, at most a minute\n"
    "\n"
    "\n"
    "ndlog report turns collector logs (written with --out) into one HTML page: a timeline\n"
    "per module process, a summary and the trace lines behind each mark (ndlog report --help).\n"
    "\n"
    "exit status: 0 stopped as asked; 2 bad command line, or FILE cannot be written;\n"
    "3 the pipe cannot be served\n";

const char* const kReportHelpBody =
    "\n"
    "Reads the collector logs that ndlog --out wrote (one night or several, in the order given)\n"
    "and writes FILE, one self-contained HTML page: a timeline with one lane per module process\n"
    "(Initialize and Uninitialize, armings with their result, wake reasons, bind and unbind, the\n"
    "deferred initialization, every line of levels 1 to 4, a trace that ends without\n"
    "Uninitialize), a summary per process and for the whole log, and the trace lines behind each\n"
    "mark (click it). Lines not of the collector's form are counted and listed. Armings and wake\n"
    "reasons need the module's LoggingLevel 6.\n"
    "\n"
    "options:\n"
    "  -o FILE, --out FILE   the page to write (replaced if it exists)\n"
    "  -h, --help            show this help\n"
    "\n"
    "example:\n"
    "  ndlog report zorv.log -o night.html\n"
    "\n"
    "exit status: 0 the page was written; 2 bad command line, a LOG cannot be read or FILE\n"
    "cannot be written\n";

std::string HelpText() {
    return std::string("usage: ") + kUsage + "\n" + kHelpHead + "\nServes " + netDetect::kLogPipeName + kHelpBody;
}
std::string ReportHelpText() { return std::string("usage: ") + kReportUsage + "\n" + kReportHelpBody; }

// The reason comes without a prefix or a final newline, since both are added here.
std::string RefusalText(const std::string& reason) {
    return "ndlog: " + reason + "\nusage: " + kUsage + " (see ndlog --help)\n";
}
std::string ReportRefusalText(const std::string& reason) {
    return "ndlog report: " + reason + "\nusage: " + kReportUsage + " (see ndlog report --help)\n";
}

namespace {

// One row per numeric option. The pointer to member lets a single constant table fill whichever
// Options object is being parsed.
struct NumberOption {
    const char* name;
    uint64_t minimum;
    // Both limits are inclusive, and the maximum must fit an unsigned because ParseNumber narrows
    // the result to that.
    uint64_t maximum;
    unsigned Options::*field;
};

// Seconds and clients start at 1 because 0 in Options means "no limit"; "--seconds 0" is therefore
// refused instead of quietly meaning for ever.
const NumberOption kNumberOptions[] = {
    {"--level", 0, 16, &Options::level},
    {"--seconds", 1, 31536000, &Options::seconds},
    {"--clients", 1, 1000000, &Options::clients},
};

// Starts from a fresh CommandLine, so options already parsed are dropped. The report flag stays
// false here; ParseReport sets it on its own refusals.
CommandLine Refuse(std::string error) {
    CommandLine line;
    line.action = CommandLine::Action::Refuse;
    line.error = std::move(error);
    return line;
}

// "" when the value is a whole number within the option's range (stored in *value), else why
// not. A minus sign or more digits than fit make a number out of range, not a non-number.
std::string ParseNumber(const NumberOption& option, const std::string& text, unsigned* value) {
    const std::size_t digitsFrom = !text.empty() && text[0] == '-' ? 1 : 0;
    // Catches both an empty text and a lone "-", where nothing is left after the sign.
    if (text.size() == digitsFrom) return std::string(option.name) + " needs a whole number";
    uint64_t parsed = 0;
    bool tooLarge = false;
    for (std::size_t i = digitsFrom; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::string(option.name) + " must be a whole number, not \"" + text + "\"";
        }
        parsed = parsed * 10 + static_cast<unsigned>(text[i] - '0');
        // The flag must stick: a very long number can wrap parsed round to a small value, but it
        // has passed the maximum well before that. For "--level 99" parsed goes 9, then 99, which
        // exceeds 16 and sets the flag.
        tooLarge = tooLarge || parsed > option.maximum;
    }
    // "-0" counts as plain 0, so it is accepted for --level but still falls below the minimum of 1
    // for the other two options.
    const bool negative = digitsFrom == 1 && parsed != 0;
    if (negative || tooLarge || parsed < option.minimum) {
        return std::string(option.name) + " " + text + " is out of range (" + std::to_string(option.minimum) +
               " to " + std::to_string(option.maximum) + ")";
    }
    *value = static_cast<unsigned>(parsed);
    // Reached only after *value was stored; the refusals above leave it untouched.
    return {};
}

// "report LOG... -o FILE": logs and options in any order; "--" makes the rest logs.
CommandLine ParseReport(int argc, const char* const* argv) {
    // Hides the function of the same name so that each refusal in this parser carries report =
    // true. The qualified call inside is what reaches the outer function.
    auto Refuse = [](std::string error) {
        CommandLine refused = ndlog::Refuse(std::move(error));
        refused.report = true;
        return refused;
    };
    CommandLine line;
    line.action = CommandLine::Action::Report;
    line.report = true;
    bool optionsEnded = false;
    // Starts at 2, past the program name and the word "report".
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // A lone "-" and an empty argument count as log names, not as options.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            line.options.logs.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Help wins over whatever follows and over missing logs, but a bad option before it has
        // already been refused.
        if (arg == "-h" || arg == "--help") {
            line.action = CommandLine::Action::ReportHelp;
            return line;
        }
        const bool inlineValue = arg.rfind("--out=", 0) == 0;
        if (arg != "-o" && arg != "--out" && !inlineValue) return Refuse("unknown option " + arg.substr(0, arg.find('=')));
        // The next argument is taken as it stands, even if it begins with "-", and ++i keeps the
        // loop from reading it again. With none left the value is empty and refused below.
        std::string value = inlineValue ? arg.substr(6) : (i + 1 < argc ? argv[++i] : "");
        if (value.empty()) return Refuse(arg.substr(0, arg.find('=')) + " needs a file name");
        // A repeated option replaces the earlier file name.
        line.options.out = value;
    }
    // Checked only after the loop, because logs and options may come in any order.
    if (line.options.logs.empty()) return Refuse("no LOG to read");
    if (line.options.out.empty()) return Refuse("no page to write: give -o FILE");
    return line;
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    // The argc test must come first, as argv[1] need not name an argument without it. Only this
    // position selects the report: in "ndlog --level 4 report" the word is refused as an
    // unexpected argument.
    if (argc > 1 && std::strcmp(argv[1], "report") == 0) return ParseReport(argc, argv);
    CommandLine line;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            return Refuse("unexpected argument \"" + arg + "\": ndlog takes options only");
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const std::size_t equals = arg.find('=');
        // "--level=4" has its "=" at 7, giving the name "--level". Without "=" the position is
        // npos and substr returns the whole argument.
        const std::string name = arg.substr(0, equals);
        const bool inlineValue = equals != std::string::npos;
        if (name == "-h" || name == "--help" || name == "--version") {
            if (inlineValue) return Refuse(name + " takes no value");
            line.action = name == "--version" ? CommandLine::Action::Version : CommandLine::Action::Help;
            return line;
        }
        const NumberOption* number = nullptr;
        for (const NumberOption& option : kNumberOptions) {
            if (name == option.name) number = &option;
        }
        // Past this line a null number can only mean --out, which the code below relies on.
        if (number == nullptr && name != "--out") return Refuse("unknown option " + name);
        // A missing value is refused below as an empty one.
        std::string value;
        // "--level=" yields an empty value and is refused; it does not fall through to taking the
        // next argument.
        if (inlineValue) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < argc) {
            value = argv[++i];
        }
        if (number == nullptr) {
            if (value.empty()) return Refuse("--out needs a file name");
            line.options.out = value;
            continue;
        }
        // The arrow binds tighter than ".*", so this is the member of line.options that
        // number->field selects.
        std::string error = ParseNumber(*number, value, &(line.options.*number->field));
        if (!error.empty()) return Refuse(error);
        // Level 0 is both the default and a valid request, so this flag is what tells "--level 0"
        // from no --level at all.
        if (number->field == &Options::level) line.options.filter = true;
    }
    return line;
}

}  // namespace ndlog
