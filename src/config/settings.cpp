// settings.cpp - RegInit, the one reader that walks the settings table, and the feature switch.
//
// Every read offers exactly the size of its own field: 4 bytes through the DWORD filter for a
// number (a REG_DWORD, or a REG_BINARY of exactly 4 bytes), the field's size for a REG_SZ
// text. Values are read into locals first, so a failed read never touches the record.
// Callers: the facade and both backends. Calls: the platform registry, the trace log, the
// whitelist reader.
#include "config/settings.h"

#include <cstring>
#include <new>

#include "config/settings_table.h"
#include "log/trace.h"
#include "platform/portability.h"

namespace netDetect {

ZORV_CONSTINIT ProductSettingsRecord ProductSettings;

namespace {

namespace platform = zorv::platform;
using settings::Check;
using settings::Rule;
using settings::Setting;
using settings::Source;

constexpr const char kRegInitName[] = "RegInit";
constexpr uint32_t kUnset = 0xFFFFFFFFu;

bool ReadNumber(platform::RegistryKeyHandle key, const char* name, uint32_t* value) {
    if (key == nullptr) return false;
    uint32_t data = 0;
    uint32_t size = sizeof data;
    if (platform::RegistryGetValue(key, name, platform::kRestrictDword, &data, &size) != 0) return false;
    if (size != sizeof data) return false;
    *value = data;
    return true;
}

// Reads a REG_SZ of at most `bytes` bytes (terminator included) into `field`.
bool ReadText(platform::RegistryKeyHandle key, const char* name, char* field, uint32_t bytes) {
    if (key == nullptr) return false;
    char text[kMediaTextBytes > kPortTextBytes ? kMediaTextBytes : kPortTextBytes];
    if (bytes > sizeof text) return false;
    uint32_t size = bytes;
    if (platform::RegistryGetValue(key, name, platform::kRestrictString, text, &size) != 0) return false;
    if (size > bytes) return false;
    if (size == 0 || text[size - 1] != '\0') {
        if (size == bytes) return false;   // no room for the terminator: longer than the field
        text[size] = '\0';
    }
    std::memcpy(field, text, std::strlen(text) + 1);
    return true;
}

struct SettingKeys {
    platform::RegistryKeyHandle primary;
    platform::RegistryKeyHandle oem;   // null when the OEM key does not exist
};

uint32_t ReadPrimaryThenOem(const SettingKeys& keys, const char* name, uint32_t defaultValue) {
    uint32_t value = 0;
    if (ReadNumber(keys.primary, name, &value) || ReadNumber(keys.oem, name, &value)) return value;
    return defaultValue;
}

// Digits, the blank and the control codes 0..31 and 127; everything else (bytes above 127
// included) spoils a port list.
bool IsPortListByte(unsigned char byte) {
    return (byte >= '0' && byte <= '9') || byte == ' ' || byte < 0x20 || byte == 0x7F;
}

void KeepOnlyPortListText(char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        if (!IsPortListByte(static_cast<unsigned char>(*p))) {
            text[0] = '\0';
            return;
        }
    }
}

uint32_t ApplyNumberRule(const Rule& rule, uint32_t value, const SettingKeys& keys) {
    switch (rule.check) {
        case Check::Range:
            if (rule.multiple != 0) value -= value % rule.multiple;
            if (value < rule.low || value > rule.high) value = rule.fallback;
            if (rule.limit.IsSet()) {
                const uint32_t limit = rule.limit.Load(ProductSettings);
                if (value > limit) value = limit;
            }
            return value;
        case Check::NotBelow: {
            const uint32_t higher = rule.limit.Load(ProductSettings);
            return value < higher ? higher + rule.step : value;
        }
        case Check::LowestBit:
            return value & 1u;
        case Check::SecondsWhenUnset: {
            if (value != kUnset) return value;
            const uint32_t seconds = ReadPrimaryThenOem(keys, rule.alternate, rule.fallback);
            return seconds <= 10 ? seconds * 1000 : seconds;
        }
        case Check::None:
        case Check::PortText:
            break;
    }
    return value;
}

void ReadSetting(const Setting& row, const SettingKeys& keys) {
    if (row.text.at != nullptr) {
        char* field = row.text.at(ProductSettings);
        const bool read = ReadText(keys.primary, row.name, field, row.text.bytes) ||
                          ReadText(keys.oem, row.name, field, row.text.bytes);
        if (read && row.rule.check == Check::PortText) KeepOnlyPortListText(field);
        return;
    }
    uint32_t value = row.defaultValue;
    switch (row.source) {
        case Source::Oem:
            ReadNumber(keys.oem, row.name, &value);
            break;
        case Source::FeatureSwitch:
            value = GetZorvFeatureEnabledState(keys.primary, row.name,
                                               row.preference.Load(ProductSettings), row.defaultValue);
            break;
        case Source::PrimaryThenOem:
            value = ReadPrimaryThenOem(keys, row.name, row.defaultValue);
            break;
    }
    if (row.rule.always) value = ApplyNumberRule(row.rule, value, keys);
    row.number.Store(ProductSettings, value);
}

void ValidateSettings(const SettingKeys& keys) {
    for (const Setting* row : settings::ValidationOrder()) {
        row->number.Store(ProductSettings,
                          ApplyNumberRule(row->rule, row->number.Load(ProductSettings), keys));
    }
}

}  // namespace

