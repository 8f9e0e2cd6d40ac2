// json_check.exe FILE [KEY=JSON ...]: FILE must hold exactly one JSON object in ndctl's schema
// (README.md): the top-level keys with their types, every step and event with its keys and
// their types, "failed_step" set exactly when "ok" is false and naming a step that failed.
// Each KEY=JSON asks that top-level KEY equals the JSON value (ok=false, interrupted="Ctrl-C").
// Exit status 0 when everything holds; else the misfits on standard error and 1.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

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
// Accepts signed and unsigned whole numbers, but not 3.0, which is parsed as a floating-point
// number.
bool Integer(const Json& v) { return v.is_number_integer(); }
bool Object(const Json& v) { return v.is_object(); }
bool Array(const Json& v) { return v.is_array(); }
bool CodeOrNull(const Json& v) { return v.is_null() || IsUnsigned32(v); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: json_check FILE [KEY=JSON ...]\n", stderr);
        return 2;
    }
    // A file that cannot be opened reads as empty text, which the parser rejects below, so it also
    // ends with status 1.
    std::ifstream file(argv[1], std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Json document;
    try {
        // Throws on anything but white space after the first value, which is what holds the file
        // to exactly one document.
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
    Expect(document, "steps", Array, "an array", "top level");
    Expect(document, "events", Array, "an array", "top level");
    // The code below indexes these keys and relies on their types, so it runs only once all of
    // them fit.
    if (g_misfits != 0) return 1;

    bool failedStepSeen = false;
    for (std::size_t i = 0; i < document["steps"].size(); ++i) {
        const Json& step = document["steps"][i];
        const std::string where = "steps[" + std::to_string(i) + "]";
        if (!step.is_object()) {
            Misfit(where + " is not an object");
            // value() further down throws on anything but an object, so such an entry is left
            // here.
            continue;
        }
        Expect(step, "step", String, "a string", where);
        Expect(step, "result", CodeOrNull, "an unsigned 32-bit code or null", where);
        Expect(step, "name", StringOrNull, "a string or null", where);
        Expect(step, "hex", StringOrNull, "a string or null", where);
        Expect(step, "ok", Bool, "a boolean", where);
        Expect(step, "text", String, "a string", where);
        Expect(step, "outputs", Object, "an object", where);
        // The calls above find a missing key; the count finds an extra one, such as an eighth
        // beside the seven.
        if (step.size() != 7) Misfit(where + " has keys beyond the seven of a step: " + step.dump());
        // A null failed_step equals no string, so the flag then stays false. A step without "ok"
        // counts as not failed.
        if (step.value("step", "") == document["failed_step"] && step.value("ok", true) == false) failedStepSeen = true;
    }
    // Unlike steps, events may carry further keys. An entry that is no object gives three misfits,
    // one for each key it lacks.
    for (std::size_t i = 0; i < document["events"].size(); ++i) {
        const Json& event = document["events"][i];
        const std::string where = "events[" + std::to_string(i) + "]";
        Expect(event, "event", String, "a string", where);
        Expect(event, "text", String, "a string", where);
        Expect(event, "details", Object, "an object", where);
    }
    if (document["ok"] == true && !document["failed_step"].is_null()) Misfit("ok, yet failed_step is set");
    // Also catches a null failed_step: with "ok" false and no name to match, failedStepSeen is
    // still false.
    if (document["ok"] == false && !failedStepSeen) Misfit("not ok, and failed_step names no failed step");
    // Both sides must agree: "ok" false with exit_status 0 compares false with true and is a
    // misfit, whereas "ok" false with 5 passes.
    if ((document["ok"] == true) != (document["exit_status"] == 0)) Misfit("ok and exit_status disagree");

    for (int i = 2; i < argc; ++i) {
        std::string expectation = argv[i];
        // Splits at the first '=', so the JSON value may hold more of them, but the key cannot.
        std::size_t equals = expectation.find('=');
        if (equals == std::string::npos) {
            Misfit("expectation without '=': " + expectation);
            continue;
        }
        std::string key = expectation.substr(0, equals);
        // With exceptions turned off, text that is not JSON yields a discarded value instead of a
        // throw.
        Json wanted = Json::parse(expectation.substr(equals + 1), nullptr, false);
        // contains() goes first because operator[] on this non-const document would insert a
        // missing key as null. Numbers compare by value, so 0 equals 0.0.
        if (!document.contains(key) || document[key] != wanted)
            Misfit(key + " is " + (document.contains(key) ? document[key].dump() : "absent") + ", expected " +
                   expectation.substr(equals + 1));
    }
    return g_misfits == 0 ? 0 : 1;
}
