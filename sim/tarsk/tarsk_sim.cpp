// tarsk_sim.cpp - the simulated TarskApi.dll: its entry points on the simulator core, the
// bookkeeping of the memory it hands out, and its control exports.
//
// Every entry point runs the prologue first (sim/common's journal, fault rule and delay, with
// the caller's COM apartment journaled; then the scenario's "hold" and the adapter's own rules),
// then answers from the scenario's model (tarsk_model.h). The library's own failure code is 87
// (ERROR_INVALID_PARAMETER): for an adapter identifier the scenario does not know, a null
// record or out pointer, a FreeListMemory of a pointer it does not own (null, foreign or
// already freed) and a DeregisterHalvexCallback of a function that is not registered. The two
// support queries answer 0 for an unknown adapter. Lists and wake data are allocated with
// malloc and tracked until they come back through FreeListMemory; Reset() starts a new count,
// and a later free of memory handed out before it is accepted without being counted. A list or
// wake data is allocated with exactly the bytes it claims (the entries of its Count, the packet
// of its PacketLength), so that a read past them is a read past the allocation. Instead of the
// scenario's model, a test may hand over the raw bytes of the next lists, wake data and TCP/IP
// records (TarskSimSetRawRecord): they are then allocated, or copied, exactly as given.
#include "tarsk_sim.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "sim_common/microsoft_throw.h"
#include "sim_common/simulator_core.h"
#include "sim_common/system.h"
#include "tarsk_model.h"

