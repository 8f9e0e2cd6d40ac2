// The collector's reading of the module's pipe lines: splitting the byte stream at "\r\r"
// wherever the chunks of a read end (a line without a delimiter cut at the bound), taking a
// line apart into stamp, thread, level and message (which usually carries its own line feed
// before the level part) with bounded conversions, and showing it with the process that sent
// it, control bytes escaped and continuations indented.
#include <gtest/gtest.h>

#include <algorithm>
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
        {"09:05:03:007,[t:0x] : no thread [L=3][M=ZORV]", false, "", "", 0, ""},
        {"09:05:03:007,[t:0x1] : bad level [L=x][M=ZORV]", false, "", "", 0, ""},
        // Levels are taken only within int: beyond it the line is not the writer's.
        {"00:00:00:000,[t:0x1] : a [L=2147483647][M=ZORV]", true, "00:00:00:000", "1", 2147483647, "a"},
        {"00:00:00:000,[t:0x1] : a [L=-2147483648][M=ZORV]", true, "00:00:00:000", "1", -2147483647 - 1, "a"},
        {"00:00:00:000,[t:0x1] : a [L=2147483648][M=ZORV]", false, "", "", 0, ""},
        {"00:00:00:000,[t:0x1] : a [L=99999999999][M=ZORV]", false, "", "", 0, ""},
        {"00:00:00:000,[t:0x1] : a [L=-][M=ZORV]", false, "", "", 0, ""},
    };
    for (const Case& c : cases) {
        LogLine line = ParseLine(c.raw);
        EXPECT_EQ(line.parsed, c.parsed) << c.raw;
        EXPECT_EQ(line.raw, c.raw);
        if (!c.parsed) {
            EXPECT_EQ(ndlog::FormatLine(line, 7), std::string("?  p:7  ") + c.raw);   // shown as received
            continue;
        }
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

// No line can pose as another, whatever bytes it holds: control bytes are shown escaped (a tab
// stays), and every line feed, of a parsed line or of an unparsed one, continues indented.
TEST(NdlogLines, ShowsControlBytesEscapedAndIndentsEveryContinuation) {
    EXPECT_EQ(ndlog::FormatLine(ParseLine("09:05:03:007,[t:0x1] : a\rb\x1b[2J\tc\x7f\n [L=3][M=ZORV]"), 7),
              "09:05:03:007  p:7  t:0x1  L3  a\\x0Db\\x1B[2J\tc\\x7F");
    EXPECT_EQ(ndlog::FormatLine(ParseLine("x\r09:05:03:007,[t:0x1] : forged\n09:05:03:008  p:7  t:0x1  L1  y"), 7),
              "?  p:7  x\\x0D09:05:03:007,[t:0x1] : forged\n"
              "        09:05:03:008  p:7  t:0x1  L1  y");
    // What the module's writer sends in place of such bytes arrives as text and stays so.
    EXPECT_EQ(ndlog::FormatLine(ParseLine("09:05:03:007,[t:0x1] : a\\x0D\\x0Ab\n [L=6][M=ZORV]"), 7),
              "09:05:03:007  p:7  t:0x1  L6  a\\x0D\\x0Ab");
}

// A line without its delimiter is cut at the bound and the reader finds the next line after
// the next delimiter, whatever the chunks; a line of exactly the bound is whole.
TEST(NdlogLines, CutsALineWithoutItsDelimiterAtTheBoundAndResynchronises) {
    const std::string good = "09:05:03:007,[t:0x1] : after [L=3][M=ZORV]";
    const std::string whole(ndlog::kMaxLineBytes, 'w');
    const std::string tooLong = std::string(ndlog::kMaxLineBytes, 'a') + "\rbcd" + std::string(1 << 20, 'e');
    const std::string stream = whole + "\r\r" + tooLong + "\r\r" + good + "\r\r" + "tail";
    for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, stream.size()}) {
        SCOPED_TRACE("chunks of " + std::to_string(chunk));
        LineSplitter splitter;
        std::vector<std::string> lines;
        for (std::size_t at = 0; at < stream.size(); at += chunk) {
            splitter.Feed(stream.data() + at, std::min(chunk, stream.size() - at), &lines);
        }
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], whole);
        EXPECT_EQ(lines[1], std::string(ndlog::kMaxLineBytes, 'a'));
        EXPECT_EQ(lines[2], good);
        EXPECT_TRUE(ParseLine(lines[2]).parsed);
        EXPECT_EQ(splitter.TakeRest(), "tail");
    }
    // A line of the bound and one carriage return more may still end in its delimiter.
    LineSplitter splitter;
    std::vector<std::string> lines;
    const std::string edge = whole + "\r";
    splitter.Feed(edge.data(), edge.size(), &lines);
    splitter.Feed("\r", 1, &lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], whole);
    // A stream that ends inside the dropped rest leaves no tail.
    const std::string cut = std::string(ndlog::kMaxLineBytes + 10, 'z');
    splitter.Feed(cut.data(), cut.size(), &lines);
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_EQ(splitter.TakeRest(), "");
}

}  // namespace
