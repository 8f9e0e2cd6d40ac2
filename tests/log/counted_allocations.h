// counted_allocations.h - replaces every form of the global operator new and delete (plain,
// array, nothrow, over-aligned), so that a test can show a path makes no C++ heap allocation.
// Replacing the plain form alone is not enough: the C++ runtime's own nothrow and array forms
// call the plain one, but a sanitizer's runtime (the host build) serves each form itself, and
// the over-aligned forms never go through the plain one. Include it in one file of a test
// program. ThreadSanitizer's runtime links its own forms ahead of the program's, so no
// replacement takes effect there: that build has none, and the counting cases skip it (the Wine
// build and the host's AddressSanitizer build count).
#ifndef ZORV_TESTS_LOG_COUNTED_ALLOCATIONS_H
#define ZORV_TESTS_LOG_COUNTED_ALLOCATIONS_H

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "platform/platform.h"

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZORV_TESTS_UNDER_THREAD_SANITIZER 1
#endif
#endif

namespace zorv::test::allocations {
#if defined(ZORV_TESTS_UNDER_THREAD_SANITIZER)
inline constexpr bool kCounted = false;
#else
inline constexpr bool kCounted = true;
#endif
inline constexpr const char* kNotCounted = "ThreadSanitizer's runtime serves operator new: nothing is counted here";

inline std::atomic<unsigned> g_total{0};             // of every thread
inline std::atomic<uint32_t> g_chosenThread{0};      // 0: none
inline std::atomic<unsigned> g_ofChosenThread{0};    // of that thread only

inline void* Counted(void* memory) {
    g_total.fetch_add(1);
    const uint32_t chosen = g_chosenThread.load();
    if (chosen != 0 && chosen == zorv::platform::CurrentThreadId()) g_ofChosenThread.fetch_add(1);
    return memory;
}
inline void* Plain(std::size_t size) { return Counted(std::malloc(size ? size : 1)); }
// malloc's memory, moved up to the alignment; the word before the block holds malloc's pointer.
inline void* Aligned(std::size_t size, std::align_val_t alignment) {
    const std::size_t align = static_cast<std::size_t>(alignment);
    void* raw = std::malloc(size + align + sizeof(void*));
    if (raw == nullptr) return Counted(nullptr);
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw) + sizeof(void*);
    void** block = reinterpret_cast<void**>((start + align - 1) & ~(uintptr_t{align} - 1));
    block[-1] = raw;
    return Counted(block);
}
inline void FreeAligned(void* memory) {
    if (memory != nullptr) std::free(static_cast<void**>(memory)[-1]);
}
template <typename Memory>
Memory OrThrow(Memory memory) {
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
}
}  // namespace zorv::test::allocations

namespace zta = zorv::test::allocations;
#if !defined(ZORV_TESTS_UNDER_THREAD_SANITIZER)
void* operator new(std::size_t size) { return zta::OrThrow(zta::Plain(size)); }
void* operator new[](std::size_t size) { return zta::OrThrow(zta::Plain(size)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return zta::Plain(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return zta::Plain(size); }
void* operator new(std::size_t size, std::align_val_t a) { return zta::OrThrow(zta::Aligned(size, a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return zta::OrThrow(zta::Aligned(size, a)); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return zta::Aligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return zta::Aligned(size, a); }
// The replacement pairs are malloc and free underneath; GCC sees only the free where it inlines.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { zta::FreeAligned(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { zta::FreeAligned(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { zta::FreeAligned(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { zta::FreeAligned(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept { zta::FreeAligned(memory); }
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept { zta::FreeAligned(memory); }
#pragma GCC diagnostic pop
#endif

#endif
