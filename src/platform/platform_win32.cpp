// platform_win32.cpp - the Win32 implementation of platform.h; the only file of the module
// that includes windows.h.
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <objbase.h>
// The ANSI/wide macros of windows.h would rename this layer's own functions.
#undef LoadLibrary
#undef CreateSemaphore
#undef RegisterEventSource
#undef ReportEvent
#undef OutputDebugString
#undef GetLocalTime

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"
#include "platform/platform_hooks.h"

namespace zorv::platform {

static_assert(sizeof(CRITICAL_SECTION) == 40, "CriticalSection storage must match");
static_assert(sizeof(DWORD) == sizeof(uint32_t));

// ---------------------------------------------------------------------------------------------
// Handles.

Handle InvalidHandleValue() { return INVALID_HANDLE_VALUE; }
bool CloseHandle(Handle handle) { return ::CloseHandle(handle) != FALSE; }

bool GetHandleInformation(Handle handle, uint32_t* flags) {
    DWORD value = 0;
    BOOL ok = ::GetHandleInformation(handle, &value);
    if (flags) *flags = value;
    return ok != FALSE;
}

uint32_t GetLastError() { return ::GetLastError(); }
void SetLastError(uint32_t code) { ::SetLastError(code); }

UniqueHandle& UniqueHandle::operator=(UniqueHandle&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
}

void UniqueHandle::Reset(Handle handle) {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    handle_ = handle;
}

namespace {

// The guard of the innermost trapping call on this thread.
struct TrapFrame {
    void* jumpBuffer[5];
    uint32_t code;
};
// Each thread's innermost guard lives in a TLS slot of the module's own, not in a thread_local:
// GCC emulates thread_local here through winpthreads, which gives every thread that touches one
// a record (a thread handle, an event, two semaphores, heap) and the module a TLS index, none of
// which is given back when the DLL is unloaded while the agent's threads live on. The slot is
// taken on first use and freed when the DLL is unloaded.
std::atomic<DWORD> g_trapSlot{TLS_OUT_OF_INDEXES};

void ReleaseTrapSlot() {
    const DWORD slot = g_trapSlot.exchange(TLS_OUT_OF_INDEXES);
    if (slot != TLS_OUT_OF_INDEXES) ::TlsFree(slot);
}

DWORD TrapSlot() {
    DWORD slot = g_trapSlot.load(std::memory_order_acquire);
    if (slot != TLS_OUT_OF_INDEXES) return slot;
    const DWORD fresh = ::TlsAlloc();
    if (g_trapSlot.compare_exchange_strong(slot, fresh, std::memory_order_acq_rel)) {
        if (fresh != TLS_OUT_OF_INDEXES) AtModuleUnload(&ReleaseTrapSlot);
        return fresh;
    }
    if (fresh != TLS_OUT_OF_INDEXES) ::TlsFree(fresh);   // another thread was first
    return slot;
}

// TlsGetValue clears the thread's last error; the code around a trap, and around the system
// calls that pass the handler (OutputDebugStringA raises an exception), keeps its own.
TrapFrame* CurrentTrapFrame() {
    const DWORD error = ::GetLastError();
    auto* frame = static_cast<TrapFrame*>(::TlsGetValue(TrapSlot()));
    ::SetLastError(error);
    return frame;
}

void SetCurrentTrapFrame(TrapFrame* frame) { ::TlsSetValue(TrapSlot(), frame); }

bool PassesThroughTrap(DWORD code) {
    switch (code) {
        case 0x20474343u:  // a C++ exception of this compiler's runtime
        case 0xE06D7363u:  // a C++ exception of Microsoft's runtime
        case 0x40010006u:  // DBG_PRINTEXCEPTION_C (OutputDebugStringA)
        case 0x4001000Au:  // DBG_PRINTEXCEPTION_WIDE_C
        case 0x406D1388u:  // thread naming
            return true;
        default:
            return false;
    }
}

LONG CALLBACK TrapHandler(EXCEPTION_POINTERS* info) {
    TrapFrame* frame = CurrentTrapFrame();
    if (frame == nullptr || PassesThroughTrap(info->ExceptionRecord->ExceptionCode)) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    frame->code = info->ExceptionRecord->ExceptionCode;
    SetCurrentTrapFrame(nullptr);
    __builtin_longjmp(frame->jumpBuffer, 1);
}

void RaiseIfAsked() {
    if (uint32_t code = hooks::ExceptionToRaiseInTrap()) ::RaiseException(code, 0, 0, nullptr);
}

}  // namespace

bool CallTrappingStructuredExceptions(void (*fn)(void*), void* context, uint32_t* code) {
    void* handler = ::AddVectoredExceptionHandler(1, TrapHandler);
    TrapFrame frame{};
    TrapFrame* outer = CurrentTrapFrame();
    bool completed = true;
    if (__builtin_setjmp(frame.jumpBuffer) == 0) {
        SetCurrentTrapFrame(&frame);
        RaiseIfAsked();
        fn(context);
    } else {
        completed = false;
    }
    SetCurrentTrapFrame(outer);
    if (handler) ::RemoveVectoredExceptionHandler(handler);
    if (code) *code = completed ? 0 : frame.code;
    return completed;
}

// ---------------------------------------------------------------------------------------------
// The module's own unload.

namespace {
constexpr unsigned kMaxUnloadActions = 4;
std::atomic<void (*)()> g_unloadActions[kMaxUnloadActions];
std::atomic<unsigned> g_unloadActionCount{0};
}  // namespace

void AtModuleUnload(void (*fn)()) {
    const unsigned place = g_unloadActionCount.fetch_add(1);
    if (place < kMaxUnloadActions) g_unloadActions[place].store(fn);
}

void hooks::RunModuleUnloadActions() {
    unsigned count = g_unloadActionCount.exchange(0);
    if (count > kMaxUnloadActions) count = kMaxUnloadActions;
    while (count > 0) {
        if (void (*fn)() = g_unloadActions[--count].exchange(nullptr)) fn();
    }
}

// ---------------------------------------------------------------------------------------------
// Threads, events, semaphores, waits.

Handle CreateThread(ThreadProc proc, void* argument) {
    if (ShouldFail(Fault::CreateThread)) {
        ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return ::CreateThread(nullptr, 0, reinterpret_cast<LPTHREAD_START_ROUTINE>(proc), argument, 0,
                          nullptr);
}

uint32_t CurrentThreadId() { return ::GetCurrentThreadId(); }

bool GetExitCodeThread(Handle thread, uint32_t* code) {
    DWORD value = 0;
    BOOL ok = ::GetExitCodeThread(thread, &value);
    if (code) *code = value;
    return ok != FALSE;
}

Handle CreateAutoResetEvent() {
    if (ShouldFail(Fault::CreateEvent)) {
        ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
}

bool SetEvent(Handle event) { return ::SetEvent(event) != FALSE; }
bool ResetEvent(Handle event) { return ::ResetEvent(event) != FALSE; }

Handle CreateSemaphore(long initialCount, long maximumCount) {
    if (ShouldFail(Fault::CreateSemaphore)) {
        ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return ::CreateSemaphoreA(nullptr, initialCount, maximumCount, nullptr);
}

bool ReleaseSemaphore(Handle semaphore, long count) {
    return ::ReleaseSemaphore(semaphore, count, nullptr) != FALSE;
}

void Sleep(uint32_t milliseconds) { ::Sleep(milliseconds); }
uint64_t TickCount() { return ::GetTickCount64(); }

static WaitResult ToWaitResult(DWORD status) {
    switch (status) {
        case WAIT_OBJECT_0: return WaitResult::Object0;
        case WAIT_OBJECT_0 + 1: return WaitResult::Object1;
        case WAIT_TIMEOUT: return WaitResult::Timeout;
        default: return WaitResult::Failed;
    }
}

WaitResult WaitOne(Handle object, uint32_t milliseconds) {
    if (ShouldFail(Fault::WaitTimeout)) return WaitResult::Timeout;
    return ToWaitResult(::WaitForSingleObject(object, milliseconds));
}

WaitResult WaitAny(Handle first, Handle second, uint32_t milliseconds) {
    if (ShouldFail(Fault::WaitAny)) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        return WaitResult::Failed;
    }
    HANDLE objects[2] = {first, second};
    return ToWaitResult(::WaitForMultipleObjects(2, objects, FALSE, milliseconds));
}

CriticalSection::CriticalSection() {
    ::InitializeCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_));
}
CriticalSection::~CriticalSection() {
    ::DeleteCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_));
}
void CriticalSection::lock() { ::EnterCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_)); }
void CriticalSection::unlock() { ::LeaveCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_)); }

