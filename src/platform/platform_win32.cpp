// platform_win32.cpp - the Win32 implementation of platform.h (guarded calls and the agent's
// memory have files of their own beside it).
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <aclapi.h>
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
#include <utility>

#include "platform/platform.h"
#include "platform/platform_hooks.h"

namespace zorv::platform {

// CriticalSection keeps the system object in its own raw storage_ and casts it on each call, so
// the sizes have to agree. A CRITICAL_SECTION has 40 bytes on 64-bit Windows and 24 on 32-bit, so
// a 32-bit build stops here.
static_assert(sizeof(CRITICAL_SECTION) == 40, "CriticalSection storage must match");
static_assert(sizeof(DWORD) == sizeof(uint32_t));

// ---------------------------------------------------------------------------------------------
// Handles.

Handle InvalidHandleValue() { return INVALID_HANDLE_VALUE; }
bool CloseHandle(Handle handle) { return ::CloseHandle(handle) != FALSE; }

// `flags` may be null. When the call fails it receives 0, so the return value has to be checked
// before the flags mean anything.
bool GetHandleInformation(Handle handle, uint32_t* flags) {
    DWORD value = 0;
    BOOL ok = ::GetHandleInformation(handle, &value);
    if (flags) *flags = value;
    return ok != FALSE;
}

uint32_t GetLastError() { return ::GetLastError(); }
void SetLastError(uint32_t code) { ::SetLastError(code); }

// DllMain is told whether the process ends (dll_main_win32.cpp).
void hooks::WatchForProcessEnd() {}

// ---------------------------------------------------------------------------------------------
// Threads, events, semaphores, waits.

namespace {

// What a thread of the module starts with: its procedure and the module reference it gives
// back at its end.
struct ThreadStart {
    ThreadProc proc;
    void* argument;
    HMODULE module;
};

DWORD WINAPI RunThread(void* raw) {
    const ThreadStart start = *static_cast<ThreadStart*>(raw);
    std::free(raw);
    const DWORD code = start.proc(start.argument);
    // The last reference may be this one: the system gives it back and ends the thread without
    // returning here.
    if (start.module != nullptr) ::FreeLibraryAndExitThread(start.module, code);
    return code;
}

}  // namespace

Handle CreateThread(ThreadProc proc, void* argument) {
    if (ShouldFail(Fault::CreateThread)) {
        ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* start = static_cast<ThreadStart*>(std::malloc(sizeof(ThreadStart)));
    if (start == nullptr) {
        ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    *start = ThreadStart{proc, argument, static_cast<HMODULE>(ReferenceThisModule())};
    HANDLE thread = ::CreateThread(nullptr, 0, &RunThread, start, 0, nullptr);
    if (thread == nullptr) {
        const DWORD error = ::GetLastError();
        if (start->module != nullptr) ::FreeLibrary(start->module);
        std::free(start);
        ::SetLastError(error);
    }
    return thread;
}

uint32_t CurrentThreadId() { return ::GetCurrentThreadId(); }

// While the thread still runs the call succeeds and gives STILL_ACTIVE (259), so a thread that
// returns 259 itself looks unfinished. On failure `code` receives 0.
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
    // Auto-reset and initially unsignaled: a signal releases one waiter and is then used up. Two
    // SetEvent calls before a wait count as one.
    return ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
}

bool SetEvent(Handle event) { return ::SetEvent(event) != FALSE; }
bool ResetEvent(Handle event) { return ::ResetEvent(event) != FALSE; }

// Windows requires 0 <= initialCount <= maximumCount and a maximum above 0; otherwise the result
// is null.
Handle CreateSemaphore(long initialCount, long maximumCount) {
    if (ShouldFail(Fault::CreateSemaphore)) {
        ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return ::CreateSemaphoreA(nullptr, initialCount, maximumCount, nullptr);
}

// A release that would lift the count above the maximum fails and leaves the count unchanged: with
// count 3 of 4, releasing 2 adds nothing.
bool ReleaseSemaphore(Handle semaphore, long count) {
    return ::ReleaseSemaphore(semaphore, count, nullptr) != FALSE;
}

void Sleep(uint32_t milliseconds) { ::Sleep(milliseconds); }
// The 64-bit counter avoids the wrap that the 32-bit tick count has after about 49.7 days, so
// deadlines can be compared directly.
uint64_t TickCount() { return ::GetTickCount64(); }

// Shared by WaitOne and WaitAny; Object1 can come from WaitAny alone. Everything else, including
// WAIT_FAILED and an abandoned mutex, ends up as Failed.
static WaitResult ToWaitResult(DWORD status) {
    switch (status) {
        case WAIT_OBJECT_0: return WaitResult::Object0;
        case WAIT_OBJECT_0 + 1: return WaitResult::Object1;
        case WAIT_TIMEOUT: return WaitResult::Timeout;
        default: return WaitResult::Failed;
    }
}

WaitResult WaitOne(Handle object, uint32_t milliseconds) {
    // The forced timeout returns at once, without waiting `milliseconds` and without consuming a
    // signal of the object.
    if (ShouldFail(Fault::WaitTimeout)) return WaitResult::Timeout;
    return ToWaitResult(::WaitForSingleObject(object, milliseconds));
}

WaitResult WaitAny(Handle first, Handle second, uint32_t milliseconds) {
    if (ShouldFail(Fault::WaitAny)) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        return WaitResult::Failed;
    }
    // The order of the handles matters: if both are signaled, the wait reports the lower index, so
    // `first` wins. An auto-reset event in second place then stays signaled for the next wait.
    HANDLE objects[2] = {first, second};
    return ToWaitResult(::WaitForMultipleObjects(2, objects, FALSE, milliseconds));
}

CriticalSection::CriticalSection() {
    ::InitializeCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_));
}
CriticalSection::~CriticalSection() {
    ::DeleteCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_));
}
// The owning thread may enter again without blocking, but each lock() needs its own unlock()
// before another thread gets in.
void CriticalSection::lock() { ::EnterCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_)); }
void CriticalSection::unlock() { ::LeaveCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_)); }

