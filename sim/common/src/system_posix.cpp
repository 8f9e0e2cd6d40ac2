// system_posix.cpp - the simulators' system services in the host build. The apartment comes
// from the host's COM stand-in and paths are placed as the module's platform layer places them
// (src/platform/host/host_paths_posix.cpp, compiled into sim_common too).
#include "sim_common/system.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "platform/host/host_com.h"
#include "platform/host/host_paths.h"

namespace zorv::sim::system {
namespace {
// setenv and getenv of different threads must not meet; the simulators' readers and writers of
// the environment go through this lock (the tests' own writes come at quiet moments).
std::mutex g_environmentMutex;
}  // namespace

std::string ReadEnvironment(const char* name) {
    std::lock_guard<std::mutex> lock(g_environmentMutex);
    const char* value = std::getenv(name);
    if (value == nullptr) return std::string();
    std::string text = value;
    return text.size() < 4096 ? text : std::string();
}

void WriteEnvironment(const char* name, const char* value) {
    std::lock_guard<std::mutex> lock(g_environmentMutex);
    if (value != nullptr) {
        ::setenv(name, value, 1);
    } else {
        ::unsetenv(name);
    }
}

uint32_t CurrentThreadId() { return static_cast<uint32_t>(::syscall(SYS_gettid)); }
uint32_t CurrentProcessId() { return static_cast<uint32_t>(::getpid()); }

const char* CallerApartment() {
    switch (ZorvHostComApartment()) {
        case 1: return "mta";
        case 2: return "sta";
        default: return "none";
    }
}

void DebugOutput(const char*) {}

std::string HostPath(const std::string& path) {
    char mapped[4096];
    return zorv::platform::host::MapPath(path.c_str(), mapped, sizeof mapped) ? std::string(mapped) : path;
}

// The host build has no tool that looks for such a thread.
void StartLingeringThread() {}

}  // namespace zorv::sim::system
