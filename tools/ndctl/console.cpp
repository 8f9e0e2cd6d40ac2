// console.cpp - the console control handler and the moving of standard output.
#include "console.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <atomic>

namespace ndctl {
namespace {

// The system runs the control handler on a thread of its own while the run reads these, hence the
// atomics. They hold pointers only, so each text must live as long as the process.
std::atomic<const char*> g_interruption{nullptr};
std::atomic<const char*> g_phase{"the start"};
std::atomic<const char*> g_interruptedPhase{"the start"};
HANDLE g_interruptEvent = nullptr;   // manual reset, set by the first interrupt

BOOL WINAPI OnConsoleControl(DWORD type) {
    const char* what = type == CTRL_C_EVENT       ? "Ctrl-C"
                       : type == CTRL_BREAK_EVENT ? "Ctrl-Break"
                       : type == CTRL_CLOSE_EVENT ? "console closed"
                       : type == CTRL_LOGOFF_EVENT ? "logoff"
                                                   : "shutdown";
    const char* expected = nullptr;
    const char* phase = g_phase.load();
    // Only the first signal finds null here and is recorded; a second Ctrl-C changes neither the
    // reason nor the phase.
    if (g_interruption.compare_exchange_strong(expected, what)) {
        g_interruptedPhase = phase;
        std::fprintf(stderr, "ndctl: %s: ending the run with Uninitialize and FreeInstance\n", what);
        std::fflush(stderr);
        ::SetEvent(g_interruptEvent);
    }
    // TRUE marks the event as handled; otherwise the system's default handler would end the
    // process before Uninitialize.
    if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT) return TRUE;
    // The system ends the process as soon as this returns: wait here while the run ends; its
    // exit ends this thread too.
    ::Sleep(INFINITE);
    return TRUE;
}

}  // namespace

void InstallInterruptHandler() {
    g_interruptEvent = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ::SetConsoleCtrlHandler(&OnConsoleControl, TRUE);
}

const char* Interruption() { return g_interruption.load(); }

void SetPhase(const char* phase) { g_phase = phase; }
const char* InterruptedPhase() { return g_interruptedPhase.load(); }

bool WaitForInterrupt(unsigned ms) {
    if (g_interruptEvent == nullptr) {
        ::Sleep(ms);
        return Interruption() != nullptr;
    }
    // Nothing resets the event, so after the first interrupt every later wait returns true at
    // once.
    return ::WaitForSingleObject(g_interruptEvent, ms) == WAIT_OBJECT_0;
}

std::FILE* TakeStandardOutput() {
    // The order matters: buffered text is flushed to the old target, and the descriptor is
    // duplicated before _dup2 below replaces it, or the original output would be lost.
    std::fflush(stdout);
    int own = _dup(_fileno(stdout));
    if (own < 0) return nullptr;
    std::FILE* stream = _fdopen(own, "wb");
    // Until _fdopen succeeds the duplicate belongs to this function, which has to close it.
    if (stream == nullptr) {
        _close(own);
        return nullptr;
    }
    _dup2(_fileno(stderr), _fileno(stdout));
    ::SetStdHandle(STD_OUTPUT_HANDLE, ::GetStdHandle(STD_ERROR_HANDLE));
    return stream;
}

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

}  // namespace ndctl
