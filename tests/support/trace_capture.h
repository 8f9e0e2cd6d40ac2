// trace_capture.h - records what TraceLog traces, for tests that assert on log lines.
//
// While a TraceCapture lives, every message that passes TraceLog's threshold is recorded with
// its level and function name. The capture raises the trace settings so that every level up
// to 16 passes (the sinks other than the event log stay off) and puts them back at the end.
#ifndef ZORV_TESTS_SUPPORT_TRACE_CAPTURE_H
#define ZORV_TESTS_SUPPORT_TRACE_CAPTURE_H

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace zorv::test {

struct TraceEntry {
    unsigned level;
    std::string function;
    std::string message;
};

class TraceCapture {
public:
    // enabledMask and level become LoggingEnabled and LoggingLevel for the capture's life.
    explicit TraceCapture(uint32_t enabledMask = 1, uint32_t level = 16);
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    std::vector<TraceEntry> Entries() const;
    // Number of entries with exactly this message (and this function and level, when given).
    int Count(const std::string& message, const char* function = nullptr, int level = -1) const;
    bool Contains(const std::string& message, const char* function = nullptr, int level = -1) const {
        return Count(message, function, level) > 0;
    }
    void Clear();
    // All entries, one per line, for failure messages.
    std::string Dump() const;

private:
    static void Observe(unsigned level, const char* function, const char* message);
    uint32_t savedEnabled_;
    uint32_t savedLevel_;
    // A critical section, not std::mutex: that one keeps an event from its first contention on,
    // which the handle-count checks of the backend tests would count.
    mutable zorv::platform::CriticalSection mutex_;
    std::vector<TraceEntry> entries_;
};

}  // namespace zorv::test

#endif