// ---------------------------------------------------------------------------------------------
// Memory.

void* Allocate(std::size_t bytes) {
    // Null is the sole sign of failure here; unlike the forced faults of the handle creators, this
    // one leaves the last error alone. The memory is uninitialized and goes back through Free(),
    // which accepts null.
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
    HMODULE module = nullptr;
    if (ShouldFail(Fault::LoadLibrarySearchFlags)) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
    } else {
        module = ::LoadLibraryExA(path, nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    }
    // Only a system that does not know the search flags (Windows 7 without KB2533623) refuses
    // them so; the path is absolute, which the flags require.
    if (module == nullptr && ::GetLastError() == ERROR_INVALID_PARAMETER) {
        module = ::LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
    return module;
}

void* GetProcAddress(Module module, const char* name) {
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(module), name));
}

void FreeLibrary(Module module) { ::FreeLibrary(static_cast<HMODULE>(module)); }

Module ReferenceThisModule() {
    const auto address = reinterpret_cast<LPCSTR>(&ReferenceThisModule);
    HMODULE self = nullptr;
    if (!::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              address, &self) ||
        self == ::GetModuleHandleA(nullptr)) {
        return nullptr;   // part of the program: it is never unmapped before the process ends
    }
    HMODULE counted = nullptr;
    return ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, address, &counted) ? counted : nullptr;
}

bool FileExists(const char* path) {
    WIN32_FIND_DATAA data;
    // FindFirstFileA reports failure as INVALID_HANDLE_VALUE, not null, and its handle is closed
    // by FindClose, not CloseHandle; hence both template arguments. A directory counts as existing
    // too.
    UniqueAny<Handle, ::FindClose, InvalidHandleValue> search(::FindFirstFileA(path, &data));
    return static_cast<bool>(search);
}

// Judged by the system's ANSI code page. In a double-byte page the byte after a lead byte belongs
// to the same character, even if it looks like a backslash, so path scans must step over both.
bool IsLeadByte(char c) { return ::IsDBCSLeadByte(static_cast<BYTE>(c)) != FALSE; }

// ---------------------------------------------------------------------------------------------
// Registry.

void RegistryCloseKey(RegistryKeyHandle key) { ::RegCloseKey(static_cast<HKEY>(key)); }

// The result is the registry status itself, since these functions do not report through
// GetLastError(). `key` takes ownership of the new handle on success and keeps its earlier content
// on failure.
long RegistryCreateKey(const char* subKey, RegistryKey* key) {
    if (ShouldFail(Fault::RegistryCreate)) return ERROR_ACCESS_DENIED;
    HKEY handle = nullptr;
    LONG status = ::RegCreateKeyA(HKEY_LOCAL_MACHINE, subKey, &handle);
    if (status == ERROR_SUCCESS) key->Reset(handle);
    return status;
}

