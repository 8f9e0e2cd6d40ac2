// tarsk_model.cpp - reading the simulated library's machine from a scenario document.
#include "tarsk_model.h"

#include <cctype>

#include "sim_common/scenario.h"

namespace zorv::tarsksim {

namespace {

// A 32-bit field given as a number or a truth value; absent or of another type: fallback.
uint32_t U32(const Json& object, const char* key, uint32_t fallback) {
    if (!object.is_object()) return fallback;
    auto it = object.find(key);
    if (it == object.end()) return fallback;
    if (it->is_boolean()) return it->get<bool>() ? 1u : 0u;
    // Unsigned values are taken first because is_number_integer is true for them too, which leaves
    // the negative ones to the next test. Both casts keep the low 32 bits: 4294967296 becomes 0
    // and -1 becomes 4294967295. A fractional number matches neither and gives the fallback.
    if (it->is_number_unsigned()) return static_cast<uint32_t>(it->get<uint64_t>());
    if (it->is_number_integer()) return static_cast<uint32_t>(it->get<int64_t>());
    return fallback;
}

// Pairs up hex digits, with high holding the first digit of a pair or -1 between pairs. White
// space is skipped even inside a pair, so "4 5" is the single byte 0x45.
std::vector<uint8_t> HexToBytes(const std::string& text) {
    std::vector<uint8_t> bytes;
    int high = -1;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                    : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                    : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                : -1;
        // One foreign character discards the whole text, so callers never get a partial result.
        if (digit < 0) return {};
        if (high < 0) {
            high = digit;
        } else {
            // For "a3" this is 10 * 16 + 3 = 163.
            bytes.push_back(static_cast<uint8_t>(high * 16 + digit));
            high = -1;
        }
    }
    // A digit left without its partner makes the text malformed: "abc" gives no bytes at all.
    return high < 0 ? bytes : std::vector<uint8_t>{};
}

WakeModel ParseWake(const Json& object) {
    WakeModel wake;
    wake.code = U32(object, "code", wake.code);
    wake.size1 = U32(object, "size1", wake.size1);
    wake.size2 = U32(object, "size2", wake.size2);
    wake.packet = HexToBytes(zorv::sim::Field<std::string>(object, "packet", ""));
    // Kept apart from the packet so that a scenario can claim a length its bytes do not have: two
    // packet bytes with packet_length 10 make a record that claims 10, the last eight of them
    // zero. Without the key the packet's own size is used.
    if (object.contains("packet_length")) wake.packetLength = U32(object, "packet_length", 0);
    return wake;
}

AdapterModel ParseAdapter(const Json& object, uint32_t index) {
    AdapterModel adapter;
    adapter.id = U32(object, "id", index + 1);
    adapter.type = U32(object, "type", adapter.type);
    adapter.netDetect = U32(object, "net_detect", adapter.netDetect);
    adapter.remoteWake = U32(object, "remote_wake", adapter.remoteWake);
    adapter.wowlan = U32(object, "wowlan", adapter.wowlan);
    adapter.adapterState = U32(object, "adapter_state", adapter.adapterState);
    adapter.hwRadio = U32(object, "hw_radio", adapter.hwRadio);
    adapter.radio = U32(object, "radio", adapter.radio);
    adapter.associated = U32(object, "associated", adapter.associated);
    adapter.ipInfo = U32(object, "ip_info", adapter.ipInfo);
    adapter.ip = zorv::sim::Field<std::string>(object, "ip", adapter.ip);
    adapter.gateway = zorv::sim::Field<std::string>(object, "gateway", adapter.gateway);
    adapter.ipUnterminated = U32(object, "ip_unterminated", 0) != 0;
    adapter.gatewayUnterminated = U32(object, "gateway_unterminated", 0) != 0;
    ParseMac(zorv::sim::Field<std::string>(object, "mac", ""), adapter.mac);
    adapter.arpVersion = U32(object, "arp_version", adapter.arpVersion);
    adapter.blobVersion = U32(object, "blob_version", adapter.blobVersion);
    if (object.is_object() && object.contains("wake")) adapter.wake = ParseWake(object["wake"]);
    if (object.is_object() && object.contains("faults") && object["faults"].is_object()) {
        for (auto it = object["faults"].begin(); it != object["faults"].end(); ++it)
            adapter.faults[it.key()] = zorv::sim::FaultTable::ParseRule(it.value());
    }
    return adapter;
}

}  // namespace

// With duplicate identifiers the first adapter wins. The pointer leads into the adapters vector,
// so it is valid only while this model lives and the vector is unchanged.
const AdapterModel* Model::Find(uint32_t id) const {
    for (const AdapterModel& adapter : adapters)
        if (adapter.id == id) return &adapter;
    return nullptr;
}

