// process_census.h - what ndctl check-library counts of its own process around a vendor
// library: the bytes in use on every heap, the threads, whether a file is mapped, and the
// exports of a loaded file (a simulator's control exports).
//
// The heap figure is the sum of the busy blocks of every heap of the process (a library's own
// heap, a runtime's and the process heap alike), taken while no other thread of the tool
// allocates; the thread list is the system's snapshot of the process's threads, less the
// workers that the system's thread pool and loader start and end for any library (threads that
// began in ntdll.dll).
#ifndef ZORV_TOOLS_NDCTL_PROCESS_CENSUS_H
#define ZORV_TOOLS_NDCTL_PROCESS_CENSUS_H

#include <cstdint>
#include <set>
#include <string>

namespace ndctl {

// Bytes in busy blocks over every heap of the process; -1 when a heap cannot be walked.
long long HeapBytesInUse();
// The ids of the process's threads now, less the system's workers.
std::set<uint32_t> ProcessThreads();
// True when the file at `path` is mapped in the process.
bool FileMapped(const std::string& path);
// The export `name` of the file at `path` when it is mapped, else null.
void* MappedExport(const std::string& path, const char* name);

}  // namespace ndctl

#endif
