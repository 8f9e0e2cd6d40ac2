// resources.h - what the soak, unload and fault-sweep tests watch: the process's threads,
// handles and heap bytes in use, read through the platform's testing API (no system calls of
// their own, so the same checks run wherever the platform layer runs), and a short poll.
#ifndef ZORV_TESTS_SUPPORT_RESOURCES_H
#define ZORV_TESTS_SUPPORT_RESOURCES_H

#include <cstdint>
#include <ostream>
#include <string>

#include "platform/platform.h"
#include "platform/testing/test_helpers.h"

namespace zorv::test {

struct Resources {
    uint32_t threads;
    uint32_t handles;
    uint64_t heapBytes;

    static Resources Now() {
        namespace zt = zorv::platform::testing;
        return Resources{zt::ProcessThreadCount(), zt::ProcessHandleCount(), zt::HeapBytesInUse()};
    }
    // Threads a test started may still be on their way out: waits up to `ms` for the count to
    // come down to `threads` before reading the rest.
    static Resources Settled(uint32_t threads, uint32_t ms = 2000) {
        for (uint32_t waited = 0; waited < ms && zorv::platform::testing::ProcessThreadCount() > threads; waited += 10) {
            zorv::platform::Sleep(10);
        }
        return Now();
    }
};

// Polls `done` every millisecond for at most `timeoutMs`; true when it came true.
template <typename Done>
bool WaitFor(Done done, uint32_t timeoutMs = 10000) {
    for (uint32_t waited = 0; !done(); ++waited) {
        if (waited >= timeoutMs) return false;
        zorv::platform::Sleep(1);
    }
    return true;
}

inline std::string ToText(const Resources& r) {
    return std::to_string(r.threads) + " threads, " + std::to_string(r.handles) + " handles, " +
           std::to_string(r.heapBytes) + " heap bytes";
}
inline std::ostream& operator<<(std::ostream& out, const Resources& r) { return out << ToText(r); }

}  // namespace zorv::test

#endif