// ---------------------------------------------------------------------------------------------
// Memory.

void* Allocate(std::size_t bytes) {
    if (ShouldFail(Fault::Allocate)) return nullptr;
    return std::malloc(bytes);
}
void Free(void* memory) { std::free(memory); }

// ---------------------------------------------------------------------------------------------
// Dynamic loading and files.

Module LoadLibrary(const char* path) {
    if (ShouldFail(Fault::LoadLibrary)) {
        ::SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return ::LoadLibraryA(path);
}

void* GetProcAddress(Module module, const char* name) {
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(module), name));
}

void FreeLibrary(Module module) { ::FreeLibrary(static_cast<HMODULE>(module)); }

bool FileExists(const char* path) {
    WIN32_FIND_DATAA data;
    HANDLE search = ::FindFirstFileA(path, &data);
    if (search == INVALID_HANDLE_VALUE) return false;
    ::FindClose(search);
    return true;
}

bool IsLeadByte(char c) { return ::IsDBCSLeadByte(static_cast<BYTE>(c)) != FALSE; }

// ---------------------------------------------------------------------------------------------
// Registry.

RegistryKey& RegistryKey::operator=(RegistryKey&& other) noexcept {
    if (this != &other) {
        Close();
        key_ = other.key_;
        other.key_ = nullptr;
    }
    return *this;
}

