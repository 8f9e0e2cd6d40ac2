// testing_posix.cpp - the system side of the tests' helpers (test_helpers.h) in the host build:
// the in-memory registry's writers, files under the mapped paths, the environment, resource
// counts. Test builds only.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <sanitizer/allocator_interface.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/host/host_paths.h"
#include "platform/host/kernel_objects_posix.h"
#include "platform/host/registry_posix.h"
#include "platform/platform.h"
#include "platform/testing/test_helpers.h"

// Whether the heap is a sanitizer's allocator (AddressSanitizer, ThreadSanitizer) or glibc's.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define ZORV_SANITIZER_ALLOCATOR 1
#endif
#endif
#if !defined(ZORV_SANITIZER_ALLOCATOR)
#define ZORV_SANITIZER_ALLOCATOR 0
#endif

namespace zorv::platform::testing {
namespace {

constexpr std::size_t kPathBytes = 4096;

std::string Mapped(const char* path) {
    char mapped[kPathBytes];
    return host::MapPath(path, mapped, sizeof mapped) ? std::string(mapped) : std::string();
}

}  // namespace

// The registry is this process's own already; isolation only starts it empty.
bool IsolateRegistry() {
    registry::Clear();
    return true;
}
void EndRegistryIsolation() { registry::Clear(); }

bool RegistrySetDword(const char* subKey, const char* name, uint32_t value) {
    return registry::SetValue(subKey, name, registry::kDword, &value, sizeof value);
}
bool RegistrySetString(const char* subKey, const char* name, const char* value) {
    return registry::SetValue(subKey, name, registry::kString, value, static_cast<uint32_t>(std::strlen(value) + 1));
}
bool RegistrySetBinary(const char* subKey, const char* name, const void* data, uint32_t bytes) {
    return registry::SetValue(subKey, name, registry::kBinary, data, bytes);
}
bool RegistrySetMultiString(const char* subKey, const char* name, const char* data, uint32_t bytes) {
    return registry::SetValue(subKey, name, registry::kMultiString, data, bytes);
}
bool RegistrySetValue(const char* subKey, const char* name, uint32_t type, const void* data, uint32_t bytes) {
    return registry::SetValue(subKey, name, type, data, bytes);
}
bool RegistryDeleteValue(const char* subKey, const char* name) { return registry::DeleteValue(subKey, name); }
bool RegistryDeleteTree(const char* subKey) { return registry::DeleteTree(subKey); }

// Copied beside the destination and renamed over it, so that a library still loaded from the
// destination keeps its own (unlinked) file and is never overwritten in place.
bool CopyFileTo(const char* source, const char* destination) {
    const std::string from = Mapped(source);
    const std::string to = Mapped(destination);
    if (from.empty() || to.empty()) return false;
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    const std::string temporary = to + ".copy-" + std::to_string(::getpid());
    const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
    bool ok = out >= 0;
    char buffer[65536];
    while (ok) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0) break;
        ok = got > 0 && ::write(out, buffer, static_cast<std::size_t>(got)) == got;
    }
    ::close(in);
    if (out >= 0) ok = ::close(out) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), to.c_str()) == 0;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

bool DeleteFileAt(const char* path) {
    const std::string mapped = Mapped(path);
    return !mapped.empty() && (::unlink(mapped.c_str()) == 0 || errno == ENOENT);
}

bool WriteFileAt(const char* path, const char* text) {
    const std::string mapped = Mapped(path);
    std::FILE* file = mapped.empty() ? nullptr : std::fopen(mapped.c_str(), "wb");
    if (file == nullptr) return false;
    const bool ok = std::fputs(text, file) >= 0;
    return std::fclose(file) == 0 && ok;
}

bool RemoveEmptyDirectory(const char* path) {
    const std::string mapped = Mapped(path);
    return !mapped.empty() && ::rmdir(mapped.c_str()) == 0;
}

bool CreateDirectories(const char* path) {
    std::string mapped = Mapped(path);
    if (mapped.empty()) return false;
    for (std::size_t at = mapped.find('/', 1); at != std::string::npos; at = mapped.find('/', at + 1))
        ::mkdir(mapped.substr(0, at).c_str(), 0755);
    struct stat status;
    return ::mkdir(mapped.c_str(), 0755) == 0 || (::stat(mapped.c_str(), &status) == 0 && S_ISDIR(status.st_mode));
}

