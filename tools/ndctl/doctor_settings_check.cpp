// doctor_settings_check.cpp - the doctor's settings check: the product's keys read with the
// module's own reader, and every value not at its default, changed by its rule or refused.
#include <cstdint>
#include <string>
#include <vector>

#include "config/settings_reader.h"
#include "doctor_run.h"
#include "settings/settings.h"

namespace ndctl {
namespace {

using netDetect::SettingFinding;
using netDetect::SettingOrigin;

// Has the settings reader explain itself to a view object, then turns what the view kept into one
// "settings" check. CheckSettings hands a SettingsView to ExplainSettings; the view's callbacks
// fill its flags, counters, detail lines and JSON rows, and CheckSettings reads them afterwards.
// Refused values and values changed by a rule fail the check, while a value that merely differs
// from its default is listed and still passes. The logging values are left in the run for the
// trace check, so this check has to come before it.
const char* OriginName(SettingOrigin origin) {
    switch (origin) {
        case SettingOrigin::PrimaryKey: return "primary";
        case SettingOrigin::OemKey: return "oem";
        case SettingOrigin::Preference: return "preference";
        case SettingOrigin::Default: break;
    }
    return "default";
}

// The same cases as OriginName, worded for the detail lines instead of the JSON. Default leaves
// the switch and gets the text after it, as does a value outside the enumeration.
const char* OriginText(SettingOrigin origin) {
    switch (origin) {
        case SettingOrigin::PrimaryKey: return "primary key";
        case SettingOrigin::OemKey: return "OEM key";
        case SettingOrigin::Preference: return "set by its OEM preference";
        case SettingOrigin::Default: break;
    }
    return "no key holds it";
}

// What the reader found, kept as the check shows it: the values that are not at their default,
// were changed by their rule or were refused.
class SettingsView : public netDetect::SettingsExplanation {
public:
    void Keys(bool primaryExists, bool oemExists) override {
        primary = primaryExists;
        oem = oemExists;
    }
    void Finding(const SettingFinding& f) override {
        // Taken before the early return below, so the logging and debug values are known even when
        // they stand at their defaults and produce no row.
        if (std::string(f.name) == "LoggingEnabled") loggingEnabled = f.value;
        if (std::string(f.name) == "LoggingLevel") loggingLevel = f.value;
        if (std::string(f.name) == "DebugEnabled") debugEnabled = f.value;
        const char* keyNames[2] = {"primary key", "OEM key"};
        bool shown = false;
        // Index 0 is the primary key and 1 the OEM key, the same order the refused_primary and
        // refused_oem facts use. A null entry means that key's value was not refused. A setting
        // refused in both keys adds two lines and counts twice in `refused`.
        for (int key = 0; key < 2; ++key) {
            if (f.refused[key] == nullptr) continue;
            details.push_back(std::string(f.valueName) + " in the " + keyNames[key] + ": " + f.refused[key] + ", so not taken");
            ++refused;
            shown = true;
        }
        // `taken` is what was read before the rule, `value` what is in force after it. They are
        // printed apart so that a line can show both, such as 0 taken and 5 in force.
        const std::string taken = f.isText ? Quoted(f.takenText) : std::to_string(f.taken);
        const std::string value = f.isText ? Quoted(f.text) : std::to_string(f.value);
        const std::string byDefault = f.isText ? std::string("empty") : std::to_string(f.defaultValue);
        // The value name is spelled out only where it differs from the setting's name: "from V 7,
        // OEM key" for a setting N read from V, plain "OEM key" when both names are the same.
        const std::string from = std::string(f.valueName) != f.name
                                     ? std::string("from ") + f.valueName + " " + taken + ", " + OriginText(f.origin)
                                     : OriginText(f.origin);
        // A rule's change takes precedence over a plain difference from the default, so one
        // setting adds to `ruled` or to `changed`, not to both. A refusal counted above can still
        // go with either. For a text, the default is the empty string.
        if (f.rule != nullptr) {
            details.push_back(std::string(f.name) + " " + taken + " (" + from + ") is changed by its rule (" + f.rule +
                              "): " + value + " in force");
            ++ruled;
            shown = true;
        } else if (f.isText ? f.text[0] != '\0' : f.value != f.defaultValue) {
            details.push_back(std::string(f.name) + " " + value + " (" + from + "; default " + byDefault + ")");
            ++changed;
            shown = true;
        }
        // A setting at its default, with no refusal and no rule applied, leaves no trace in the
        // details or the JSON rows.
        if (!shown) return;
        // Keeps the JSON type in line with the setting: a text stays a string and a number stays a
        // number.
        auto number = [&](uint32_t n, const char* text) { return f.isText ? Json(text) : Json(n); };
        // "taken" is null unless one of the two keys supplied the value, so a reader of the JSON
        // can tell a stored 0 from no stored value at all.
        values.push_back({{"name", f.name},
                          {"value_name", f.valueName},
                          {"origin", OriginName(f.origin)},
                          {"value", number(f.value, f.text)},
                          {"default", f.isText ? Json("") : Json(f.defaultValue)},
                          {"taken", f.origin == SettingOrigin::PrimaryKey || f.origin == SettingOrigin::OemKey
                                        ? number(f.taken, f.takenText) : Json(nullptr)},
                          {"refused_primary", f.refused[0] ? Json(f.refused[0]) : Json(nullptr)},
                          {"refused_oem", f.refused[1] ? Json(f.refused[1]) : Json(nullptr)},
                          {"rule", f.rule ? Json(f.rule) : Json(nullptr)}});
    }

