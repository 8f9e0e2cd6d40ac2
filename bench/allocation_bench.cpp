// allocation_bench.cpp - benchmark 5: the counting allocator (every operator new of the
// process, and the module's own allocator, platform::Allocate, whose calls the fault point
// Allocate counts) around the trace path and around typed calls.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "bench.h"
#include "log/trace.h"
#include "platform/platform.h"
#include "platform/testing/fault_points.h"
#include "platform/testing/test_helpers.h"
#include "settings/settings.h"
#include "wlanlib/call_thread.h"
#include "wlanlib/tarsk_calls.h"

namespace {
std::atomic<uint64_t> g_newCalls{0};
}

// The counting allocator: every operator new of the process (the module's code is linked in).
void* operator new(std::size_t bytes) {
    g_newCalls.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(bytes ? bytes : 1)) return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t bytes) { return operator new(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    g_newCalls.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(bytes ? bytes : 1);
}
void* operator new[](std::size_t bytes, const std::nothrow_t& tag) noexcept { return operator new(bytes, tag); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace zorv::bench {

uint64_t NewCalls() { return g_newCalls.load(); }
unsigned ModuleAllocations() { return zorv::platform::testing::FaultPointHits(zorv::platform::Fault::Allocate); }

namespace {

namespace zp = zorv::platform;
namespace zt = zorv::platform::testing;

struct Counts {
    uint64_t news;
    unsigned module;
};
template <typename Work>
Counts Count(Work work) {
    const uint64_t news = NewCalls();
    const unsigned module = ModuleAllocations();
    work();
    return Counts{NewCalls() - news, ModuleAllocations() - module};
}

void PrintCounts(const char* name, unsigned long calls, Counts counts, const char* goal) {
    PrintFigure(name,
                Format("%.2f new, %.2f module allocations per call", static_cast<double>(counts.news) / calls,
                       static_cast<double>(counts.module) / calls),
                goal);
}

}  // namespace

void AllocationBenchmarks() {
    constexpr unsigned long kCalls = 1000;
    std::printf("5. allocations on the trace path and in a typed call (%lu calls each)\n", kCalls);
    auto& settings = netDetect::ProductSettings;
    auto traceCalls = [&](unsigned enabled, unsigned level) {
        settings.LoggingEnabled.store(enabled);
        settings.LoggingLevel.store(level);
        return Count([&] {
            for (unsigned long i = 0; i < kCalls; ++i) netDetect::TraceLog(6, "netDetect::Bench::Run", "value %lu\n", i);
        });
    };
    // The first traced message of the process may build the log writer; that is no part of
    // the path, so one message goes out before counting.
    traceCalls(1 | 4, 6);
    PrintCounts("TraceLog, filtered out", kCalls, traceCalls(0, 16), "goal: 0");
    PrintCounts("TraceLog to the debugger output", kCalls, traceCalls(1 | 4, 6), "goal: 0");
    settings.LoggingEnabled.store(0);

    const std::string installDir = std::string(zt::ExecutableDirectory()) + "bench-tarsk\\";
    if (!zt::RegistrySetString("SOFTWARE\\Halvex\\Wireless", "InstallDir", installDir.c_str()) ||
        netDetect::StartTarskThread() != 0) {
        PrintFigure("typed call", "skipped", "(the call thread could not start)");
        return;
    }
    const Counts typed = Count([&] {
        for (unsigned long i = 0; i < kCalls; ++i) {
            uint32_t state = 0;
            netDetect::BrisenIntf::GetRadioState(0, &state);
        }
    });
    PrintCounts("typed call (GetRadioState)", kCalls, typed,
                "one call block per call: the request's memory outlives a caller that times out");
    zp::CriticalSection threadLock;
    netDetect::StopTarskThread(threadLock);
}

}  // namespace zorv::bench
