// doctor_run.cpp - what the doctor's checks share (doctor_run.h).
#include "doctor_run.h"

#include "config/product_keys.h"
#include "report.h"

namespace ndctl {

// Holds the text helpers of the checks and the DoctorRun methods through which they report. Each
// result passes through DoctorRun::Check, which keeps the tallies for the verdict and hands the
// step on to the report. The two facts methods turn the run's state into JSON, also when a check
// never got that far.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }
std::string Hklm(const char* path) { return std::string("HKLM\\") + path; }

std::string Join(const std::vector<std::string>& items, const char* separator) {
    std::string text;
    // The separator is left out while the text is still empty, so it stands only between items.
    for (const std::string& item : items) text += (text.empty() ? "" : separator) + item;
    return text;
}

Json Strings(const std::vector<std::string>& items) {
    Json array = Json::array();
    for (const std::string& item : items) array.push_back(item);
    return array;
}

std::string SettingsKeysText() {
    return Hklm(netDetect::settings::kPrimaryKeyPath) + " (or its sibling OEM)";
}

void DoctorRun::Check(const char* name, const char* status, const std::string& evidence,
                      const std::vector<std::string>& details, const std::string& remedy, const Json& facts,
                      const long* code) {
    ++checks;
    // The statuses are C strings; the std::string makes this a comparison of text, not of
    // pointers.
    if (std::string(status) == kFail) failed.push_back(name);
    if (std::string(status) == kNotApplicable) ++notApplicable;
    report.Check(name, status, evidence, details, remedy, facts, code);
}

Json DoctorRun::InitializationFacts() const {
    return {{"callback", invocation.powerTest != PowerTest::kNone ? "PowerTestCallback" : "none"},
            {"done", done},
            {"seconds", seconds >= 0 ? Json(seconds) : Json(nullptr)},
            {"deferred", deferredName},
            {"scenario_error", scenarioError}};
}

// The adapters' facts; before the queries, every one null.
Json DoctorRun::AdapterFacts() const {
    // The fallback has the same keys as CheckAdapters sets, so a new fact must be added in both
    // places.
    if (!adapterFacts.is_null()) return adapterFacts;
    Json facts = Json::object();
    for (const char* key : {"net_detect", "net_detect_wowlan", "remote_wake", "remote_wake_wowlan", "remote_wake_offered",
                            "radio_on", "associated", "address", "gateway", "mac"})
        facts[key] = nullptr;
    return facts;
}

}  // namespace ndctl