Model ParseModel(const Json& scenario) {
    Model model;
    if (!scenario.is_object()) return model;
    if (scenario.contains("adapters") && scenario["adapters"].is_array()) {
        model.adapters.clear();
        uint32_t index = 0;
        for (const Json& adapter : scenario["adapters"]) model.adapters.push_back(ParseAdapter(adapter, index++));
    }
    if (scenario.contains("list_count")) model.listCount = U32(scenario, "list_count", 0);
    if (scenario.contains("wake")) model.wake = ParseWake(scenario["wake"]);
    if (scenario.contains("hw_status") && scenario["hw_status"].is_number())
        model.hwStatus = scenario["hw_status"].get<uint64_t>();
    const Json faults = scenario.value("faults", Json::object());
    if (faults.is_object()) {
        for (auto it = faults.begin(); it != faults.end(); ++it) {
            const Json& rule = it.value();
            if (it.key() == "WifiGetAdapterList" && zorv::sim::Field<bool>(rule, "empty_list", false))
                model.emptyListWindow = zorv::sim::FaultTable::ParseRule(rule);
        }
    }
    return model;
}

Json ScenarioSchema() {
    static const char* const kEntryPoints[] = {
        "WifiGetAdapterList", "FreeListMemory", "WifiIsNetDetectSupported", "WifiIsRemoteWakeSupported",
        "GetAdapterFeatures", "GetAdapterFeaturesEx", "WifiSetNetDetectState", "WifiQueryWakeData",
        "RegisterHalvexCallback", "DeregisterHalvexCallback", "WifiGetTcpipConfigInfo", "WifiGetDeviceInfo",
        "WifiSetRemoteWakeConfiguration", "WifiSetRemoteWakeArpOffload", "WifiGetRemoteWakeVersionInfo",
        "GetAssociationStatus", "GetAdapterState", "GetHwRadioState", "GetRadioState", "GetAdapterHWStatus",
        "UninitializeTarskApi"};
    const Json rule = {{"result", "code"}, {"skip", "uint32"}, {"calls", "uint32"}, {"delay_ms", "uint32"},
                       {"null_out", "bool"}, {"hold", "bool"}};
    Json faults = Json::object();
    for (const char* name : kEntryPoints) faults[name] = rule;
    Json throws = Json::object();   // "throw", "throw_microsoft": a text or a number per entry point
    for (const char* name : kEntryPoints) throws[name] = "string|code";
    Json adapterFaults = faults;   // an adapter's own rules know none of those below
    for (const char* name : kEntryPoints) {
        faults[name]["hold_after_output"] = "bool";
        faults[name]["event_on_caller"] = "code";
        faults[name]["leave_thread"] = "bool";
    }
    faults["FreeListMemory"]["keep_memory"] = "bool";
    faults["DeregisterHalvexCallback"]["keep_callback"] = "bool";
    faults["WifiGetAdapterList"]["empty_list"] = "bool";
    faults["DeregisterHalvexCallback"]["wait_for_callbacks"] = "bool";
    const Json wake = {{"code", "uint32"}, {"size1", "uint32"}, {"size2", "uint32"}, {"packet", "hex"},
                       {"packet_length", "uint32"}};
    const char* const flag = "uint32|bool";   // read as a number; true and false are 1 and 0
    const Json adapter = {
        {"id", "uint32"},          {"type", "uint32"},        {"net_detect", flag},      {"remote_wake", flag},
        {"wowlan", flag},          {"adapter_state", flag},   {"hw_radio", flag},        {"radio", flag},
        {"associated", flag},      {"ip_info", "uint32"},     {"ip", "string"},          {"gateway", "string"},
        {"ip_unterminated", flag}, {"gateway_unterminated", flag}, {"mac", "mac"},       {"arp_version", "uint32"},
        {"blob_version", "uint32"}, {"wake", wake},           {"faults", adapterFaults}};
    return {{"adapters", Json::array({adapter})}, {"list_count", "uint32"}, {"wake", wake},
            {"hw_status", "uint64"}, {"faults", faults}, {"throw", throws}, {"throw_microsoft", throws}};
}

// With skip 2 and calls 3 the window covers calls 3, 4 and 5; with calls 0 it never ends.
bool InWindow(const zorv::sim::FaultRule& rule, unsigned callNumber) {
    if (callNumber <= rule.skip) return false;
    return rule.calls == 0 || callNumber <= rule.skip + rule.calls;
}

bool ParseMac(const std::string& text, uint8_t out[6]) {
    std::string digits;
    for (char c : text)
        if (c != ':' && c != '-') digits += c;
    // Separators are dropped wherever they stand, so only the twelve remaining characters count.
    // The length is checked before decoding because HexToBytes accepts any even number of digits.
    std::vector<uint8_t> bytes = digits.size() == 12 ? HexToBytes(digits) : std::vector<uint8_t>{};
    // Catches twelve characters that include a non-hex one or white space, which decode to fewer
    // than six bytes.
    if (bytes.size() != 6) return false;
    // Nothing is written to out before every check has passed; ParseAdapter relies on this to keep
    // its default.
    for (int i = 0; i < 6; ++i) out[i] = bytes[i];
    return true;
}

}  // namespace zorv::tarsksim
