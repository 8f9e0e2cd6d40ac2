// brcm_sim.cpp - our simulator of Broadcom's wireless library bcmwlapiu.dll.
//
// Exports the nine D3OPS entry points that the Broadcom backend binds, driven by a JSON
// scenario (sim/scenarios/brcm-*.json, path in ZORV_BRCM_SIM_SCENARIO; fields in README.md):
// the adapters of the adapter list, the list's answer, the Net Detect feature of each adapter,
// the wake code, and per entry point faults. Every call is journaled with the bytes of the
// records it receives; bind (0) and unbind (1) events, commanded by a test through
// BrcmSimFireEvent, reach the registered callback on a thread of the simulator's own.
//
// Records are read and written by byte offset (brcm_sim.h). The working parts are built once;
// brcm_exports.cpp gives them the library's names, once whole and once without each entry point.
#include "brcm_sim.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim_common/microsoft_throw.h"
#include "sim_common/simulator_core.h"

namespace {

namespace zs = zorv::sim;

zs::SimulatorCore g_core("ZORV_BRCM_SIM_SCENARIO", "ZORV_BRCM_SIM");

// The fields of a scenario (README.md); any other field, or a value of another type, makes
// the simulator refuse the scenario.
zs::Json ScenarioSchema() {
    static const char* const kEntryPoints[] = {
        "D3OPSGetAPIVersion",        "D3OPSInitialize",         "D3OPSUninitialize",
        "D3OPSGetAdapterList",       "D3OPSGetAdapterFeaturesEx", "D3OPSWifiSetNetDetectState",
        "D3OPSWifiQueryWakeData",    "D3OPSRegisterCallback",   "D3OPSDeregisterCallback"};
    const zs::Json rule = {{"result", "code"}, {"skip", "uint32"}, {"calls", "uint32"}, {"delay_ms", "uint32"},
                           {"null_out", "bool"}, {"hold", "bool"}, {"hold_after_output", "bool"},
                           {"event_on_caller", "code"}, {"leave_thread", "bool"}};
    zs::Json faults = zs::Json::object(), throws = zs::Json::object();
    for (const char* name : kEntryPoints) {
        faults[name] = rule;
        throws[name] = "string|code";
    }
    faults["D3OPSDeregisterCallback"]["wait_for_callbacks"] = "bool";
    faults["D3OPSDeregisterCallback"]["keep_callback"] = "bool";
    const zs::Json adapter = {{"handle", "uint32"}, {"mac", "mac"},          {"name", "string"},
                              {"description", "string"}, {"type", "uint32"}, {"net_detect", "uint32|bool"},
                              {"reserved", "uint32"}};
    return {{"adapters", zs::Json::array({adapter})}, {"count", "uint32"}, {"adapter_list_result", "code"},
            {"wake_code", "uint32"}, {"api_version", "uint32"}, {"faults", faults}, {"throw", throws}, {"throw_microsoft", throws},
            {"event_on_register", "code"}};
}

struct Wiring {
    Wiring() { g_core.SetScenarioRules("bcmwlapiu.dll", ScenarioSchema(), zs::kScenarioFailureCode); }
} g_wiring;

constexpr uint32_t kHeadBytes = 8;          // version word and count of the adapter list
constexpr uint32_t kEntryBytes = 148;       // one adapter entry
constexpr uint32_t kFeaturesReadBytes = 16; // what the simulator reads and writes of the features
constexpr long kUnknownHandle = 87;         // our answer for a handle the scenario does not know
constexpr long kNotRegistered = 1168;       // our answer to a deregistration with nothing registered

using zorv::brcmsim::EventCallbackFn;

std::atomic<int> g_initialized{0};          // D3OPSInitialize calls not yet matched by Uninitialize
std::atomic<EventCallbackFn> g_callback{nullptr};

// The raw bytes that D3OPSGetAdapterList writes in place of the scenario's adapters, when a test
// hands them over (BrcmSimSetRawAdapterList); copied as far as the caller's buffer reaches.
zs::Mutex g_rawListMutex;
std::optional<std::vector<unsigned char>> g_rawList;

std::optional<std::vector<unsigned char>> RawList() {
    std::lock_guard<zs::Mutex> lock(g_rawListMutex);
    return g_rawList;
}

// A reset forgets the raw list, as it forgets the journal and the call counts.
struct ResetWiring {
    ResetWiring() {
        g_core.SetResetHook([] {
            std::lock_guard<zs::Mutex> lock(g_rawListMutex);
            g_rawList.reset();
        });
    }
} g_resetWiring;

void PutU32(void* base, std::size_t offset, uint32_t value) {
    std::memcpy(static_cast<unsigned char*>(base) + offset, &value, 4);
}

void PutText(void* base, std::size_t offset, std::size_t room, const std::string& text) {
    char* out = static_cast<char*>(base) + offset;
    std::size_t count = text.size() < room - 1 ? text.size() : room - 1;
    std::memcpy(out, text.data(), count);
    out[count] = '\0';
}

// "00:10:18:aa:bb:01" or [0, 16, 24, 170, 187, 1].
void PutMac(void* base, std::size_t offset, const zs::Json& mac) {
    unsigned char bytes[6] = {0, 0x10, 0x18, 0, 0, 1};
    if (mac.is_array()) {
        for (std::size_t i = 0; i < 6 && i < mac.size(); ++i)
            bytes[i] = static_cast<unsigned char>(mac[i].is_number() ? mac[i].get<unsigned>() : 0);
    } else if (mac.is_string()) {
        unsigned values[6] = {};
        if (std::sscanf(mac.get<std::string>().c_str(), "%x:%x:%x:%x:%x:%x", &values[0], &values[1], &values[2],
                        &values[3], &values[4], &values[5]) == 6)
            for (int i = 0; i < 6; ++i) bytes[i] = static_cast<unsigned char>(values[i]);
    }
    std::memcpy(static_cast<unsigned char*>(base) + offset, bytes, 6);
}

// The scenario's adapters; without an "adapters" field, one adapter that supports Net Detect.
zs::Json Adapters(const zs::Json& scenario) {
    if (scenario.is_object() && scenario.contains("adapters") && scenario["adapters"].is_array())
        return scenario["adapters"];
    return zs::Json::array({zs::Json::object()});
}

uint32_t AdapterHandle(const zs::Json& adapter, std::size_t index) {
    return zs::Field<uint32_t>(adapter, "handle", 0x1001u + static_cast<uint32_t>(index));
}

// The adapter with this handle, or null.
zs::Json FindAdapter(const zs::Json& scenario, uint32_t handle) {
    zs::Json adapters = Adapters(scenario);
    for (std::size_t i = 0; i < adapters.size(); ++i)
        if (AdapterHandle(adapters[i], i) == handle) return adapters[i];
    return zs::Json();
}

void WriteEntry(unsigned char* entry, const zs::Json& adapter, std::size_t index) {
    PutU32(entry, 0, zs::Field<uint32_t>(adapter, "reserved", 0));
    PutU32(entry, 4, AdapterHandle(adapter, index));
    PutMac(entry, 8, adapter.is_object() && adapter.contains("mac") ? adapter["mac"] : zs::Json());
    PutText(entry, 14, 64, zs::Field<std::string>(adapter, "name", "wlan" + std::to_string(index)));
    PutText(entry, 78, 66, zs::Field<std::string>(adapter, "description", "Simulated 802.11 Network Adapter"));
    PutU32(entry, 144, zs::Field<uint32_t>(adapter, "type", 1));
}

// Every entry point's prologue: sim/common's Enter, then the scenario's "throw" for this entry
// point, if any: a text is thrown as a character-string pointer, a number as an int.
zs::FaultOutcome Begin(const char* entryPoint, zs::Json arguments = zs::Json::object(),
                       bool deliversEventItself = false) {
    static char thrownText[256];
    zs::FaultOutcome outcome = g_core.Enter(entryPoint, std::move(arguments), deliversEventItself);
    if (outcome.scenarioRefused) return outcome;
    zs::Json scenario = g_core.Scenario().Snapshot();
    if (scenario.is_object() && scenario.contains("throw_microsoft") && scenario["throw_microsoft"].is_object() &&
        scenario["throw_microsoft"].contains(entryPoint)) {   // as the real library, built with Microsoft's compiler
        const zs::Json& what = scenario["throw_microsoft"][entryPoint];
        if (what.is_number()) zs::ThrowMicrosoftInt(what.get<int>());
        std::snprintf(thrownText, sizeof thrownText, "%s", what.is_string() ? what.get<std::string>().c_str() : "");
        zs::ThrowMicrosoftText(thrownText);
    }
    if (scenario.is_object() && scenario.contains("throw") && scenario["throw"].is_object() &&
        scenario["throw"].contains(entryPoint)) {
        const zs::Json& what = scenario["throw"][entryPoint];
        if (what.is_number()) throw what.get<int>();
        std::snprintf(thrownText, sizeof thrownText, "%s", what.is_string() ? what.get<std::string>().c_str() : "");
        throw static_cast<const char*>(thrownText);
    }
    return outcome;
}

// Builds the event record (event code at offset 12) and calls the module.
void DeliverEvent(EventCallbackFn callback, void* context, long code) {
    unsigned char event[16] = {};
    PutU32(event, 0, 0x10000);
    PutU32(event, 12, static_cast<uint32_t>(code));
    g_core.Journal().Record("event", {{"code", code}, {"event", zs::HexBytes(event, sizeof event)}});
    callback(reinterpret_cast<const netDetect::BrcmEventData*>(event), context);
}

}  // namespace

