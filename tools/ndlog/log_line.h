// log_line.h - the lines that the module's log pipe writer sends, as the collector reads them.
//
// The writer sends each traced message as one write of
//     "<hh:mm:ss:mmm>,[t:0x<thread>] : <message> [L=<level>][M=<tag>]\r\r"
// where the message usually ends in a line feed of its own (before " [L="). Nothing else
// frames a line, so the collector splits the byte stream at each "\r\r".
#ifndef ZORV_TOOLS_NDLOG_LOG_LINE_H
#define ZORV_TOOLS_NDLOG_LOG_LINE_H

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

// Splits a byte stream into lines at "\r\r"; keeps an incomplete tail for the next chunk.
class LineSplitter {
public:
    void Feed(const char* data, std::size_t size, std::vector<std::string>* lines);
    // The incomplete tail at the end of the stream (empty when there is none).
    std::string TakeRest();

private:
    std::string pending_;
};

LogLine ParseLine(const std::string& raw);

// "09:05:03:007  p:2080  t:0x1A4  L3  message" for a line of process 2080 (the pipe's client
// process id, in decimal); a message of several lines continues indented. An unparsed line is
// shown as "?  p:2080  <raw text>".
std::string FormatLine(const LogLine& line, uint32_t processId);

}  // namespace ndlog

#endif
