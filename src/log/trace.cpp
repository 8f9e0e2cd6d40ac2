// Placeholder until the trace log lands.
#include "log/trace.h"
namespace netDetect {
void TraceLog(unsigned int, const char*, const char*, ...) {}
void ReportTraceEvent(const char*, unsigned int) {}
int CloseHandleSafely(void*) { return 0; }
}  // namespace netDetect
#if defined(ZORV_TESTING)
namespace zorv::log::testing { void SetTraceObserver(TraceObserver) {} }
#endif
