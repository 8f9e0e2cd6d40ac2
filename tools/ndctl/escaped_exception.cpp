// escaped_exception.cpp - the boundary's failure when nothing caught an exception.
#include "escaped_exception.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <utility>

namespace ndctl {
namespace {

std::atomic<const char*> g_check{"the start"};
EscapedExceptionReport g_report;   // set and cleared by the run's own thread, outside any library call

[[noreturn]] void Escaped(const std::string& what) {
    static std::atomic<bool> reported{false};
    if (!reported.exchange(true) && g_report) g_report(what, g_check.load());
    std::fflush(stdout);
    ExitProcess(1);
}

LONG WINAPI Unhandled(EXCEPTION_POINTERS* pointers) {
    char what[64];
    std::snprintf(what, sizeof what, "exception 0x%08lX",
                  static_cast<unsigned long>(pointers->ExceptionRecord->ExceptionCode));
    Escaped(what);
}

[[noreturn]] void Terminated() { Escaped("a C++ exception of a type that the module does not catch"); }

}  // namespace

void TrapEscapedExceptions(EscapedExceptionReport report) {
    g_report = std::move(report);
    SetUnhandledExceptionFilter(&Unhandled);
    std::set_terminate(&Terminated);
}

void ReleaseEscapedExceptions() { g_report = nullptr; }

void SetCheckInProgress(const char* check) { g_check.store(check); }

}  // namespace ndctl