    bool primary = false, oem = false;
    uint32_t loggingEnabled = 0, loggingLevel = 0, debugEnabled = 0;
    unsigned refused = 0, ruled = 0, changed = 0;
    std::vector<std::string> details;
    Json values = Json::array();
};

}  // namespace

void CheckSettings(DoctorRun& run) {
    SettingsView settings;
    netDetect::ExplainSettings(settings);
    // Handed on from the view because the module's own LoggingEnabled is set to 0 just below; the
    // trace check could not read the configured value from there.
    run.loggingEnabled = settings.loggingEnabled;
    run.loggingLevel = settings.loggingLevel;
    // ndctl's own copy of the module's layers traces nothing (doctor.h).
    netDetect::ProductSettings.LoggingEnabled.store(0, std::memory_order_relaxed);
    std::string evidence = std::string("primary key ") + (settings.primary ? "there" : "not there (the module creates it)") +
                           ", OEM key " + (settings.oem ? "there" : "not there") + ": ";
    // The three counters are summed, so any one of them is enough to leave the short sentence and
    // list the counts that are not zero.
    if (settings.refused + settings.ruled + settings.changed == 0) {
        evidence += "every setting at its default";
    } else {
        std::vector<std::string> counts;
        if (settings.changed) counts.push_back(std::to_string(settings.changed) + " not at its default");
        if (settings.ruled) counts.push_back(std::to_string(settings.ruled) + " changed by its rule");
        if (settings.refused) counts.push_back(std::to_string(settings.refused) + " refused");
        evidence += Join(counts);
    }
    std::vector<std::string> details = settings.details;
    // Added after the counters are summed up, so this line informs without changing the verdict.
    if (settings.debugEnabled != 0)
        details.push_back("DebugEnabled " + std::to_string(settings.debugEnabled) + ": the range checks are off");
    // `changed` is left out on purpose of the verdict: a setting moved from its default is
    // legitimate, a refused or overridden one is not what its writer asked for.
    const bool bad = settings.refused + settings.ruled != 0;
    run.Check("settings", bad ? kFail : kPass, evidence, details,
              std::string("correct or delete the values named above under ") + SettingsKeysText() +
                  ": a number is a REG_DWORD within its rule's range, a text a REG_SZ that fits",
              {{"primary_key", settings.primary}, {"oem_key", settings.oem}, {"values", settings.values}});
}

}  // namespace ndctl
