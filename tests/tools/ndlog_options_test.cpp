// ndlog's command line: what each accepted form asks for, and the one-line reason for each
// refused one (the tool prints it with a hint to --help and exits 2).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.h"

namespace {

using ndlog::CommandLine;

// The arguments are taken by value, so putting the program name in front changes only this copy
// and a table's row stays as written. No null pointer follows the last argument as it would in a
// real argv, so the parser must stop at the count it is given.
CommandLine Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "ndlog");
    return ndlog::ParseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(NdlogOptions, AcceptsBothValueFormsAndTheEndOfOptions) {
    const CommandLine plain = Parse({"--level", "4", "--out", "a.log", "--seconds", "60", "--clients", "3"});
    const CommandLine joined = Parse({"--level=4", "--out=a.log", "--seconds=60", "--clients=3", "--"});
    // Both spellings must give the same options, so one set of checks serves the two; the closing
    // "--" of the joined form has nothing after it and adds nothing.
    for (const CommandLine& line : {plain, joined}) {
        ASSERT_EQ(line.action, CommandLine::Action::Run) << line.error;
        EXPECT_TRUE(line.options.filter);
        EXPECT_EQ(line.options.level, 4u);
        EXPECT_EQ(line.options.out, "a.log");
        EXPECT_EQ(line.options.seconds, 60u);
        EXPECT_EQ(line.options.clients, 3u);
    }
    const CommandLine none = Parse({});
    EXPECT_EQ(none.action, CommandLine::Action::Run);
    // Without --level the filter flag is what says that no level was asked for; level 0 is itself
    // a valid request, as the next lines show.
    EXPECT_FALSE(none.options.filter);
    EXPECT_EQ(none.options.seconds, 0u);   // no limit
    EXPECT_EQ(Parse({"--level", "0"}).options.level, 0u);
    EXPECT_EQ(Parse({"--level=16"}).options.level, 16u);
    // Only the first equals sign parts the name from the value, so a file name may hold others.
    EXPECT_EQ(Parse({"--out=x=y.log"}).options.out, "x=y.log");
    EXPECT_EQ(Parse({"-h"}).action, CommandLine::Action::Help);
    // A request for help wins over the valid options before it.
    EXPECT_EQ(Parse({"--level", "3", "--help"}).action, CommandLine::Action::Help);
    EXPECT_EQ(Parse({"--version"}).action, CommandLine::Action::Version);
}

TEST(NdlogOptions, RefusesEachBadArgumentWithItsReason) {
    struct Case {
        std::vector<const char*> args;
        const char* error;
    };
    // A number too long for any integer type must still be refused as out of range, with its
    // digits as typed, and not wrap into the range. A minus sign makes a number (-1 is out of
    // range), while "1.5" and "x" are not whole numbers. An empty value after "=" reads like a
    // missing one, and after "--" even "--level" is a plain argument.
    const Case cases[] = {
        {{"--level", "17"}, "--level 17 is out of range (0 to 16)"},
        {{"--level=-1"}, "--level -1 is out of range (0 to 16)"},
        {{"--seconds", "0"}, "--seconds 0 is out of range (1 to 31536000)"},
        {{"--seconds", "99999999999999999999999"}, "--seconds 99999999999999999999999 is out of range (1 to 31536000)"},
        {{"--clients", "1000001"}, "--clients 1000001 is out of range (1 to 1000000)"},
        {{"--level", "x"}, "--level must be a whole number, not \"x\""},
        {{"--seconds=1.5"}, "--seconds must be a whole number, not \"1.5\""},
        {{"--clients="}, "--clients needs a whole number"},
        {{"--level"}, "--level needs a whole number"},
        {{"--out"}, "--out needs a file name"},
        {{"--out="}, "--out needs a file name"},
        {{"--colour"}, "unknown option --colour"},
        {{"--help=yes"}, "--help takes no value"},
        {{"extra"}, "unexpected argument \"extra\": ndlog takes options only"},
        {{"--", "--level"}, "unexpected argument \"--level\": ndlog takes options only"},
    };
    for (const Case& c : cases) {
        const CommandLine line = Parse(c.args);
        EXPECT_EQ(line.action, CommandLine::Action::Refuse) << c.error;
        EXPECT_EQ(line.error, c.error);
    }
}

TEST(NdlogOptions, ReportTakesLogsAndOnePage) {
    // Logs and options may be mixed, and the logs keep their order. Only the "--" lets a log whose
    // name begins with a dash through.
    const CommandLine line = Parse({"report", "a.log", "-o", "night.html", "b.log", "--", "-odd.log"});
    ASSERT_EQ(line.action, CommandLine::Action::Report) << line.error;
    EXPECT_EQ(line.options.logs, (std::vector<std::string>{"a.log", "b.log", "-odd.log"}));
    EXPECT_EQ(line.options.out, "night.html");
    EXPECT_EQ(Parse({"report", "a.log", "--out=n.html"}).options.out, "n.html");
    EXPECT_EQ(Parse({"report", "--help"}).action, CommandLine::Action::ReportHelp);
    struct Case {
        std::vector<const char*> args;
        const char* error;
    };
    const Case refused[] = {
        {{"report", "-o", "n.html"}, "no LOG to read"},
        {{"report", "a.log"}, "no page to write: give -o FILE"},
        {{"report", "a.log", "-o"}, "-o needs a file name"},
        {{"report", "a.log", "--out="}, "--out needs a file name"},
        {{"report", "a.log", "--level=4"}, "unknown option --level"},
    };
    for (const Case& c : refused) {
        const CommandLine refusal = Parse(c.args);
        EXPECT_EQ(refusal.action, CommandLine::Action::Refuse) << c.error;
        // The refusal still says that it came from the report form, so a caller can tell the two
        // command lines apart.
        EXPECT_TRUE(refusal.report);
        EXPECT_EQ(refusal.error, c.error);
    }
}

}  // namespace
