// sink_recorder.h - a test fixture that sets the two trace settings and records what reaches
// the event log, the debugger output and standard output (through the platform's sink
// observers, after the real calls ran). The settings go back to their values at the end.
#ifndef ZORV_TESTS_LOG_SINK_RECORDER_H
#define ZORV_TESTS_LOG_SINK_RECORDER_H

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/testing/fault_points.h"
#include "settings/settings.h"

namespace zorv::test {

// Gathers what the event log, debugger and standard output receive, so that a test can compare it
// with exact text. SetUp saves both settings, empties the record and installs one observer per
// sink; the observers append to a single static record under a single static mutex. A test then
// picks a mask and threshold with UseSettings, traces, and reads the outcome through Recorded.
// Clear starts a fresh record in the middle of a test.
struct RecordedEvent {
    uint16_t type;
    uint16_t category;
    uint32_t eventId;
    std::string text;
};

struct RecordedSinks {
    std::vector<RecordedEvent> events;
    std::vector<std::string> debugOutput;
    std::vector<std::string> standardOutput;
};

class SinkRecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedEnabled_ = netDetect::ProductSettings.LoggingEnabled.load();
        savedLevel_ = netDetect::ProductSettings.LoggingLevel.load();
        // The record is static and outlives each fixture object, so entries of an earlier test
        // would otherwise still be in it.
        Clear();
        namespace zt = zorv::platform::testing;
        // The observers capture nothing and so reach the record only through the static accessors.
        zt::SetEventLogObserver([](uint16_t type, uint16_t category, uint32_t id, const char* text) {
            std::lock_guard<std::mutex> lock(Mutex());
            // A null text is kept as an empty string, since building a std::string from null is
            // undefined.
            Sinks().events.push_back(RecordedEvent{type, category, id, text ? text : ""});
        });
        zt::SetDebugOutputObserver([](const char* text) {
            std::lock_guard<std::mutex> lock(Mutex());
            Sinks().debugOutput.push_back(text ? text : "");
        });
        zt::SetStandardOutputObserver([](const char* text) {
            std::lock_guard<std::mutex> lock(Mutex());
            Sinks().standardOutput.push_back(text ? text : "");
        });
    }
    void TearDown() override {
        netDetect::ProductSettings.LoggingEnabled.store(savedEnabled_);
        netDetect::ProductSettings.LoggingLevel.store(savedLevel_);
    }

    static void UseSettings(uint32_t enabled, uint32_t level) {
        netDetect::ProductSettings.LoggingEnabled.store(enabled);
        netDetect::ProductSettings.LoggingLevel.store(level);
    }
    // Returns a copy made under the lock: a caller can inspect it without locking, but it does not
    // grow with later traces.
    static RecordedSinks Recorded() {
        std::lock_guard<std::mutex> lock(Mutex());
        return Sinks();
    }
    static void Clear() {
        std::lock_guard<std::mutex> lock(Mutex());
        Sinks() = RecordedSinks{};
    }

private:
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    static RecordedSinks& Sinks() {
        static RecordedSinks sinks;
        return sinks;
    }
    uint32_t savedEnabled_ = 0;
    uint32_t savedLevel_ = 0;
};

}  // namespace zorv::test

#endif
