// ndlog_line_fuzz.cpp - the collector's reading of the byte stream: split into lines at "\r\r" in
// chunks of any size (line-framing bytes, forged stamps, overlong levels and lines without a
// delimiter among them), each line parsed and formatted for display. No line is longer than
// the bound, none of the texts ends the reader, and what is shown holds no control byte but a
// tab and line feeds that each continue an indented line.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "log_line.h"

namespace {

const char* const kPieces[] = {"\r", "\r\r", "\n", "09:05:03:007,[t:0x1A4] : ", " [L=", "99999999999", "-2147483648",
                               "][M=ZORV]", "\x1b[2J", "\x7f"};

std::string Chunk(FuzzedDataProvider& input) {
    switch (input.ConsumeIntegralInRange(0, 3)) {
        case 0: return kPieces[input.ConsumeIntegralInRange<std::size_t>(0, sizeof kPieces / sizeof kPieces[0] - 1)];
        case 1: return std::string(input.ConsumeIntegralInRange<std::size_t>(0, 3 * ndlog::kMaxLineBytes), 'x');
        default: return input.ConsumeRandomLengthString(256);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const uint32_t processId = input.ConsumeIntegral<uint32_t>();
    ndlog::LineSplitter splitter;
    std::vector<std::string> lines;
    while (input.remaining_bytes() > 0) {
        const std::string chunk = Chunk(input);
        splitter.Feed(chunk.data(), chunk.size(), &lines);
    }
    lines.push_back(splitter.TakeRest());
    for (const std::string& raw : lines) {
        if (raw.size() > ndlog::kMaxLineBytes + 1) __builtin_trap();   // the tail may keep one carriage return
        const ndlog::LogLine line = ndlog::ParseLine(raw);
        if (!line.parsed && line.raw != raw) __builtin_trap();
        const std::string shown = ndlog::FormatLine(line, processId);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(shown[i]);
            if (c == '\n') {
                if (shown.compare(i + 1, 8, "        ") != 0) __builtin_trap();   // indented under the head
            } else if ((c < 0x20 && c != '\t') || c == 0x7F) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
