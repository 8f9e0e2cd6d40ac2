// testing_win32.cpp - the system side of the tests' helpers (test_helpers.h) on Windows: registry
// isolation and writes, files, environment, resource counts. Test builds only.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>

#include "platform/testing/test_helpers.h"

namespace zorv::platform::testing {
namespace {

HKEY g_isolationRoot = nullptr;
char g_isolationPath[128];

bool WithKey(const char* subKey, bool (*fn)(HKEY, const void*), const void* context) {
    HKEY key = nullptr;
    if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, subKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                          nullptr) != ERROR_SUCCESS) {
        return false;
    }
    bool ok = fn(key, context);
    ::RegCloseKey(key);
    return ok;
}

struct ValueWrite {
    const char* name;
    DWORD type;
    const void* data;
    DWORD bytes;
};

bool SetValue(const char* subKey, const ValueWrite& write) {
    return WithKey(
        subKey,
        [](HKEY key, const void* context) {
            auto* w = static_cast<const ValueWrite*>(context);
            return ::RegSetValueExA(key, w->name, 0, w->type, static_cast<const BYTE*>(w->data),
                                    w->bytes) == ERROR_SUCCESS;
        },
        &write);
}

}  // namespace

bool IsolateRegistry() {
    if (g_isolationRoot != nullptr) return true;
    std::snprintf(g_isolationPath, sizeof g_isolationPath, "Software\\ZorvTests\\%lu",
                  static_cast<unsigned long>(::GetCurrentProcessId()));
    ::RegDeleteTreeA(HKEY_CURRENT_USER, g_isolationPath);
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, g_isolationPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                          &g_isolationRoot, nullptr) != ERROR_SUCCESS) {
        g_isolationRoot = nullptr;
        return false;
    }
    return ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, g_isolationRoot) == ERROR_SUCCESS;
}

void EndRegistryIsolation() {
    if (g_isolationRoot == nullptr) return;
    ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    ::RegCloseKey(g_isolationRoot);
    g_isolationRoot = nullptr;
    ::RegDeleteTreeA(HKEY_CURRENT_USER, g_isolationPath);
}

bool RegistrySetDword(const char* subKey, const char* name, uint32_t value) {
    DWORD v = value;
    return SetValue(subKey, ValueWrite{name, REG_DWORD, &v, sizeof v});
}

bool RegistrySetString(const char* subKey, const char* name, const char* value) {
    return SetValue(subKey, ValueWrite{name, REG_SZ, value, static_cast<DWORD>(std::strlen(value) + 1)});
}

bool RegistrySetBinary(const char* subKey, const char* name, const void* data, uint32_t bytes) {
    return SetValue(subKey, ValueWrite{name, REG_BINARY, data, bytes});
}

bool RegistrySetMultiString(const char* subKey, const char* name, const char* data, uint32_t bytes) {
    return SetValue(subKey, ValueWrite{name, REG_MULTI_SZ, data, bytes});
}

bool RegistrySetValue(const char* subKey, const char* name, uint32_t type, const void* data, uint32_t bytes) {
    return SetValue(subKey, ValueWrite{name, type, data, bytes});
}

bool RegistryDeleteValue(const char* subKey, const char* name) {
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, subKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return false;
    bool ok = ::RegDeleteValueA(key, name) == ERROR_SUCCESS;
    ::RegCloseKey(key);
    return ok;
}

bool RegistryDeleteTree(const char* subKey) {
    LONG status = ::RegDeleteTreeA(HKEY_LOCAL_MACHINE, subKey);
    if (status == ERROR_SUCCESS) ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, subKey);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

bool CopyFileTo(const char* source, const char* destination) {
    return ::CopyFileA(source, destination, FALSE) != FALSE;
}

bool DeleteFileAt(const char* path) {
    return ::DeleteFileA(path) != FALSE || ::GetLastError() == ERROR_FILE_NOT_FOUND;
}

bool WriteFileAt(const char* path, const char* text) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    const bool ok = std::fputs(text, file) >= 0;
    return std::fclose(file) == 0 && ok;
}

bool RemoveEmptyDirectory(const char* path) { return ::RemoveDirectoryA(path) != FALSE; }

bool CreateDirectories(const char* path) {
    char buffer[MAX_PATH];
    std::snprintf(buffer, sizeof buffer, "%s", path);
    for (char* p = buffer; *p; ++p) {
        if ((*p == '\\' || *p == '/') && p > buffer && p[-1] != ':') {
            char saved = *p;
            *p = '\0';
            ::CreateDirectoryA(buffer, nullptr);
            *p = saved;
        }
    }
    return ::CreateDirectoryA(buffer, nullptr) != FALSE || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

bool SetEnvironment(const char* name, const char* value) {
    return ::SetEnvironmentVariableA(name, value) != FALSE;
}

const char* ExecutableDirectory() {
    static char directory[MAX_PATH];
    if (directory[0] == '\0') {
        DWORD length = ::GetModuleFileNameA(nullptr, directory, MAX_PATH);
        while (length > 0 && directory[length - 1] != '\\' && directory[length - 1] != '/') --length;
        directory[length] = '\0';
    }
    return directory;
}

namespace {
LONG WINAPI FailOnUnhandledException(EXCEPTION_POINTERS* info) {
    std::fprintf(stderr, "unhandled exception 0x%08lx: the test process ends\n",
                 static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode));
    std::fflush(stderr);
    ::TerminateProcess(::GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}
}  // namespace

void FailOnUnhandledExceptions() { ::SetUnhandledExceptionFilter(FailOnUnhandledException); }

uint64_t MonotonicMilliseconds() {
    LARGE_INTEGER frequency, now;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&now);
    return static_cast<uint64_t>(now.QuadPart / frequency.QuadPart * 1000 +
                                 now.QuadPart % frequency.QuadPart * 1000 / frequency.QuadPart);
}