uint32_t GetZorvFeatureEnabledState(platform::RegistryKeyHandle key, const char* valueName,
                                    uint32_t preference, uint32_t defaultValue) {
    if (key == nullptr || valueName == nullptr) {
        TraceLog(3, "GetZorvFeatureEnabledState", "Invalid parameter");
        return 0;
    }
    if (preference == 0) return 0;
    uint32_t value = 0;
    if (ReadNumber(key, valueName, &value)) return value;
    switch (preference) {
        case 1: return 1;
        case 2: return 0;
        default: return defaultValue;
    }
}

void RegInit() {
    platform::RegistryKey primary;
    const long status = platform::RegistryCreateKey(settings::kPrimaryKeyPath, &primary);
    if (status != 0) {
        TraceLog(3, kRegInitName, "Unable to open the root registry key, GLE=%d\n", static_cast<int>(status));
        return;
    }
    platform::RegistryKey oem;
    if (platform::RegistryOpenKey(settings::kOemKeyPath, &oem) != 0) {
        TraceLog(1, kRegInitName, "OEM default registry path does not exist.\n");
    }

    // Everything the read traces goes out in full until the logging rows take their turn.
    ProductSettings.LoggingLevel.store(6, std::memory_order_relaxed);
    ProductSettings.LoggingEnabled.store(5, std::memory_order_relaxed);

    const SettingKeys keys{primary.Get(), oem.Get()};
    for (const Setting& row : settings::Settings()) ReadSetting(row, keys);
    if (ProductSettings.DebugEnabled == 0) ValidateSettings(keys);

    oem.Close();
    primary.Close();

    ProductSettings.WhiteListCount = static_cast<uint32_t>(GetWhiteListApps());

    TraceLog(6, kRegInitName,
             "Wake Duration Limit = %d, Sleep Durations = (%d,%d), Battery threshold halt = %d\n",
             static_cast<int>(ProductSettings.S0WakeDurationLimitSeconds),
             static_cast<int>(ProductSettings.S3SleepDurationSeconds),
             static_cast<int>(ProductSettings.S3SleepDurationNightSeconds),
             static_cast<int>(ProductSettings.DCBatteryThresholdHalt));
}

#if defined(ZORV_TESTING)
void testing::ResetProductSettings() {
    // The record is trivially destructible: building it afresh in place restores every
    // initial value, the atomics included.
    new (&ProductSettings) ProductSettingsRecord();
}
#endif

}  // namespace netDetect
