// log_line.cpp - splitting, parsing and showing the log pipe's lines.
#include "log_line.h"

#include <cctype>
#include <limits>

#include "log/log_wire.h"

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

// An optional minus and 1 to 10 digits whose value fits an int.
bool ParseLevel(const std::string& text, int* level) {
    const std::size_t digitsFrom = !text.empty() && text[0] == '-' ? 1 : 0;
    const std::size_t digits = text.size() - digitsFrom;
    if (digits == 0 || digits > 10 || !AllDigits(text, digitsFrom, digits)) return false;
    long long value = 0;
    for (std::size_t i = digitsFrom; i < text.size(); ++i) value = value * 10 + (text[i] - '0');
    if (digitsFrom == 1) value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return false;
    *level = static_cast<int>(value);
    return true;
}

// Appends text as shown: control bytes other than a tab escaped, a line feed continuing on a
// new line under `indent`.
void AppendShown(std::string& out, const std::string& text, const std::string& indent) {
    static const char kHex[] = "0123456789ABCDEF";
    for (char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += '\n';
            out += indent;
        } else if ((byte < 0x20 && c != '\t') || byte == 0x7F) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
}

}  // namespace

void LineSplitter::Feed(const char* data, std::size_t size, std::vector<std::string>* lines) {
    for (std::size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == '\r' && lastWasCarriageReturn_) {   // a delimiter
            lastWasCarriageReturn_ = false;
            if (!dropping_) {
                pending_.pop_back();   // its first byte
                lines->push_back(std::move(pending_));
            }
            pending_.clear();
            dropping_ = false;
            continue;
        }
        lastWasCarriageReturn_ = c == '\r';
        if (dropping_) continue;
        pending_ += c;
        // Room for one byte more than a whole line only while that byte may open a delimiter.
        if (pending_.size() > kMaxLineBytes + (c == '\r' ? 1 : 0)) {
            pending_.resize(kMaxLineBytes);
            lines->push_back(std::move(pending_));
            pending_.clear();
            dropping_ = true;
        }
    }
}

std::string LineSplitter::TakeRest() {
    std::string rest;
    rest.swap(pending_);
    lastWasCarriageReturn_ = false;
    dropping_ = false;
    return rest;
}

LogLine ParseLine(const std::string& raw) {
    LogLine line;
    line.raw = raw;
    namespace wire = netDetect::logwire;
    constexpr std::size_t kStamp = wire::kTimeStampLength;
    constexpr std::size_t kThreadStart = kStamp + wire::Length(wire::kThreadOpen);
    constexpr std::size_t kMessageOpen = wire::Length(wire::kMessageOpen);
    constexpr std::size_t kLevelOpen = wire::Length(wire::kLevelOpen);
    constexpr std::size_t kTagOpen = wire::Length(wire::kTagOpen);
    constexpr std::size_t kTagClose = wire::Length(wire::kTagClose);
    // "hh:mm:ss:mmm,[t:0x"
    const std::string& s = raw;
    if (!(AllDigits(s, 0, 2) && s.size() > kStamp && s[2] == ':' && AllDigits(s, 3, 2) && s[5] == ':' &&
          AllDigits(s, 6, 2) && s[8] == ':' && AllDigits(s, 9, 3) &&
          s.compare(kStamp, wire::Length(wire::kThreadOpen), wire::kThreadOpen) == 0)) {
        return line;
    }
    std::size_t threadEnd = s.find(wire::kMessageOpen, kThreadStart);
    if (threadEnd == std::string::npos || threadEnd == kThreadStart) return line;
    for (std::size_t i = kThreadStart; i < threadEnd; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return line;
    }
    // The tail " [L=<level>][M=<tag>]" is the last thing on the line.
    if (s.size() < kTagClose || s.compare(s.size() - kTagClose, kTagClose, wire::kTagClose) != 0) return line;
    std::size_t levelStart = s.rfind(wire::kLevelOpen);
    if (levelStart == std::string::npos || levelStart < threadEnd + kMessageOpen) return line;
    std::size_t levelEnd = s.find(wire::kTagOpen, levelStart);
    if (levelEnd == std::string::npos) return line;
    if (!ParseLevel(s.substr(levelStart + kLevelOpen, levelEnd - levelStart - kLevelOpen), &line.level)) return line;
    line.time = s.substr(0, kStamp);
    line.thread = s.substr(kThreadStart, threadEnd - kThreadStart);
    line.tag = s.substr(levelEnd + kTagOpen, s.size() - kTagClose - (levelEnd + kTagOpen));
    line.message = TrimLineEnds(s.substr(threadEnd + kMessageOpen, levelStart - (threadEnd + kMessageOpen)));
    line.parsed = true;
    return line;
}

std::string FormatLine(const LogLine& line, uint32_t processId) {
    const std::string process = "p:" + std::to_string(processId) + "  ";
    std::string text = line.parsed ? line.time + "  " + process + "t:0x" + line.thread + "  L" +
                                         std::to_string(line.level) + "  "
                                   : "?  " + process;
    const std::string indent(text.size(), ' ');
    AppendShown(text, line.parsed ? line.message : TrimLineEnds(line.raw), indent);
    return text;
}

}  // namespace ndlog
