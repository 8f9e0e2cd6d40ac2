// guarded_call_win32.cpp - guarded calls: a frame that stops chosen exceptions, as __try/__except.
//
// zorv_guarded_call is a small assembly routine with unwind information of its own and a
// language-specific handler (GuardHandler). The system's exception dispatch calls the handler
// for every exception that travels through the routine's frame; when the guard stops it, the
// handler unwinds to the routine's landing pad with RtlUnwindEx, which runs the unwind actions
// of every frame in between (destructors of code built with Microsoft's compiler included) and
// restores the routine's frame exactly as it was. So the mechanism depends on neither
// compiler's code generation: both GCC and clang assemble the same routine.
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601
#endif
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "platform/platform.h"
#include "platform/platform_hooks.h"
#if defined(ZORV_TESTING)
#include "platform/fault_injection.h"
#endif

namespace zorv::platform {
namespace {

enum Stops : unsigned { kStructured = 1u, kForeignText = 2u, kOneCode = 4u /* test builds */ };

// The guard's state, found by the handler in the routine's frame.
struct GuardFrame {
    unsigned stops;
    uint32_t code;        // the stopped exception's code (with kOneCode: the one to stop)
    const char* text;     // the stopped foreign exception's thrown pointer
};

}  // namespace
}  // namespace zorv::platform

// zorv_guarded_call(fn, context, frame): calls fn(context) with the guard record at
// [frame + 32], where frame is the routine's stack pointer after its prologue (the establisher
// frame the system hands the handler). Returns 0 when fn returned, 1 from the landing pad.
extern "C" unsigned long zorv_guarded_call(void (*fn)(void*), void* context, zorv::platform::GuardFrame* frame);
extern "C" char zorv_guarded_call_landing[];
extern "C" EXCEPTION_DISPOSITION zorv_guard_handler(EXCEPTION_RECORD* record, void* establisherFrame,
                                                    CONTEXT* context, DISPATCHER_CONTEXT* dispatch);

asm(R"(
    .text
    .p2align 4
    .globl zorv_guarded_call
    .def zorv_guarded_call; .scl 2; .type 32; .endef
zorv_guarded_call:
    .seh_proc zorv_guarded_call
    .seh_handler zorv_guard_handler, @except
    subq $40, %rsp
    .seh_stackalloc 40
    .seh_endprologue
    movq %r8, 32(%rsp)
    movq %rcx, %rax
    movq %rdx, %rcx
    callq *%rax
    xorl %eax, %eax
.Lzorv_guarded_call_return:
    addq $40, %rsp
    retq
    .globl zorv_guarded_call_landing
zorv_guarded_call_landing:
    movl $1, %eax
    jmp .Lzorv_guarded_call_return
    .seh_endproc
)");

