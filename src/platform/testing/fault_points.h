// fault_points.h - test builds' control of the platform layer's own calls (ZORV_TESTING only).
//
// Tests arm a fault point so that the next matching platform calls fail as the system would
// report it, and may observe what reaches the diagnostic sinks (event log, debugger output,
// standard output) while the real calls still run. What tests do to the system themselves is
// test_helpers.h. Nothing here exists in the production DLL.
#ifndef ZORV_PLATFORM_TESTING_FAULT_POINTS_H
#define ZORV_PLATFORM_TESTING_FAULT_POINTS_H

#if !defined(ZORV_TESTING)
#error "fault_points.h is for test builds only"
#endif

#include <cstdint>

#include "platform/platform.h"

namespace zorv::platform::testing {

// After `skip` matching calls have gone through, the next `count` calls fail
// (count 0xFFFFFFFF: every later call).
void ArmFault(Fault fault, unsigned skip, unsigned count = 1);
void DisarmFault(Fault fault);
void DisarmAllFaults();
// Asks predicate(context) on every call that reaches the fault point, on the calling thread, and
// fails the call when it answers true; null removes it (DisarmFault does too). A predicate that
// compares the thread or notes what it sees arms a point for one thread, or tells a test that a
// thread has reached a wait, without polling. It must not call into the module.
using FaultPredicate = bool (*)(void* context);
void ArmFaultWhen(Fault fault, FaultPredicate predicate, void* context);
// How many calls reached the fault point since the process started (failed or not).
unsigned FaultPointHits(Fault fault);

// Sink observers; null removes one. They run after the real call, on the calling thread.
using EventLogObserver = void (*)(uint16_t type, uint16_t category, uint32_t eventId,
                                  const char* text);
using TextObserver = void (*)(const char* text);
void SetEventLogObserver(EventLogObserver observer);
void SetDebugOutputObserver(TextObserver observer);
void SetStandardOutputObserver(TextObserver observer);

// Makes the guarded call of CallTrappingStructuredExceptions raise this structured exception
// code, once, after `skip` guarded calls have run normally (code 0 turns it off).
void RaiseInsideTrappedCall(uint32_t exceptionCode, unsigned skip = 0);
// A guarded call that stops the structured exceptions of this one code and lets every other
// pass: a handler outside a guard, to show what that guard lets through. True when fn
// completed. Windows only (with the guards, in guarded_call_win32.cpp).
bool CallStoppingExceptionCode(uint32_t exceptionCode, void (*fn)(void*), void* context);

// Restores every fault and observer to its default.
void ResetAll();

}  // namespace zorv::platform::testing

#endif
