// process_census.cpp - heaps, threads and mapped files of ndctl's own process.
#include "process_census.h"

#include <windows.h>
#include <tlhelp32.h>

#include <vector>

namespace ndctl {

long long HeapBytesInUse() {
    // This buffer is itself a heap block and so part of the figure; compare two readings rather
    // than trust one as absolute.
    std::vector<HANDLE> heaps(64);
    DWORD count = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
    // A count above the buffer's size is the number of heaps needed, so the call is repeated with
    // room for that many.
    if (count > heaps.size()) {
        heaps.resize(count);
        count = GetProcessHeaps(count, heaps.data());
    }
    long long bytes = 0;
    for (DWORD i = 0; i < count && i < heaps.size(); ++i) {
        // One heap that cannot be locked voids the whole sum, since a partial total would look
        // like freed memory.
        if (!HeapLock(heaps[i])) return -1;
        PROCESS_HEAP_ENTRY entry{};
        // The zeroed entry makes the walk start at the heap's first block.
        while (HeapWalk(heaps[i], &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) bytes += entry.cbData;
        HeapUnlock(heaps[i]);
    }
    return bytes;
}

namespace {

// True when the thread began in ntdll.dll: a worker of the system's thread pool or loader,
// which the system starts and ends as it needs, for any library and for none.
bool SystemWorker(DWORD threadId) {
    using QueryFn = LONG(WINAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);
    constexpr ULONG kQuerySetWin32StartAddress = 9;
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    auto query = reinterpret_cast<QueryFn>(
        ntdll != nullptr ? reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryInformationThread")) : nullptr);
    // Here and below, a thread whose start cannot be determined is not taken for a system worker,
    // so it stays in the count.
    if (query == nullptr) return false;
    HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, threadId);
    if (thread == nullptr) return false;
    void* start = nullptr;
    const bool known = query(thread, kQuerySetWin32StartAddress, &start, sizeof start, nullptr) >= 0;
    CloseHandle(thread);
    if (!known) return false;
    // A module handle is the image's base address, from which the headers give its mapped size.
    const auto* base = reinterpret_cast<const unsigned char*>(ntdll);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(
        base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const auto* address = static_cast<const unsigned char*>(start);
    return address >= base && address < base + nt->OptionalHeader.SizeOfImage;
}

}  // namespace

std::set<uint32_t> ProcessThreads() {
    std::set<uint32_t> threads;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return threads;
    const DWORD self = GetCurrentProcessId();
    THREADENTRY32 entry{};
    // Thread32First fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    // The snapshot covers the threads of every process, hence the owner test, which comes first so
    // that only this process's threads are opened.
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == self && !SystemWorker(entry.th32ThreadID)) threads.insert(entry.th32ThreadID);
    CloseHandle(snapshot);
    return threads;
}

// GetModuleHandleA neither loads the file nor adds a reference, so asking does not change what is
// being measured.
bool FileMapped(const std::string& path) { return GetModuleHandleA(path.c_str()) != nullptr; }

// The pointer holds no reference to the module and is valid only while the file stays mapped.
void* MappedExport(const std::string& path, const char* name) {
    HMODULE module = GetModuleHandleA(path.c_str());
    return module != nullptr ? reinterpret_cast<void*>(GetProcAddress(module, name)) : nullptr;
}

}  // namespace ndctl
