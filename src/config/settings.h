// settings.h - the product settings read from the registry.
//
// ProductSettings is the one process-wide settings record; RegInit fills it from the primary
// key "Software\Halvex\Zorv\Always Updated" and the OEM key "Software\Halvex\Zorv\OEM".
// Inside the module only LoggingEnabled and LoggingLevel drive behaviour: TraceLog reads them
// on every call from any thread, so they are atomics (relaxed loads and stores).
// Callers: the facade and both backends (RegInit), the trace log (the two logging fields).
#ifndef ZORV_CONFIG_SETTINGS_H
#define ZORV_CONFIG_SETTINGS_H

#include <atomic>
#include <cstdint>

namespace netDetect {

struct ProductSettingsRecord {
    // Bit mask of the trace sinks: 2 log pipe, 4 debugger output, 8 standard output; 0 is off.
    std::atomic<uint32_t> LoggingEnabled{3};
    // A message is traced when its level is at most this.
    std::atomic<uint32_t> LoggingLevel{4};
};

extern ProductSettingsRecord ProductSettings;

// Reads every setting afresh from the registry.
void RegInit();

}  // namespace netDetect

#endif
