// sink_probe.cpp - a small program that traces a few messages through the real sinks, so that
// CTest can check what reaches Wine's event log and debugger channels and standard output.
//   sink_probe eventlog | defaults | debugger | stdout
#include <cstdio>
#include <cstring>

#include "log/trace.h"
#include "settings/settings.h"

namespace {

void UseSettings(unsigned enabled, unsigned level) {
    netDetect::ProductSettings.LoggingEnabled.store(enabled);
    netDetect::ProductSettings.LoggingLevel.store(level);
}

}  // namespace

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "eventlog") == 0) {
        UseSettings(1, 6);
        netDetect::TraceLog(3, "probe::EventLog", "error entry");
        netDetect::TraceLog(4, "probe::EventLog", "warning entry");
        netDetect::TraceLog(1, "probe::EventLog", "notice entry");
        netDetect::TraceLog(6, "probe::EventLog", "information entry");
    } else if (std::strcmp(mode, "defaults") == 0) {
        UseSettings(3, 4);
        netDetect::TraceLog(6, "probe::Defaults", "information dropped");
        netDetect::TraceLog(3, "probe::Defaults", "default error %d", 42);
    } else if (std::strcmp(mode, "debugger") == 0) {
        UseSettings(4, 6);
        netDetect::TraceLog(6, "probe::Debugger", "debugger line %s", "with argument");
    } else if (std::strcmp(mode, "stdout") == 0) {
        UseSettings(8, 6);
        netDetect::TraceLog(6, "probe::Stdout", "standard output line");
        // 3000 characters: the message is cut at 2047, the line around it is not.
        static char longMessage[3001];
        std::memset(longMessage, 'x', 3000);
        netDetect::TraceLog(6, "probe::Long", "%s", longMessage);
    } else {
        std::fprintf(stderr, "usage: sink_probe eventlog|defaults|debugger|stdout\n");
        return 2;
    }
    return 0;
}
