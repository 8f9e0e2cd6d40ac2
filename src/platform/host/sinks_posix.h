// sinks_posix.h - the host build's event log and debugger output: kept in this process's
// memory, in two fixed rings of the latest entries (no heap, so a trace call costs the same
// as on Windows). Private to src/platform/.
#ifndef ZORV_PLATFORM_HOST_SINKS_POSIX_H
#define ZORV_PLATFORM_HOST_SINKS_POSIX_H

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace zorv::platform::sinks {

constexpr std::size_t kEntries = 64;
constexpr std::size_t kTextBytes = 1024;   // longer texts are kept cut

EventSource RegisterSource(const char* name);   // null for a null or empty name
bool Report(EventSource source, uint16_t type, uint16_t category, uint32_t eventId, const char* text);
void DeregisterSource(EventSource source);
void DebugOutput(const char* text);

// The n-th latest entry (0: the latest) copied to out; false when there are fewer.
bool LatestEvent(std::size_t n, char* out, std::size_t size);
bool LatestDebugOutput(std::size_t n, char* out, std::size_t size);

}  // namespace zorv::platform::sinks

#endif
