// process_counter.cpp - attach and detach counts kept in the process environment.
#include "sim_common/process_counter.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "sim_common/system.h"

namespace zorv::sim {
namespace {

// Keeps each count as decimal text in an environment variable named after the counter plus
// _ATTACHES or _DETACHES, so the count does not depend on the simulator's own memory, which goes
// away on unload. An unset variable reads as 0, which makes the first increment write "1".
unsigned ReadCounter(const std::string& variable) {
    const std::string value = system::ReadEnvironment(variable.c_str());
    return value.empty() ? 0 : static_cast<unsigned>(std::strtoul(value.c_str(), nullptr, 10));
}

void Increment(const std::string& variable) {
    char buffer[32];
    // A 32-bit count has at most 10 digits, so the text and its NUL fit the buffer with room to
    // spare.
    std::snprintf(buffer, sizeof buffer, "%u", ReadCounter(variable) + 1);
    system::WriteEnvironment(variable.c_str(), buffer);
}

}  // namespace

void RecordProcessAttach(const char* name) { Increment(std::string(name) + "_ATTACHES"); }
void RecordProcessDetach(const char* name) { Increment(std::string(name) + "_DETACHES"); }
unsigned ProcessAttachCount(const char* name) { return ReadCounter(std::string(name) + "_ATTACHES"); }
unsigned ProcessDetachCount(const char* name) { return ReadCounter(std::string(name) + "_DETACHES"); }

}  // namespace zorv::sim
