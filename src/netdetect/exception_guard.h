// exception_guard.h - the module's exception convention in one place.
//
// Operations that do work run their body through GuardStringExceptions: an exception thrown
// as a character-string pointer (by an agent's callback or a wireless library) is logged at
// level 3 under the operation's name with the caught text, and the operation returns its
// failure value. Locks held by the body are RAII guards, so they are released on the way out.
// Other exception types pass, as the convention says. Used by the facade and both backends.
#ifndef ZORV_NETDETECT_EXCEPTION_GUARD_H
#define ZORV_NETDETECT_EXCEPTION_GUARD_H

#include "log/trace.h"

namespace netDetect {

// The level-3 lines of the convention; each holds one %s for the caught text.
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

}  // namespace netDetect

#endif