namespace zorv::platform {
namespace {

constexpr std::size_t kGuardSlot = 32;   // where zorv_guarded_call keeps its GuardFrame*

// Exceptions that a structured-exception trap lets pass: C++ exceptions of either runtime and
// the notifications the system raises for a debugger.
bool PassesStructuredTrap(DWORD code) {
    if ((code & 0xF0FFFFFFu) == 0x20474343u) return true;   // GCC's runtime (throw, unwind, forced)
    switch (code) {
        case 0xE06D7363u:  // Microsoft's C++ runtime
        case 0x40010006u:  // DBG_PRINTEXCEPTION_C (OutputDebugStringA)
        case 0x4001000Au:  // DBG_PRINTEXCEPTION_WIDE_C
        case 0x406D1388u:  // thread naming
            return true;
        default:
            return false;
    }
}

// The records Microsoft's runtime throws with (x64: every reference is an offset from the image
// base that the exception record carries).
constexpr DWORD kMicrosoftCppException = 0xE06D7363u;
constexpr ULONG_PTR kMagicFirst = 0x19930520u, kMagicLast = 0x19930522u;
constexpr uint32_t kThrowVolatile = 2u;   // the thrown pointer's target is volatile

struct MsThrowInfo {
    uint32_t attributes;
    int32_t destructor;
    int32_t forwardCompat;
    int32_t catchableTypes;
};
struct MsCatchableTypeArray {
    int32_t count;
    int32_t types[1];
};
struct MsCatchableType {
    uint32_t properties;
    int32_t type;
    int32_t displacement[3];
    int32_t size;
    int32_t copyFunction;
};
struct MsTypeDescriptor {
    const void* vftable;
    void* spare;
    char name[1];
};

// True when the record is a C++ exception of Microsoft's runtime whose object is a char* or
// const char* (the type ".PEAD", with const in the throw's attributes), as a catch of
// const char* takes it; *text is then the thrown pointer.
bool IsForeignText(const EXCEPTION_RECORD& record, const char** text) {
    if (record.ExceptionCode != kMicrosoftCppException || record.NumberParameters < 4) return false;
    const ULONG_PTR* info = record.ExceptionInformation;
    if (info[0] < kMagicFirst || info[0] > kMagicLast) return false;
    const auto* object = reinterpret_cast<const char* const*>(info[1]);
    const auto* throwInfo = reinterpret_cast<const MsThrowInfo*>(info[2]);
    const auto base = static_cast<uintptr_t>(info[3]);
    if (object == nullptr || throwInfo == nullptr || base == 0) return false;   // a rethrow, or not x64's form
    if (throwInfo->attributes & kThrowVolatile) return false;
    const auto* types = reinterpret_cast<const MsCatchableTypeArray*>(base + throwInfo->catchableTypes);
    for (int32_t i = 0; i < types->count; ++i) {
        const auto* type = reinterpret_cast<const MsCatchableType*>(base + types->types[i]);
        const auto* descriptor = reinterpret_cast<const MsTypeDescriptor*>(base + type->type);
        if (std::strcmp(descriptor->name, ".PEAD") == 0) {
            *text = *object;
            return true;
        }
    }
    return false;
}

bool Stops(GuardFrame& frame, const EXCEPTION_RECORD& record) {
    if ((frame.stops & kStructured) && !PassesStructuredTrap(record.ExceptionCode)) return true;
#if defined(ZORV_TESTING)
    if ((frame.stops & kOneCode) && record.ExceptionCode == frame.code) return true;
#endif
    return (frame.stops & kForeignText) && IsForeignText(record, &frame.text);
}

struct GuardedCall {
    void (*fn)(void*);
    void* context;
};

}  // namespace

bool CallTrappingStructuredExceptions(void (*fn)(void*), void* context, uint32_t* code) {
    GuardFrame frame{kStructured, 0, nullptr};
    GuardedCall call{fn, context};
    const bool completed = zorv_guarded_call(
                               [](void* argument) {
                                   auto* guarded = static_cast<GuardedCall*>(argument);
                                   if (uint32_t raise = hooks::ExceptionToRaiseInTrap())
                                       ::RaiseException(raise, 0, 0, nullptr);
                                   guarded->fn(guarded->context);
                               },
                               &call, &frame) == 0;
    if (code) *code = completed ? 0 : frame.code;
    return completed;
}

bool CallCatchingForeignText(void (*fn)(void*), void* context, const char** text) {
    GuardFrame frame{kForeignText, 0, nullptr};
    const bool completed = zorv_guarded_call(fn, context, &frame) == 0;
    if (text) *text = completed ? nullptr : frame.text;
    return completed;
}

#if defined(ZORV_TESTING)
bool testing::CallStoppingExceptionCode(uint32_t exceptionCode, void (*fn)(void*), void* context) {
    GuardFrame frame{kOneCode, exceptionCode, nullptr};
    return zorv_guarded_call(fn, context, &frame) == 0;
}
#endif

}  // namespace zorv::platform

extern "C" EXCEPTION_DISPOSITION zorv_guard_handler(EXCEPTION_RECORD* record, void* establisherFrame,
                                                    CONTEXT* /*context*/, DISPATCHER_CONTEXT* dispatch) {
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) return ExceptionContinueSearch;
    auto* frame = *reinterpret_cast<zorv::platform::GuardFrame**>(static_cast<char*>(establisherFrame) +
                                                                   zorv::platform::kGuardSlot);
    if (!zorv::platform::Stops(*frame, *record)) return ExceptionContinueSearch;
    frame->code = record->ExceptionCode;
    ::RtlUnwindEx(establisherFrame, zorv_guarded_call_landing, record, reinterpret_cast<void*>(1),
                  dispatch->ContextRecord, dispatch->HistoryTable);
    return ExceptionContinueSearch;   // not reached: the unwind continues at the landing pad
}
