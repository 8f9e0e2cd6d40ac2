// log_line_fuzz.cpp - the log pipe writer's line building: any time of day, thread, level and
// message text into buffers of any size. A line is built whole and terminated inside its buffer,
// or refused.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <string>
#include <vector>

#include "log/log_pipe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    zorv::platform::LocalTime time{input.ConsumeIntegral<unsigned>(), input.ConsumeIntegral<unsigned>(),
                                   input.ConsumeIntegral<unsigned>(), input.ConsumeIntegral<unsigned>()};
    std::vector<char> stamp(input.ConsumeIntegralInRange<std::size_t>(1, 48));
    netDetect::FormatLogTimeStamp(time, stamp.data(), stamp.size());
    if (std::memchr(stamp.data(), '\0', stamp.size()) == nullptr) __builtin_trap();

    const uint32_t thread = input.ConsumeIntegral<uint32_t>();
    const unsigned level = input.ConsumeIntegral<unsigned>();
    std::vector<char> line(input.ConsumeIntegralInRange<std::size_t>(1, 1100));
    const std::string message = input.ConsumeRemainingBytesAsString();
    if (netDetect::FormatLogPipeLine(line.data(), line.size(), stamp.data(), thread, level, message.c_str())) {
        const void* end = std::memchr(line.data(), '\0', line.size());
        if (end == nullptr) __builtin_trap();
        const std::size_t length = static_cast<const char*>(end) - line.data();
        if (length < 2 || line[length - 1] != '\r' || line[length - 2] != '\r') __builtin_trap();
    }
    return 0;
}
