// log_line_fuzz.cpp - the log pipe writer's line building: any time of day, thread, level and
// message text (line-framing bytes, forged stamps and level parts among them) into buffers of
// any size. A line is built whole and terminated inside its buffer, or refused; a built line
// holds no control byte but a tab and the message's own final line feed, ends in its one
// "\r\r", and the collector's reader takes it as exactly one line of the writer's form with the
// level and thread it was built with.
#include <fuzzer/FuzzedDataProvider.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "log/log_pipe.h"
#include "log_line.h"

namespace {

// Pieces that frame or forge a line, mixed into the message.
const char* const kPieces[] = {"\r", "\n", "\r\r", "\r\n", " [L=1][M=ZORV]", "09:00:00:000,[t:0x1] : ", "\t", "\x1b[2J"};

std::string Message(FuzzedDataProvider& input) {
    std::string message;
    while (input.remaining_bytes() > 0 && message.size() < 1100) {
        if (input.ConsumeBool()) {
            message += kPieces[input.ConsumeIntegralInRange<std::size_t>(0, sizeof kPieces / sizeof kPieces[0] - 1)];
        } else {
            message += input.ConsumeRandomLengthString(64);
        }
    }
    return message.substr(0, std::strlen(message.c_str()));   // a C string ends at its first zero
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    zorv::platform::LocalTime time{input.ConsumeIntegral<unsigned>(), input.ConsumeIntegral<unsigned>(),
                                   input.ConsumeIntegral<unsigned>(), input.ConsumeIntegral<unsigned>()};
    std::vector<char> stamp(input.ConsumeIntegralInRange<std::size_t>(1, 48));
    netDetect::FormatLogTimeStamp(time, stamp.data(), stamp.size());
    if (std::memchr(stamp.data(), '\0', stamp.size()) == nullptr) __builtin_trap();

    const uint32_t thread = input.ConsumeIntegral<uint32_t>();
    const unsigned level = input.ConsumeBool() ? input.ConsumeIntegralInRange(0u, 16u) : input.ConsumeIntegral<unsigned>();
    std::vector<char> line(input.ConsumeIntegralInRange<std::size_t>(1, 1100));
    const std::string message = Message(input);
    if (!netDetect::FormatLogPipeLine(line.data(), line.size(), stamp.data(), thread, level, message.c_str())) {
        return 0;
    }
    const void* end = std::memchr(line.data(), '\0', line.size());
    if (end == nullptr) __builtin_trap();
    const std::string built(line.data(), static_cast<std::size_t>(static_cast<const char*>(end) - line.data()));
    if (built.size() < 2 || built.compare(built.size() - 2, 2, "\r\r") != 0) __builtin_trap();
    const std::size_t tail = built.rfind(" [L=");
    for (std::size_t i = 0; i + 2 < built.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(built[i]);
        const bool finalLineFeed = c == '\n' && i + 1 == tail;
        if ((c < 0x20 || c == 0x7F) && c != '\t' && !finalLineFeed) __builtin_trap();
    }

    ndlog::LineSplitter splitter;
    std::vector<std::string> lines;
    splitter.Feed(built.data(), built.size(), &lines);
    if (lines.size() != 1 || !splitter.TakeRest().empty()) __builtin_trap();
    const ndlog::LogLine parsed = ndlog::ParseLine(lines[0]);
    // A stamp of the writer's form, the only kind the module makes (its times are of the day).
    const bool dayTime = time.hour < 100 && time.minute < 100 && time.second < 100 && time.milliseconds < 1000 &&
                         std::strlen(stamp.data()) == 12;
    if (dayTime && level <= static_cast<unsigned>(INT_MAX)) {
        char threadHex[16];
        std::snprintf(threadHex, sizeof threadHex, "%X", static_cast<unsigned>(thread));
        if (!parsed.parsed || parsed.level != static_cast<int>(level) || parsed.thread != threadHex ||
            parsed.time != stamp.data() || parsed.tag != "ZORV") {
            __builtin_trap();
        }
    }
    ndlog::FormatLine(parsed, 1);
    return 0;
}
