// log_line.h - the lines that the module's log pipe writer sends, as the collector reads them.
//
// The writer sends each traced message as one write of the form that the module's
// log/log_wire.h defines (the one definition both sides use),
//     "<hh:mm:ss:mmm>,[t:0x<thread>] : <message> [L=<level>][M=<tag>]\r\r"
// where the message usually ends in a line feed of its own (before " [L="). Nothing else
// frames a line, so the collector splits the byte stream at each "\r\r". The writer escapes
// every other control byte of a message ("\xHH"), so one message is one line.
//
// Nothing a client sends can end the collector or pose as another line: a line without a
// delimiter is cut at kMaxLineBytes (the module's lines are below 1024 bytes) and the rest up
// to the next "\r\r" is dropped, so the reader finds the lines after it again; every field is
// taken apart with bounded conversions (a level beyond int leaves the line unparsed); shown,
// every control byte but a tab is escaped as "\xHH" and each line feed starts a continuation
// indented under the message.
#ifndef ZORV_TOOLS_NDLOG_LOG_LINE_H
#define ZORV_TOOLS_NDLOG_LOG_LINE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ndlog {

struct LogLine {
    bool parsed = false;     // false: the text did not have the writer's form (kept in `raw`)
    std::string time;        // "09:05:03:007"
    std::string thread;      // "1A4", as sent (hexadecimal)
    int level = 0;
    std::string tag;         // "ZORV"
    std::string message;     // without the trailing line feeds and carriage returns
    std::string raw;         // the line as received, without its "\r\r"
};

// The longest line the collector keeps; a longer one is cut there.
inline constexpr std::size_t kMaxLineBytes = 4096;

// Splits a byte stream into lines at "\r\r", looking at each byte once; keeps an incomplete
// tail for the next chunk. A line that reaches kMaxLineBytes without its delimiter is handed
// on cut to that length, and what follows it up to the next delimiter is dropped.
class LineSplitter {
public:
    void Feed(const char* data, std::size_t size, std::vector<std::string>* lines);
    // The incomplete tail at the end of the stream (empty when there is none, or when the
    // stream ended inside the dropped rest of a cut line).
    std::string TakeRest();

private:
    std::string pending_;          // the line so far (its last byte may open a delimiter)
    bool lastWasCarriageReturn_ = false;   // a delimiter's first byte was the last one seen
    bool dropping_ = false;        // inside the rest of a cut line
};

LogLine ParseLine(const std::string& raw);

// "09:05:03:007  p:2080  t:0x1A4  L3  message" for a line of process 2080 (the pipe's client
// process id, in decimal); a message of several lines continues indented. An unparsed line is
// shown as "?  p:2080  <raw text>", continued indented as well. Control bytes other than a tab
// and a continuation's line feed are shown as "\xHH".
std::string FormatLine(const LogLine& line, uint32_t processId);

}  // namespace ndlog

#endif
