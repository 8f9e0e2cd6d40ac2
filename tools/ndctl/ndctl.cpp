// ndctl.cpp - a command-line stand-in for the agent.
//
// Each run does what the agent does, in its order: GetInstance, Initialize, wait until the
// deferred initialization is over, the operations of one subcommand, Uninitialize and
// FreeInstance. It reaches the module only through the public header.
//
// Exit status: 0 success; 1 an operation reported a failure; 2 bad command line; 3 the module
// could not be set up (no instance).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "netdetect/ELWAWLAN.h"
#include "result_names.h"

using netDetect::ELWAWLAN;

namespace {

enum ExitStatus { kExitOk = 0, kExitFailed = 1, kExitUsage = 2, kExitNoModule = 3 };

struct Options {
    unsigned waitSeconds = 30;   // limit for the deferred initialization
};

const char* const kUsage =
    "usage: ndctl [--wait-seconds N] COMMAND\n"
    "\n"
    "Drives ZorvNetDetect.dll as the agent does: GetInstance, Initialize, the command's\n"
    "operations, Uninitialize, FreeInstance.\n"
    "\n"
    "commands:\n"
    "  status     initialize and report the initialization outcome and the feature support\n"
    "  help       this text\n"
    "\n"
    "options:\n"
    "  --wait-seconds N   how long to wait for the deferred initialization (default 30)\n"
    "\n"
    "exit status: 0 success, 1 an operation failed, 2 bad command line, 3 no module instance\n";

std::string Describe(long code) {
    char buffer[64];
    return ndctl::DescribeResult(code, buffer, sizeof buffer);
}

void PrintStep(const char* step, long result) { std::printf("%-28s %s\n", step, Describe(result).c_str()); }

// Waits until the module says its initialization is over; a progress line on a terminal.
bool WaitForInitialization(ELWAWLAN* module, unsigned limitSeconds) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(limitSeconds);
    bool showedProgress = false;
    while (!module->NetDetectInitializationDone()) {
        if (Clock::now() >= deadline) {
            if (showedProgress) std::printf("\n");
            return false;
        }
        std::printf("\rwaiting for the deferred initialization...");
        std::fflush(stdout);
        showedProgress = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    if (showedProgress) std::printf("\r%-44s\r", "");
    return true;
}

int RunStatus(ELWAWLAN* module, const Options& options) {
    long result = module->Initialize(nullptr);
    PrintStep("Initialize", result);
    if (result != 0) return kExitFailed;
    bool done = WaitForInitialization(module, options.waitSeconds);
    std::printf("%-28s %s\n", "initialization finished", done ? "yes" : "no (time limit reached)");
    std::printf("%-28s %d\n", "NetDetectSupported", module->NetDetectSupported());
    std::printf("%-28s %d\n", "IsNDWoWLANSupported", module->IsNDWoWLANSupported());
    std::printf("%-28s %d\n", "IsRWWoWLANSupported", module->IsRWWoWLANSupported());
    std::printf("%-28s %d\n", "IsRemoteWakeSupported", module->IsRemoteWakeSupported());
    long uninitialized = module->Uninitialize();
    PrintStep("Uninitialize", uninitialized);
    return done && uninitialized == 0 ? kExitOk : kExitFailed;
}

bool ParseUnsigned(const char* text, unsigned* value) {
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    unsigned long parsed = std::strtoul(text, &end, 10);
    if (*end != '\0' || parsed > 0xFFFFFFFFul || text[0] == '-') return false;
    *value = static_cast<unsigned>(parsed);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    int index = 1;
    for (; index < argc && std::strncmp(argv[index], "--", 2) == 0; ++index) {
        if (std::strcmp(argv[index], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return kExitOk;
        }
        if (std::strcmp(argv[index], "--wait-seconds") == 0) {
            if (!ParseUnsigned(index + 1 < argc ? argv[index + 1] : nullptr, &options.waitSeconds)) {
                std::fprintf(stderr, "ndctl: --wait-seconds needs a whole number of seconds\n");
                return kExitUsage;
            }
            ++index;
            continue;
        }
        std::fprintf(stderr, "ndctl: unknown option %s (see ndctl --help)\n", argv[index]);
        return kExitUsage;
    }
    if (index >= argc) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    const std::string command = argv[index];
    if (command == "help") {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    if (command != "status" || index + 1 != argc) {
        std::fprintf(stderr, "ndctl: unknown command or extra arguments: %s (see ndctl --help)\n", command.c_str());
        return kExitUsage;
    }

    ELWAWLAN* module = ELWAWLAN::GetInstance();
    if (module == nullptr) {
        std::fprintf(stderr, "ndctl: GetInstance returned no instance\n");
        return kExitNoModule;
    }
    int status = RunStatus(module, options);
    ELWAWLAN::FreeInstance();
    return status;
}
