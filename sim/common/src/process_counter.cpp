// process_counter.cpp - attach and detach counts kept in the process environment.
#include "sim_common/process_counter.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace zorv::sim {
namespace {

unsigned ReadCounter(const std::string& variable) {
    char buffer[32];
    DWORD length = ::GetEnvironmentVariableA(variable.c_str(), buffer, sizeof buffer);
    if (length == 0 || length >= sizeof buffer) return 0;
    return static_cast<unsigned>(std::strtoul(buffer, nullptr, 10));
}

void Increment(const std::string& variable) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%u", ReadCounter(variable) + 1);
    ::SetEnvironmentVariableA(variable.c_str(), buffer);
}

}  // namespace

void RecordProcessAttach(const char* name) { Increment(std::string(name) + "_ATTACHES"); }
void RecordProcessDetach(const char* name) { Increment(std::string(name) + "_DETACHES"); }
unsigned ProcessAttachCount(const char* name) { return ReadCounter(std::string(name) + "_ATTACHES"); }
unsigned ProcessDetachCount(const char* name) { return ReadCounter(std::string(name) + "_DETACHES"); }

}  // namespace zorv::sim
