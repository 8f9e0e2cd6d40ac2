// trace.cpp - TraceLog, the one trace call of the module, and its event-log writer.
//
// A message is traced when LoggingEnabled is nonzero and its level is at most LoggingLevel;
// anything else costs those two comparisons and returns before any formatting. A traced
// message is formatted once into a 2048-byte stack buffer (cut at 2047 characters) and goes,
// in this order, to: the event log (levels 1, 3 and 4, as "ZORV - <function>   <message>"),
// the debugger output (bit 4, the same line, no line break added), the log pipe writer (bit 2,
// the message alone) and standard output (bit 8, "<function>   <message>\n", printed whole:
// only the message is bounded, by its buffer). Nothing is allocated on the heap. Any C++
// exception inside is caught and reported only by a fixed debugger-output text; none leaves
// TraceLog. No lock is taken here (the pipe writer serialises its own writes), and the event
// source is opened and closed for every entry.
#include "log/trace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "log/log_pipe.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace netDetect {

namespace zp = zorv::platform;

namespace {

constexpr std::size_t kTraceBufferSize = 2048;
constexpr uint32_t kSinkPipe = 2;
constexpr uint32_t kSinkDebugger = 4;
constexpr uint32_t kSinkStandardOutput = 8;

constexpr uint16_t kEventSuccess = 0;
constexpr uint16_t kEventError = 1;
constexpr uint16_t kEventWarning = 2;
constexpr uint16_t kEventInformation = 4;
constexpr uint16_t kEventCategory = 1;
constexpr uint32_t kEventId = 1000;

#if defined(ZORV_TESTING)
std::atomic<zorv::log::testing::TraceObserver> g_traceObserver{nullptr};
void NotifyObserver(unsigned level, const char* function, const char* message) {
    if (auto observer = g_traceObserver.load(std::memory_order_acquire)) observer(level, function, message);
}
#else
inline void NotifyObserver(unsigned, const char*, const char*) {}
#endif

bool GoesToEventLog(unsigned level) { return level == 1 || level == 3 || level == 4; }

// The work behind the threshold; kept out of TraceLog so that a filtered-out message does not
// pay for this frame's buffers.
__attribute__((noinline)) void TraceToSinks(uint32_t sinks, unsigned level, const char* function,
                                            const char* format, va_list args) {
    try {
        char message[kTraceBufferSize];
        message[0] = '\0';
        if (format != nullptr) std::vsnprintf(message, sizeof message, format, args);
        message[sizeof message - 1] = '\0';
        NotifyObserver(level, function, message);

        char line[kTraceBufferSize];
        bool haveEventLine = false;
        auto buildEventLine = [&] {
            if (!haveEventLine) std::snprintf(line, sizeof line, "ZORV - %s   %s", function, message);
            haveEventLine = true;
        };
        if (GoesToEventLog(level)) {
            buildEventLine();
            ReportTraceEvent(line, level);
        }
        if (sinks & kSinkDebugger) {
            buildEventLine();
            zp::OutputDebugString(line);
        }
        if (sinks & kSinkPipe) CLOGFile::GetInstance()->Write(level, "%s", message);
        if (sinks & kSinkStandardOutput) zp::PrintStandardOutput("%s   %s\n", function, message);
    } catch (...) {
        zp::OutputDebugString("fault inside logging function, exception caught");
    }
}

}  // namespace

void TraceLog(unsigned int level, const char* function, const char* format, ...) {
    const uint32_t sinks = ProductSettings.LoggingEnabled.load(std::memory_order_relaxed);
    if (sinks == 0 || level > ProductSettings.LoggingLevel.load(std::memory_order_relaxed)) return;
    va_list args;
    va_start(args, format);
    TraceToSinks(sinks, level, function, format, args);
    va_end(args);
}

void ReportTraceEvent(const char* line, unsigned int level) {
    uint16_t type = kEventSuccess;
    switch (level) {
        case 3: type = kEventError; break;
        case 4: type = kEventWarning; break;
        case 5:
        case 6: type = kEventInformation; break;
        default: break;
    }
    zp::UniqueEventSource source(zp::RegisterEventSource("ZORVAgent"));
    if (!source) return;   // the entry is lost, silently
    zp::ReportEvent(source.Get(), type, kEventCategory, kEventId, line ? line : "cannot log a null message");
}

}  // namespace netDetect

#if defined(ZORV_TESTING)
namespace zorv::log::testing {
void SetTraceObserver(TraceObserver observer) {
    netDetect::g_traceObserver.store(observer, std::memory_order_release);
}
}  // namespace zorv::log::testing
#endif
