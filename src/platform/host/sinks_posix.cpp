// sinks_posix.cpp - the in-memory event log and debugger output of the host build.
#include "platform/host/sinks_posix.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace zorv::platform::sinks {
namespace {

class Ring {
public:
    void Add(const char* prefix, const char* text) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::snprintf(entries_[next_ % kEntries], kTextBytes, "%s%s", prefix, text != nullptr ? text : "");
        ++next_;
    }
    bool Latest(std::size_t n, char* out, std::size_t size) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (n >= next_ || n >= kEntries || size == 0) return false;
        std::snprintf(out, size, "%s", entries_[(next_ - 1 - n) % kEntries]);
        return true;
    }

private:
    std::mutex mutex_;
    char entries_[kEntries][kTextBytes] = {};
    std::size_t next_ = 0;
};

Ring g_events;
Ring g_debugOutput;

// A registered source: its name, for the entries it writes. A fixed pool, so that the trace
// path takes no heap here either.
struct Source {
    std::atomic<bool> used{false};
    char name[64];
};
Source g_sourcePool[16];

}  // namespace

EventSource RegisterSource(const char* name) {
    if (name == nullptr || name[0] == '\0') return nullptr;
    for (Source& source : g_sourcePool) {
        bool expected = false;
        if (!source.used.compare_exchange_strong(expected, true)) continue;
        std::snprintf(source.name, sizeof source.name, "%s", name);
        return &source;
    }
    return nullptr;   // every slot taken: as a failed registration
}

bool Report(EventSource source, uint16_t type, uint16_t category, uint32_t eventId, const char* text) {
    if (source == nullptr) return false;
    char prefix[128];
    std::snprintf(prefix, sizeof prefix, "%s type %u category %u id %u: ", static_cast<Source*>(source)->name,
                  type, category, static_cast<unsigned>(eventId));
    g_events.Add(prefix, text);
    return true;
}

void DeregisterSource(EventSource source) {
    if (source != nullptr) static_cast<Source*>(source)->used.store(false);
}

void DebugOutput(const char* text) { g_debugOutput.Add("", text); }

bool LatestEvent(std::size_t n, char* out, std::size_t size) { return g_events.Latest(n, out, size); }
bool LatestDebugOutput(std::size_t n, char* out, std::size_t size) { return g_debugOutput.Latest(n, out, size); }

}  // namespace zorv::platform::sinks
