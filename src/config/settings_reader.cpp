// settings_reader.cpp - RegInit, the one reader that walks the settings table, and the
// feature switch.
//
// Every read offers exactly the size of its own field: 4 bytes through the DWORD filter for a
// number (a REG_DWORD, or a REG_BINARY of exactly 4 bytes), the field's size for a REG_SZ
// text. Values are read into locals first, so a failed read never touches the record.
// Each key's value names are enumerated once first, and only the settings that the key holds
// are read: a value the key does not have counts as absent without a request to the registry,
// which with the default settings is nearly every one. Every value that is there is read, and
// judged, exactly as before. When the names cannot be known for sure (the enumeration fails,
// the key changes while it runs, or a name is not plain ASCII, which the registry may match
// to a setting by rules of its own) every setting is read from that key.
// ExplainSettings walks the same table with the same reads and rules and keeps an account of
// what each step found (ReadAccount); RegInit keeps none.
#include "config/settings_reader.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

// What ExplainSettings learns on its way through the table, name by name (rows and alternate
// names): which key a value was taken from, why a value a key holds was not taken, and which
// rule changed a value.
class ReadAccount {
public:
    struct Entry {
        const char* name = nullptr;
        SettingOrigin origin = SettingOrigin::Default;
        uint32_t taken = 0;
        std::string takenText;
        std::string refused[2];   // by key: primary, OEM
        std::string rule;
    };

