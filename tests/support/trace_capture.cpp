/*
 * Collects trace messages into a list that a test can query while other threads still trace. The
 * observer hook takes a plain function, so a static method finds the live capture through one
 * global pointer; only one capture can therefore receive messages at a time. The list is read and
 * changed under the capture's mutex.
 */
#include "support/trace_capture.h"

#include <atomic>

#include "log/trace.h"
#include "settings/settings.h"

namespace zorv::test {
namespace {
std::atomic<TraceCapture*> g_active{nullptr};
}

TraceCapture::TraceCapture(uint32_t enabledMask, uint32_t level)
    : savedEnabled_(netDetect::ProductSettings.LoggingEnabled.load()),
      savedLevel_(netDetect::ProductSettings.LoggingLevel.load()) {
    netDetect::ProductSettings.LoggingEnabled.store(enabledMask);
    netDetect::ProductSettings.LoggingLevel.store(level);
    // Set before the observer is installed, so that the first message observed already finds its
    // capture.
    g_active.store(this);
    zorv::log::testing::SetTraceObserver(&TraceCapture::Observe);
}

TraceCapture::~TraceCapture() {
    zorv::log::testing::SetTraceObserver(nullptr);
    g_active.store(nullptr);
    netDetect::ProductSettings.LoggingEnabled.store(savedEnabled_);
    netDetect::ProductSettings.LoggingLevel.store(savedLevel_);
}

void TraceCapture::Observe(unsigned level, const char* function, const char* message) {
    TraceCapture* self = g_active.load();
    // Without an active capture the message is dropped.
    if (self == nullptr) return;
    zorv::platform::LockGuard lock(self->mutex_);
    // A null function or message is stored as empty text, since std::string cannot be built from
    // null.
    self->entries_.push_back(TraceEntry{level, function ? function : "", message ? message : ""});
}

std::vector<TraceEntry> TraceCapture::Entries() const {
    zorv::platform::LockGuard lock(mutex_);
    return entries_;
}

int TraceCapture::Count(const std::string& message, const char* function, int level) const {
    zorv::platform::LockGuard lock(mutex_);
    int count = 0;
    for (const TraceEntry& entry : entries_) {
        if (entry.message != message) continue;
        if (function != nullptr && entry.function != function) continue;
        // A negative level matches every level; testing it first keeps -1 from being cast to a
        // huge unsigned value.
        if (level >= 0 && entry.level != static_cast<unsigned>(level)) continue;
        ++count;
    }
    return count;
}

void TraceCapture::Clear() {
    zorv::platform::LockGuard lock(mutex_);
    entries_.clear();
}

std::string TraceCapture::Dump() const {
    zorv::platform::LockGuard lock(mutex_);
    std::string text;
    for (const TraceEntry& entry : entries_) {
        text += "[" + std::to_string(entry.level) + "] " + entry.function + " | " + entry.message;
        // A message that brings its own newline gets no second one.
        if (text.empty() || text.back() != '\n') text += '\n';
    }
    return text;
}

}  // namespace zorv::test
