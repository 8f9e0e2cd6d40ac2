// platform_posix.cpp - the host build's implementation of platform.h (Linux, for the sanitizer
// and fuzzing builds): POSIX threads and sockets, dlopen, the in-memory registry and handle
// table of this directory, the sinks kept in memory. The fault points are those of the Win32
// implementation, at the same calls.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/host_com/host_com.h"
#include "platform/host_paths.h"
#include "platform/kernel_objects_posix.h"
#include "platform/platform.h"
#include "platform/platform_hooks.h"
#include "platform/registry_posix.h"
#include "platform/sinks_posix.h"

namespace zorv::platform {

static_assert(sizeof(pthread_mutex_t) <= 40, "CriticalSection storage must hold a pthread mutex");

namespace {
constexpr std::size_t kPathBytes = 4096;
}  // namespace

// ---------------------------------------------------------------------------------------------
// Handles.

Handle InvalidHandleValue() { return reinterpret_cast<Handle>(~uintptr_t{0}); }

bool CloseHandle(Handle handle) {
    if (kernel::Close(handle)) return true;
    SetLastError(kErrorInvalidHandle);
    return false;
}

bool GetHandleInformation(Handle handle, uint32_t* flags) {
    if (flags) *flags = 0;
    if (kernel::IsOpen(handle)) return true;
    SetLastError(kErrorInvalidHandle);
    return false;
}

uint32_t GetLastError() { return kernel::LastError(); }
void SetLastError(uint32_t code) { kernel::SetLastError(code); }

// No structured exceptions exist here. A test that asks for one sees it trapped before the call
// runs, as the Win32 guard raises it before calling.
bool CallTrappingStructuredExceptions(void (*fn)(void*), void* context, uint32_t* code) {
    if (const uint32_t raised = hooks::ExceptionToRaiseInTrap()) {
        if (code) *code = raised;
        return false;
    }
    fn(context);
    if (code) *code = 0;
    return true;
}

// The foreign runtime of the host build is the stand-in of host_com.h: what it throws as a
// string is stopped here, everything else passes, as on Windows.
bool CallCatchingForeignText(void (*fn)(void*), void* context, const char** text) {
    if (text) *text = nullptr;
    try {
        fn(context);
    } catch (const ZorvHostForeignText& thrown) {
        if (text) *text = thrown.text;
        return false;
    }
    return true;
}

// A shared object's destructor runs at dlclose and at the end of the process alike: the system
// stand-in notes the end (dll_main_posix.cpp).
void hooks::WatchForProcessEnd() { kernel::WatchProcessEnd(); }

// ---------------------------------------------------------------------------------------------
// Threads, events, semaphores, waits.

Handle CreateThread(ThreadProc proc, void* argument) {
    if (ShouldFail(Fault::CreateThread)) {
        SetLastError(kErrorNotEnoughMemory);
        return nullptr;
    }
    Module reference = ReferenceThisModule();
    Handle thread = kernel::CreateThread(proc, argument, reference);
    if (thread == nullptr) {
        FreeLibrary(reference);
        SetLastError(kErrorNotEnoughMemory);
    }
    return thread;
}

uint32_t CurrentThreadId() { return static_cast<uint32_t>(::syscall(SYS_gettid)); }

bool GetExitCodeThread(Handle thread, uint32_t* code) { return kernel::ExitCode(thread, code); }

Handle CreateAutoResetEvent() {
    if (ShouldFail(Fault::CreateEvent)) {
        SetLastError(kErrorNotEnoughMemory);
        return nullptr;
    }
    return kernel::CreateEvent();
}

bool SetEvent(Handle event) { return kernel::SetEvent(event, true); }
bool ResetEvent(Handle event) { return kernel::SetEvent(event, false); }

Handle CreateSemaphore(long initialCount, long maximumCount) {
    if (ShouldFail(Fault::CreateSemaphore)) {
        SetLastError(kErrorNotEnoughMemory);
        return nullptr;
    }
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        SetLastError(87);
        return nullptr;
    }
    return kernel::CreateSemaphore(initialCount, maximumCount);
}

bool ReleaseSemaphore(Handle semaphore, long count) { return kernel::ReleaseSemaphore(semaphore, count); }

