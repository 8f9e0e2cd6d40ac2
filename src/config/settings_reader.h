// settings_reader.h - RegInit, which fills ProductSettings (settings.h) from the registry, and
// the readers it is built from.
//
// RegInit reads the primary key "Software\Halvex\Zorv\Always Updated" (created when missing)
// and the OEM key "Software\Halvex\Zorv\OEM". Each number is taken from the primary key,
// else the OEM key, else its built-in default; a value of the wrong type or size, or a text
// longer than its field, counts as absent in that key. The settings table and the order of the
// checks live in settings_table.h; the whitelist reader in whitelist.cpp.
#ifndef ZORV_CONFIG_SETTINGS_READER_H
#define ZORV_CONFIG_SETTINGS_READER_H

#include <cstdint>

#include "config/settings.h"
#include "platform/platform.h"

namespace netDetect {

// Reads every setting afresh from the registry, then logs a summary at level 6. When the
// primary key can be neither opened nor created, logs that and changes nothing.
void RegInit();

// The feature switch for a user value under `key`: 0 when the preference is 0; otherwise the
// value as read; when it is absent, 1 for preference 1, 0 for preference 2 and `defaultValue`
// for any other preference. A null key or name logs "Invalid parameter" and gives 0.
uint32_t GetZorvFeatureEnabledState(zorv::platform::RegistryKeyHandle key, const char* valueName,
                                    uint32_t preference, uint32_t defaultValue);

// Reads the multi-string "WhiteList" (primary key, else OEM key) into ProductSettings.WhiteList;
// returns the number of entries stored (at most kWhiteListSlots), 0 on any failure.
int GetWhiteListApps();

// ---- The settings in force and why, for a tool that explains them (ndctl doctor) -----------
// Where the value in force of a setting came from.
enum class SettingOrigin {
    Default,      // neither key holds a value the reader takes
    PrimaryKey,
    OemKey,
    Preference,   // a feature switch set by its OEM preference (0, 1 or 2), not by a value
};

// One setting of the table after a reading.
struct SettingFinding {
    const char* name;
    const char* valueName;     // the registry value it was taken from: name, or the value in
                               // seconds that unset milliseconds take ("AudioDelaySeconds")
    bool isText;
    SettingOrigin origin;
    uint32_t taken;            // numbers: as the key held it (origin a key)
    uint32_t value;            // numbers: in force
    uint32_t defaultValue;     // numbers: in force when neither key holds the setting
    const char* takenText;     // texts: as the key held it ("" otherwise)
    const char* text;          // texts: in force
    const char* refused[2];    // primary, OEM key: why a value the key holds was not taken
                               // ("not a REG_DWORD", "longer than 255 characters"); null: none
    const char* rule;          // the rule that changed the value taken into the one in force
                               // ("10 to 195, else 180"); null when no rule changed it
};

// What ExplainSettings tells its caller (ndctl links this layer for it; the DLL has no caller).
class SettingsExplanation {
public:
    virtual void Keys(bool primaryExists, bool oemExists) = 0;
    // Once per setting, in the table's order; the texts live until the call returns.
    virtual void Finding(const SettingFinding& finding) = 0;

protected:
    ~SettingsExplanation() = default;
};

// Reads every setting as RegInit does, through the same table, reads and rules, into
// ProductSettings, and tells `into` what it found. Unlike RegInit it creates no key (a
// primary key that does not exist reads as the empty key RegInit would create), traces
// nothing, leaves the logging fields to the registry's values and skips the whitelist.
void ExplainSettings(SettingsExplanation& into);

}  // namespace netDetect

#endif
