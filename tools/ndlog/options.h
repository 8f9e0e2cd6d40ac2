// options.h - ndlog's command line: what it asks for, or why it is refused.
//
// "ndlog report LOG... -o FILE" (report_command.h) is the one command; without it ndlog collects.
// Options take their value as the next argument or after "=" ("--level 4", "--level=4"); "--"
// ends the options (ndlog takes no other arguments, so anything after it is refused too).
// A bad command line gives a one-line reason; ndlog prints it with a hint to --help (RefusalText).
#ifndef ZORV_TOOLS_NDLOG_OPTIONS_H
#define ZORV_TOOLS_NDLOG_OPTIONS_H

#include <string>
#include <vector>

namespace ndlog {

struct Options {
    bool filter = false;   // --level given
    unsigned level = 0;
    std::string out;
    unsigned seconds = 0;  // 0: no limit
    unsigned clients = 0;  // 0: no limit
    std::vector<std::string> logs;   // report: the collector logs to read
};

struct CommandLine {
    enum class Action { Run, Report, Help, ReportHelp, Version, Refuse };
    Action action = Action::Run;
    Options options;
    std::string error;     // for Refuse: why, e.g. "--level 99 is out of range (0 to 16)"
    bool report = false;   // the command line was "ndlog report ..."
};

CommandLine ParseCommandLine(int argc, const char* const* argv);

// The whole help text (--help).
std::string HelpText();
// What a refused command line prints on standard error: the reason and a one-line hint, in
// ndctl's style ("ndlog: <reason>", then "usage: ... (see ndlog --help)").
std::string RefusalText(const std::string& reason);
// The same for "ndlog report".
std::string ReportHelpText();
std::string ReportRefusalText(const std::string& reason);

}  // namespace ndlog

#endif