namespace zorv::tarsksim {

namespace {

using zorv::sim::Mutex;

constexpr long kInvalidParameter = 87;

zorv::sim::SimulatorCore g_core("ZORV_TARSK_SIM_SCENARIO", "ZORV_TARSK_SIM");

// ---- the model of the current scenario ----
Mutex g_modelMutex;
std::shared_ptr<const Model> g_model = std::make_shared<Model>();

std::shared_ptr<const Model> CurrentModel() {
    std::lock_guard<Mutex> lock(g_modelMutex);
    return g_model;
}

// ---- the memory handed out ----
enum class Kind { List, WakeData };

class Allocations {
public:
    void* Allocate(std::size_t bytes, Kind kind) {
        void* memory = std::calloc(1, bytes);
        if (memory == nullptr) return nullptr;
        std::lock_guard<Mutex> lock(mutex_);
        outstanding_[memory] = kind;
        freed_.erase(memory);   // the heap may hand an address out again
        stale_.erase(memory);
        ++handedOut_;
        return memory;
    }
    // What the pointer is: "list", "wake", "stale" (handed out before the last reset),
    // "double" (already freed), "unknown" or "null". Frees it when it is ours.
    std::string Release(void* memory) {
        std::lock_guard<Mutex> lock(mutex_);
        if (memory == nullptr) {
            ++invalidFrees_;
            return "null";
        }
        auto it = outstanding_.find(memory);
        if (it != outstanding_.end()) {
            std::string kind = it->second == Kind::List ? "list" : "wake";
            outstanding_.erase(it);
            freed_.insert(memory);
            std::free(memory);
            return kind;
        }
        if (stale_.erase(memory) > 0) {
            std::free(memory);
            return "stale";
        }
        if (freed_.count(memory) > 0) {
            ++doubleFrees_;
            return "double";
        }
        ++invalidFrees_;
        return "unknown";
    }
    // Peeks at what Release would say, without changing anything.
    std::string KindOf(void* memory) {
        std::lock_guard<Mutex> lock(mutex_);
        if (memory == nullptr) return "null";
        auto it = outstanding_.find(memory);
        if (it != outstanding_.end()) return it->second == Kind::List ? "list" : "wake";
        if (stale_.count(memory) > 0) return "stale";
        return freed_.count(memory) > 0 ? "double" : "unknown";
    }
    void StartNewCount() {
        std::lock_guard<Mutex> lock(mutex_);
        for (const auto& entry : outstanding_) stale_.insert(entry.first);
        outstanding_.clear();
        freed_.clear();
        handedOut_ = doubleFrees_ = invalidFrees_ = 0;
    }
    unsigned Outstanding(const char* kind) {
        std::lock_guard<Mutex> lock(mutex_);
        unsigned count = 0;
        for (const auto& entry : outstanding_) {
            bool match = kind == nullptr || (std::strcmp(kind, "list") == 0 && entry.second == Kind::List) ||
                         (std::strcmp(kind, "wake") == 0 && entry.second == Kind::WakeData);
            count += match ? 1 : 0;
        }
        return count;
    }
    unsigned HandedOut() { return Locked(handedOut_); }
    unsigned DoubleFrees() { return Locked(doubleFrees_); }
    unsigned InvalidFrees() { return Locked(invalidFrees_); }

private:
    unsigned Locked(const unsigned& value) {
        std::lock_guard<Mutex> lock(mutex_);
        return value;
    }
    Mutex mutex_;
    std::map<void*, Kind> outstanding_;
    std::set<void*> freed_;
    std::set<void*> stale_;
    unsigned handedOut_ = 0, doubleFrees_ = 0, invalidFrees_ = 0;
};
Allocations g_allocations;

// ---- raw records a test hands over in place of the model's ----
class RawRecords {
public:
    // kind "list", "wake" or "tcpip"; null bytes go back to the model. False for another kind.
    bool Set(const char* kind, const void* bytes, std::size_t size) {
        std::optional<std::vector<uint8_t>>* slot = Slot(kind);
        if (slot == nullptr) return false;
        std::lock_guard<Mutex> lock(mutex_);
        if (bytes == nullptr) {
            slot->reset();
        } else {
            const auto* first = static_cast<const uint8_t*>(bytes);
            slot->emplace(first, first + size);
        }
        return true;
    }
    std::optional<std::vector<uint8_t>> Get(const char* kind) {
        std::optional<std::vector<uint8_t>>* slot = Slot(kind);
        std::lock_guard<Mutex> lock(mutex_);
        return slot != nullptr ? *slot : std::nullopt;
    }
    void Clear() {
        std::lock_guard<Mutex> lock(mutex_);
        list_.reset();
        wake_.reset();
        tcpip_.reset();
    }

private:
    std::optional<std::vector<uint8_t>>* Slot(const char* kind) {
        if (kind == nullptr) return nullptr;
        if (std::strcmp(kind, "list") == 0) return &list_;
        if (std::strcmp(kind, "wake") == 0) return &wake_;
        if (std::strcmp(kind, "tcpip") == 0) return &tcpip_;
        return nullptr;
    }
    Mutex mutex_;
    std::optional<std::vector<uint8_t>> list_, wake_, tcpip_;
};
RawRecords g_raw;

// A record the library allocates with exactly these bytes.
void* AllocateRaw(const std::vector<uint8_t>& bytes, Kind kind) {
    void* memory = g_allocations.Allocate(bytes.empty() ? 1 : bytes.size(), kind);
    if (memory != nullptr && !bytes.empty()) std::memcpy(memory, bytes.data(), bytes.size());
    return memory;
}

// The COM apartment of the calling thread, as the journal names it.
const char* ApartmentOfCaller() { return zorv::sim::system::CallerApartment(); }

// ---- the registered event callback ----
Mutex g_callbackMutex;
EventCallback g_registeredCallback = nullptr;

// Calls of each adapter's entry points since the last reset, for the adapters' own rules.
Mutex g_adapterCallsMutex;
std::map<std::pair<uint32_t, std::string>, unsigned> g_adapterCalls;

// Installs the hooks once, before the first entry point or control export runs.
struct Wiring {
    Wiring() {
        g_core.SetScenarioRules("TarskApi.dll", ScenarioSchema(), zorv::sim::kScenarioFailureCode);
        g_core.SetLoadHook([](const Json& scenario) {
            auto model = std::make_shared<Model>(ParseModel(scenario));
            std::lock_guard<Mutex> lock(g_modelMutex);
            g_model = std::move(model);
        });
        g_core.SetResetHook([] {
            g_allocations.StartNewCount();
            {
                std::lock_guard<Mutex> lock(g_adapterCallsMutex);
                g_adapterCalls.clear();
            }
            g_raw.Clear();
        });
    }
} g_wiring;

unsigned CountAdapterCall(uint32_t adapterId, const char* name) {
    std::lock_guard<Mutex> lock(g_adapterCallsMutex);
    return ++g_adapterCalls[{adapterId, name}];
}

// The scenario's "throw" or "throw_microsoft" for this entry point, if any: a text is thrown
// as a character-string pointer, a number as an int; "throw_microsoft" throws as the real
// library (built with Microsoft's compiler) does, through Microsoft's runtime.
void ThrowIfAsked(const char* name) {
    static char thrownText[256];
    Json scenario = g_core.Scenario().Snapshot();
    if (!scenario.is_object()) return;
    for (bool microsoft : {false, true}) {
        const char* key = microsoft ? "throw_microsoft" : "throw";
        if (!scenario.contains(key) || !scenario[key].is_object() || !scenario[key].contains(name)) continue;
        const Json& what = scenario[key][name];
        if (what.is_number()) {
            if (microsoft) zorv::sim::ThrowMicrosoftInt(what.get<int>());
            throw what.get<int>();
        }
        std::snprintf(thrownText, sizeof thrownText, "%s", what.is_string() ? what.get<std::string>().c_str() : "");
        if (microsoft) zorv::sim::ThrowMicrosoftText(thrownText);
        throw static_cast<const char*>(thrownText);
    }
}

// The prologue of every entry point: sim/common's (journal with the caller's apartment, fault
// rule, delay, hold), then, for a per-adapter call that the global rule lets through, the rule
// of the adapter's own (delay, hold, result, null_out), whose window counts every call of that
// adapter to that entry point.
zorv::sim::FaultOutcome Enter(const char* name, Json args = Json::object(),
                              std::optional<uint32_t> adapterId = std::nullopt, bool deliversEventItself = false) {
    args["apartment"] = ApartmentOfCaller();
    zorv::sim::FaultOutcome outcome = g_core.Enter(name, std::move(args), deliversEventItself);
    if (outcome.scenarioRefused) return outcome;
    ThrowIfAsked(name);
    std::shared_ptr<const Model> model = CurrentModel();
    if (!adapterId) return outcome;
    unsigned adapterCall = CountAdapterCall(*adapterId, name);
    if (outcome.fails || outcome.nullOut) return outcome;
    const AdapterModel* adapter = model->Find(*adapterId);
    if (adapter == nullptr) return outcome;
    auto own = adapter->faults.find(name);
    if (own == adapter->faults.end() || !InWindow(own->second, adapterCall)) return outcome;
    const zorv::sim::FaultRule& rule = own->second;
    if (rule.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(rule.delayMs));
    if (rule.hold) g_core.Holds().Hold();
    outcome.fails = rule.result.has_value();
    outcome.result = rule.result.value_or(0);
    outcome.nullOut = rule.nullOut;
    return outcome;
}

// ---- journal helpers ----
uint64_t Address(const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); }

Json AdapterArgs(uint32_t adapter) { return Json{{"adapter", adapter}}; }

void AddHeader(Json& args, const void* header) {
    args["header"] = zorv::sim::HexBytes(header, layout::kHeaderBytes);
    if (header != nullptr) {
        args["header_version"] = Load<uint32_t>(header, layout::kHeaderVersion);
        args["header_size"] = Load<uint32_t>(header, layout::kHeaderSize);
    }
}

// The arguments of a per-adapter call with a header and a record of `bytes` bytes.
Json RecordCallArgs(uint32_t adapter, const void* header, const void* record, std::size_t bytes) {
    Json args = AdapterArgs(adapter);
    AddHeader(args, header);
    args["record"] = zorv::sim::HexBytes(record, bytes);
    return args;
}

std::string MacText(const uint8_t* mac) {
    char text[18];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return text;
}

// Writes text, zero-terminated and cut to fit, into the field at `offset` of `capacity` bytes.
void CopyText(void* record, std::size_t offset, std::size_t capacity, const std::string& text) {
    char* destination = static_cast<char*>(record) + offset;
    std::size_t count = text.size() < capacity - 1 ? text.size() : capacity - 1;
    std::memcpy(destination, text.data(), count);
    destination[count] = '\0';
}

// The common shape of a per-adapter call that fills a record or an out value: prologue, then
// `fill(adapter)` unless a fault answers, the out pointer is to be left alone, or the adapter
// or the pointer is not there.
template <typename Fill>
long Serve(const char* name, Json args, uint32_t adapterId, const void* out, Fill fill) {
    zorv::sim::FaultOutcome fault = Enter(name, std::move(args), adapterId);
    if (fault.fails) return fault.result;
    if (fault.nullOut) return 0;
    std::shared_ptr<const Model> model = CurrentModel();
    const AdapterModel* adapter = model->Find(adapterId);
    if (adapter == nullptr || out == nullptr) return kInvalidParameter;
    fill(*adapter);
    g_core.AfterOutput(fault);
    return 0;
}

long StateQuery(const char* name, uint32_t adapterId, uint32_t* out, uint32_t AdapterModel::*field) {
    Json args = AdapterArgs(adapterId);
    args["out_null"] = out == nullptr;
    return Serve(name, std::move(args), adapterId, out, [&](const AdapterModel& adapter) { *out = adapter.*field; });
}

long SupportQuery(const char* name, uint32_t adapterId, uint32_t AdapterModel::*field) {
    zorv::sim::FaultOutcome fault = Enter(name, AdapterArgs(adapterId), adapterId);
    if (fault.scenarioRefused) return 0;   // the answer is a truth value: not supported
    if (fault.fails) return fault.result;
    const AdapterModel* adapter = CurrentModel()->Find(adapterId);
    return adapter != nullptr ? static_cast<long>(adapter->*field) : 0;
}

}  // namespace

