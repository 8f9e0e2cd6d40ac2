// trace_filter_bench.cpp - a benchmark (not a test): what a TraceLog call costs when its message
// is filtered out (mask 0, or a level above the threshold), beside a call that does nothing and
// a traced message that reaches no sink. Prints nanoseconds per call; asserts nothing.
//   trace_filter_bench [calls]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "log/trace.h"
#include "settings/settings.h"

namespace {

__attribute__((noinline)) void Nothing(unsigned, const char*, const char*, ...) { asm volatile(""); }

template <typename Call>
double NanosecondsPerCall(unsigned long calls, Call call) {
    const auto start = std::chrono::steady_clock::now();
    for (unsigned long i = 0; i < calls; ++i) call(i);
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(end - start).count() / static_cast<double>(calls);
}

void Use(unsigned enabled, unsigned level) {
    netDetect::ProductSettings.LoggingEnabled.store(enabled);
    netDetect::ProductSettings.LoggingLevel.store(level);
}

}  // namespace

int main(int argc, char** argv) {
    const unsigned long calls = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 10000000ul;
    const char* fn = "netDetect::Bench::Run";

    const double empty = NanosecondsPerCall(calls, [&](unsigned long i) { Nothing(6, fn, "value %lu\n", i); });
    Use(0, 16);
    const double maskOff = NanosecondsPerCall(calls, [&](unsigned long i) { netDetect::TraceLog(3, fn, "value %lu\n", i); });
    Use(3, 4);
    const double aboveThreshold =
        NanosecondsPerCall(calls, [&](unsigned long i) { netDetect::TraceLog(6, fn, "value %lu\n", i); });
    Use(1, 6);   // formatted, but level 6 reaches no sink with mask 1
    const unsigned long formattedCalls = calls / 10 ? calls / 10 : 1;
    const double formatted =
        NanosecondsPerCall(formattedCalls, [&](unsigned long i) { netDetect::TraceLog(6, fn, "value %lu\n", i); });

    std::printf("calls: %lu\n", calls);
    std::printf("empty call:                  %8.2f ns\n", empty);
    std::printf("TraceLog, mask 0:            %8.2f ns\n", maskOff);
    std::printf("TraceLog, above threshold:   %8.2f ns\n", aboveThreshold);
    std::printf("TraceLog, formatted, no sink:%8.2f ns\n", formatted);
    return 0;
}