void Sleep(uint32_t milliseconds) {
    timespec duration{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    while (::nanosleep(&duration, &duration) != 0 && errno == EINTR) {
    }
}

uint64_t TickCount() {
    timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

WaitResult WaitOne(Handle object, uint32_t milliseconds) {
    if (ShouldFail(Fault::WaitTimeout)) return WaitResult::Timeout;
    return kernel::Wait(object, nullptr, milliseconds);
}

WaitResult WaitAny(Handle first, Handle second, uint32_t milliseconds) {
    if (ShouldFail(Fault::WaitAny)) {
        SetLastError(kErrorInvalidHandle);
        return WaitResult::Failed;
    }
    if (second == nullptr) {
        SetLastError(kErrorInvalidHandle);
        return WaitResult::Failed;
    }
    return kernel::Wait(first, second, milliseconds);
}

// A critical section may be entered again by the thread that holds it: a recursive mutex.
CriticalSection::CriticalSection() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(reinterpret_cast<pthread_mutex_t*>(storage_), &attributes);
    pthread_mutexattr_destroy(&attributes);
}
CriticalSection::~CriticalSection() { pthread_mutex_destroy(reinterpret_cast<pthread_mutex_t*>(storage_)); }
void CriticalSection::lock() { pthread_mutex_lock(reinterpret_cast<pthread_mutex_t*>(storage_)); }
void CriticalSection::unlock() { pthread_mutex_unlock(reinterpret_cast<pthread_mutex_t*>(storage_)); }

// ---------------------------------------------------------------------------------------------
// Memory.

void* Allocate(std::size_t bytes) {
    if (ShouldFail(Fault::Allocate)) return nullptr;
    return std::malloc(bytes);
}
void Free(void* memory) { std::free(memory); }

// One C runtime serves the module and the agent here.
void* AllocateAgentMemory(std::size_t bytes) { return Allocate(bytes); }
void FreeAgentMemory(void* memory) { std::free(memory); }

// ---------------------------------------------------------------------------------------------
// Dynamic loading and files.

Module LoadLibrary(const char* path) {
    if (ShouldFail(Fault::LoadLibrary)) {
        SetLastError(kErrorModNotFound);
        return nullptr;
    }
    char mapped[kPathBytes];
    if (!host::MapPath(path, mapped, sizeof mapped)) {
        SetLastError(kErrorModNotFound);
        return nullptr;
    }
    // LoadLibraryA looks a bare file name up on a search path; the module always passes a path.
    Module module = ::dlopen(mapped, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) SetLastError(kErrorModNotFound);
    return module;
}

void* GetProcAddress(Module module, const char* name) {
    if (module == nullptr || name == nullptr) return nullptr;
    return ::dlsym(module, name);
}

void FreeLibrary(Module module) {
    if (module != nullptr) ::dlclose(module);
}

Module ReferenceThisModule() {
    Dl_info self{};
    if (::dladdr(reinterpret_cast<void*>(&ReferenceThisModule), &self) == 0 || self.dli_fname == nullptr) return nullptr;
    Module counted = ::dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    Module program = ::dlopen(nullptr, RTLD_NOW);
    if (program != nullptr) ::dlclose(program);
    if (counted == program) {   // part of the program: it is never unmapped before the process ends
        if (counted != nullptr) ::dlclose(counted);
        return nullptr;
    }
    return counted;
}

bool FileExists(const char* path) {
    char mapped[kPathBytes];
    struct stat status;
    return host::MapPath(path, mapped, sizeof mapped) && ::stat(mapped, &status) == 0;
}

bool IsLeadByte(char) { return false; }   // the host's ANSI code page is a single-byte one

// ---------------------------------------------------------------------------------------------
// Registry.

void RegistryCloseKey(RegistryKeyHandle key) { registry::Close(key); }

namespace {
long OpenRegistryKey(const char* subKey, bool create, RegistryKey* key) {
    RegistryKeyHandle handle = nullptr;
    const long status = registry::Open(subKey, create, &handle);
    if (status == 0) key->Reset(handle);
    return status;
}
}  // namespace

long RegistryCreateKey(const char* subKey, RegistryKey* key) {
    if (ShouldFail(Fault::RegistryCreate)) return kErrorAccessDenied;
    return OpenRegistryKey(subKey, true, key);
}

long RegistryOpenKey(const char* subKey, RegistryKey* key) {
    if (ShouldFail(Fault::RegistryOpen)) return kErrorAccessDenied;
    return OpenRegistryKey(subKey, false, key);
}

long RegistryOpenKeyEx(const char* subKey, uint32_t, RegistryKey* key) {
    if (ShouldFail(Fault::RegistryOpen)) return kErrorAccessDenied;
    return OpenRegistryKey(subKey, false, key);
}

long RegistryGetValue(RegistryKeyHandle key, const char* valueName, uint32_t restriction, void* data,
                      uint32_t* size) {
    if (ShouldFail(Fault::RegistryRead)) {
        SetLastError(kErrorAccessDenied);
        return kErrorAccessDenied;
    }
    return registry::GetValue(key, valueName, restriction, data, size);
}

long RegistryEnumerateValueNames(RegistryKeyHandle key, RegistryValueNameVisitor visit, void* context) {
    if (ShouldFail(Fault::RegistryEnumerate)) return kErrorAccessDenied;
    return registry::EnumerateValueNames(key, visit, context);
}

// ---------------------------------------------------------------------------------------------
// Diagnostics sinks: kept in memory (sinks_posix.h), standard output for real.

EventSource RegisterEventSource(const char* sourceName) {
    if (ShouldFail(Fault::RegisterEventSource)) return nullptr;
    return sinks::RegisterSource(sourceName);
}

bool ReportEvent(EventSource source, uint16_t type, uint16_t category, uint32_t eventId, const char* text) {
    const bool ok = sinks::Report(source, type, category, eventId, text);
    hooks::EventLogged(type, category, eventId, text);
    return ok;
}

void DeregisterEventSource(EventSource source) { sinks::DeregisterSource(source); }

void OutputDebugString(const char* text) {
    sinks::DebugOutput(text);
    hooks::DebugOutput(text);
}

LocalTime GetLocalTime() {
    timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm local;
    ::localtime_r(&now.tv_sec, &local);
    return LocalTime{static_cast<unsigned>(local.tm_hour), static_cast<unsigned>(local.tm_min),
                     static_cast<unsigned>(local.tm_sec), static_cast<unsigned>(now.tv_nsec / 1000000)};
}

// ---------------------------------------------------------------------------------------------
// COM and sockets.

long CoInitializeMultithreaded() {
    if (ShouldFail(Fault::ComInitialize)) return kComOutOfMemory;
    return ZorvHostComInitialize(1);
}
void CoUninitialize() { ZorvHostComUninitialize(); }

int InetPtonIPv4(const char* text, void* out) { return ::inet_pton(AF_INET, text, out); }
uint32_t Htonl(uint32_t value) { return htonl(value); }

}  // namespace zorv::platform