// ---- entry points ----

long WifiGetAdapterList(void* header, void** list) {
    Json args = Json::object();
    AddHeader(args, header);
    args["out_null"] = list == nullptr;
    zorv::sim::FaultOutcome fault = Enter("WifiGetAdapterList", std::move(args));
    if (fault.fails) return fault.result;
    if (fault.nullOut) return 0;
    if (list == nullptr) return kInvalidParameter;
    if (std::optional<std::vector<uint8_t>> raw = g_raw.Get("list")) {
        void* result = AllocateRaw(*raw, Kind::List);
        if (result == nullptr) return 8;
        *list = result;
        return 0;
    }
    std::shared_ptr<const Model> model = CurrentModel();
    uint32_t count = model->listCount ? *model->listCount : static_cast<uint32_t>(model->adapters.size());
    if (model->emptyListWindow && InWindow(*model->emptyListWindow, fault.callNumber)) count = 0;
    void* result = g_allocations.Allocate(layout::kListEntries + std::size_t{count} * layout::kEntryBytes, Kind::List);
    if (result == nullptr) return 8;
    Store<uint32_t>(result, layout::kListCount, count);
    for (std::size_t i = 0; i < model->adapters.size() && i < count; ++i) {
        std::size_t entry = layout::kListEntries + i * layout::kEntryBytes;
        Store<uint32_t>(result, entry + layout::kEntryAdapterId, model->adapters[i].id);
        Store<uint32_t>(result, entry + layout::kEntryAdapterType, model->adapters[i].type);
    }
    *list = result;
    g_core.AfterOutput(fault);
    return 0;
}

