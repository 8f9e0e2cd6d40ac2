// settings_reader.h - RegInit, which fills ProductSettings (settings.h) from the registry, and
// the readers it is built from.
//
// RegInit reads the primary key "Software\Halvex\Zorv\Always Updated" (created when missing)
// and the OEM key "Software\Halvex\Zorv\OEM". Each number is taken from the primary key,
// else the OEM key, else its built-in default; a value of the wrong type or size, or a text
// longer than its field, counts as absent in that key. The settings table and the order of the
// checks live in settings_table.h; the whitelist reader in whitelist.cpp. RegInit takes no
// lock: the facade's initialization state keeps two reads from running at once.
#ifndef ZORV_CONFIG_SETTINGS_READER_H
#define ZORV_CONFIG_SETTINGS_READER_H

#include <cstdint>

#include "platform/platform.h"
#include "settings/settings.h"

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

}  // namespace netDetect

#endif