long RegistryOpenKey(const char* subKey, RegistryKey* key) {
    if (ShouldFail(Fault::RegistryOpen)) return ERROR_ACCESS_DENIED;
    HKEY handle = nullptr;
    LONG status = ::RegOpenKeyA(HKEY_LOCAL_MACHINE, subKey, &handle);
    if (status == ERROR_SUCCESS) key->Reset(handle);
    return status;
}

// Unlike RegistryOpenKey, the caller chooses the access rights, which can also carry the flags
// that select the 32-bit or 64-bit registry view.
long RegistryOpenKeyEx(const char* subKey, uint32_t access, RegistryKey* key) {
    if (ShouldFail(Fault::RegistryOpen)) return ERROR_ACCESS_DENIED;
    HKEY handle = nullptr;
    LONG status = ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, subKey, 0, access, &handle);
    if (status == ERROR_SUCCESS) key->Reset(handle);
    return status;
}

long RegistryGetValue(RegistryKeyHandle key, const char* valueName, uint32_t restriction,
                      void* data, uint32_t* size) {
    if (ShouldFail(Fault::RegistryRead)) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return ERROR_ACCESS_DENIED;
    }
    // The size works both ways: in goes the buffer's capacity, out comes the size of the data.
    // With ERROR_MORE_DATA it holds the size needed, so a caller can enlarge its buffer and ask
    // again. A null `data` queries the size.
    DWORD bytes = size ? *size : 0;
    LONG status = ::RegGetValueA(static_cast<HKEY>(key), nullptr, valueName, restriction, nullptr,
                                 data, size ? &bytes : nullptr);
    if (size) *size = bytes;
    return status;
}

namespace {
// A snapshot taken before and after an enumeration. The count alone would miss one value deleted
// and another added; the last write time covers that case.
struct KeyState {
    DWORD values = 0;
    FILETIME lastWrite{};
    bool operator==(const KeyState& other) const {
        return values == other.values && lastWrite.dwLowDateTime == other.lastWrite.dwLowDateTime &&
               lastWrite.dwHighDateTime == other.lastWrite.dwHighDateTime;
    }
};
LONG QueryKeyState(HKEY key, KeyState* state) {
    return ::RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &state->values, nullptr,
                              nullptr, nullptr, &state->lastWrite);
}
}  // namespace