long FreeListMemory(void* memory) {
    zorv::sim::FaultOutcome fault =
        Enter("FreeListMemory", {{"pointer", Address(memory)}, {"kind", g_allocations.KindOf(memory)}});
    if (fault.fails) return fault.result;
    if (fault.keepMemory) return 0;   // "keep_memory": accepted, and kept (still outstanding)
    std::string kind = g_allocations.Release(memory);
    return kind == "list" || kind == "wake" || kind == "stale" ? 0 : kInvalidParameter;
}

long WifiIsNetDetectSupported(uint32_t adapter) {
    return SupportQuery("WifiIsNetDetectSupported", adapter, &AdapterModel::netDetect);
}

long WifiIsRemoteWakeSupported(uint32_t adapter) {
    return SupportQuery("WifiIsRemoteWakeSupported", adapter, &AdapterModel::remoteWake);
}

long GetAdapterFeatures(uint32_t adapterId, void* features) {
    Json args = AdapterArgs(adapterId);
    args["record"] = zorv::sim::HexBytes(features, layout::kFeaturesBytes);
    return Serve("GetAdapterFeatures", std::move(args), adapterId, features, [&](const AdapterModel& adapter) {
        Store<uint32_t>(features, layout::kFeaturesWoWLANCapable, adapter.wowlan);
    });
}

