// platform_hooks.h - private to the platform layer: where platform_win32.cpp finds the
// observers of test builds. Outside test builds every hook is a no-op that the compiler drops.
#ifndef ZORV_PLATFORM_PLATFORM_HOOKS_H
#define ZORV_PLATFORM_PLATFORM_HOOKS_H

#include <cstdarg>
#include <cstdint>

#if defined(ZORV_TESTING)
#include <atomic>
#include <cstdio>
#include <vector>

#include "platform/testing/fault_points.h"

namespace zorv::platform::hooks {
extern std::atomic<testing::EventLogObserver> g_eventLogObserver;
extern std::atomic<testing::TextObserver> g_debugOutputObserver;
extern std::atomic<testing::TextObserver> g_standardOutputObserver;
extern std::atomic<uint32_t> g_raiseInsideTrappedCall;
extern std::atomic<unsigned> g_raiseSkip;

inline void EventLogged(uint16_t type, uint16_t category, uint32_t id, const char* text) {
    if (auto observer = g_eventLogObserver.load()) observer(type, category, id, text);
}
inline void DebugOutput(const char* text) {
    if (auto observer = g_debugOutputObserver.load()) observer(text);
}
inline void StandardOutput(const char* text) {
    if (auto observer = g_standardOutputObserver.load()) observer(text);
}
// The observer sees the whole printed text; it is formatted (on the heap) only when one is set.
inline void StandardOutputFormatted(const char* format, va_list args) {
    auto observer = g_standardOutputObserver.load();
    if (observer == nullptr) return;
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0) return;
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    observer(text.data());
}
// The exception code a guarded call should raise now (0: none); each one is raised once.
inline uint32_t ExceptionToRaiseInTrap() {
    if (g_raiseInsideTrappedCall.load() == 0) return 0;
    unsigned skip = g_raiseSkip.load();
    while (skip > 0) {
        if (g_raiseSkip.compare_exchange_weak(skip, skip - 1)) return 0;
    }
    return g_raiseInsideTrappedCall.exchange(0);
}
}  // namespace zorv::platform::hooks
#else
namespace zorv::platform::hooks {
inline void EventLogged(uint16_t, uint16_t, uint32_t, const char*) {}
inline void DebugOutput(const char*) {}
inline void StandardOutput(const char*) {}
inline void StandardOutputFormatted(const char*, va_list) {}
inline uint32_t ExceptionToRaiseInTrap() { return 0; }
}  // namespace zorv::platform::hooks
#endif

namespace zorv::platform::hooks {
// Runs what AtModuleUnload registered; the DLL's entry point calls it when the DLL is unloaded.
void RunModuleUnloadActions();
// Called by AtModuleUnload, while the program runs: where the system does not tell an unload
// from the end of the process (the host build), starts watching for the end.
void WatchForProcessEnd();
}  // namespace zorv::platform::hooks

#endif
