// escaped_exception.cpp - the boundary's failure when nothing caught an exception.
#include "escaped_exception.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace ndctl {
namespace {

std::atomic<const char*> g_check{"the start"};

[[noreturn]] void Report(const char* what) {
    std::printf("  %-28s FAIL  %s came out of the library during the %s check, and nothing caught it\n", "boundary",
                what, g_check.load());
    std::printf("  %-28s       module: it catches only a string exception at a library call: the agent's process ends\n",
                "");
    std::printf("FAILED: boundary (an exception out of the library ended the run) (exit status 1)\n");
    std::fflush(stdout);
    ExitProcess(1);
}

LONG WINAPI Unhandled(EXCEPTION_POINTERS* pointers) {
    char what[64];
    std::snprintf(what, sizeof what, "exception 0x%08lX",
                  static_cast<unsigned long>(pointers->ExceptionRecord->ExceptionCode));
    Report(what);
}

[[noreturn]] void Terminated() { Report("a C++ exception of a type that the module does not catch"); }

}  // namespace

void TrapEscapedExceptions() {
    SetUnhandledExceptionFilter(&Unhandled);
    std::set_terminate(&Terminated);
}

void SetCheckInProgress(const char* check) { g_check.store(check); }

}  // namespace ndctl
