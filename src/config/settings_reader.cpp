// settings_reader.cpp - RegInit, the one reader that walks the settings table, and the
// feature switch.
//
// Every read offers exactly its field's size (4 bytes through the DWORD filter for a number,
// the field for a text) into a local, so a failed read never touches the record. Each key's
// value names are enumerated first and only the settings it holds are read; when the names
// cannot be known for sure (the enumeration fails, the key changes meanwhile, a name is not
// plain ASCII) every setting is read from that key.
#include "config/settings_reader.h"

#include <cstring>

#include "config/settings_table.h"
#include "log/trace.h"

namespace netDetect {

namespace {

namespace platform = zorv::platform;
using settings::Check;
using settings::Rule;
using settings::Setting;
using settings::Source;

constexpr const char kRegInitName[] = "RegInit";
constexpr uint32_t kUnset = 0xFFFFFFFFu;

// The setting names a key holds: every name of the table and every alternate name, as one
// enumeration of the key found them (compared without regard to ASCII case, as the registry
// does); or, when that could not be learnt, "any of them".
class KeyNames {
public:
    void Learn(platform::RegistryKeyHandle key) {
        known_ = true;
        seen_ = Bits{};
        const bool listed = platform::RegistryEnumerateValueNames(key, &KeyNames::See, this) == 0;
        known_ = listed && known_;
    }
    bool MayHold(const char* name) const {
        if (!known_) return true;
        const int index = IndexOf(name, [](const char* a, const char* b) { return std::strcmp(a, b) == 0; });
        return index < 0 || index >= kMaxNames || seen_.Has(index);
    }

private:
    static constexpr int kMaxNames = 128;
    struct Bits {
        uint64_t words[kMaxNames / 64] = {};
        void Set(int i) { words[i / 64] |= uint64_t{1} << (i % 64); }
        bool Has(int i) const { return (words[i / 64] >> (i % 64)) & 1u; }
    };

    // The index of name among the table's names and then its alternates; -1 when neither.
    template <typename Equal>
    static int IndexOf(const char* name, Equal equal) {
        int index = 0;
        for (const Setting& row : settings::Settings()) {
            if (equal(row.name, name)) return index;
            ++index;
        }
        for (const Setting& row : settings::Settings()) {
            if (row.rule.alternate != nullptr) {
                if (equal(row.rule.alternate, name)) return index;
                ++index;
            }
        }
        return -1;
    }
    static bool SameIgnoringAsciiCase(const char* a, const char* b) {
        for (;; ++a, ++b) {
            auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
            if (lower(static_cast<unsigned char>(*a)) != lower(static_cast<unsigned char>(*b))) return false;
            if (*a == '\0') return true;
        }
    }
    static void See(void* context, const char* name) {
        auto* self = static_cast<KeyNames*>(context);
        for (const char* p = name; *p != '\0'; ++p) {
            // '?' stands for a character that the code page cannot show.
            if (static_cast<unsigned char>(*p) >= 0x80 || *p == '?') self->known_ = false;
        }
        const int index = IndexOf(name, SameIgnoringAsciiCase);
        if (index >= 0 && index < kMaxNames) self->seen_.Set(index);
    }

    bool known_ = false;   // until an enumeration has told
    Bits seen_;
};

// An open key (null when it does not exist) and the setting names it holds.
struct SettingSource {
    platform::RegistryKeyHandle key;
    const KeyNames& names;
};

bool ReadNumber(const SettingSource& source, const char* name, uint32_t* value) {
    if (source.key == nullptr || !source.names.MayHold(name)) return false;
    const platform::RegistryKeyHandle key = source.key;
    uint32_t data = 0;
    uint32_t size = sizeof data;
    if (platform::RegistryGetValue(key, name, platform::kRestrictDword, &data, &size) != 0) return false;
    if (size != sizeof data) return false;
    *value = data;
    return true;
}

// Reads a REG_SZ of at most `bytes` bytes (terminator included) into `field`.
bool ReadText(const SettingSource& source, const char* name, char* field, uint32_t bytes) {
    if (source.key == nullptr || !source.names.MayHold(name)) return false;
    const platform::RegistryKeyHandle key = source.key;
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
    SettingSource primary;
    SettingSource oem;   // its key is null when the OEM key does not exist
};

// The feature switch of a value read from source; see GetZorvFeatureEnabledState.
uint32_t FeatureState(const SettingSource& source, const char* valueName, uint32_t preference,
                      uint32_t defaultValue) {
    if (source.key == nullptr || valueName == nullptr) {
        TraceLog(3, "GetZorvFeatureEnabledState", "Invalid parameter");
        return 0;
    }
    if (preference == 0) return 0;
    uint32_t value = 0;
    if (ReadNumber(source, valueName, &value)) return value;
    switch (preference) {
        case 1: return 1;
        case 2: return 0;
        default: return defaultValue;
    }
}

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
            value = FeatureState(keys.primary, row.name, row.preference.Load(ProductSettings), row.defaultValue);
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
    const KeyNames unknown;   // a key of the caller's: every name may be there
    return FeatureState(SettingSource{key, unknown}, valueName, preference, defaultValue);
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

    KeyNames primaryNames, oemNames;
    primaryNames.Learn(primary.Get());
    if (oem) oemNames.Learn(oem.Get());
    const SettingKeys keys{{primary.Get(), primaryNames}, {oem.Get(), oemNames}};
    for (const Setting& row : settings::Settings()) ReadSetting(row, keys);
    if (ProductSettings.DebugEnabled == 0) ValidateSettings(keys);

    oem.Reset();
    primary.Reset();

    ProductSettings.WhiteListCount = static_cast<uint32_t>(GetWhiteListApps());

    TraceLog(6, kRegInitName,
             "Wake Duration Limit = %d, Sleep Durations = (%d,%d), Battery threshold halt = %d\n",
             static_cast<int>(ProductSettings.S0WakeDurationLimitSeconds),
             static_cast<int>(ProductSettings.S3SleepDurationSeconds),
             static_cast<int>(ProductSettings.S3SleepDurationNightSeconds),
             static_cast<int>(ProductSettings.DCBatteryThresholdHalt));
}

}  // namespace netDetect
