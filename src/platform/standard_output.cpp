// standard_output.cpp - the standard-output sink, the same C stdio calls on every platform.
#include <cstdarg>
#include <cstdio>

#include "platform/platform.h"
#include "platform/platform_hooks.h"

namespace zorv::platform {

void WriteStandardOutput(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
    hooks::StandardOutput(text);
}

void PrintStandardOutput(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list observed;
    va_copy(observed, args);
    std::vfprintf(stdout, format, args);
    std::fflush(stdout);
    hooks::StandardOutputFormatted(format, observed);
    va_end(observed);
    va_end(args);
}

}  // namespace zorv::platform
