// exception_guard.h - the module's exception convention in one place.
//
// Operations that do work run their body through GuardStringExceptions: an exception thrown
// as a character-string pointer (by an agent's callback or a wireless library) is logged at
// level 3 under the operation's name with the caught text, and the operation returns its
// failure value. Locks held by the body are RAII guards, so they are released on the way out.
// Other exception types pass: the agent, not this module, decides what an unknown exception
// means.
//
// Code built with Microsoft's compiler (the agent's callbacks, the wireless libraries) throws
// through Microsoft's runtime, which no catch of this module sees. So every call into such
// code goes through CallForeign, which stops a character-string exception of that runtime
// at the call and throws it on as this module's own const char*: both compilers' string
// exceptions then take the same way, with the same lines and results.
#ifndef ZORV_RULES_EXCEPTION_GUARD_H
#define ZORV_RULES_EXCEPTION_GUARD_H

#include <type_traits>

#include "log/trace.h"
#include "netdetect/ELWAWLAN.h"
#include "platform/platform.h"

namespace netDetect {

// The level-3 lines of a caught string exception; each holds one %s for the caught text.
inline constexpr const char* kNetDetectExceptionLine =
    "Net Detect:  Error Unanticipated Exception occured Exception = %s \n";
inline constexpr const char* kBrcmExceptionLine =
    "Net Detect BRCM:  Error Unanticipated Exception occured Exception = %s \n";

// Runs body(); on a string exception logs `line` (with the text) under `function`, runs
// onCaught() and returns its result.
template <typename Body, typename OnCaught>
auto GuardStringExceptionsWith(const char* function, const char* line, Body&& body, OnCaught&& onCaught)
    -> decltype(body()) {
    try {
        return body();
    } catch (const char* text) {  // also catches char*
        TraceLog(3, function, line, text ? text : "(null)");
        return onCaught();
    }
}

// The common form: a fixed failure value.
template <typename Result, typename Body>
Result GuardStringExceptions(const char* function, const char* line, Result failure, Body&& body) {
    return GuardStringExceptionsWith(function, line, static_cast<Body&&>(body),
                                 [failure] { return failure; });
}

// Runs call(), a call of the agent's or a wireless library's code; a string exception thrown
// through Microsoft's runtime below it leaves as a const char* of this module's own. Only the
// foreign call belongs inside: frames of this module between the guard and the thrower are
// unwound without their destructors.
template <typename Call>
auto CallForeign(Call&& call) -> decltype(call()) {
    using Result = decltype(call());
    using CallType = std::remove_reference_t<Call>;
    const char* text = nullptr;
    if constexpr (std::is_void_v<Result>) {
        if (!zorv::platform::CallCatchingForeignText([](void* c) { (*static_cast<CallType*>(c))(); }, &call, &text))
            throw text;
    } else {
        struct Frame {
            CallType* call;
            Result result;
        } frame{&call, Result{}};
        if (!zorv::platform::CallCatchingForeignText(
                [](void* f) {
                    auto* frame = static_cast<Frame*>(f);
                    frame->result = (*frame->call)();
                },
                &frame, &text))
            throw text;
        return frame.result;
    }
}

// A call of a wireless library's entry point on the call thread, where nothing above would
// catch: a string exception out of it is logged under `function` and the call answers
// ND_E_EXCEPTION; the thread goes on serving.
template <typename Call>
long GuardLibraryCall(const char* function, Call&& call) {
    return GuardStringExceptions(function, kNetDetectExceptionLine, ND_E_EXCEPTION,
                                 [&]() -> long { return CallForeign(static_cast<Call&&>(call)); });
}

// Calls the agent's bind-event callback, if one is set. It runs on a wireless library's event
// thread, where nothing above would catch: a string exception out of it is logged under
// `function` with `line` and goes no further.
inline void CallBindEventCallback(const char* function, const char* line, BindEventCallback callback, bool bound) {
    if (callback == nullptr) return;
    GuardStringExceptionsWith(function, line, [&] { CallForeign([&] { callback(bound); }); }, [] {});
}

}  // namespace netDetect

#endif