bool SetCurrentDirectoryTo(const char* path) { return ::SetCurrentDirectoryA(path) != FALSE; }
bool IsModuleLoaded(const char* path) { return ::GetModuleHandleA(path) != nullptr; }
uint32_t CurrentProcessId() { return ::GetCurrentProcessId(); }

// The process's open handles, found by asking about every handle value in turn. Wine answers
// GetProcessHandleCount with 0 whatever is open. (The system-wide handle table would do too, but
// querying it while other processes start and end brings Wine's server down.) Handle values are
// multiples of 4 and Wine hands out the lowest free one, so the open ones lie close together:
// a run of 1024 free values beyond the last open one (only a process that once held over a
// thousand handles could have a gap that long) ends the search. Each question is a call to
// Wine's server, so asking about all 16K values of the first 64K took half a second.
uint32_t CountHandlesByProbing() {
    constexpr uintptr_t kFreeRunThatEnds = 1024 * 4;
    uint32_t count = 0;
    uintptr_t lastOpen = 0;
    for (uintptr_t value = 4; value < 0x10000 && value - lastOpen <= kFreeRunThatEnds; value += 4) {
        DWORD flags = 0;
        if (::GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
            ++count;
            lastOpen = value;
        }
    }
    return count;
}

uint32_t ProcessHandleCount() {
    DWORD count = 0;
    if (::GetProcessHandleCount(::GetCurrentProcess(), &count) && count != 0) return count;
    return CountHandlesByProbing();
}

uint32_t ProcessThreadCount() {
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    THREADENTRY32 entry;
    entry.dwSize = sizeof entry;
    uint32_t count = 0;
    DWORD self = ::GetCurrentProcessId();
    for (BOOL ok = ::Thread32First(snapshot, &entry); ok; ok = ::Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == self) ++count;
    }
    ::CloseHandle(snapshot);
    return count;
}

namespace {
// The heaps of the process; a process has a few, so a fixed table holds them all.
DWORD ProcessHeaps(HANDLE (&heaps)[256]) {
    DWORD count = ::GetProcessHeaps(256, heaps);
    return count > 256 ? 256 : count;
}
}  // namespace

// A checking heap may hold freed blocks back for a while, still busy (Wine's heap checks keep
// the last 1024 frees of each heap pending, to catch use after free): enough small
// allocations and frees of its own push every earlier block through.
void FlushPendingFrees(HANDLE heap) {
    constexpr int kPushThrough = 1100;
    void* blocks[kPushThrough];
    for (void*& block : blocks) block = ::HeapAlloc(heap, 0, 16);
    for (void* block : blocks) {
        if (block != nullptr) ::HeapFree(heap, 0, block);
    }
}

uint64_t HeapBytesInUse() {
    HANDLE heaps[256];
    const DWORD count = ProcessHeaps(heaps);
    uint64_t bytes = 0;
    for (DWORD i = 0; i < count; ++i) {
        FlushPendingFrees(heaps[i]);
        if (!::HeapLock(heaps[i])) continue;
        PROCESS_HEAP_ENTRY entry{};
        while (::HeapWalk(heaps[i], &entry)) {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) bytes += entry.cbData;
        }
        ::HeapUnlock(heaps[i]);
    }
    return bytes;
}

int64_t AgentHeapBlocksInUse() {
    // Loaded as the module loads it, and kept: the runtime names its own heap.
    HMODULE runtime = ::GetModuleHandleA("ucrtbase.dll");
    if (runtime == nullptr) runtime = ::LoadLibraryExA("ucrtbase.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (runtime == nullptr) return -1;
    using HeapHandleFn = intptr_t (*)();
    auto heapHandle =
        reinterpret_cast<HeapHandleFn>(reinterpret_cast<void*>(::GetProcAddress(runtime, "_get_heap_handle")));
    if (heapHandle == nullptr) return -1;
    HANDLE heap = reinterpret_cast<HANDLE>(heapHandle());
    FlushPendingFrees(heap);
    if (!::HeapLock(heap)) return -1;
    int64_t blocks = 0;
    PROCESS_HEAP_ENTRY entry{};
    while (::HeapWalk(heap, &entry)) {
        if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) ++blocks;
    }
    ::HeapUnlock(heap);
    return blocks;
}

bool LoadsGiveBackTheirHeap() { return true; }

bool HeapsValid() {
    HANDLE heaps[256];
    const DWORD count = ProcessHeaps(heaps);
    bool valid = true;
    for (DWORD i = 0; i < count; ++i) valid = ::HeapValidate(heaps[i], 0, nullptr) != FALSE && valid;
    return valid;
}

ReadOnlyCopy::ReadOnlyCopy(const void* data, std::size_t bytes) {
    void* pages = ::VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (pages == nullptr) return;
    std::memcpy(pages, data, bytes);
    DWORD previous = 0;
    if (!::VirtualProtect(pages, bytes, PAGE_READONLY, &previous)) {
        ::VirtualFree(pages, 0, MEM_RELEASE);
        return;
    }
    memory_ = pages;
}

ReadOnlyCopy::~ReadOnlyCopy() {
    if (memory_ != nullptr) ::VirtualFree(memory_, 0, MEM_RELEASE);
}

}  // namespace zorv::platform::testing