long GetAdapterFeaturesEx(uint32_t adapterId, void* features) {
    Json args = AdapterArgs(adapterId);
    args["record_null"] = features == nullptr;
    // The extended record's format is the library's own; the simulator leaves it untouched.
    return Serve("GetAdapterFeaturesEx", std::move(args), adapterId, features, [](const AdapterModel&) {});
}

long WifiSetNetDetectState(uint32_t adapterId, uint32_t state, void* header, void* params) {
    Json args = AdapterArgs(adapterId);
    args["state"] = state;
    AddHeader(args, header);
    args["params"] = zorv::sim::HexBytes(params, layout::kNetDetectParamsBytes);
    if (params != nullptr) {
        args["scan_interval"] = Load<uint32_t>(params, layout::kScanInterval);
        args["wait_period"] = Load<uint32_t>(params, layout::kWaitPeriod);
        args["enable_a"] = Load<uint32_t>(params, layout::kEnableA);
        args["enable_b"] = Load<uint32_t>(params, layout::kEnableB);
    }
    return Serve("WifiSetNetDetectState", std::move(args), adapterId, params, [](const AdapterModel&) {});
}

long WifiQueryWakeData(uint32_t adapterId, void* header, void** wakeData) {
    Json args = AdapterArgs(adapterId);
    AddHeader(args, header);
    args["out_null"] = wakeData == nullptr;
    return Serve("WifiQueryWakeData", std::move(args), adapterId, wakeData, [&](const AdapterModel& adapter) {
        if (std::optional<std::vector<uint8_t>> raw = g_raw.Get("wake")) {
            if (void* data = AllocateRaw(*raw, Kind::WakeData)) *wakeData = data;
            return;
        }
        const WakeModel& wake = CurrentModel()->WakeOf(adapter);
        uint32_t length = wake.packetLength ? *wake.packetLength : static_cast<uint32_t>(wake.packet.size());
        void* data = g_allocations.Allocate(layout::kWakePacket + length, Kind::WakeData);
        if (data == nullptr) return;
        Store<uint32_t>(data, layout::kWakeCode, wake.code);
        Store<uint32_t>(data, layout::kWakeSize1, wake.size1);
        Store<uint32_t>(data, layout::kWakeSize2, wake.size2);
        Store<uint32_t>(data, layout::kWakePacketLength, length);
        const std::size_t copied = length < wake.packet.size() ? length : wake.packet.size();
        if (copied > 0) std::memcpy(static_cast<unsigned char*>(data) + layout::kWakePacket, wake.packet.data(), copied);
        *wakeData = data;
    });
}

