// scenario.cpp - loading a simulator's scenario from a JSON file or text.
#include "sim_common/scenario.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "sim_common/scenario_schema.h"
#include "sim_common/system.h"

namespace zorv::sim {

// Turns a file or text into the current scenario document and remembers why the latest attempt
// failed, if it did. Loads parse first, then Accept checks the schema, and each attempt ends in
// Install, which replaces the document and calls the listener, or in Fail, which keeps the old
// document and stores the reason. Snapshot and Error start the first load themselves. mutex_
// guards the fields for short moments, while loadMutex_ puts whole installs in sequence.
std::string ReadEnvironment(const char* name) { return system::ReadEnvironment(name); }

ScenarioStore::ScenarioStore(const char* environmentVariable) : variable_(environmentVariable) {}

void ScenarioStore::SetSchema(const std::string& library, Json schema) {
    std::lock_guard<Mutex> lock(mutex_);
    library_ = library;
    schema_ = std::move(schema);
}

namespace {

// Follows a document through the reader to the value where it stopped, and names that place
// as the schema's reasons name a field ("adapters[1].net_detect").
class PlaceOfFailure : public nlohmann::json_sax<Json> {
public:
    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool string(string_t&) override { return Value(); }
    bool binary(binary_t&) override { return Value(); }
    bool start_object(std::size_t) override { return Open(false); }
    bool key(string_t& key) override {
        frames_.back().key = key;
        return true;
    }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(true); }
    bool end_array() override { return Close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        for (const Frame& frame : frames_) {
            if (frame.array) {
                place_ += "[" + std::to_string(frame.index) + "]";
            } else if (!frame.key.empty()) {
                place_ += (place_.empty() ? "" : ".") + frame.key;
            }
        }
        return false;
    }

    static std::string Of(const std::string& text) {
        PlaceOfFailure follower;
        Json::sax_parse(text, &follower, Json::input_format_t::json, true, true);
        return follower.place_.empty() ? "the scenario" : follower.place_;
    }

private:
    struct Frame {
        bool array;
        std::string key;
        std::size_t index;
    };
    bool Open(bool array) {
        frames_.push_back(Frame{array, "", 0});
        return true;
    }
    bool Close() {
        frames_.pop_back();
        return Value();
    }
    bool Value() {
        if (!frames_.empty() && frames_.back().array) ++frames_.back().index;
        return true;
    }

    std::vector<Frame> frames_;
    std::string place_;
};

// The document of a JSON text (comments allowed), or the reader's reason for refusing it: its
// syntax error, or, for a value it cannot hold (a number beyond a double's range), that value's
// place and the reason.
bool ParseDocument(const std::string& text, Json* document, std::string* error) {
    try {
        *document = Json::parse(text, nullptr, true, true);
    } catch (const nlohmann::json::parse_error& failure) {
        *error = failure.what();
        return false;
    } catch (const nlohmann::json::exception& failure) {
        *error = PlaceOfFailure::Of(text) + ": " + failure.what();
        return false;
    }
    if (!document->is_object()) {
        *error = "the document is not a JSON object";
        return false;
    }
    return true;
}

}  // namespace

void ScenarioStore::EnsureLoaded() {
    // Under the load lock: the first load, begun by whichever entry point came first, has told
    // its listener (the fault table, the simulator's model) before any caller goes on.
    std::lock_guard<Mutex> serial(loadMutex_);
    {
        std::lock_guard<Mutex> lock(mutex_);
        if (loaded_) return;
    }
    ReloadLocked();
}

Json ScenarioStore::Snapshot() {
    EnsureLoaded();
    std::lock_guard<Mutex> lock(mutex_);
    return document_;
}

bool ScenarioStore::Reload() {
    std::lock_guard<Mutex> serial(loadMutex_);
    return ReloadLocked();
}

bool ScenarioStore::LoadFile(const std::string& path) {
    std::lock_guard<Mutex> serial(loadMutex_);
    return LoadFileLocked(path);
}

bool ScenarioStore::LoadText(const std::string& text) {
    std::lock_guard<Mutex> serial(loadMutex_);
    Json document;
    std::string error;
    if (!ParseDocument(text, &document, &error)) return Fail("scenario text: " + error);
    return Accept(std::move(document), "scenario text");
}

bool ScenarioStore::ReloadLocked() {
    std::string path = ReadEnvironment(variable_.c_str());
    if (path.empty()) return Install(Json::object(), "(no " + variable_ + ")");
    return LoadFileLocked(path);
}

bool ScenarioStore::LoadFileLocked(const std::string& path) {
    std::ifstream file(system::HostPath(path), std::ios::binary);
    if (!file) return Fail("cannot open the scenario file " + path + " (named by " + variable_ + ")");
    std::ostringstream text;
    text << file.rdbuf();
    Json document;
    std::string error;
    if (!ParseDocument(text.str(), &document, &error)) return Fail("scenario file " + path + ": " + error);
    return Accept(std::move(document), "scenario file " + path);
}

bool ScenarioStore::Accept(Json document, const std::string& origin) {
    // The check works on a copy so that mutex_ is not held while the document is walked. A null
    // schema means that no rules were set, and any object is accepted.
    Json schema;
    {
        std::lock_guard<Mutex> lock(mutex_);
        schema = schema_;
    }
    if (!schema.is_null()) {
        std::string misfit = CheckScenario(document, schema);
        if (!misfit.empty()) return Fail(origin + ": " + misfit);
    }
    return Install(std::move(document), origin);
}

bool ScenarioStore::Install(Json document, const std::string& origin) {
    LoadListener listener;
    {
        std::lock_guard<Mutex> lock(mutex_);
        document_ = document;
        loaded_ = true;
        lastError_.clear();
        ++generation_;
        listener = listener_;
    }
    if (listener) listener(document);
    return true;
}

bool ScenarioStore::Fail(const std::string& error) {
    std::string library;
    {
        std::lock_guard<Mutex> lock(mutex_);
        lastError_ = error;
        // A refused first load still counts as loaded, so that every entry point does not try
        // the file again and tell the user again.
        loaded_ = true;
        library = library_;
    }
    // Where the user sees it: the console of the program that loaded the simulator, and the
    // debugger output for a program without one. Told once per process: a program that loads
    // the simulator again with the same scenario (ndctl does, to ask it for this reason) would
    // otherwise show the same text twice. The mark lives in the environment, which outlives
    // the DLL's unload, with the process id, so that a child that inherits it tells its own.
    std::string message = library + " (simulator): cannot use its scenario: " + error + "\n";
    const std::string told = variable_ + "_TOLD";
    const std::string mark = std::to_string(system::CurrentProcessId()) + ":" + message;
    if (system::ReadEnvironment(told.c_str()) == mark) return false;
    system::WriteEnvironment(told.c_str(), mark.c_str());
    std::fputs(message.c_str(), stderr);
    std::fflush(stderr);
    system::DebugOutput(message.c_str());
    return false;
}

std::string ScenarioStore::Error() {
    // Without this, an empty answer could also mean that nothing was loaded yet, which is what
    // LastError() alone may return.
    EnsureLoaded();
    return LastError();
}

std::string ScenarioStore::LastError() {
    std::lock_guard<Mutex> lock(mutex_);
    return lastError_;
}

uint64_t ScenarioStore::Generation() {
    std::lock_guard<Mutex> lock(mutex_);
    return generation_;
}

// The listener is not told about a document that is already installed, so it has to be set before
// the first load.
void ScenarioStore::SetLoadListener(LoadListener listener) {
    std::lock_guard<Mutex> lock(mutex_);
    listener_ = std::move(listener);
}

}  // namespace zorv::sim