    Entry& For(const char* name) {
        for (Entry& entry : entries_)
            if (std::strcmp(entry.name, name) == 0) return entry;
        entries_.emplace_back();
        entries_.back().name = name;
        return entries_.back();
    }
    const Entry* Find(const char* name) const {
        for (const Entry& entry : entries_)
            if (std::strcmp(entry.name, name) == 0) return &entry;
        return nullptr;
    }
    const std::vector<Entry>& Entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

// An open key (null when it does not exist) and the setting names it holds.
struct SettingSource {
    platform::RegistryKeyHandle key;
    const KeyNames& names;
    SettingOrigin origin = SettingOrigin::PrimaryKey;
    ReadAccount* account = nullptr;   // ExplainSettings only
};

// Why a value the key holds is not taken, for the account: the registry's answer to a read
// that offered exactly what the setting takes.
std::string Refusal(long status, uint32_t textBytes) {
    char text[96];
    if (textBytes != 0 && status == platform::kErrorMoreData)
        std::snprintf(text, sizeof text, "longer than %u characters", static_cast<unsigned>(textBytes - 1));
    else if (textBytes != 0 && status == platform::kErrorUnsupportedType)
        std::snprintf(text, sizeof text, "not a REG_SZ");
    else if (textBytes == 0 && status == platform::kErrorUnsupportedType)
        std::snprintf(text, sizeof text, "not a REG_DWORD");
    else if (textBytes == 0 && status == platform::kErrorDatatypeMismatch)
        std::snprintf(text, sizeof text, "a REG_BINARY of other than 4 bytes");
    else
        std::snprintf(text, sizeof text, "unreadable (error %ld)", status);
    return text;
}

void NoteTaken(const SettingSource& source, const char* name, uint32_t number, const char* text) {
    if (source.account == nullptr) return;
    ReadAccount::Entry& entry = source.account->For(name);
    entry.origin = source.origin;
    entry.taken = number;
    entry.takenText = text != nullptr ? text : "";
}

// A read that failed for another reason than the value's absence.
void NoteRefused(const SettingSource& source, const char* name, long status, uint32_t textBytes) {
    if (source.account == nullptr || status == platform::kErrorFileNotFound) return;
    source.account->For(name).refused[source.origin == SettingOrigin::OemKey ? 1 : 0] = Refusal(status, textBytes);
}

bool ReadNumber(const SettingSource& source, const char* name, uint32_t* value) {
    if (source.key == nullptr || !source.names.MayHold(name)) return false;
    const platform::RegistryKeyHandle key = source.key;
    uint32_t data = 0;
    uint32_t size = sizeof data;
    const long status = platform::RegistryGetValue(key, name, platform::kRestrictDword, &data, &size);
    if (status != 0 || size != sizeof data) {
        NoteRefused(source, name, status != 0 ? status : platform::kErrorDatatypeMismatch, 0);
        return false;
    }
    *value = data;
    NoteTaken(source, name, data, nullptr);
    return true;
}

// Reads a REG_SZ of at most `bytes` bytes (terminator included) into `field`.
bool ReadText(const SettingSource& source, const char* name, char* field, uint32_t bytes) {
    if (source.key == nullptr || !source.names.MayHold(name)) return false;
    const platform::RegistryKeyHandle key = source.key;
    char text[kMediaTextBytes > kPortTextBytes ? kMediaTextBytes : kPortTextBytes];
    if (bytes > sizeof text) return false;
    uint32_t size = bytes;
    const long status = platform::RegistryGetValue(key, name, platform::kRestrictString, text, &size);
    if (status != 0 || size > bytes) {
        NoteRefused(source, name, status != 0 ? status : platform::kErrorMoreData, bytes);
        return false;
    }
    if (size == 0 || text[size - 1] != '\0') {
        if (size == bytes) {   // no room for the terminator: longer than the field
            NoteRefused(source, name, platform::kErrorMoreData, bytes);
            return false;
        }
        text[size] = '\0';
    }
    std::memcpy(field, text, std::strlen(text) + 1);
    NoteTaken(source, name, 0, field);
    return true;
}

struct SettingKeys {
    SettingSource primary;
    SettingSource oem;   // its key is null when the OEM key does not exist
};

// The feature switch of a value read from source (an absent key reads as an empty one); see
// GetZorvFeatureEnabledState.
uint32_t FeatureState(const SettingSource& source, const char* valueName, uint32_t preference,
                      uint32_t defaultValue) {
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

// The name of the setting whose field a rule compares with.
const char* LimitName(const Rule& rule) {
    for (const Setting& row : settings::Settings())
        if (row.number.PlainMember() == rule.limit.PlainMember()) return row.name;
    return "?";
}

// A rule as the account tells it: "10 to 195, else 180", "not below X (else X + 120)".
std::string DescribeRule(const Rule& rule) {
    auto number = [](uint32_t value) { return std::to_string(value); };
    std::string text;
    switch (rule.check) {
        case Check::Range:
            if (rule.multiple != 0) text = "rounded down to a multiple of " + number(rule.multiple) + ", then ";
            if (rule.high == UINT32_MAX) text += "at least " + number(rule.low);
            else if (rule.low == 0) text += "at most " + number(rule.high);
            else text += number(rule.low) + " to " + number(rule.high);
            text += ", else " + number(rule.fallback);
            if (rule.limit.IsSet()) text += std::string(", then at most ") + LimitName(rule);
            break;
        case Check::NotBelow:
            text = std::string("not below ") + LimitName(rule) + " (else " + LimitName(rule) + " + " + number(rule.step) + ")";
            break;
        case Check::LowestBit:
            text = "only bit 0 counts";
            break;
        case Check::PortText:
            text = "digits, blanks and control characters only, else empty";
            break;
        case Check::SecondsWhenUnset:
        case Check::None:
            break;
    }
    return text;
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

// The row's rule applied to its value; the account notes a rule that changed it (a value
// given in seconds for unset milliseconds is a conversion, not a correction).
uint32_t ApplyRowRule(const Setting& row, uint32_t value, const SettingKeys& keys) {
    const uint32_t ruled = ApplyNumberRule(row.rule, value, keys);
    if (ruled != value && keys.primary.account != nullptr && row.rule.check != Check::SecondsWhenUnset)
        keys.primary.account->For(row.name).rule = DescribeRule(row.rule);
    return ruled;
}

void ReadSetting(const Setting& row, const SettingKeys& keys) {
    if (row.text.at != nullptr) {
        char* field = row.text.at(ProductSettings);
        const bool read = ReadText(keys.primary, row.name, field, row.text.bytes) ||
                          ReadText(keys.oem, row.name, field, row.text.bytes);
        if (read && row.rule.check == Check::PortText) {
            const bool hadText = field[0] != '\0';
            KeepOnlyPortListText(field);
            if (hadText && field[0] == '\0' && keys.primary.account != nullptr)
                keys.primary.account->For(row.name).rule = DescribeRule(row.rule);
        }
        return;
    }
    uint32_t value = row.defaultValue;
    switch (row.source) {
        case Source::Oem:
            ReadNumber(keys.oem, row.name, &value);
            break;
        case Source::FeatureSwitch: {
            const uint32_t preference = row.preference.Load(ProductSettings);
            value = FeatureState(keys.primary, row.name, preference, row.defaultValue);
            ReadAccount* account = keys.primary.account;
            if (account != nullptr && preference <= 2 && account->For(row.name).origin == SettingOrigin::Default)
                account->For(row.name).origin = SettingOrigin::Preference;
            break;
        }
        case Source::PrimaryThenOem:
            value = ReadPrimaryThenOem(keys, row.name, row.defaultValue);
            break;
    }
    if (row.rule.always) value = ApplyRowRule(row, value, keys);
    row.number.Store(ProductSettings, value);
}

// Every row, then (unless DebugEnabled) the range checks in their order.
void ReadEverySetting(const SettingKeys& keys) {
    for (const Setting& row : settings::Settings()) ReadSetting(row, keys);
    if (ProductSettings.DebugEnabled != 0) return;
    for (const Setting* row : settings::ValidationOrder())
        row->number.Store(ProductSettings, ApplyRowRule(*row, row->number.Load(ProductSettings), keys));
}

// What the account holds of one row, as ExplainSettings hands it over; valid while the account
// and the settings record stay as they are.
SettingFinding Finding(const Setting& row, const ReadAccount& account) {
    const ReadAccount::Entry* entry = account.Find(row.name);
    SettingFinding finding{};
    finding.name = row.name;
    finding.valueName = row.name;
    finding.isText = row.text.at != nullptr;
    finding.takenText = "";
    if (finding.isText) finding.text = row.text.at(ProductSettings);
    else finding.value = row.number.Load(ProductSettings);
    finding.defaultValue = row.defaultValue;
    if (row.rule.always && !finding.isText) {   // a rule that applies to the default as well
        const KeyNames none;
        finding.defaultValue = ApplyNumberRule(row.rule, row.defaultValue, SettingKeys{{nullptr, none}, {nullptr, none}});
    }
    auto take = [&finding](const ReadAccount::Entry& from) {
        finding.origin = from.origin;
        finding.taken = from.taken;
        finding.takenText = from.takenText.c_str();
        for (int key = 0; key < 2; ++key)
            if (!from.refused[key].empty()) finding.refused[key] = from.refused[key].c_str();
    };
    if (entry != nullptr) {
        take(*entry);
        if (!entry->rule.empty()) finding.rule = entry->rule.c_str();
    }
    // Unset milliseconds take the seconds of another value: that value is where they came from.
    const ReadAccount::Entry* alternate = row.rule.alternate != nullptr ? account.Find(row.rule.alternate) : nullptr;
    if (alternate != nullptr && finding.origin == SettingOrigin::Default) {
        finding.valueName = row.rule.alternate;
        take(*alternate);
    }
    return finding;
}

}  // namespace

uint32_t GetZorvFeatureEnabledState(platform::RegistryKeyHandle key, const char* valueName,
                                    uint32_t preference, uint32_t defaultValue) {
    if (key == nullptr || valueName == nullptr) {
        TraceLog(3, "GetZorvFeatureEnabledState", "Invalid parameter");
        return 0;
    }
    const KeyNames unknown;   // a key of the caller's: every name may be there
    return FeatureState(SettingSource{key, unknown}, valueName, preference, defaultValue);
}

void ExplainSettings(SettingsExplanation& into) {
    platform::RegistryKey primary, oem;
    const bool primaryExists = platform::RegistryOpenKey(settings::kPrimaryKeyPath, &primary) == 0;
    const bool oemExists = platform::RegistryOpenKey(settings::kOemKeyPath, &oem) == 0;
    into.Keys(primaryExists, oemExists);
    KeyNames primaryNames, oemNames;
    if (primary) primaryNames.Learn(primary.Get());
    if (oem) oemNames.Learn(oem.Get());
    ReadAccount account;
    ReadEverySetting({{primary.Get(), primaryNames, SettingOrigin::PrimaryKey, &account},
                      {oem.Get(), oemNames, SettingOrigin::OemKey, &account}});
    for (const Setting& row : settings::Settings()) into.Finding(Finding(row, account));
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
    ReadEverySetting({{primary.Get(), primaryNames}, {oem.Get(), oemNames, SettingOrigin::OemKey}});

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
