// agent_memory_win32.cpp - memory the agent owns: from the Universal C Runtime's heap.
//
// An agent built with Microsoft's current tools frees with ucrtbase.dll's free, which releases
// only blocks of its own heap; the module's own runtime (msvcrt.dll) has another. So memory handed
// over to the agent comes from ucrtbase.dll's malloc, resolved at first use. The process normally
// has the runtime loaded already (the agent's own); otherwise it is loaded from the system
// directory and kept for the life of the process, so that every block handed out stays freeable.
// A system without the Universal C Runtime runs no agent of those tools; there the blocks come
// from msvcrt.dll, which is what its agents free with.
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601
#endif
#include <windows.h>

#include <atomic>
#include <cstdlib>

#include "platform/platform.h"

namespace zorv::platform {
namespace {

using MallocFn = void* (*)(std::size_t);
using FreeFn = void (*)(void*);

constexpr DWORD kSearchSystem32 = 0x00000800;   // LOAD_LIBRARY_SEARCH_SYSTEM32

HMODULE UniversalRuntime(bool load) {
    HMODULE runtime = ::GetModuleHandleA("ucrtbase.dll");
    if (runtime == nullptr && load) runtime = ::LoadLibraryExA("ucrtbase.dll", nullptr, kSearchSystem32);
    return runtime;
}

template <typename Fn>
Fn RuntimeFunction(HMODULE runtime, const char* name) {
    return runtime ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(runtime, name))) : nullptr;
}

// Resolved once; a race only resolves the same address twice.
std::atomic<MallocFn> g_agentMalloc{nullptr};

MallocFn AgentMalloc() {
    MallocFn fn = g_agentMalloc.load(std::memory_order_acquire);
    if (fn == nullptr) {
        fn = RuntimeFunction<MallocFn>(UniversalRuntime(true), "malloc");
        if (fn == nullptr) fn = &std::malloc;
        g_agentMalloc.store(fn, std::memory_order_release);
    }
    return fn;
}

}  // namespace

void* AllocateAgentMemory(std::size_t bytes) {
    if (ShouldFail(Fault::Allocate)) return nullptr;
    return AgentMalloc()(bytes);
}

void FreeAgentMemory(void* memory) {
    FreeFn fn = RuntimeFunction<FreeFn>(UniversalRuntime(false), "free");
    if (fn == nullptr) fn = &std::free;
    fn(memory);
}

}  // namespace zorv::platform