void RegistryKey::Close() {
    if (key_ != nullptr) ::RegCloseKey(static_cast<HKEY>(key_));
    key_ = nullptr;
}

long RegistryCreateKey(const char* subKey, RegistryKey* key) {
    if (ShouldFail(Fault::RegistryCreate)) return ERROR_ACCESS_DENIED;
    HKEY handle = nullptr;
    LONG status = ::RegCreateKeyA(HKEY_LOCAL_MACHINE, subKey, &handle);
    if (status == ERROR_SUCCESS) key->Adopt(handle);
    return status;
}

long RegistryOpenKey(const char* subKey, RegistryKey* key) {
    if (ShouldFail(Fault::RegistryOpen)) return ERROR_ACCESS_DENIED;
    HKEY handle = nullptr;
    LONG status = ::RegOpenKeyA(HKEY_LOCAL_MACHINE, subKey, &handle);
    if (status == ERROR_SUCCESS) key->Adopt(handle);
    return status;
}

long RegistryOpenKeyEx(const char* subKey, uint32_t access, RegistryKey* key) {
    if (ShouldFail(Fault::RegistryOpen)) return ERROR_ACCESS_DENIED;
    HKEY handle = nullptr;
    LONG status = ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, subKey, 0, access, &handle);
    if (status == ERROR_SUCCESS) key->Adopt(handle);
    return status;
}

long RegistryGetValue(RegistryKeyHandle key, const char* valueName, uint32_t restriction,
                      void* data, uint32_t* size) {
    if (ShouldFail(Fault::RegistryRead)) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return ERROR_ACCESS_DENIED;
    }
    DWORD bytes = size ? *size : 0;
    LONG status = ::RegGetValueA(static_cast<HKEY>(key), nullptr, valueName, restriction, nullptr,
                                 data, size ? &bytes : nullptr);
    if (size) *size = bytes;
    return status;
}

// ---------------------------------------------------------------------------------------------
// Diagnostics sinks.

EventSource RegisterEventSource(const char* sourceName) {
    if (ShouldFail(Fault::RegisterEventSource)) return nullptr;
    return ::RegisterEventSourceA(nullptr, sourceName);
}

bool ReportEvent(EventSource source, uint16_t type, uint16_t category, uint32_t eventId,
                 const char* text) {
    const char* strings[1] = {text};
    BOOL ok = ::ReportEventA(static_cast<HANDLE>(source), type, category, eventId, nullptr, 1, 0,
                             strings, nullptr);
    hooks::EventLogged(type, category, eventId, text);
    return ok != FALSE;
}

void DeregisterEventSource(EventSource source) { ::DeregisterEventSource(static_cast<HANDLE>(source)); }

void OutputDebugString(const char* text) {
    ::OutputDebugStringA(text);
    hooks::DebugOutput(text);
}

void WriteStandardOutput(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
    hooks::StandardOutput(text);
}

void PrintStandardOutput(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list observed;
    va_copy(observed, args);
    std::vfprintf(stdout, format, args);
    std::fflush(stdout);
    hooks::StandardOutputFormatted(format, observed);
    va_end(observed);
    va_end(args);
}

Handle OpenPipeForWriting(const char* pipeName) {
    if (ShouldFail(Fault::OpenPipe)) {
        ::SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    return ::CreateFileA(pipeName, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool WriteFile(Handle file, const void* data, uint32_t bytes, uint32_t* written) {
    DWORD done = 0;
    BOOL ok = ::WriteFile(file, data, bytes, &done, nullptr);
    if (written) *written = done;
    return ok != FALSE;
}

LocalTime GetLocalTime() {
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    return LocalTime{now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

// ---------------------------------------------------------------------------------------------
// COM and sockets.

long CoInitializeMultithreaded() {
    if (ShouldFail(Fault::ComInitialize)) return kComOutOfMemory;
    return ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
}
void CoUninitialize() { ::CoUninitialize(); }

int InetPtonIPv4(const char* text, void* out) { return ::inet_pton(AF_INET, text, out); }
uint32_t Htonl(uint32_t value) { return ::htonl(value); }

}  // namespace zorv::platform
