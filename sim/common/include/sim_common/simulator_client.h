// simulator_client.h - the test side of a simulator's control exports (header-only).
//
// A test opens the simulator DLL by path (taking a reference of its own, so that the DLL and
// its state stay loaded while the module loads and unloads it), then calls the standard
// control exports of ZORV_SIM_DEFINE_CONTROL_EXPORTS through their prefix. Loading goes
// through the module's platform layer, so tests need no windows.h. Used only by tests.
#ifndef ZORV_SIM_COMMON_SIMULATOR_CLIENT_H
#define ZORV_SIM_COMMON_SIMULATOR_CLIENT_H

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/platform.h"
#include "sim_common/scenario_schema.h"

namespace zorv::sim {

using Json = nlohmann::json;

// Bytes of a HexBytes string ("null" or malformed text gives no bytes).
inline std::vector<uint8_t> DecodeHex(const std::string& text) {
    std::vector<uint8_t> bytes;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    if (text.size() % 2 != 0) return bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int high = digit(text[i]), low = digit(text[i + 1]);
        if (high < 0 || low < 0) return {};
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return bytes;
}

// Little-endian 32-bit field at `offset` (0 when the bytes are too short).
inline uint32_t ReadU32(const std::vector<uint8_t>& bytes, std::size_t offset) {
    if (offset + 4 > bytes.size()) return 0;
    return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 | uint32_t(bytes[offset + 2]) << 16 |
           uint32_t(bytes[offset + 3]) << 24;
}

class SimulatorClient {
public:
    explicit SimulatorClient(std::string prefix) : prefix_(std::move(prefix)) {}
    ~SimulatorClient() { Close(); }
    SimulatorClient(const SimulatorClient&) = delete;
    SimulatorClient& operator=(const SimulatorClient&) = delete;

    bool Open(const char* path) {
        Close();
        module_ = zorv::platform::LoadLibrary(path);
        return module_ != nullptr;
    }
    void Close() {
        if (module_ != nullptr) zorv::platform::FreeLibrary(module_);
        module_ = nullptr;
    }
    bool IsOpen() const { return module_ != nullptr; }

    // The export named prefix + suffix, as a function pointer of type Fn (null if absent).
    template <typename Fn>
    Fn Export(const char* suffix) const {
        if (module_ == nullptr) return nullptr;
        return reinterpret_cast<Fn>(zorv::platform::GetProcAddress(module_, (prefix_ + suffix).c_str()));
    }
    // An export by its full name (e.g. a vendor entry point), or null.
    void* Entry(const char* name) const {
        return module_ ? zorv::platform::GetProcAddress(module_, name) : nullptr;
    }

    int Reset() { return Call<int (*)()>("Reset", -2); }
    int LoadScenarioText(const std::string& text) {
        auto fn = Export<int (*)(const char*)>("LoadScenarioText");
        return fn ? fn(text.c_str()) : -2;
    }
    int LoadScenarioFile(const char* path) {   // null: from the environment again
        auto fn = Export<int (*)(const char*)>("LoadScenarioFile");
        return fn ? fn(path) : -2;
    }
    // Why the simulator cannot use its scenario; empty when it can.
    std::string LastError() const { return ReadText("ReadLastError"); }
    Json Journal() const {
        Json journal = Json::parse(ReadText("ReadJournal"), nullptr, false);
        return journal.is_array() ? journal : Json::array();
    }
    // The journal's entries for one entry point, oldest first.
    std::vector<Json> Journal(const std::string& call) const {
        std::vector<Json> selected;
        for (const Json& entry : Journal())
            if (entry.value("call", "") == call) selected.push_back(entry);
        return selected;
    }
    // 0 delivered, 1 no callback registered, -2 no such export.
    int FireEvent(long code, bool wait = true) {
        auto fn = Export<int (*)(long, int)>("FireEvent");
        return fn ? fn(code, wait ? 1 : 0) : -2;
    }
    unsigned CallCount(const char* entryPoint) const {
        auto fn = Export<unsigned (*)(const char*)>("CallCount");
        return fn ? fn(entryPoint) : 0;
    }
    unsigned EventThreadId() const { return Call<unsigned (*)()>("EventThreadId", 0u); }
    unsigned ProcessAttaches() const { return Call<unsigned (*)()>("ProcessAttaches", 0u); }
    unsigned ProcessDetaches() const { return Call<unsigned (*)()>("ProcessDetaches", 0u); }
    // Calls held inside the library by a "hold" rule: waits until `count` are (false after
    // timeoutMs); lets them all go on.
    bool WaitHeld(unsigned count, unsigned timeoutMs = 10000) const {
        auto fn = Export<int (*)(unsigned, unsigned)>("WaitHeld");
        return fn != nullptr && fn(count, timeoutMs) == 1;
    }
    void ReleaseHeld() { Call<int (*)()>("ReleaseHeld", 0); }

private:
    template <typename Fn, typename R>
    R Call(const char* suffix, R fallback) const {
        Fn fn = Export<Fn>(suffix);
        return fn ? fn() : fallback;
    }
    std::string ReadText(const char* suffix) const {
        auto fn = Export<unsigned (*)(char*, unsigned)>(suffix);
        if (fn == nullptr) return std::string();
        std::vector<char> buffer(fn(nullptr, 0));
        for (;;) {
            unsigned needed = fn(buffer.data(), static_cast<unsigned>(buffer.size()));
            if (needed <= buffer.size()) break;   // the text may have grown in between
            buffer.resize(needed);
        }
        return std::string(buffer.data());
    }

    std::string prefix_;
    zorv::platform::Module module_ = nullptr;
};

}  // namespace zorv::sim

#endif