long RegisterHalvexCallback(void* registration) {
    Json args = Json::object();
    args["registration"] = zorv::sim::HexBytes(registration, layout::kRegistrationBytes);
    EventCallback callback = nullptr;
    void* context = nullptr;   // the registration lives only for the call
    if (registration != nullptr) {
        callback = Load<EventCallback>(registration, layout::kRegistrationCallback);
        context = Load<void*>(registration, layout::kRegistrationContext);
        args["callback"] = Address(reinterpret_cast<const void*>(callback));
        args["context"] = Address(context);
    }
    zorv::sim::FaultOutcome fault = Enter("RegisterHalvexCallback", std::move(args), std::nullopt, true);
    if (fault.fails) return fault.result;
    if (callback == nullptr) return kInvalidParameter;
    {
        std::lock_guard<Mutex> lock(g_callbackMutex);
        g_registeredCallback = callback;
    }
    g_core.Events().SetCallback([callback, context](long code) {
        g_core.Journal().Record("event", {{"code", code}});
        unsigned char event[layout::kEventBytes] = {};
        Store<uint32_t>(event, layout::kEventCode, static_cast<uint32_t>(code));
        callback(reinterpret_cast<const netDetect::WifiEventData*>(event), context);
    });
    g_core.DeliverOnCaller(fault);   // "event_on_caller": once the registration is stored
    g_core.AfterOutput(fault);
    return 0;
}

long DeregisterHalvexCallback(EventCallback callback) {
    bool matches;
    {
        std::lock_guard<Mutex> lock(g_callbackMutex);
        matches = callback != nullptr && callback == g_registeredCallback;
    }
    zorv::sim::FaultOutcome fault =
        Enter("DeregisterHalvexCallback",
              {{"callback", Address(reinterpret_cast<const void*>(callback))}, {"matches", matches}});
    if (fault.fails) return fault.result;
    if (!matches) return kInvalidParameter;
    if (fault.keepCallback) return 0;   // "keep_callback": answers as if, and goes on delivering
    g_core.Events().ClearCallback(fault.waitForCallbacks);
    std::lock_guard<Mutex> lock(g_callbackMutex);
    g_registeredCallback = nullptr;
    return 0;
}

long WifiGetTcpipConfigInfo(uint32_t adapterId, void* header, void* info) {
    Json args = RecordCallArgs(adapterId, header, info, layout::kTcpipBytes);
    return Serve("WifiGetTcpipConfigInfo", std::move(args), adapterId, info, [&](const AdapterModel& adapter) {
        if (std::optional<std::vector<uint8_t>> raw = g_raw.Get("tcpip")) {
            std::memcpy(info, raw->data(), raw->size() < layout::kTcpipBytes ? raw->size() : layout::kTcpipBytes);
            return;
        }
        Store<uint32_t>(info, layout::kIpInfoValue, adapter.ipInfo);
        CopyText(info, layout::kIpAddressText, layout::kIpAddressTextBytes, adapter.ip);
        CopyText(info, layout::kGatewayText, layout::kGatewayTextBytes, adapter.gateway);
        // A library that fills a text field to its end, without a terminating zero.
        auto* bytes = static_cast<unsigned char*>(info);
        if (adapter.ipUnterminated) std::memset(bytes + layout::kIpAddressText, '1', layout::kIpAddressTextBytes);
        if (adapter.gatewayUnterminated) std::memset(bytes + layout::kGatewayText, '1', layout::kGatewayTextBytes);
    });
}

long WifiGetDeviceInfo(uint32_t adapterId, void* header, void* info) {
    Json args = RecordCallArgs(adapterId, header, info, layout::kDeviceInfoBytes);
    return Serve("WifiGetDeviceInfo", std::move(args), adapterId, info, [&](const AdapterModel& adapter) {
        std::memcpy(static_cast<unsigned char*>(info) + layout::kDeviceMac, adapter.mac, 6);
    });
}

long WifiSetRemoteWakeConfiguration(uint32_t adapterId, void* header, void* block) {
    Json args = AdapterArgs(adapterId);
    AddHeader(args, header);
    args["block"] = zorv::sim::HexBytes(block, layout::kRemoteWakeConfigBytes);
    if (block != nullptr) args["config_type"] = Load<uint16_t>(block, layout::kConfigType);
    return Serve("WifiSetRemoteWakeConfiguration", std::move(args), adapterId, block, [](const AdapterModel&) {});
}