bool SetEnvironment(const char* name, const char* value) {
    return value != nullptr ? ::setenv(name, value, 1) == 0 : ::unsetenv(name) == 0;
}

// In the form Wine gives it: the host's "/" is drive Z:, with backslashes ("Z:\\work\\...\\bin\\"),
// so that paths built from it are absolute Windows paths, as the module requires of InstallDir.
const char* ExecutableDirectory() {
    static char directory[kPathBytes];
    if (directory[0] == '\0') {
        char executable[kPathBytes - 2];
        ssize_t length = ::readlink("/proc/self/exe", executable, sizeof executable - 1);
        if (length < 0) length = 0;
        while (length > 0 && executable[length - 1] != '/') --length;
        executable[length] = '\0';
        std::snprintf(directory, sizeof directory, "Z:%s", executable);
        for (char* p = directory; *p != '\0'; ++p)
            if (*p == '/') *p = '\\';
    }
    return directory;
}

bool IsModuleLoaded(const char* path) {
    const std::string mapped = Mapped(path);
    void* module = mapped.empty() ? nullptr : ::dlopen(mapped.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (module == nullptr) return false;
    ::dlclose(module);   // the reference RTLD_NOLOAD took
    return true;
}

uint32_t CurrentProcessId() { return static_cast<uint32_t>(::getpid()); }

// The handles of the platform layer's table (the module's and the tests' own objects).
uint32_t ProcessHandleCount() { return kernel::OpenHandles(); }

// A sanitizer's runtime starts a thread of its own at the process's first thread creation and
// keeps it (ThreadSanitizer's background thread): one short thread first, so that it is there
// before the first count and every count compares like with like.
uint32_t ProcessThreadCount() {
    static const bool runtimeThreadsStarted = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)runtimeThreadsStarted;
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr) return 0;
    uint32_t count = 0;
    while (dirent* entry = ::readdir(tasks))
        if (entry->d_name[0] != '.') ++count;
    ::closedir(tasks);
    return count;
}

// The copy's pages follow one page that records the length of the whole mapping.
ReadOnlyCopy::ReadOnlyCopy(const void* data, std::size_t bytes) {
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t length = page + (bytes + page - 1) / page * page;
    void* base = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return;
    std::memcpy(base, &length, sizeof length);
    char* copy = static_cast<char*>(base) + page;
    std::memcpy(copy, data, bytes);
    if (::mprotect(base, length, PROT_READ) != 0) {
        ::munmap(base, length);
        return;
    }
    memory_ = copy;
}

ReadOnlyCopy::~ReadOnlyCopy() {
    if (memory_ == nullptr) return;
    char* base = static_cast<char*>(memory_) - ::sysconf(_SC_PAGESIZE);
    std::size_t length = 0;
    std::memcpy(&length, base, sizeof length);
    ::munmap(base, length);
}

// Under a sanitizer the heap is its allocator's, whose count of the bytes in use stands in for
// the busy blocks of Windows' heaps; without one, glibc's (mallinfo2). HeapsValid has nothing to
// ask: glibc offers no walk that validates the whole heap. It answers true; under
// AddressSanitizer (the host preset) every access is checked as it happens instead, and a bad
// one ends the test with its report; glibc itself aborts on the corruption it meets.
uint64_t HeapBytesInUse() {
#if ZORV_SANITIZER_ALLOCATOR
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}
bool HeapsValid() { return true; }
bool LoadsGiveBackTheirHeap() { return false; }   // see test_helpers.h
int64_t AgentHeapBlocksInUse() { return -1; }    // see test_helpers.h

uint64_t MonotonicMilliseconds() { return TickCount(); }   // CLOCK_MONOTONIC already

bool SetCurrentDirectoryTo(const char* path) {
    const std::string mapped = Mapped(path);
    return !mapped.empty() && ::chdir(mapped.c_str()) == 0;
}

// A crash ends a process here with its signal, a failing status already.
void FailOnUnhandledExceptions() {}

}  // namespace zorv::platform::testing
