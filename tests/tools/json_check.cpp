// json_check.exe FILE [KEY=JSON ...]: FILE must hold exactly one JSON object in ndctl's schema
// (docs/TOOLS.md): the top-level keys with their types, every step and event with its keys and
// their types, "failed_step" set exactly when "ok" is false and naming a step that failed. A
// doctor's steps are its six checks in their order, each with its outputs' keys and its facts'
// keys, "ok" false exactly for a failed check, and a remedy exactly for a failed check;
// check-library's steps are its checks, in their order, with the same outputs.
// Each KEY=JSON asks that top-level KEY equals the JSON value (ok=false, interrupted="Ctrl-C");
// check:NAME=JSON that the doctor's check NAME has that status (check:adapters="fail").
// Exit status 0 when everything holds; else the misfits on standard error and 1.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

using Json = nlohmann::json;

namespace {

// Grows with each misfit; checked once after the top-level keys and again at the end, where it
// decides the exit status.
int g_misfits = 0;

// Reports and returns rather than ending the run, so one run can list several misfits.
void Misfit(const std::string& text) {
    std::fprintf(stderr, "json_check: %s\n", text.c_str());
    ++g_misfits;
}

// The parser stores a whole number without a minus sign as unsigned, so -1 and 1.0 fail the first
// test and 4294967296 fails the second.
bool IsUnsigned32(const Json& value) { return value.is_number_unsigned() && value.get<uint64_t>() <= 0xFFFFFFFFull; }

// Reports at most one misfit per key. The early return matters: operator[] on a const object must
// not be given a key it lacks. A value that is no object contains no key, so it is reported as
// lacking this one.
void Expect(const Json& object, const char* key, bool (*fits)(const Json&), const char* type, const std::string& where) {
    if (!object.contains(key)) return Misfit(where + ": no key \"" + key + "\"");
    if (!fits(object[key])) Misfit(where + ": \"" + key + "\" is not " + type + ": " + object[key].dump());
}

bool String(const Json& v) { return v.is_string(); }
bool StringOrNull(const Json& v) { return v.is_string() || v.is_null(); }
bool Bool(const Json& v) { return v.is_boolean(); }
bool Number(const Json& v) { return v.is_number(); }
bool Integer(const Json& v) { return v.is_number_integer(); }
bool Object(const Json& v) { return v.is_object(); }
bool Array(const Json& v) { return v.is_array(); }
bool CodeOrNull(const Json& v) { return v.is_null() || IsUnsigned32(v); }
bool StringArray(const Json& v) {
    if (!v.is_array()) return false;
    for (const Json& item : v)
        if (!item.is_string()) return false;
    return true;
}
bool BoolOrNull(const Json& v) { return v.is_boolean() || v.is_null(); }
bool IntegerOrNull(const Json& v) { return v.is_number_integer() || v.is_null(); }
bool NumberOrNull(const Json& v) { return v.is_number() || v.is_null(); }
bool IntegerOrString(const Json& v) { return v.is_number_integer() || v.is_string(); }
bool IntegerOrStringOrNull(const Json& v) { return IntegerOrString(v) || v.is_null(); }

struct Key {
    const char* name;
    bool (*fits)(const Json&);
    const char* type;
};

// The object has exactly these keys, each of its type.
void ExpectExactly(const Json& object, const std::vector<Key>& keys, const std::string& where) {
    if (!object.is_object()) return Misfit(where + " is not an object");
    for (const Key& key : keys) Expect(object, key.name, key.fits, key.type, where);
    if (object.size() != keys.size()) Misfit(where + " has keys beyond its " + std::to_string(keys.size()) + ": " + object.dump());
}

// The doctor's checks: their order and each one's facts.
struct CheckSchema {
    const char* name;
    std::vector<Key> facts;
};
const std::vector<CheckSchema>& DoctorChecks() {
    static const std::vector<CheckSchema> checks = {
        {"module", {{"path", String, "a string"}, {"version", String, "a string"}, {"error", String, "a string"}}},
        {"settings", {{"primary_key", Bool, "a boolean"}, {"oem_key", Bool, "a boolean"}, {"values", Array, "an array"}}},
        {"vendor library",
         {{"maker_key", String, "a string"},
          {"install_dir_found", Bool, "a boolean"},
          {"install_dir", String, "a string"},
          {"install_dir_acceptable", Bool, "a boolean"},
          {"library", String, "a string"},
          {"path", String, "a string"},
          {"loads", Bool, "a boolean"},
          {"load_error", String, "a string"},
          {"missing_import", String, "a string"},
          {"entry_points", Integer, "an integer"},
          {"missing_required", StringArray, "an array of strings"},
          {"missing_optional", StringArray, "an array of strings"},
          {"broadcom_path", String, "a string"},
          {"broadcom_there", Bool, "a boolean"}}},
        {"initialization",
         {{"callback", String, "a string"},
          {"done", Bool, "a boolean"},
          {"seconds", NumberOrNull, "a number or null"},
          {"deferred", String, "a string"},
          {"scenario_error", String, "a string"}}},
        {"adapters",
         {{"net_detect", IntegerOrNull, "an integer or null"},
          {"net_detect_wowlan", IntegerOrNull, "an integer or null"},
          {"remote_wake", IntegerOrNull, "an integer or null"},
          {"remote_wake_wowlan", IntegerOrNull, "an integer or null"},
          {"remote_wake_offered", BoolOrNull, "a boolean or null"},
          {"radio_on", IntegerOrNull, "an integer or null"},
          {"associated", IntegerOrNull, "an integer or null"},
          {"address", StringOrNull, "a string or null"},
          {"gateway", StringOrNull, "a string or null"},
          {"mac", StringOrNull, "a string or null"}}},
        {"trace",
         {{"logging_enabled", Integer, "an integer"},
          {"logging_level", Integer, "an integer"},
          {"sinks", StringArray, "an array of strings"},
          {"collector", String, "a string"},
          {"collector_process", Integer, "an integer"}}},
    };
    return checks;
}

// A check's outputs: their keys and types, a status of those given, "ok" false exactly for a
// failure, a remedy exactly for a failure. Returns the status.
std::string CheckOutputs(const Json& step, const std::string& where, const std::vector<std::string>& statuses) {
    const Json& outputs = step["outputs"];
    ExpectExactly(outputs,
                  {{"status", String, "a string"},
                   {"evidence", String, "a string"},
                   {"details", StringArray, "an array of strings"},
                   {"remedy", StringOrNull, "a string or null"},
                   {"facts", Object, "an object"}},
                  where + " outputs");
    const std::string status = outputs.value("status", "");
    if (std::find(statuses.begin(), statuses.end(), status) == statuses.end()) Misfit(where + ": status " + status);
    if (step.value("ok", false) != (status != "fail")) Misfit(where + ": ok and status disagree");
    if (outputs.contains("remedy") && outputs["remedy"].is_null() == (status == "fail"))
        Misfit(where + ": a remedy " + (status == "fail" ? "missing for a failure" : "without a failure"));
    return status;
}

void CheckDoctor(const Json& document) {
    const Json& steps = document["steps"];
    const std::vector<CheckSchema>& checks = DoctorChecks();
    if (steps.size() != checks.size()) Misfit("the doctor has " + std::to_string(steps.size()) + " checks, not 6");
    std::string firstFailed;
    for (std::size_t i = 0; i < steps.size() && i < checks.size(); ++i) {
        const Json& step = steps[i];
        const std::string where = std::string("check ") + checks[i].name;
        if (step.value("step", "") != checks[i].name) Misfit("steps[" + std::to_string(i) + "] is not the check " + checks[i].name);
        const Json& outputs = step["outputs"];
        const std::string status = CheckOutputs(step, where, {"pass", "fail", "n/a"});
        if (status == "fail" && firstFailed.empty()) firstFailed = checks[i].name;
        if (outputs.contains("facts")) ExpectExactly(outputs["facts"], checks[i].facts, where + " facts");
    }
    if (!firstFailed.empty() && document["failed_step"] != firstFailed)
        Misfit("failed_step is " + document["failed_step"].dump() + ", not the first failed check " + firstFailed);
    const Json values = steps.size() > 1 ? steps[1]["outputs"]["facts"].value("values", Json::array()) : Json::array();
    for (std::size_t i = 0; i < values.size(); ++i) {
        ExpectExactly(values[i],
                      {{"name", String, "a string"},
                       {"value_name", String, "a string"},
                       {"origin", String, "a string"},
                       {"value", IntegerOrString, "an integer or a string"},
                       {"default", IntegerOrString, "an integer or a string"},
                       {"taken", IntegerOrStringOrNull, "an integer, a string or null"},
                       {"refused_primary", StringOrNull, "a string or null"},
                       {"refused_oem", StringOrNull, "a string or null"},
                       {"rule", StringOrNull, "a string or null"}},
                      "settings value " + std::to_string(i));
    }
}

// check-library's steps: its checks in their order (arming only with --arm; a library that is
// not found or not loaded ends with "library" or "load"), each with the doctor's outputs, a
// status of pass, warn, fail or n/a, and among its facts the module's part, a string exactly
// for a failure.
void CheckLibraryChecks(const Json& document) {
    static const std::vector<std::string> order = {"library", "exports", "load", "adapter list", "list memory",
                                                   "support", "wake data", "latency", "events", "arming",
                                                   "lifecycle", "boundary"};
    std::size_t next = 0;
    for (const Json& step : document["steps"]) {
        const std::string name = step.value("step", "");
        const std::string where = "check " + name;
        std::size_t place = next;
        while (place < order.size() && order[place] != name) ++place;
        if (place == order.size()) Misfit(where + ": not a check of check-library, or out of order");
        else next = place + 1;
        const Json& outputs = step["outputs"];
        const std::string status = CheckOutputs(step, where, {"pass", "warn", "fail", "n/a"});
        const Json module = outputs.contains("facts") ? outputs["facts"].value("module", Json()) : Json();
        if (module.is_string() != (status == "fail"))
            Misfit(where + ": the module's part " + (status == "fail" ? "missing for a failure" : "without a failure"));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: json_check FILE [KEY=JSON ...]\n", stderr);
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Json document;
    try {
        document = Json::parse(text);
    } catch (const Json::parse_error& error) {
        std::fprintf(stderr, "json_check: %s is not one JSON document: %s\n", argv[1], error.what());
        return 1;
    }
    if (!document.is_object()) {
        std::fprintf(stderr, "json_check: %s does not hold an object\n", argv[1]);
        return 1;
    }
    Expect(document, "tool", String, "a string", "top level");
    Expect(document, "version", String, "a string", "top level");
    Expect(document, "command", String, "a string", "top level");
    Expect(document, "power_test", String, "a string", "top level");
    Expect(document, "ok", Bool, "a boolean", "top level");
    Expect(document, "exit_status", Integer, "an integer", "top level");
    Expect(document, "failed_step", StringOrNull, "a string or null", "top level");
    Expect(document, "interrupted", StringOrNull, "a string or null", "top level");
    Expect(document, "seconds", Number, "a number", "top level");
    Expect(document, "notes", StringArray, "an array of strings", "top level");
    Expect(document, "steps", Array, "an array", "top level");
    Expect(document, "events", Array, "an array", "top level");
    if (g_misfits != 0) return 1;

    bool failedStepSeen = false;
    for (std::size_t i = 0; i < document["steps"].size(); ++i) {
        const Json& step = document["steps"][i];
        const std::string where = "steps[" + std::to_string(i) + "]";
        if (!step.is_object()) {
            Misfit(where + " is not an object");
            continue;
        }
        Expect(step, "step", String, "a string", where);
        Expect(step, "result", CodeOrNull, "an unsigned 32-bit code or null", where);
        Expect(step, "name", StringOrNull, "a string or null", where);
        Expect(step, "hex", StringOrNull, "a string or null", where);
        Expect(step, "ok", Bool, "a boolean", where);
        Expect(step, "text", String, "a string", where);
        Expect(step, "outputs", Object, "an object", where);
        if (step.size() != 7) Misfit(where + " has keys beyond the seven of a step: " + step.dump());
        if (step.value("step", "") == document["failed_step"] && step.value("ok", true) == false) failedStepSeen = true;
    }
    for (std::size_t i = 0; i < document["events"].size(); ++i) {
        const Json& event = document["events"][i];
        const std::string where = "events[" + std::to_string(i) + "]";
        Expect(event, "event", String, "a string", where);
        Expect(event, "text", String, "a string", where);
        Expect(event, "details", Object, "an object", where);
    }
    // A bad command line's object has its one step "command line", for the doctor too.
    if (document["failed_step"] != "command line") {
        if (document["command"] == "doctor") CheckDoctor(document);
        if (document["command"] == "check-library") CheckLibraryChecks(document);
    }
    if (document["ok"] == true && !document["failed_step"].is_null()) Misfit("ok, yet failed_step is set");
    if (document["ok"] == false && !failedStepSeen) Misfit("not ok, and failed_step names no failed step");
    if ((document["ok"] == true) != (document["exit_status"] == 0)) Misfit("ok and exit_status disagree");

    for (int i = 2; i < argc; ++i) {
        std::string expectation = argv[i];
        std::size_t equals = expectation.find('=');
        if (equals == std::string::npos) {
            Misfit("expectation without '=': " + expectation);
            continue;
        }
        std::string key = expectation.substr(0, equals);
        Json wanted = Json::parse(expectation.substr(equals + 1), nullptr, false);
        if (key.compare(0, 6, "check:") == 0) {
            Json status = nullptr;
            for (const Json& step : document["steps"])
                if (step.value("step", "") == key.substr(6)) status = step["outputs"].value("status", Json(nullptr));
            if (status != wanted) Misfit(key + " has status " + status.dump() + ", expected " + wanted.dump());
            continue;
        }
        if (!document.contains(key) || document[key] != wanted)
            Misfit(key + " is " + (document.contains(key) ? document[key].dump() : "absent") + ", expected " +
                   expectation.substr(equals + 1));
    }
    return g_misfits == 0 ? 0 : 1;
}