long WifiSetRemoteWakeArpOffload(uint32_t adapterId, void* header, void* info) {
    Json args = RecordCallArgs(adapterId, header, info, layout::kArpBytes);
    if (info != nullptr) {
        const auto* bytes = static_cast<const uint8_t*>(info);
        const uint8_t* ip = bytes + layout::kArpIp;
        char text[16];
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", ip[0], ip[1], ip[2], ip[3]);
        args["enable"] = Load<uint16_t>(info, layout::kArpEnable);
        args["ip"] = text;
        args["mac"] = MacText(bytes + layout::kArpMac);
    }
    return Serve("WifiSetRemoteWakeArpOffload", std::move(args), adapterId, info, [](const AdapterModel&) {});
}

long WifiGetRemoteWakeVersionInfo(uint32_t adapterId, void* header, void* info) {
    Json args = RecordCallArgs(adapterId, header, info, layout::kVersionInfoBytes);
    return Serve("WifiGetRemoteWakeVersionInfo", std::move(args), adapterId, info, [&](const AdapterModel& adapter) {
        Store<uint32_t>(info, layout::kArpVersion, adapter.arpVersion);
        Store<uint32_t>(info, layout::kBlobVersion, adapter.blobVersion);
    });
}

long GetAssociationStatus(uint32_t adapter, uint32_t* status) {
    return StateQuery("GetAssociationStatus", adapter, status, &AdapterModel::associated);
}
long GetAdapterState(uint32_t adapter, uint32_t* state) {
    return StateQuery("GetAdapterState", adapter, state, &AdapterModel::adapterState);
}
long GetHwRadioState(uint32_t adapter, uint32_t* state) {
    return StateQuery("GetHwRadioState", adapter, state, &AdapterModel::hwRadio);
}
long GetRadioState(uint32_t adapter, uint32_t* state) {
    return StateQuery("GetRadioState", adapter, state, &AdapterModel::radio);
}

long GetAdapterHWStatus(uint64_t* slot) {
    zorv::sim::FaultOutcome fault = Enter("GetAdapterHWStatus", {{"slot", Address(slot)}});
    if (fault.fails) return fault.result;
    if (fault.nullOut) return 0;
    if (slot == nullptr) return kInvalidParameter;
    *slot = CurrentModel()->hwStatus;
    return 0;
}

long UninitializeTarskApi() {
    zorv::sim::FaultOutcome fault = Enter("UninitializeTarskApi");
    if (fault.fails) return fault.result;
    g_core.Events().Drain();   // the library's event threads end before it may be unloaded
    return 0;
}


}  // namespace zorv::tarsksim

// ---- control exports (only tests look them up) ----
using zorv::tarsksim::g_allocations;
using zorv::tarsksim::g_core;

ZORV_SIM_DEFINE_CONTROL_EXPORTS(TarskSim, g_core)

// Lists and wake data handed out since the last reset and not yet given back; kind "list",
// "wake" or null for both.
ZORV_SIM_EXPORT unsigned TarskSimOutstanding(const char* kind) { return g_allocations.Outstanding(kind); }
// The raw bytes of the next records of `kind` ("list", "wake" or "tcpip"), in place of the
// scenario's model, until a reset or a call with null bytes: 0, or -1 for another kind.
ZORV_SIM_EXPORT int TarskSimSetRawRecord(const char* kind, const void* bytes, unsigned size) {
    return zorv::tarsksim::g_raw.Set(kind, bytes, size) ? 0 : -1;
}
// Lists and wake data handed out since the last reset.
ZORV_SIM_EXPORT unsigned TarskSimHandedOut() { return g_allocations.HandedOut(); }
// FreeListMemory calls on memory already given back, since the last reset.
ZORV_SIM_EXPORT unsigned TarskSimDoubleFrees() { return g_allocations.DoubleFrees(); }
// FreeListMemory calls on null or on memory the library never handed out, since the last reset.
ZORV_SIM_EXPORT unsigned TarskSimInvalidFrees() { return g_allocations.InvalidFrees(); }
// 1 while an event callback is registered.
ZORV_SIM_EXPORT int TarskSimCallbackRegistered() { return g_core.Events().HasCallback() ? 1 : 0; }
