// settings_table.cpp - the product settings: value names, sources, defaults and checks.
//
// The table is constant data: nothing runs at load time. Compile-time checks below make sure
// that the initial values of ProductSettings agree with the table's defaults (apart from the
// documented exceptions), that the record is built without any code, and that every range
// check is run exactly once in the validation order.
#include "config/settings_table.h"

#include <array>

namespace netDetect::settings {
namespace {

using R = ProductSettingsRecord;

// Marks a number that neither key holds. ApplyNumberRule in settings_reader.cpp compares against
// its own constant of the same value, so the two must change together. A registry value of
// 0xFFFFFFFF is handled just like an absent one.
constexpr uint32_t kUnset = 0xFFFFFFFFu;

// ---- Rules -----------------------------------------------------------------------------------
constexpr Rule Within(uint32_t low, uint32_t high, uint32_t fallback) {
    // A value outside low..high is replaced by the fallback, not moved to the nearer bound; both
    // bounds themselves pass. With Within(900, 3600, 900), 3600 stays, while 4000 becomes 900
    // rather than 3600.
    Rule rule;
    rule.check = Check::Range;
    rule.low = low;
    rule.high = high;
    rule.fallback = fallback;
    return rule;
}
// The fallback decides what too large a value turns into: AtMost(6, 6) makes 9 a 6, as a clamp
// would, but AtMost(3, 0) makes 7 a 0.
constexpr Rule AtMost(uint32_t high, uint32_t fallback) { return Within(0, high, fallback); }
constexpr Rule AtLeast(uint32_t low, uint32_t fallback) { return Within(low, UINT32_MAX, fallback); }
// Adds a cap that is read from the record when the rule runs, after the range test. Unlike the
// range test it does clamp: IPConnectDurationSeconds 200 passes AtLeast(4, 10) and then drops to
// 180 if S0WakeDurationLimitSeconds is 180. The limit field must already have had its own check,
// which DependenciesRunFirst enforces.
constexpr Rule ThenAtMostOf(Rule rule, NumberField limit) {
    rule.limit = limit;
    return rule;
}
// Rounding comes before the range test, so it can bring a value into range or push it out. With a
// multiple of 5 and the range 10..3600, 3604 becomes 3600 and passes, while 9 becomes 5 and gives
// the fallback 120. The fallback is not rounded, so it should itself be a multiple.
constexpr Rule RoundedDownTo(uint32_t multiple, Rule rule) {
    rule.multiple = multiple;
    return rule;
}
// Keeps a value that equals or exceeds the other field; a smaller one becomes that field plus
// step. If DCBatteryThresholdPercent80 is 240, a DCBatteryThresholdPercent70 of 240 stays, while
// 200 becomes 240 + 120 = 360.
constexpr Rule NotBelow(NumberField higher, uint32_t step) {
    Rule rule;
    rule.check = Check::NotBelow;
    rule.limit = higher;
    rule.step = step;
    return rule;
}
// Moves the check from ValidateSettings to ReadSetting, before the value is stored. It then runs
// whatever DebugEnabled says, and rows read later see the checked value. The preferences need this
// because the feature rows load them during the same pass. Such a row must not be listed in
// kValidationNames.
constexpr Rule Always(Rule rule) {
    rule.always = true;
    return rule;
}
// Keeps bit 0 alone, so 7 gives 1 and 6 gives 0.
constexpr Rule LowestBitOnly() {
    Rule rule;
    rule.check = Check::LowestBit;
    rule.always = true;
    return rule;
}
// ReadSetting's text branch acts on the check kind and does not look at the always flag. The flag
// is still needed: without it the compile-time check would demand a place in the validation order,
// which works on number fields only.
constexpr Rule DigitsBlanksAndControlsOnly() {
    Rule rule;
    rule.check = Check::PortText;
    rule.always = true;
    return rule;
}
// The alternate value is looked up only when the main one is unset, and the fallback is in
// seconds, not in the field's milliseconds. With neither value present, 4 becomes 4000. An
// alternate of 10 gives 10000, but 11 is above the limit for scaling and is stored as 11.
constexpr Rule SecondsWhenUnset(const char* secondsName, uint32_t defaultSeconds) {
    Rule rule;
    rule.check = Check::SecondsWhenUnset;
    rule.always = true;
    rule.alternate = secondsName;
    rule.fallback = defaultSeconds;
    return rule;
}

// ---- Rows ------------------------------------------------------------------------------------
constexpr Setting FromOem(const char* name, NumberField field, uint32_t value, Rule rule = {}) {
    // The primary key is not consulted for these rows; without an OEM value the default is used.
    return Setting{name, Source::Oem, field, {}, value, {}, rule};
}
// The preference field must belong to a row placed earlier in the table, since it is loaded from
// the record when this row is read. The default given here counts only for an absent value under a
// preference other than 0, 1 or 2: with preference 3, WakeOnNetworkDetectEnabled becomes 1 and
// PeriodicWakeEnabled 0.
constexpr Setting Feature(const char* name, NumberField field, NumberField preference,
                          uint32_t value) {
    return Setting{name, Source::FeatureSwitch, field, {}, value, preference, {}};
}
constexpr Setting Number(const char* name, NumberField field, uint32_t value, Rule rule = {}) {
    return Setting{name, Source::PrimaryThenOem, field, {}, value, {}, rule};
}
// The default 0 is a filler that the text branch of ReadSetting does not use. When neither key
// yields a text, the field keeps what it held.
constexpr Setting Text(const char* name, TextField field, Rule rule = {}) {
    return Setting{name, Source::PrimaryThenOem, {}, field, 0, {}, rule};
}

// Table order is read order. The preferences stand before the feature switches that depend on
// them, and the two logging rows end the full tracing that RegInit turns on, so moving them
// changes how much of the read is traced. A new row needs a matching initial value in settings.h,
// and a place in kValidationNames if it has a check that is not marked Always.
constexpr Setting kSettings[] = {
    FromOem("NDFFSCoExist", &R::NDFFSCoExist, 0),
    FromOem("PeriodicWakePref", &R::PeriodicWakePref, 3, Always(AtMost(3, 3))),
    FromOem("NetDetectPref", &R::NetDetectPref, 3, Always(AtMost(3, 3))),
    FromOem("RemoteWakePref", &R::RemoteWakePref, 3, Always(AtMost(3, 3))),
    Feature("PeriodicWakeEnabled", &R::PeriodicWakeEnabled, &R::PeriodicWakePref, 0),
    Feature("WakeOnNetworkDetectEnabled", &R::WakeOnNetworkDetectEnabled, &R::NetDetectPref, 1),
    Feature("WakeOnRemoteWakeEnabled", &R::WakeOnRemoteWakeEnabled, &R::RemoteWakePref, 0),
    Number("S3SleepDurationSeconds", &R::S3SleepDurationSeconds, 900, Within(900, 3600, 900)),
    Number("S3SleepDurationNightSeconds", &R::S3SleepDurationNightSeconds, 7200,
           Within(1800, 82800, 7200)),
    Number("S0WakeDurationLimitSeconds", &R::S0WakeDurationLimitSeconds, 180, Within(10, 195, 180)),
    Number("S0WakeIntervalDutyCyclePercent", &R::S0WakeIntervalDutyCyclePercent, 10,
           Within(1, 10, 10)),
    Number("IPConnectDurationSeconds", &R::IPConnectDurationSeconds, 10,
           ThenAtMostOf(AtLeast(4, 10), &R::S0WakeDurationLimitSeconds)),
    Number("S0WakePowerPercent", &R::S0WakePowerPercent, 5, AtMost(100, 5)),
    Number("DCBatteryThresholdHalt", &R::DCBatteryThresholdHalt, 15, AtMost(95, 15)),
    Number("DCBatteryThresholdPercent10", &R::DCBatteryThresholdPercent10, 5400,
           NotBelow(&R::DCBatteryThresholdPercent20, 120)),
    Number("DCBatteryThresholdPercent20", &R::DCBatteryThresholdPercent20, 3600,
           NotBelow(&R::DCBatteryThresholdPercent30, 120)),
    Number("DCBatteryThresholdPercent30", &R::DCBatteryThresholdPercent30, 1800,
           NotBelow(&R::DCBatteryThresholdPercent40, 120)),
    Number("DCBatteryThresholdPercent40", &R::DCBatteryThresholdPercent40, 1200,
           NotBelow(&R::DCBatteryThresholdPercent50, 120)),
    Number("DCBatteryThresholdPercent50", &R::DCBatteryThresholdPercent50, 900,
           NotBelow(&R::DCBatteryThresholdPercent60, 120)),
    Number("DCBatteryThresholdPercent60", &R::DCBatteryThresholdPercent60, 600,
           NotBelow(&R::DCBatteryThresholdPercent70, 120)),
    Number("DCBatteryThresholdPercent70", &R::DCBatteryThresholdPercent70, 300,
           NotBelow(&R::DCBatteryThresholdPercent80, 120)),
    Number("DCBatteryThresholdPercent80", &R::DCBatteryThresholdPercent80, 240,
           NotBelow(&R::DCBatteryThresholdPercent90, 120)),
    Number("DCBatteryThresholdPercent90", &R::DCBatteryThresholdPercent90, 120),
    Number("ACBatteryThresholdPercent20", &R::ACBatteryThresholdPercent20, 1800,
           NotBelow(&R::ACBatteryThresholdPercent30, 60)),
    Number("ACBatteryThresholdPercent30", &R::ACBatteryThresholdPercent30, 900,
           NotBelow(&R::ACBatteryThresholdPercent40, 60)),
    Number("ACBatteryThresholdPercent40", &R::ACBatteryThresholdPercent40, 600,
           NotBelow(&R::ACBatteryThresholdPercent50, 60)),
    Number("ACBatteryThresholdPercent50", &R::ACBatteryThresholdPercent50, 300,
           NotBelow(&R::ACBatteryThresholdPercent60, 60)),
    Number("ACBatteryThresholdPercent60", &R::ACBatteryThresholdPercent60, 240,
           NotBelow(&R::ACBatteryThresholdPercent70, 60)),
    Number("ACBatteryThresholdPercent70", &R::ACBatteryThresholdPercent70, 180,
           NotBelow(&R::ACBatteryThresholdPercent80, 60)),
    Number("ACBatteryThresholdPercent80", &R::ACBatteryThresholdPercent80, 120,
           NotBelow(&R::ACBatteryThresholdPercent90, 60)),
    Number("ACBatteryThresholdPercent90", &R::ACBatteryThresholdPercent90, 60),
    Number("ThermalThresholdCentigrade", &R::ThermalThresholdCentigrade, 50, Within(40, 80, 50)),
    Number("NightTimeDuskMinutes", &R::NightTimeDuskMinutes, 1140, AtMost(1439, 1140)),
    Number("NightTimeDawnMinutes", &R::NightTimeDawnMinutes, 420, AtMost(1439, 420)),
    Number("LoggingLevel", &R::LoggingLevel, 4, AtMost(6, 6)),
    Number("LoggingEnabled", &R::LoggingEnabled, 3, AtMost(7, 7)),
    Number("EmailUpdateWaitTimeout", &R::EmailUpdateWaitTimeout, 10),
    Number("DaytimeMuteDisabled", &R::DaytimeMuteDisabled, 0),
    Number("FilterAlienRTCTimer", &R::FilterAlienRTCTimer, 1),
    Number("NetDetectScanIntervalSeconds", &R::NetDetectScanIntervalSeconds, 120,
           RoundedDownTo(5, Within(10, 3600, 120))),
    Number("NetDetectNoWait", &R::NetDetectNoWait, 0),
    Number("AudioDelayMilliSeconds", &R::AudioDelayMilliSeconds, kUnset,
           SecondsWhenUnset("AudioDelaySeconds", 4)),
    Number("FFSDaySleepDurationThresholdSeconds", &R::FFSDaySleepDurationThresholdSeconds, 1200),
    Number("NWHWaitMinSeconds", &R::NWHWaitMinSeconds, 10),
    Number("NWHWaitMinSecondsDT", &R::NWHWaitMinSecondsDT, 30),
    Number("IgnoreStaticIP", &R::IgnoreStaticIP, 0),
    Number("IgnoreLANIP", &R::IgnoreLANIP, 0),
    Number("WiFiB2BEnable", &R::WiFiB2BEnable, 0),
    Number("DebugEnabled", &R::DebugEnabled, 0),
    Number("BiosOrDiskPasswordEnabled", &R::BiosOrDiskPasswordEnabled, 1),
    Number("DisableRemoteWakeOnBattery", &R::DisableRemoteWakeOnBattery, 1),
    Number("RemoteWakeAutoWakeMinutes", &R::RemoteWakeAutoWakeMinutes, 0),
    Number("MediaDownloadThresholdkbps", &R::MediaDownloadThresholdkbps, 100),
    Number("EnableDeadmanTimer", &R::EnableDeadmanTimer, 1),
    Number("NightFFSTimerValue", &R::NightFFSTimerValue, 0),
    Text("MediaSrcPorts", TextAt<&R::MediaSrcPorts>(), DigitsBlanksAndControlsOnly()),
    Text("MediaDstPorts", TextAt<&R::MediaDstPorts>(), DigitsBlanksAndControlsOnly()),
    Number("IgnoreHID", &R::IgnoreHID, 0, LowestBitOnly()),
    Number("MaxOutlookPortScanTimeSeconds", &R::MaxOutlookPortScanTimeSeconds, 75),
    Number("SuspendDelaySeconds", &R::SuspendDelaySeconds, 10),
    Number("ThermalThresholdCentigradeSuspend", &R::ThermalThresholdCentigradeSuspend, 47,
           ThenAtMostOf(Within(40, 80, 47), &R::ThermalThresholdCentigrade)),
    Number("ThermalThresholdCentigradeSuspendAC", &R::ThermalThresholdCentigradeSuspendAC, 40,
           ThenAtMostOf(Within(40, 80, 40), &R::ThermalThresholdCentigrade)),
    Number("EnterpriseMode", &R::EnterpriseMode, 2),
    Number("OutlookConnectSeconds", &R::OutlookConnectSeconds, 20, Within(10, 60, 20)),
    Number("CustomerSupportChoice", &R::CustomerSupportChoice, 0),
    Text("CustomerSupportMedia", TextAt<&R::CustomerSupportMedia>()),
    Number("DisableHibernate", &R::DisableHibernate, 0),
    Number("DisableHybridSleep", &R::DisableHybridSleep, 0),
    Number("EnableCheckUpdate", &R::EnableCheckUpdate, 1),
    Number("PlatformType", &R::PlatformType, 0, AtMost(3, 0)),
};
constexpr std::size_t kSettingCount = sizeof kSettings / sizeof kSettings[0];

// The range checks, in the order they run when DebugEnabled is 0.
constexpr const char* kValidationNames[] = {
    "S3SleepDurationSeconds", "S3SleepDurationNightSeconds", "S0WakeDurationLimitSeconds",
    "S0WakeIntervalDutyCyclePercent",
    "IPConnectDurationSeconds",
    "S0WakePowerPercent", "DCBatteryThresholdHalt",
    "DCBatteryThresholdPercent80", "DCBatteryThresholdPercent70", "DCBatteryThresholdPercent60",
    "DCBatteryThresholdPercent50", "DCBatteryThresholdPercent40", "DCBatteryThresholdPercent30",
    "DCBatteryThresholdPercent20", "DCBatteryThresholdPercent10",
    "ACBatteryThresholdPercent80", "ACBatteryThresholdPercent70", "ACBatteryThresholdPercent60",
    "ACBatteryThresholdPercent50", "ACBatteryThresholdPercent40", "ACBatteryThresholdPercent30",
    "ACBatteryThresholdPercent20",
    "NightTimeDuskMinutes", "NightTimeDawnMinutes", "LoggingLevel", "LoggingEnabled",
    "NetDetectScanIntervalSeconds",
    "ThermalThresholdCentigrade", "ThermalThresholdCentigradeSuspend",
    "ThermalThresholdCentigradeSuspendAC",
    "OutlookConnectSeconds", "PlatformType",
};
constexpr std::size_t kValidationCount = sizeof kValidationNames / sizeof kValidationNames[0];

// ---- Compile-time checks ---------------------------------------------------------------------
constexpr bool SameName(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) ++a, ++b;
    // Equal only if both strings ended together; a mere prefix fails here because one side is at
    // its terminator and the other is not. Case matters, unlike in the registry name matching of
    // the reader.
    return *a == *b;
}

// Returns a pointer into kSettings itself, so rows can later be compared by address. An unknown
// name gives null.
constexpr const Setting* RowNamed(const char* name) {
    for (const Setting& row : kSettings)
        if (SameName(row.name, name)) return &row;
    return nullptr;
}

// Resolves the names during compilation, so RegInit does no name search to find the order. A
// misspelt name leaves a null entry, which the coverage check below turns into a build error.
constexpr std::array<const Setting*, kValidationCount> RowsInValidationOrder() {
    std::array<const Setting*, kValidationCount> rows{};
    for (std::size_t i = 0; i < kValidationCount; ++i) rows[i] = RowNamed(kValidationNames[i]);
    return rows;
}
constexpr std::array<const Setting*, kValidationCount> kValidationRows = RowsInValidationOrder();

constexpr bool ValidationOrderCoversEveryRangeCheckOnce() {
    std::size_t checked = 0;
    for (const Setting& row : kSettings) {
        // Rows marked Always have had their check in ReadSetting already.
        if (row.rule.check == Check::None || row.rule.always) continue;
        ++checked;
        int seen = 0;
        for (const Setting* listed : kValidationRows) seen += listed == &row ? 1 : 0;
        if (seen != 1) return false;
    }
    // The reverse direction: each listed name must lead to a row whose check is still to run.
    // ValidateSettings dereferences the entries without a null test and relies on this.
    for (const Setting* listed : kValidationRows)
        if (listed == nullptr || listed->rule.check == Check::None || listed->rule.always) return false;
    return checked == kValidationCount;
}
static_assert(ValidationOrderCoversEveryRangeCheckOnce(),
              "every range check must run exactly once, in the validation order");

// A check capped by or chained to another field runs after that field's own check.
constexpr bool DependenciesRunFirst() {
    for (std::size_t i = 0; i < kValidationCount; ++i) {
        const NumberField limit = kValidationRows[i]->rule.limit;
        if (!limit.IsSet()) continue;
        // Only later entries can break the rule. A limit field with no check of its own, such as
        // DCBatteryThresholdPercent90, is not in the list and passes. The order lets a raise
        // travel down a chain: with Percent90 at 1000 and the other DC defaults, Percent80 becomes
        // 1120, Percent70 1240, Percent60 1360, Percent50 1480 and Percent40 1600, while Percent30
        // keeps 1800.
        for (std::size_t j = i + 1; j < kValidationCount; ++j)
            if (kValidationRows[j]->number.PlainMember() == limit.PlainMember()) return false;
    }
    return true;
}
static_assert(DependenciesRunFirst(), "a field must be checked before the checks that use it");

constexpr bool InitialValuesAreTheDefaults() {
    const ProductSettingsRecord initial{};   // also proves the record needs no code to build
    for (const Setting& row : kSettings) {
        const NumberField::Plain member = row.number.PlainMember();
        if (member == nullptr) continue;     // texts, and the two atomics (checked below)
        uint32_t expected = row.defaultValue;
        // The preferences start at 2, 1 and 1, yet a RegInit that finds no OEM values for them
        // stores the table's 3.
        if (member == &R::PeriodicWakePref) expected = 2;
        if (member == &R::NetDetectPref || member == &R::RemoteWakePref) expected = 1;
        // The table holds the unset marker here; 4000 is what the rule makes of it when the
        // alternate is absent too, 4 * 1000.
        if (member == &R::AudioDelayMilliSeconds) expected = 4000;
        if (initial.*member != expected) return false;
    }
    // An atomic cannot be loaded in a constant expression, so only the table's side is tested. The
    // 4 and 3 repeat the initializers in settings.h by hand and must be edited along with them.
    return RowNamed("LoggingLevel")->defaultValue == 4 && RowNamed("LoggingEnabled")->defaultValue == 3;
}
static_assert(InitialValuesAreTheDefaults(),
              "the initial values of ProductSettings must match the table's defaults");

}  // namespace

// KeyNames numbers the names by their position in this sequence, both when it records a name and
// when it looks one up, so the order must stay the same between the two walks.
SettingTable Settings() { return SettingTable{kSettings, kSettingCount}; }

// Meant to be walked after every row has been read, because the caps and chains load other fields
// from the record. The entries point into kSettings, which lives as long as the module.
ValidationSequence ValidationOrder() {
    return ValidationSequence{kValidationRows.data(), kValidationRows.size()};
}

}  // namespace netDetect::settings
