// agent_steps.cpp - the steps that the commands and the doctor share (agent_steps.h).
#include "agent_steps.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>

#include "console.h"
#include "report.h"

namespace ndctl {
namespace {

Report* g_report = nullptr;
PowerTest g_powerTest = PowerTest::kOk;

}  // namespace

void SetCallbackReport(Report* report, PowerTest powerTest) {
    g_report = report;
    g_powerTest = powerTest;
}

Report& CallbackReport() { return *g_report; }

long PowerTestAnswer(unsigned int testArg, unsigned int* powerEnabled) {
    long result = 0;
    unsigned enabled = 1;
    if (g_powerTest == PowerTest::kFail) {
        result = 1;
        enabled = 0;
    } else if (g_powerTest == PowerTest::kOff) {
        enabled = 0;
    }
    if (powerEnabled != nullptr) *powerEnabled = enabled;
    char text[128];
    std::snprintf(text, sizeof text, "PowerTestCallback(%u) answered %ld, powerEnabled=%u", testArg, result, enabled);
    g_report->Event("power_test", {{"argument", testArg}, {"result", result}, {"power_enabled", enabled}}, text);
    return result;
}

// GetIPInfo writes each address as a 32-bit integer in host order (on x86 192.168.1.20 lies
// as 20, 1, 168, 192); this is the address that integer stands for.
std::string HostOrderDotted(const unsigned char* bytes) {
    uint32_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    char text[20];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", value >> 24, (value >> 16) & 255, (value >> 8) & 255, value & 255);
    return text;
}

std::string MacText(const unsigned char* mac) {
    char text[20];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return text;
}

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double Rounded(double seconds) { return static_cast<double>(static_cast<long long>(seconds * 1000 + 0.5)) / 1000; }

InitializationWait WaitForDeferredInitialization(netDetect::ELWAWLAN* module, Report& report, unsigned limitSeconds) {
    SetPhase("the wait for the deferred initialization");
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::seconds(limitSeconds);
    InitializationWait wait;
    while (!(wait.done = module->NetDetectInitializationDone() != 0) && Clock::now() < deadline) {
        report.Progress("waiting for the deferred initialization... " + Seconds(Since(start)));
        if ((wait.interrupted = WaitForInterrupt(100))) break;
    }
    report.EndProgress();
    wait.seconds = Since(start);
    return wait;
}

// Uninitialize may wait for the module's threads (up to 10 s each when the library does not
// answer); a terminal sees how long it has taken so far.
Uninitialized UninitializeShowingProgress(netDetect::ELWAWLAN* module, Report& report) {
    SetPhase("Uninitialize");
    const auto start = Clock::now();
    std::atomic<bool> finished{false};
    Uninitialized done;
    std::thread call([&] {
        done.result = module->Uninitialize();
        finished = true;
    });
    while (!finished) {
        if (Since(start) >= 0.5)
            report.Progress("Uninitialize: waiting for the module to stop its threads... " + Seconds(Since(start)));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    call.join();
    report.EndProgress();
    done.seconds = Since(start);
    return done;
}

}  // namespace ndctl
