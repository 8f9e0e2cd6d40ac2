// trace.h - the trace call of the whole module and its helpers.
//
// TraceLog formats a message once and hands it to the sinks that the settings choose: the
// Windows event log (levels 1, 3 and 4), the debugger output, the log pipe and standard
// output. CloseHandleSafely closes a handle after checking it and logs what it finds.
#ifndef ZORV_LOG_TRACE_H
#define ZORV_LOG_TRACE_H

#include <cstdint>

#include "platform/portability.h"
#include "platform/unique_any.h"

namespace netDetect {

// Levels in use: 1 notice, 3 error, 4 warning, 6 information.
void TraceLog(unsigned int level, const char* function, const char* format, ...)
    ZORV_PRINTF_FORMAT(3, 4);

// Writes one entry of source "ZORVAgent" to the event log. Only TraceLog calls it.
void ReportTraceEvent(const char* line, unsigned int level);

// Closes a system handle if the system says it is valid; nonzero when it was closed (or null).
int CloseHandleSafely(void* handle);
// A handle owned as UniqueHandle, closed through CloseHandleSafely (and so logged).
using SafelyClosedHandle = zorv::platform::UniqueAny<void*, CloseHandleSafely>;

}  // namespace netDetect

#if defined(ZORV_TESTING)
namespace zorv::log::testing {
// Called for every message that passes TraceLog's threshold, after it was formatted and
// before the sinks; null removes the observer.
using TraceObserver = void (*)(unsigned level, const char* function, const char* message);
void SetTraceObserver(TraceObserver observer);
}  // namespace zorv::log::testing
#endif

#endif
