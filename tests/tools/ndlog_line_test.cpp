// The collector's reading of the module's pipe lines: splitting the byte stream at "\r\r"
// wherever the chunks of a read end, and taking a line apart into stamp, thread, level and
// message (which usually carries its own line feed before the level part), and showing it with
// the process that sent it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log_line.h"

namespace {

using ndlog::LineSplitter;
using ndlog::LogLine;
using ndlog::ParseLine;

TEST(NdlogLines, SplitsTheStreamAtDoubleCarriageReturnsAcrossChunkBoundaries) {
    const std::string stream =
        "09:05:03:007,[t:0x1A4] : first\n [L=3][M=ZORV]\r\r"
        "09:05:03:008,[t:0x1A4] : second\r [L=6][M=ZORV]\r\r"
        "09:05:03:009,[t:0x2B] : partial";
    // Every cut position, including one between the two carriage returns.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        LineSplitter splitter;
        std::vector<std::string> lines;
        splitter.Feed(stream.data(), cut, &lines);
        splitter.Feed(stream.data() + cut, stream.size() - cut, &lines);
        ASSERT_EQ(lines.size(), 2u) << "cut at " << cut;
        EXPECT_EQ(lines[0], "09:05:03:007,[t:0x1A4] : first\n [L=3][M=ZORV]");
        EXPECT_EQ(lines[1], "09:05:03:008,[t:0x1A4] : second\r [L=6][M=ZORV]");
        EXPECT_EQ(splitter.TakeRest(), "09:05:03:009,[t:0x2B] : partial");
    }
}

TEST(NdlogLines, ParsesStampThreadLevelTagAndMessage) {
    struct Case {
        const char* raw;
        bool parsed;
        const char* time;
        const char* thread;
        int level;
        const char* message;
    };
    const Case cases[] = {
        {"09:05:03:007,[t:0x1A4] : Net Detect:  Entering Initialize \n [L=6][M=ZORV]", true, "09:05:03:007", "1A4", 6,
         "Net Detect:  Entering Initialize "},
        // A percent sign and a text that ends in a backslash and n travel unchanged.
        {"23:59:59:999,[t:0xF] : 100% done Error=0x5\\n [L=3][M=ZORV]", true, "23:59:59:999", "F", 3,
         "100% done Error=0x5\\n"},
        // The level part is taken from the end, so a message may itself hold " [L=".
        {"00:00:00:000,[t:0x1] : a [L=9] inside\n [L=4][M=ZORV]", true, "00:00:00:000", "1", 4, "a [L=9] inside"},
        {"00:00:00:000,[t:0x1] : two\nlines\n [L=4][M=ZORV]", true, "00:00:00:000", "1", 4, "two\nlines"},
        {"hello from someone else", false, "", "", 0, ""},
        {"09:05:03:007,[t:0x1A4] : no level part", false, "", "", 0, ""},
        {"09:05:03:007,[t:0xZZ] : bad thread [L=3][M=ZORV]", false, "", "", 0, ""},
        {"09:05:03:007,[t:0x1] : bad level [L=x][M=ZORV]", false, "", "", 0, ""},
    };
    for (const Case& c : cases) {
        LogLine line = ParseLine(c.raw);
        EXPECT_EQ(line.parsed, c.parsed) << c.raw;
        EXPECT_EQ(line.raw, c.raw);
        if (!c.parsed) continue;
        EXPECT_EQ(line.time, c.time) << c.raw;
        EXPECT_EQ(line.thread, c.thread) << c.raw;
        EXPECT_EQ(line.level, c.level) << c.raw;
        EXPECT_EQ(line.tag, "ZORV") << c.raw;
        EXPECT_EQ(line.message, c.message) << c.raw;
    }
}

TEST(NdlogLines, ShowsOneLinePerMessageWithItsProcessAndContinuationsIndented) {
    EXPECT_EQ(ndlog::FormatLine(ParseLine("09:05:03:007,[t:0x1A4] : Net Detect:  hi \n [L=6][M=ZORV]"), 2080),
              "09:05:03:007  p:2080  t:0x1A4  L6  Net Detect:  hi ");
    EXPECT_EQ(ndlog::FormatLine(ParseLine("09:05:03:007,[t:0x1] : one\ntwo\n [L=3][M=ZORV]"), 7),
              "09:05:03:007  p:7  t:0x1  L3  one\n"
              "                              two");
    EXPECT_EQ(ndlog::FormatLine(ParseLine("stray text\n"), 31), "?  p:31  stray text");
}

}  // namespace
