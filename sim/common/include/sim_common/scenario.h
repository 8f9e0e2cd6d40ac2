// scenario.h - the scenario of a simulator: a JSON document read from a file.
//
// The file's path comes from an environment variable that each simulator names; the store
// reads it lazily on first use, again on Reload(), or from a path or text a test hands over.
// Every successful load replaces the whole document and tells the load listener. Thread-safe.
// Used by the simulators in sim/ (not by the module).
#ifndef ZORV_SIM_COMMON_SCENARIO_H
#define ZORV_SIM_COMMON_SCENARIO_H

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "sim_common/slim_lock.h"

namespace zorv::sim {

using Json = nlohmann::json;

class ScenarioStore {
public:
    using LoadListener = std::function<void(const Json& scenario)>;

    // environmentVariable: the name of the variable that holds the scenario file's path.
    explicit ScenarioStore(const char* environmentVariable);

    // A copy of the current document; loads from the environment on first use. An empty
    // object when no scenario could be read (LastError() says why).
    Json Snapshot();
    // Reads the environment variable again and loads that file; with the variable unset the
    // scenario becomes the empty object (true). False on a missing or malformed file.
    bool Reload();
    bool LoadFile(const std::string& path);
    bool LoadText(const std::string& text);
    std::string LastError();
    // How many successful loads happened (a simulator may cache what it derived from one).
    uint64_t Generation();
    // Called (outside the store's lock, loads serialised) after each successful load.
    void SetLoadListener(LoadListener listener);

private:
    void EnsureLoaded();
    bool Install(Json document, const std::string& origin);
    bool Fail(const std::string& error);

    std::string variable_;
    Mutex loadMutex_;     // serialises loads and the listener
    Mutex mutex_;         // guards the fields below
    bool loaded_ = false;
    Json document_ = Json::object();
    std::string lastError_;
    uint64_t generation_ = 0;
    LoadListener listener_;
};

// Reads a field of a JSON object with a default when absent or of another type.
template <typename T>
T Field(const Json& object, const char* key, T fallback) {
    if (!object.is_object()) return fallback;
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return fallback;
    try {
        return it->template get<T>();
    } catch (const nlohmann::json::exception&) {
        return fallback;
    }
}

// Reads the text of environment variable `name`; empty when unset.
std::string ReadEnvironment(const char* name);

}  // namespace zorv::sim

#endif
