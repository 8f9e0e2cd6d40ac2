// scenario.h - the scenario of a simulator: a JSON document read from a file.
//
// The file's path comes from an environment variable that each simulator names; the store
// reads it lazily on first use, again on Reload(), or from a path or text a test hands over.
// Every successful load replaces the whole document and tells the load listener. With a
// schema (scenario_schema.h) a document that names a field the simulator does not know, or
// gives one a value of the wrong type, is refused like a missing file or broken JSON.
// A refused load leaves the store unusable (Error() says why) until a load succeeds: the
// simulator must not quietly play a default machine in place of the one the user described.
// Each refusal is told on standard error and the debugger output, once per process for the
// same reason in a row. Thread-safe.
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

    // library: the simulated file's name, for the messages ("TarskApi.dll"); schema: the
    // fields the simulator knows. Set before the first load.
    void SetSchema(const std::string& library, Json schema);

    // A copy of the current document; loads from the environment on first use. After a
    // refused load: the last document that loaded (or the empty object); Error() says why.
    Json Snapshot();
    // Reads the environment variable again and loads that file; with the variable unset the
    // scenario becomes the empty object (true). False on a missing or refused file.
    bool Reload();
    bool LoadFile(const std::string& path);
    bool LoadText(const std::string& text);
    // Why the scenario cannot be used; empty when it can. Loads from the environment on first
    // use, so that the answer is about the scenario the entry points would see.
    std::string Error();
    // The same without loading: the error of the last load, if any.
    std::string LastError();
    // How many successful loads happened (a simulator may cache what it derived from one).
    uint64_t Generation();
    // Called after each successful load, outside the store's lock but inside the load lock:
    // loads are serialised, and no caller of Snapshot() or Error() goes on while one is told.
    void SetLoadListener(LoadListener listener);

private:
    // The parts of a load; each runs with loadMutex_ held.
    void EnsureLoaded();
    bool ReloadLocked();
    bool LoadFileLocked(const std::string& path);
    bool Install(Json document, const std::string& origin);
    bool Fail(const std::string& error);
    bool Accept(Json document, const std::string& origin);

    std::string variable_;
    std::string library_ = "the simulator";
    Json schema_;              // null: any object is accepted
    Mutex loadMutex_;          // serialises loads and the listener; EnsureLoaded waits on it
    Mutex mutex_;              // guards the fields below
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
