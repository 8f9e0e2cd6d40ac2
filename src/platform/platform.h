// platform.h - the module's whole view of the system: thin named wrappers of single services
// with owners (unique_any.h) for what they hand out, so that no other layer needs windows.h.
// In test builds (ZORV_TESTING) every operation that can fail passes a fault point first
// (fault_injection.h), so that each failure path can be reached on demand.
#ifndef ZORV_PLATFORM_PLATFORM_H
#define ZORV_PLATFORM_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/portability.h"
#include "platform/result_codes.h"
#include "platform/unique_any.h"

namespace zorv::platform {

// ---------------------------------------------------------------------------------------------
// Fault injection points. ShouldFail is constant false outside test builds.
enum class Fault : unsigned {
    CreateEvent,
    CreateSemaphore,
    CreateThread,
    Allocate,
    RegistryOpen,
    RegistryCreate,
    RegistryRead,
    RegistryEnumerate,  // the names of a key's values cannot be enumerated
    RegisterEventSource,
    OpenPipe,
    PipeBusy,           // an open of a pipe finds every instance busy (ERROR_PIPE_BUSY)
    ForeignPipeServer,  // the log pipe's server is reported as running under a foreign account
    PipeWriteWait,      // a pipe write that must wait for room times out at once; reached only
                        // by a write that would wait, so its hits count the writes that waited
    LoadLibrary,
    LoadLibrarySearchFlags,   // the system refuses LoadLibraryEx's search flags (ERROR_INVALID_PARAMETER)
    ComInitialize,
    WaitAny,          // the wait for either of two objects fails (WAIT_FAILED)
    WaitTimeout,      // a wait for one object times out at once (WAIT_TIMEOUT)
    Count
};
#if defined(ZORV_TESTING)
bool ShouldFail(Fault fault);
#else
constexpr bool ShouldFail(Fault) { return false; }
#endif

// ---------------------------------------------------------------------------------------------
// Handles.
using Handle = void*;                        // a kernel object handle (HANDLE)
Handle InvalidHandleValue();                 // INVALID_HANDLE_VALUE
bool CloseHandle(Handle handle);
bool GetHandleInformation(Handle handle, uint32_t* flags);
uint32_t GetLastError();
void SetLastError(uint32_t code);

// A kernel object handle that is null when empty (threads, events, processes, tokens) and one
// that is INVALID_HANDLE_VALUE when empty (files and pipes, as CreateFile answers); both closed
// with CloseHandle.
using UniqueHandle = UniqueAny<Handle, CloseHandle>;
using UniqueFile = UniqueAny<Handle, CloseHandle, InvalidHandleValue>;

// Guarded calls. fn(context) runs inside a frame of the platform's own that has its own unwind
// information and exception handler, as __try/__except compiles to, so that what it stops is
// unwound to that frame by the system (the frames in between run their unwind actions) and no
// compiler's code generation is relied on. Exceptions the guard does not stop pass unchanged.
//
// Traps a structured exception that the system raises inside fn. Returns true when fn
// completed; false when an exception was trapped, with its code in *code. C++ exceptions of
// either compiler's runtime pass.
bool CallTrappingStructuredExceptions(void (*fn)(void*), void* context, uint32_t* code);
// Stops a C++ exception thrown through Microsoft's runtime (by code built with Microsoft's
// compiler) whose object is a character-string pointer (char* or const char*). Returns true when
// fn completed; false when such an exception was stopped, with the thrown pointer in *text.
// Exceptions of this module's own runtime and every other type pass.
bool CallCatchingForeignText(void (*fn)(void*), void* context, const char** text);

// ---------------------------------------------------------------------------------------------
// Threads, events, semaphores, waits.
using ThreadProc = unsigned long (*)(void* argument);   // 32-bit exit code, as on Windows
constexpr uint32_t kInfinite = 0xFFFFFFFFu;

// Null on failure. The new thread holds a reference to the module whose code this is (the DLL)
// from its creation to its end, and gives it back as it ends (FreeLibraryAndExitThread): an
// agent that frees the DLL while a thread of the module still runs leaves it mapped until the
// last such thread has ended. Linked into a program itself, nothing is held.
Handle CreateThread(ThreadProc proc, void* argument);
uint32_t CurrentThreadId();
bool GetExitCodeThread(Handle thread, uint32_t* code);
constexpr uint32_t kStillActive = 259;                   // STILL_ACTIVE
Handle CreateAutoResetEvent();                           // initially clear; null on failure
bool SetEvent(Handle event);
bool ResetEvent(Handle event);
Handle CreateSemaphore(long initialCount, long maximumCount);  // unnamed; null on failure
bool ReleaseSemaphore(Handle semaphore, long count = 1);
void Sleep(uint32_t milliseconds);
uint64_t TickCount();                                    // milliseconds since boot

enum class WaitResult { Object0, Object1, Timeout, Failed };
WaitResult WaitOne(Handle object, uint32_t milliseconds);
// Waits for either object; when both are signalled the first one wins.
WaitResult WaitAny(Handle first, Handle second, uint32_t milliseconds);

// A critical section. Lock() and Unlock() make it usable with std::lock_guard / unique_lock.
class CriticalSection {
public:
    CriticalSection();
    ~CriticalSection();
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;
    void lock();
    void unlock();

private:
    alignas(8) unsigned char storage_[40];   // CRITICAL_SECTION on x86-64 (a pthread mutex on Linux)
};
// Scope owners of a critical section: released when the scope ends, also by an exception.
using LockGuard = std::lock_guard<CriticalSection>;
using UniqueLock = std::unique_lock<CriticalSection>;

// ---------------------------------------------------------------------------------------------
// Memory. Allocate is malloc of the module's own C runtime behind the Allocate fault; Free is
// its free.
void* Allocate(std::size_t bytes);
void Free(void* memory);
// Memory from Allocate, freed with Free.
template <typename T>
using UniqueMemory = UniqueAny<T*, Free>;
// Memory that the agent owns and releases with its own free: malloc of the Universal C Runtime
// (ucrtbase.dll), the runtime of agents built with Microsoft's current tools, found at run time
// (loaded from the system directory when the process has not loaded it yet, and kept). On a
// system without it the memory comes from Allocate's runtime (msvcrt.dll). Behind the Allocate
// fault. FreeAgentMemory releases it as such an agent does: with ucrtbase.dll's free when that
// runtime is loaded in the process, else with msvcrt.dll's.
void* AllocateAgentMemory(std::size_t bytes);
void FreeAgentMemory(void* memory);

// ---------------------------------------------------------------------------------------------
// The module's own unload. Runs fn when the module's DLL is unloaded (FreeLibrary, not the end
// of the process), in the reverse order of registration; no code of the module runs after
// that. For what lives until the process ends but must not outlive a load of the DLL (at most
// 4 registrations; a test build is never unloaded and never runs them).
void AtModuleUnload(void (*fn)());

// ---------------------------------------------------------------------------------------------
// Dynamic loading and files.
using Module = void*;                                    // HMODULE
// LoadLibraryExA with LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32: the DLLs
// that the library imports are looked up in the library's own folder and in the system's,
// never in the agent's current directory or along PATH, which a user other than the one who
// installed the library may write to. Only where the system refuses those flags
// (ERROR_INVALID_PARAMETER: a system without them) it loads with LOAD_WITH_ALTERED_SEARCH_PATH,
// the library's folder first and then the standard order. The process's own search order is
// never changed (no SetDefaultDllDirectories: the agent's other loads are its own business).
// path must be absolute, with backslashes. Null on failure (a missing dependency fails the load
// as a missing file does).
Module LoadLibrary(const char* path);
void* GetProcAddress(Module module, const char* name);
void FreeLibrary(Module module);
using UniqueModule = UniqueAny<Module, FreeLibrary>;
// A counted reference to the module whose code this is (GetModuleHandleEx from its own
// address): the module stays mapped until it goes back through FreeLibrary, also when the agent
// has freed the DLL meanwhile. Null when this code is part of the program itself (nothing to
// hold) or the system refused.
Module ReferenceThisModule();
bool FileExists(const char* path);                       // a FindFirstFileA match, handle closed
// True when c is the lead byte of a two-byte character in the ANSI code page (IsDBCSLeadByte).
bool IsLeadByte(char c);

// ---------------------------------------------------------------------------------------------
// Registry under HKEY_LOCAL_MACHINE. Status codes are Win32 error codes (0 success).
using RegistryKeyHandle = void*;                         // HKEY
void RegistryCloseKey(RegistryKeyHandle key);
using RegistryKey = UniqueAny<RegistryKeyHandle, RegistryCloseKey>;

constexpr uint32_t kKeyRead = 0x20019;                   // KEY_READ
long RegistryCreateKey(const char* subKey, RegistryKey* key);   // RegCreateKeyA
long RegistryOpenKey(const char* subKey, RegistryKey* key);     // RegOpenKeyA
long RegistryOpenKeyEx(const char* subKey, uint32_t access, RegistryKey* key);

// RegGetValueA restrictions (RRF_RT_*).
constexpr uint32_t kRestrictString = 0x00000002;        // RRF_RT_REG_SZ
constexpr uint32_t kRestrictMultiString = 0x00000020;   // RRF_RT_REG_MULTI_SZ
constexpr uint32_t kRestrictDword = 0x00000018;         // RRF_RT_DWORD (REG_DWORD, 4-byte REG_BINARY)
// RegGetValueA on an open key with no sub-key. data may be null to ask for the size.
long RegistryGetValue(RegistryKeyHandle key, const char* valueName, uint32_t restriction,
                      void* data, uint32_t* size);
// Hands the name of every value of an open key to visit, and returns 0 when each one was seen
// while the key stayed as it was (the same number of values and last write time before and
// after). Names longer than 255 characters are passed over. Any other status: the names are
// not known.
using RegistryValueNameVisitor = void (*)(void* context, const char* name);
long RegistryEnumerateValueNames(RegistryKeyHandle key, RegistryValueNameVisitor visit, void* context);

// ---------------------------------------------------------------------------------------------
// Diagnostics sinks.
using EventSource = void*;
EventSource RegisterEventSource(const char* sourceName);      // local machine; null on failure
bool ReportEvent(EventSource source, uint16_t type, uint16_t category, uint32_t eventId,
                 const char* text);                            // one insertion string
void DeregisterEventSource(EventSource source);
using UniqueEventSource = UniqueAny<EventSource, DeregisterEventSource>;
void OutputDebugString(const char* text);
void WriteStandardOutput(const char* text);                    // text as is, then flushed
// printf to standard output in one call (no length limit of its own), then flushed.
void PrintStandardOutput(const char* format, ...) ZORV_PRINTF_FORMAT(1, 2);

// The account under which the process serving a pipe runs, or the account that owns the pipe
// object, seen from this process.
enum class PipeServerAccount {
    SameUser,        // this process's own user
    LocalSystem,
    Administrator,   // a member of the local Administrators (an elevated one); as owner, that group
    Other,           // any other account
    Unknown,         // the server, its token or the pipe's owner could not be inspected
};
enum class PipeWrite { Complete, TimedOut, Failed };

// The client end of a named pipe that another process serves, for writing with a bounded
// wait. Closed when it goes out of scope.
class PipeClient {
public:
    PipeClient() = default;
    PipeClient(const PipeClient&) = delete;
    PipeClient& operator=(const PipeClient&) = delete;

