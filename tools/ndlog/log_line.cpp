// log_line.cpp - splitting, parsing and showing the log pipe's lines.
#include "log_line.h"

#include <cctype>

namespace ndlog {
namespace {

bool AllDigits(const std::string& text, std::size_t from, std::size_t count) {
    // The bounds check comes first, so ParseLine may probe a line of any length: a range that runs
    // past the end gives false instead of a read beyond the text.
    if (from + count > text.size()) return false;
    for (std::size_t i = from; i < from + count; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

std::string TrimLineEnds(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

}  // namespace

void LineSplitter::Feed(const char* data, std::size_t size, std::vector<std::string>* lines) {
    pending_.append(data, size);
    std::size_t start = 0;
    for (;;) {
        std::size_t end = pending_.find("\r\r", start);
        if (end == std::string::npos) break;
        lines->push_back(pending_.substr(start, end - start));
        start = end + 2;
    }
    // Only complete lines are removed. If a chunk ends between the two carriage returns, the first
    // one stays in pending_ and pairs with the first byte of the next chunk.
    pending_.erase(0, start);
}

std::string LineSplitter::TakeRest() {
    std::string rest;
    rest.swap(pending_);
    return rest;
}

LogLine ParseLine(const std::string& raw) {
    LogLine line;
    line.raw = raw;
    // "hh:mm:ss:mmm,[t:0x"
    const std::string& s = raw;
    // The size test has to stand before the indexing and before compare, which throws when its
    // start position lies past the end of the string.
    if (!(AllDigits(s, 0, 2) && s.size() > 12 && s[2] == ':' && AllDigits(s, 3, 2) && s[5] == ':' &&
          AllDigits(s, 6, 2) && s[8] == ':' && AllDigits(s, 9, 3) && s.compare(12, 6, ",[t:0x") == 0)) {
        return line;
    }
    // 18 is the 12 characters of the time plus the 6 of ",[t:0x". A separator found right at 18
    // means that there are no thread digits.
    std::size_t threadEnd = s.find("] : ", 18);
    if (threadEnd == std::string::npos || threadEnd == 18) return line;
    for (std::size_t i = 18; i < threadEnd; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return line;
    }
    // The tail " [L=<level>][M=<tag>]" is the last thing on the line.
    if (s.empty() || s.back() != ']') return line;
    // The search runs from the end because the message may itself contain " [L=". The match must
    // not start before the message does, or the message length computed below would wrap around.
    std::size_t levelStart = s.rfind(" [L=");
    if (levelStart == std::string::npos || levelStart < threadEnd + 4) return line;
    std::size_t levelEnd = s.find("][M=", levelStart);
    if (levelEnd == std::string::npos) return line;
    std::string level = s.substr(levelStart + 4, levelEnd - levelStart - 4);
    std::size_t digitsFrom = !level.empty() && level[0] == '-' ? 1 : 0;
    if (level.size() <= digitsFrom || level.size() > 11 || !AllDigits(level, digitsFrom, level.size() - digitsFrom)) {
        return line;
    }
    line.time = s.substr(0, 12);
    line.thread = s.substr(18, threadEnd - 18);
    line.level = std::stoi(level);
    line.tag = s.substr(levelEnd + 4, s.size() - 1 - (levelEnd + 4));
    line.message = TrimLineEnds(s.substr(threadEnd + 4, levelStart - (threadEnd + 4)));
    line.parsed = true;
    return line;
}

std::string FormatLine(const LogLine& line, uint32_t processId) {
    const std::string process = "p:" + std::to_string(processId) + "  ";
    if (!line.parsed) return "?  " + process + TrimLineEnds(line.raw);
    std::string head = line.time + "  " + process + "t:0x" + line.thread + "  L" + std::to_string(line.level) + "  ";
    std::string text = head;
    // The head "09:05:03:007  p:2080  t:0x1A4  L3  " gives 35 spaces, which puts continuation
    // lines under the start of the message.
    const std::string indent(head.size(), ' ');
    for (char c : line.message) {
        if (c == '\r') continue;
        text += c;
        if (c == '\n') text += indent;
    }
    return text;
}

}  // namespace ndlog
