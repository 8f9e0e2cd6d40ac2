// test_helpers.h - what tests do to the system themselves (ZORV_TESTING only): the registry's
// isolation and writers, files and environment, resource and heap counts, read-only memory, and
// a named-pipe server. Each platform implements them in testing_<platform>.cpp, the pipe server
// in pipe_server_<platform>.cpp. The platform layer's own calls are steered by fault_points.h.
#ifndef ZORV_PLATFORM_TESTING_TEST_HELPERS_H
#define ZORV_PLATFORM_TESTING_TEST_HELPERS_H

#if !defined(ZORV_TESTING)
#error "test_helpers.h is for test builds only"
#endif

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zorv::platform::testing {

// Redirects HKEY_LOCAL_MACHINE of this process to a fresh private key under
// HKEY_CURRENT_USER, so that test processes running side by side never see each other's
// settings. EndRegistryIsolation deletes that key and removes the redirection.
bool IsolateRegistry();
void EndRegistryIsolation();

// Writes under (the possibly redirected) HKEY_LOCAL_MACHINE; creates missing keys.
bool RegistrySetDword(const char* subKey, const char* name, uint32_t value);
bool RegistrySetString(const char* subKey, const char* name, const char* value);
bool RegistrySetBinary(const char* subKey, const char* name, const void* data, uint32_t bytes);
// data holds the whole multi-string, its terminating zeros included.
bool RegistrySetMultiString(const char* subKey, const char* name, const char* data, uint32_t bytes);
// Any type (REG_* number) and any bytes, as a writer outside the product could leave them.
bool RegistrySetValue(const char* subKey, const char* name, uint32_t type, const void* data, uint32_t bytes);
bool RegistryDeleteValue(const char* subKey, const char* name);
bool RegistryDeleteTree(const char* subKey);   // the key and everything below it

// Files and environment of the test process.
bool CopyFileTo(const char* source, const char* destination);   // overwrites
bool DeleteFileAt(const char* path);
bool WriteFileAt(const char* path, const char* text);            // creates or replaces the file
bool CreateDirectories(const char* path);                       // every missing level
bool RemoveEmptyDirectory(const char* path);                    // false when it holds anything
bool SetEnvironment(const char* name, const char* value);       // null value removes it
// Directory of the running executable, with a trailing backslash.
const char* ExecutableDirectory();
bool SetCurrentDirectoryTo(const char* path);                   // SetCurrentDirectoryA
// True while a module with this path (or file name) is loaded in the process (GetModuleHandleA).
bool IsModuleLoaded(const char* path);
// Identifier of this process (to keep files of test processes running side by side apart).
uint32_t CurrentProcessId();

// Makes an exception that nothing handles end the process with a failing status (Wine's
// debugger would otherwise end it with status 0). Called by the tests' main.
void FailOnUnhandledExceptions();

// Milliseconds of the performance counter, the clock that the system's sleeps and waits run
// by. Tests that check how long the module waited measure with it: under Wine TickCount()
// reads a value the Wine server refreshes, which may lag by hundreds of milliseconds on a
// loaded machine.
uint64_t MonotonicMilliseconds();

// Resource counts of this process, to show that nothing is left running or open.
uint32_t ProcessHandleCount();
uint32_t ProcessThreadCount();
// Bytes in the busy blocks of every heap of the process (the C runtime's included).
uint64_t HeapBytesInUse();
// Busy blocks in the heap that memory for the agent comes from (AllocateAgentMemory: the
// Universal C Runtime's); -1 where they cannot be counted (no such runtime; the host build, whose
// leak checker reports a block left there at the process's end).
int64_t AgentHeapBlocksInUse();
// True when every heap of the process passes the system's own validation (HeapValidate).
bool HeapsValid();
// Whether loading and freeing a library gives back every heap byte that the load took, so that
// HeapBytesInUse can show a library's growth by load. False in the host build: there
// AddressSanitizer keeps a record of its own for every exit handler that a loaded object
// registers (each static with a destructor), and the C library keeps every environment string
// ever set (the simulators count their loads in the environment); the leak check at the end of
// the process shows what a load leaves unreachable instead.
bool LoadsGiveBackTheirHeap();

// A copy of `bytes` bytes at `data` in pages of its own that the process may read but not
// write (VirtualAlloc, then VirtualProtect PAGE_READONLY): memory such as a constant blob of a
// caller, where any write raises an access violation. Get() is null when it could not be made.
class ReadOnlyCopy {
public:
    ReadOnlyCopy(const void* data, std::size_t bytes);
    ~ReadOnlyCopy();
    ReadOnlyCopy(const ReadOnlyCopy&) = delete;
    ReadOnlyCopy& operator=(const ReadOnlyCopy&) = delete;
    void* Get() const { return memory_; }

private:
    void* memory_ = nullptr;
};

// Serves a named pipe in message mode: several instances listen at once, any number of clients
// may connect (one after another on each instance), and every client write is kept as one
// message. Messages of all clients are kept in the order they arrived. Destroying the server
// stops it and closes every instance.
// A server built `paused` accepts clients but reads nothing until StartReading(), so that
// writers fill the pipe's buffer (inBufferSize bytes) and then wait, as with a collector that
// stopped reading.
// Windows: the pipe belongs to `owner` (a SID string), by default this process's user, as a
// collector of this user makes it (a pipe created without a descriptor of its own has no owner
// under Wine). The host build's socket always belongs to this process's user.
struct PipeServerOptions {
    unsigned instances = 4;
    uint32_t inBufferSize = 65536;
    bool paused = false;
    const char* owner = nullptr;
};
class PipeServer {
public:
    explicit PipeServer(const char* pipeName, unsigned instances = 4);
    PipeServer(const char* pipeName, const PipeServerOptions& options);
    ~PipeServer();
    PipeServer(const PipeServer&) = delete;
    PipeServer& operator=(const PipeServer&) = delete;

    bool Listening() const;                  // every instance was created
    void StartReading();                     // a paused server begins to read
    std::vector<std::string> Messages() const;
    // Waits until `count` messages that contain `text` have arrived, or the time-out passes.
    bool WaitForMessages(const char* text, std::size_t count, uint32_t milliseconds) const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace zorv::platform::testing

#endif