long RegistryEnumerateValueNames(RegistryKeyHandle key, RegistryValueNameVisitor visit, void* context) {
    if (ShouldFail(Fault::RegistryEnumerate)) return ERROR_ACCESS_DENIED;
    HKEY handle = static_cast<HKEY>(key);
    KeyState before;
    if (LONG status = QueryKeyState(handle, &before)) return status;
    // An empty key is done here, without the enumeration and the second snapshot.
    if (before.values == 0) return ERROR_SUCCESS;
    // Room for 255 characters and the final zero. Longer names are skipped by the loop, and the
    // in-memory registry of the host build leaves them out as well.
    char name[256];
    for (DWORD index = 0;; ++index) {
        // RegEnumValueA overwrites the length with that of the name it found, so the full capacity
        // has to be restored in each round. Otherwise a short name would shrink the buffer for the
        // next one.
        DWORD length = sizeof name;
        LONG status = ::RegEnumValueA(handle, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) break;
        if (status == ERROR_MORE_DATA) continue;   // a name longer than the buffer
        if (status != ERROR_SUCCESS) return status;
        visit(context, name);
    }
    // A value added or deleted meanwhile may have shifted the others past the enumeration.
    KeyState after;
    if (LONG status = QueryKeyState(handle, &after)) return status;
    // On ERROR_RETRY the visitor has already received names, so a caller that starts again must
    // discard them or cope with duplicates.
    return after == before ? ERROR_SUCCESS : ERROR_RETRY;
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
    // The result is kept before the hook runs, and the hook is told of the event even when the
    // system log refused it.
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

namespace {
HANDLE OpenPipeClientEnd(const char* pipeName) {
    // Overlapped mode is what lets Write() give up after a time limit. SECURITY_IDENTIFICATION
    // lets the server learn who the client is but not act in its name; it takes effect only
    // together with SECURITY_SQOS_PRESENT.
    return ::CreateFileA(pipeName, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT |
                             SECURITY_IDENTIFICATION,
                         nullptr);
}
}  // namespace

bool PipeClient::Open(const char* pipeName, uint32_t busyWaitMs) {
    // An earlier connection is dropped first, so after any failure below the client is closed
    // rather than still tied to the old pipe.
    Close();
    if (ShouldFail(Fault::OpenPipe)) {
        ::SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    // Other clients may have taken every free instance a moment before the server offers the
    // next ones. A free instance announced by the wait may be taken again by another waiting
    // client before this one opens it, so the open is tried again after each wait until
    // busyWaitMs have passed in all.
    auto open = [pipeName] {
        if (!ShouldFail(Fault::PipeBusy)) return OpenPipeClientEnd(pipeName);
        ::SetLastError(ERROR_PIPE_BUSY);
        return INVALID_HANDLE_VALUE;
    };
    HANDLE pipe = open();
    // The limit covers all rounds together. With busyWaitMs 200 and a tick count of 1000 the
    // deadline is 1200; a round that begins at 1150 waits at most 50. With busyWaitMs 0 the first
    // attempt is the only one.
    const ULONGLONG deadline = ::GetTickCount64() + busyWaitMs;
    while (pipe == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_PIPE_BUSY) {
        const ULONGLONG now = ::GetTickCount64();
        if (now >= deadline) break;
        // Never 0, which would ask for the server's default wait instead.
        if (!::WaitNamedPipeA(pipeName, static_cast<DWORD>(deadline - now))) break;
        pipe = open();
    }
    if (pipe == INVALID_HANDLE_VALUE) return false;
    // Both handles stay in local owners until each exists, so a failed event creation closes the
    // pipe again and the members are set together or not at all.
    UniqueFile opened(pipe);
    // Auto-reset: each write's completion is waited for once, by the writer alone.
    UniqueHandle writeDone(::CreateEventA(nullptr, FALSE, FALSE, nullptr));
    if (!writeDone) return false;
    pipe_ = std::move(opened);
    writeDone_ = std::move(writeDone);
    return true;
}

namespace {

// The user SID of a token, copied into `sid` (SECURITY_MAX_SID_SIZE bytes).
bool TokenUserSid(HANDLE token, void* sid) {
    // The system puts the SID behind the TOKEN_USER in the same buffer and User.Sid points to it.
    // It therefore has to be copied out before the buffer goes out of scope.
    alignas(TOKEN_USER) unsigned char buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD length = 0;
    if (!::GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &length)) return false;
    PSID user = reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid;
    return ::CopySid(SECURITY_MAX_SID_SIZE, sid, user) != FALSE;
}

bool IsWellKnown(const void* sid, WELL_KNOWN_SID_TYPE type) {
    return ::IsWellKnownSid(const_cast<PSID>(sid), type) != FALSE;
}

// Whether the token counts as a member of the local Administrators; a group that the token
// holds for deny only (an administrator's filtered, not elevated token) does not count.
bool IsAdministratorToken(HANDLE token) {
    HANDLE duplicate = nullptr;
    // CheckTokenMembership accepts an impersonation token, while a process has a primary one; the
    // duplicate converts it. This is why AccountOfProcess also asks for TOKEN_DUPLICATE on the
    // server's token.
    if (!::DuplicateToken(token, SecurityIdentification, &duplicate)) return false;
    UniqueHandle identification(duplicate);
    unsigned char administrators[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof administrators;
    BOOL member = FALSE;
    bool ok = ::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size) &&
              ::CheckTokenMembership(identification.Get(), administrators, &member);
    return ok && member;
}

// The user SID of this process, copied into `sid` (SECURITY_MAX_SID_SIZE bytes).
bool OwnUserSid(void* sid) {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    UniqueHandle ownToken(token);
    return TokenUserSid(ownToken.Get(), sid);
}

void FreeLocalMemory(void* memory) { ::LocalFree(memory); }

PipeServerAccount AccountOfProcess(DWORD processId) {
    UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    HANDLE token = nullptr;
    if (!process || !::OpenProcessToken(process.Get(), TOKEN_QUERY | TOKEN_DUPLICATE, &token)) {
        return PipeServerAccount::Unknown;
    }
    UniqueHandle serverToken(token);
    unsigned char serverUser[SECURITY_MAX_SID_SIZE];
    unsigned char ownUser[SECURITY_MAX_SID_SIZE];
    if (!TokenUserSid(serverToken.Get(), serverUser) || !OwnUserSid(ownUser)) return PipeServerAccount::Unknown;
    if (::EqualSid(serverUser, ownUser)) return PipeServerAccount::SameUser;
    if (IsWellKnown(serverUser, WinLocalSystemSid)) return PipeServerAccount::LocalSystem;
    if (IsAdministratorToken(serverToken.Get())) return PipeServerAccount::Administrator;
    return PipeServerAccount::Other;
}

}  // namespace

PipeServerAccount PipeClient::IdentifyServer(uint32_t* processId) const {
    ULONG server = 0;
    // Process id 0 stands for "no server found", whether the pipe is closed or the query failed.
    // The caller receives that 0 together with Unknown.
    if (!pipe_ || !::GetNamedPipeServerProcessId(pipe_.Get(), &server)) server = 0;
    if (processId) *processId = server;
    if (server == 0) return PipeServerAccount::Unknown;
    if (ShouldFail(Fault::ForeignPipeServer)) return PipeServerAccount::Other;
    return AccountOfProcess(server);
}

PipeServerAccount PipeClient::IdentifyOwner() const {
    if (!pipe_) return PipeServerAccount::Unknown;
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // The owner may be read with the access the open asked for (GENERIC_WRITE holds READ_CONTROL).
    if (::GetSecurityInfo(pipe_.Get(), SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                          nullptr, &descriptor) != ERROR_SUCCESS) {
        return PipeServerAccount::Unknown;
    }
    UniqueAny<void*, FreeLocalMemory> held(descriptor);
    unsigned char ownUser[SECURITY_MAX_SID_SIZE];
    if (owner == nullptr || !OwnUserSid(ownUser)) return PipeServerAccount::Unknown;
    if (::EqualSid(owner, ownUser)) return PipeServerAccount::SameUser;
    if (IsWellKnown(owner, WinLocalSystemSid)) return PipeServerAccount::LocalSystem;
    if (IsWellKnown(owner, WinBuiltinAdministratorsSid)) return PipeServerAccount::Administrator;
    return PipeServerAccount::Other;
}

PipeWrite PipeClient::Write(const void* data, uint32_t bytes, uint32_t milliseconds, uint32_t* written) {
    if (written) *written = 0;
    if (!pipe_) return PipeWrite::Failed;
    OVERLAPPED overlapped{};
    overlapped.hEvent = writeDone_.Get();
    bool timedOut = false;
    if (!::WriteFile(pipe_.Get(), data, bytes, nullptr, &overlapped)) {
        if (::GetLastError() != ERROR_IO_PENDING) return PipeWrite::Failed;
        const DWORD wait = milliseconds != 0 && !ShouldFail(Fault::PipeWriteWait) ? milliseconds : 0;
        if (::WaitForSingleObject(writeDone_.Get(), wait) != WAIT_OBJECT_0) {
            // The write must have ended before `overlapped` goes out of scope; a cancelled
            // pipe write ends at once.
            ::CancelIoEx(pipe_.Get(), &overlapped);
            timedOut = true;
        }
    }
    DWORD done = 0;
    BOOL ok = ::GetOverlappedResult(pipe_.Get(), &overlapped, &done, timedOut ? TRUE : FALSE);
    if (written) *written = done;
    if (ok && done == bytes) return PipeWrite::Complete;
    return timedOut ? PipeWrite::TimedOut : PipeWrite::Failed;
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
    // S_FALSE, for a thread already initialized this way, is a success too and needs its own
    // CoUninitialize(). A thread that is already in a single-threaded apartment gets
    // RPC_E_CHANGED_MODE and must not balance it.
    return ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
}
void CoUninitialize() { ::CoUninitialize(); }

// Gives 1 on success and 0 for text that is not a dotted IPv4 address. `out` needs 4 bytes and
// receives them in network order.
int InetPtonIPv4(const char* text, void* out) { return ::inet_pton(AF_INET, text, out); }
uint32_t Htonl(uint32_t value) { return ::htonl(value); }

}  // namespace zorv::platform
