// commands.cpp - the operations of each ndctl command, called through the public header only.
#include "commands.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "netdetect/ELWAWLAN.h"
#include "report.h"
#include "result_names.h"
#include "vendor_library.h"

namespace ndctl {
namespace {

using netDetect::ELWAWLAN;
using Clock = std::chrono::steady_clock;
using Json = nlohmann::ordered_json;

// The callbacks are plain functions; they find the run's state here.
Report* g_report = nullptr;
PowerTest g_powerTest = PowerTest::kOk;
std::atomic<unsigned> g_bindEvents{0};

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
    g_report->Event({{"event", "power_test"}, {"argument", testArg}, {"result", result}, {"power_enabled", enabled}},
                    text);
    return result;
}

void BindEvent(bool bound) {
    ++g_bindEvents;
    g_report->Event({{"event", bound ? "bind" : "unbind"}, {"bound", bound}},
                    bound ? "BindEventCallback(true): adapter bound" : "BindEventCallback(false): adapter unbound");
}

std::string Truth(int value) {
    if (value == 0) return "0 (no)";
    if (value == 1) return "1 (yes)";
    return std::to_string(value) + " (" + DescribeCode(value) + ")";
}

std::string WakeReasonText(int reason) { return std::string(WakeReasonName(reason)) + " (" + std::to_string(reason) + ")"; }

std::string Dotted(const unsigned char* bytes) {
    char text[20];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
    return text;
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

std::string HexString(const unsigned char* bytes, unsigned long length) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned long i = 0; i < length; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// Offset, 16 bytes in hex, the printable characters.
void PrintHexDump(const unsigned char* bytes, unsigned long length) {
    for (unsigned long offset = 0; offset < length; offset += 16) {
        std::printf("    %04lx ", offset);
        for (unsigned long i = offset; i < offset + 16; ++i) {
            if (i < length) std::printf(" %02x", bytes[i]);
            else std::printf("   ");
        }
        std::printf("  ");
        for (unsigned long i = offset; i < offset + 16 && i < length; ++i) {
            std::putchar(bytes[i] >= 0x20 && bytes[i] < 0x7F ? bytes[i] : '.');
        }
        std::printf("\n");
    }
}

bool WaitForInitialization(ELWAWLAN* module, Report& report, unsigned limitSeconds) {
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::seconds(limitSeconds);
    bool done = false;
    while (!(done = module->NetDetectInitializationDone() != 0) && Clock::now() < deadline) {
        double waited = std::chrono::duration<double>(Clock::now() - start).count();
        char text[80];
        std::snprintf(text, sizeof text, "waiting for the deferred initialization... %.1f s", waited);
        report.Progress(text);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    report.EndProgress();
    double waited = std::chrono::duration<double>(Clock::now() - start).count();
    char text[80];
    if (done) std::snprintf(text, sizeof text, "1 (done after %.1f s)", waited);
    else std::snprintf(text, sizeof text, "0 (not done within the limit of %u s)", limitSeconds);
    report.Value("NetDetectInitializationDone", done ? 1 : 0, text);
    return done;
}

void RunStatus(ELWAWLAN* module, Report& report) {
    LoadedLibrary library = FindLoadedVendorLibrary();
    const char* kind = library.which == VendorLibrary::kMaker      ? "maker"
                       : library.which == VendorLibrary::kBroadcom ? "broadcom"
                                                                   : "none";
    std::string text = VendorLibraryName(library.which);
    if (!library.path.empty()) text += " " + library.path;
    report.Value("backend", {{"library", kind}, {"path", library.path}}, text);
    int value = module->NetDetectSupported();
    report.Value("NetDetectSupported", value, Truth(value));
    value = module->IsNDWoWLANSupported();
    report.Value("IsNDWoWLANSupported", value, Truth(value));
    value = module->IsRWWoWLANSupported();
    report.Value("IsRWWoWLANSupported", value, Truth(value));
    value = module->IsRemoteWakeSupported();
    report.Value("IsRemoteWakeSupported", value, Truth(value));
}

void RunWakeReason(ELWAWLAN* module, Report& report) {
    netDetect::_ELWA_WAKE_REASON reason = module->GetWakeReason();
    report.Value("GetWakeReason", static_cast<int>(reason), WakeReasonText(reason));
    if (reason == netDetect::ELWA_WAKE_ERROR) report.Fail();
    int byNetDetect = module->WakeByNetDetect();
    report.Value("WakeByNetDetect", byNetDetect, Truth(byNetDetect));
}

void RunRwStatus(ELWAWLAN* module, Report& report) {
    int supported = module->IsRemoteWakeSupported();
    report.Value("IsRemoteWakeSupported", supported, Truth(supported));
    int enabled = 0;
    long result = module->IsAdapterEnabled(enabled);
    report.Result("IsAdapterEnabled", result, result == 0 ? Json{{"enabled", enabled}} : Json::object());
    int associated = 0;
    result = module->IsAdapterAssociated(associated);
    report.Result("IsAdapterAssociated", result, result == 0 ? Json{{"associated", associated}} : Json::object());
    unsigned char address[4] = {}, gateway[4] = {};
    int ipInfoValue = 0;
    result = module->GetIPInfo(address, gateway, ipInfoValue);
    report.Result("GetIPInfo", result,
                  result == 0 ? Json{{"address", HostOrderDotted(address)},
                                     {"gateway", HostOrderDotted(gateway)},
                                     {"value", ipInfoValue}}
                              : Json::object());
    unsigned char mac[6] = {};
    result = module->GetMACInfo(mac);
    report.Result("GetMACInfo", result, result == 0 ? Json{{"mac", MacText(mac)}} : Json::object());
}

void RunRwReason(ELWAWLAN* module, Report& report, const Invocation& invocation, bool json) {
    netDetect::_ELWA_WAKE_REASON reason = netDetect::ELWA_WAKE_NONE;
    unsigned long length = 0;
    unsigned char* packet = nullptr;
    long result = module->GetRemoteWakeReason(reason, length, &packet);
    Json outputs = {{"reason", WakeReasonName(reason)}, {"reason_value", static_cast<int>(reason)}};
    // The module writes the length only for a packet wake (also when the packet is empty).
    if (reason == netDetect::ELWA_WAKE_PACKET || length != 0 || packet != nullptr) outputs["length"] = length;
    if (packet != nullptr) outputs["packet"] = HexString(packet, length);
    report.Result("GetRemoteWakeReason", result, outputs);
    if (packet == nullptr) return;
    if (!json) PrintHexDump(packet, length);
    if (!invocation.packetOut.empty()) {
        std::FILE* file = std::fopen(invocation.packetOut.c_str(), "wb");
        bool written = file != nullptr && std::fwrite(packet, 1, length, file) == length;
        if (file != nullptr && std::fclose(file) != 0) written = false;
        report.Value("packet written", invocation.packetOut, written ? invocation.packetOut : "FAILED: " + invocation.packetOut);
        if (!written) report.Fail();
    }
    FreeWakePacket(packet);   // the agent owns it
}

void RunWatch(ELWAWLAN* module, Report& report, const Invocation& invocation) {
    for (SimulatedEvent event : invocation.simulate) {
        const char* name = event == SimulatedEvent::kBind ? "simulated bind event" : "simulated unbind event";
        int fired = FireSimulatedEvent(event);
        report.Value(name, fired,
                     fired == 0   ? "delivered by the simulator"
                     : fired == 1 ? "not delivered: the module registered no event callback"
                                  : "no simulator control: the loaded vendor library is not a simulator");
        if (fired != 0) report.Fail();
    }
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::seconds(invocation.watchSeconds);
    while (Clock::now() < deadline && (invocation.watchEvents == 0 || g_bindEvents < invocation.watchEvents)) {
        double left = std::chrono::duration<double>(deadline - Clock::now()).count();
        char text[80];
        std::snprintf(text, sizeof text, "watching for bind and unbind events... %.0f s left", left);
        report.Progress(text);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    report.EndProgress();
    unsigned seen = g_bindEvents;
    report.Value("bind and unbind events", seen, std::to_string(seen));
    if (invocation.watchEvents != 0 && seen < invocation.watchEvents) report.Fail();
    module->SetBindEventCallback(nullptr);
    report.Value("SetBindEventCallback", "null", "null (no more notifications)");
}

void RunOperations(ELWAWLAN* module, Report& report, const Invocation& invocation) {
    switch (invocation.command) {
        case Command::kStatus:
            RunStatus(module, report);
            break;
        case Command::kArm:
            report.Result("ConfigNetDetectFeature", module->ConfigNetDetectFeature(invocation.waitPeriod, invocation.scanInterval),
                          {{"wait", invocation.waitPeriod}, {"scan", invocation.scanInterval}});
            break;
        case Command::kClear:
            report.Result("ClearNetDetectConfig", module->ClearNetDetectConfig());
            break;
        case Command::kWakeReason:
            RunWakeReason(module, report);
            break;
        case Command::kRwStatus:
            RunRwStatus(module, report);
            break;
        case Command::kRwConfig: {
            std::vector<unsigned char> block = invocation.block;   // the agent's own memory
            report.Result("ConfigRW", module->ConfigRW(invocation.powerArg, block.data()),
                          {{"power_arg", invocation.powerArg}, {"block", invocation.blockFile}});
            break;
        }
        case Command::kRwDeconfig:
            report.Result("DeconfigRW", module->DeconfigRW());
            break;
        case Command::kArpOffload:
            report.Result("EnableArpOffload", module->EnableArpOffload(invocation.mac, invocation.ip),
                          {{"mac", MacText(invocation.mac)}, {"ip", Dotted(invocation.ip)}});
            break;
        case Command::kRwVersions: {
            unsigned blobVersion = 0, arpVersion = 0;
            long result = module->GetBlobandARPVerInfo(blobVersion, arpVersion);
            report.Result("GetBlobandARPVerInfo", result,
                          result == 0 ? Json{{"blob_version", blobVersion}, {"arp_version", arpVersion}} : Json::object());
            break;
        }
        case Command::kRwReason:
            RunRwReason(module, report, invocation, invocation.json);
            break;
        case Command::kWatch:
            RunWatch(module, report, invocation);
            break;
    }
}

}  // namespace

int Run(const Invocation& invocation) {
    Report report(invocation.json);
    g_report = &report;
    g_powerTest = invocation.powerTest;
    report.Begin(CommandName(invocation.command), PowerTestName(invocation.powerTest));

    ELWAWLAN* module = ELWAWLAN::GetInstance();
    report.Value("GetInstance", module != nullptr, module != nullptr ? "instance" : "no instance");
    if (module == nullptr) return report.Finish(kExitNoModule);

    int status = kExitOk;
    long initialized = report.Result(
        "Initialize", module->Initialize(invocation.powerTest == PowerTest::kNone ? nullptr : &PowerTestAnswer));
    if (initialized == 0) {
        if (!WaitForInitialization(module, report, invocation.waitSeconds)) {
            status = kExitInitTimeout;
        } else {
            if (invocation.command == Command::kWatch) {
                module->SetBindEventCallback(&BindEvent);
                report.Value("SetBindEventCallback", "set", "set");
            }
            RunOperations(module, report, invocation);
        }
        report.Result("Uninitialize", module->Uninitialize());
    }
    ELWAWLAN::FreeInstance();
    report.Value("FreeInstance", "done", "done");
    if (status == kExitOk && report.Failed()) status = kExitFailed;
    g_report = nullptr;
    return report.Finish(status);
}

}  // namespace ndctl
