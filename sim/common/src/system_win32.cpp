// system_win32.cpp - the simulators' system services on Windows.
#include "sim_common/system.h"

#include <windows.h>
#include <objbase.h>

namespace zorv::sim::system {

// Reads and writes the process environment, names the caller's COM apartment and passes debug text
// and paths on. Unset, empty and oversized variables all read as an empty string.
std::string ReadEnvironment(const char* name) {
    char buffer[4096];
    DWORD length = ::GetEnvironmentVariableA(name, buffer, sizeof buffer);
    if (length == 0 || length >= sizeof buffer) return std::string();
    return std::string(buffer, length);
}

// A null value deletes the variable.
void WriteEnvironment(const char* name, const char* value) { ::SetEnvironmentVariableA(name, value); }

uint32_t CurrentThreadId() { return ::GetCurrentThreadId(); }
uint32_t CurrentProcessId() { return ::GetCurrentProcessId(); }

const char* CallerApartment() {
    APTTYPE type;
    APTTYPEQUALIFIER qualifier;
    // Fails on a thread where COM is not initialized.
    if (FAILED(::CoGetApartmentType(&type, &qualifier))) return "none";
    switch (type) {
        case APTTYPE_MTA: return "mta";
        case APTTYPE_STA: return "sta";
        // The process's first single-threaded apartment is reported apart from later ones.
        case APTTYPE_MAINSTA: return "main_sta";
        case APTTYPE_NA: return "neutral";
        default: return "other";
    }
}

void DebugOutput(const char* text) { ::OutputDebugStringA(text); }

std::string HostPath(const std::string& path) { return path; }

// The thread sleeps in the system's own code, so it survives the simulator's unload.
void StartLingeringThread() {
    HANDLE thread = ::CreateThread(nullptr, 0, reinterpret_cast<LPTHREAD_START_ROUTINE>(
                                                   reinterpret_cast<void*>(&::Sleep)),
                                   reinterpret_cast<LPVOID>(static_cast<uintptr_t>(INFINITE)), 0, nullptr);
    if (thread != nullptr) ::CloseHandle(thread);
}

}  // namespace zorv::sim::system