    // Joins an existing pipe for writing (read sharing, open-existing), letting its server
    // identify this process but never act as it (SECURITY_IDENTIFICATION). When every instance
    // of the pipe is busy, keeps waiting for one to come free and trying again, `busyWaitMs` in
    // all. False on failure.
    bool Open(const char* pipeName, uint32_t busyWaitMs);
    bool IsOpen() const { return static_cast<bool>(pipe_); }
    void Close() { pipe_.Reset(); writeDone_.Reset(); }
    // Who serves the pipe; *processId is the server's process id (0 when unknown).
    PipeServerAccount IdentifyServer(uint32_t* processId) const;
    // Who owns the pipe object: the owner of its security descriptor (GetSecurityInfo). A
    // server handle can outlive the process that created the pipe, and a process id can be
    // reused, so the object's owner tells what the serving process's id alone cannot. The host
    // build's sockets have no owner of their own: there the server's peer credentials, which
    // the system took at the connection, stand for it.
    PipeServerAccount IdentifyOwner() const;
    // Writes the bytes in one call and waits at most `milliseconds` for the write to end; a
    // write still pending then is cancelled (Complete if every byte went all the same).
    // *written receives the bytes written.
    PipeWrite Write(const void* data, uint32_t bytes, uint32_t milliseconds, uint32_t* written);

private:
    UniqueFile pipe_;          // empty while closed
    UniqueHandle writeDone_;   // signals the end of a write
};

struct LocalTime {
    unsigned hour, minute, second, milliseconds;
};
LocalTime GetLocalTime();

// ---------------------------------------------------------------------------------------------
// COM and sockets.
long CoInitializeMultithreaded();                        // CoInitializeEx(COINIT_MULTITHREADED)
constexpr long kComOutOfMemory = ResultCode(0x8007000Eu);   // E_OUTOFMEMORY (the fault's status)
void CoUninitialize();
// inet_pton for AF_INET: 1 converted (4 bytes in network order at out), 0 not an address,
// -1 failure.
int InetPtonIPv4(const char* text, void* out);
uint32_t Htonl(uint32_t value);

}  // namespace zorv::platform

#endif