ZORV_SIM_DEFINE_CONTROL_EXPORTS(BrcmSim, g_core)

// The raw bytes of the next adapter lists (null: the scenario's adapters again); a reset clears them.
ZORV_SIM_EXPORT int BrcmSimSetRawAdapterList(const void* bytes, unsigned size) {
    std::lock_guard<zs::Mutex> lock(g_rawListMutex);
    if (bytes == nullptr) {
        g_rawList.reset();
    } else {
        g_rawList.emplace(static_cast<const unsigned char*>(bytes), static_cast<const unsigned char*>(bytes) + size);
    }
    return 0;
}

// 1 while D3OPSInitialize was called more often than D3OPSUninitialize.
ZORV_SIM_EXPORT int BrcmSimInitialized() { return g_initialized.load() > 0 ? 1 : 0; }
// 1 while an event callback is registered.
ZORV_SIM_EXPORT int BrcmSimCallbackRegistered() { return g_core.Events().HasCallback() ? 1 : 0; }

namespace zorv::brcmsim {

// Writes the scenario's "api_version" (default 0x10000) when given a place for it.
long GetAPIVersion(uint32_t* version) {
    zs::FaultOutcome fault = Begin("D3OPSGetAPIVersion");
    if (fault.fails) return fault.result;
    if (!fault.nullOut && version != nullptr)
        *version = zs::Field<uint32_t>(g_core.Scenario().Snapshot(), "api_version", 0x10000u);
    return 0;
}

long Initialize() {
    zs::FaultOutcome fault = Begin("D3OPSInitialize");
    if (fault.fails) return fault.result;
    ++g_initialized;
    return 0;
}

long Uninitialize() {
    zs::FaultOutcome fault = Begin("D3OPSUninitialize");
    if (fault.fails) return fault.result;
    if (g_initialized.load() > 0) --g_initialized;
    g_core.Events().Drain();   // the library's event threads end before it may be unloaded
    return 0;
}

// Fills as many entries as the buffer size allows; offset 4 gets the scenario's "count"
// (default: the number of adapters), which may exceed what was written.
long GetAdapterList(netDetect::BrcmAdapterList* list, uint32_t* size) {
    uint32_t bytes = size != nullptr ? *size : 0;
    zs::FaultOutcome fault = Begin(
        "D3OPSGetAdapterList",
        {{"head", zs::HexBytes(list, list != nullptr ? kHeadBytes : 0)}, {"size", size != nullptr ? zs::Json(bytes) : zs::Json()}});
    if (fault.fails) return fault.result;
    zs::Json scenario = g_core.Scenario().Snapshot();
    // A 32-bit code, also when the scenario writes it unsigned (0x80004005 as 2147500037).
    long answer = static_cast<long>(static_cast<int32_t>(zs::Field<int64_t>(scenario, "adapter_list_result", 0)));
    if (fault.nullOut || list == nullptr || bytes < kHeadBytes) return answer;
    zs::Json adapters = Adapters(scenario);
    if (answer != 0) {
        PutU32(list, 4, 0);
        return answer;
    }
    if (std::optional<std::vector<unsigned char>> raw = RawList()) {
        std::memcpy(list, raw->data(), raw->size() < bytes ? raw->size() : bytes);
        return 0;
    }
    std::size_t room = (bytes - kHeadBytes) / kEntryBytes;
    auto* base = reinterpret_cast<unsigned char*>(list);
    for (std::size_t i = 0; i < adapters.size() && i < room; ++i)
        WriteEntry(base + kHeadBytes + i * kEntryBytes, adapters[i], i);
    PutU32(list, 4, zs::Field<uint32_t>(scenario, "count", static_cast<uint32_t>(adapters.size())));
    g_core.AfterOutput(fault);
    return 0;
}

// Offset 12 gets the adapter's "net_detect" (default 1).
long GetAdapterFeaturesEx(uint32_t handle, netDetect::BrcmAdapterFeatures* features) {
    zs::FaultOutcome fault = Begin(
        "D3OPSGetAdapterFeaturesEx",
        {{"handle", handle}, {"features", zs::HexBytes(features, features != nullptr ? kFeaturesReadBytes : 0)}});
    if (fault.fails) return fault.result;
    zs::Json adapter = FindAdapter(g_core.Scenario().Snapshot(), handle);
    if (adapter.is_null()) return kUnknownHandle;
    if (!fault.nullOut && features != nullptr) PutU32(features, 12, zs::Field<uint32_t>(adapter, "net_detect", 1));
    g_core.AfterOutput(fault);
    return 0;
}

long WifiSetNetDetectState(uint32_t handle, uint32_t enable, netDetect::BrcmNetDetectParams* params) {
    zs::FaultOutcome fault = Begin(
        "D3OPSWifiSetNetDetectState",
        {{"handle", handle}, {"enable", enable}, {"params", zs::HexBytes(params, params != nullptr ? 20 : 0)}});
    if (fault.fails) return fault.result;
    return FindAdapter(g_core.Scenario().Snapshot(), handle).is_null() ? kUnknownHandle : 0;
}

// Offset 4 gets the scenario's "wake_code" (default 0).
long WifiQueryWakeData(uint32_t handle, netDetect::BrcmWakeData* wakeData) {
    zs::FaultOutcome fault = Begin(
        "D3OPSWifiQueryWakeData",
        {{"handle", handle}, {"wake_data", zs::HexBytes(wakeData, wakeData != nullptr ? 16 : 0)}});
    if (fault.fails) return fault.result;
    zs::Json scenario = g_core.Scenario().Snapshot();
    if (FindAdapter(scenario, handle).is_null()) return kUnknownHandle;
    if (!fault.nullOut && wakeData != nullptr) PutU32(wakeData, 4, zs::Field<uint32_t>(scenario, "wake_code", 0));
    return 0;
}

// The registration record: offset 8 the callback, offset 16 its context. Replaces an
// earlier registration. The scenario's "event_on_register" (an event code) is delivered at
// once, on the caller's thread, before the call returns, as a library may report an adapter
// that is already bound.
long RegisterCallback(netDetect::BrcmCallbackRegistration* registration) {
    zs::FaultOutcome fault = Begin(
        "D3OPSRegisterCallback", {{"registration", zs::HexBytes(registration, registration != nullptr ? 24 : 0)}},
        true);
    if (fault.fails) return fault.result;
    if (registration == nullptr) return kUnknownHandle;
    EventCallbackFn callback;
    void* context;
    std::memcpy(&callback, reinterpret_cast<unsigned char*>(registration) + 8, sizeof callback);
    std::memcpy(&context, reinterpret_cast<unsigned char*>(registration) + 16, sizeof context);
    if (callback == nullptr) return kUnknownHandle;
    g_callback = callback;
    g_core.Events().SetCallback([callback, context](long code) { DeliverEvent(callback, context, code); });
    zs::Json scenario = g_core.Scenario().Snapshot();
    if (scenario.is_object() && scenario.contains("event_on_register") && scenario["event_on_register"].is_number())
        DeliverEvent(callback, context, scenario["event_on_register"].get<long>());
    g_core.DeliverOnCaller(fault);   // "event_on_caller": once the registration is stored
    g_core.AfterOutput(fault);
    return 0;
}

// Removes the registration of this callback; under the rule "wait_for_callbacks" it waits for a
// delivery in progress on another thread.
long DeregisterCallback(EventCallbackFn callback) {
    // The address in the byte form of the registration record's offset 8.
    zs::FaultOutcome fault =
        Begin("D3OPSDeregisterCallback", {{"callback", zs::HexBytes(&callback, sizeof callback)}});
    if (fault.fails) return fault.result;
    EventCallbackFn registered = g_callback.load();
    if (registered == nullptr || registered != callback) return kNotRegistered;
    if (fault.keepCallback) return 0;   // "keep_callback": answers as if, and goes on delivering
    g_core.Events().ClearCallback(fault.waitForCallbacks);
    g_callback = nullptr;
    return 0;
}

}  // namespace zorv::brcmsim
