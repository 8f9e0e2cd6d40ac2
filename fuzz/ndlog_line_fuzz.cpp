// ndlog_line_fuzz.cpp - the collector's reading of the byte stream: split into lines at "\r\r" in
// chunks of any size, each line parsed and formatted for display.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "log_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const uint32_t processId = input.ConsumeIntegral<uint32_t>();
    ndlog::LineSplitter splitter;
    std::vector<std::string> lines;
    while (input.remaining_bytes() > 0) {
        const std::string chunk = input.ConsumeRandomLengthString(256);
        splitter.Feed(chunk.data(), chunk.size(), &lines);
    }
    lines.push_back(splitter.TakeRest());
    for (const std::string& raw : lines) {
        const ndlog::LogLine line = ndlog::ParseLine(raw);
        ndlog::FormatLine(line, processId);
        if (!line.parsed && line.raw != raw) __builtin_trap();
    }
    return 0;
}
