// The settings reader against the real registry (HKEY_LOCAL_MACHINE is private to the test
// process): where each value is looked up, defaults, types that count as absent, the checks
// and their order, the feature switches, the port texts, the audio delay and the failures of
// the registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "config/settings_reader.h"
#include "platform/testing/fault_points.h"
#include "platform/testing/test_helpers.h"
#include "product_keys.h"
#include "support/trace_capture.h"

namespace zp = zorv::platform;
namespace zt = zorv::platform::testing;
using netDetect::ProductSettings;

namespace {

// Both aliases stand for the same paths that the fixture's header defines, so the tables below and
// the fixture speak of the same two keys.
constexpr const char* kPrimary = zorv::test::kPrimaryKey;
constexpr const char* kOem = zorv::test::kOemKey;

// One value written to the registry before a read.
struct Write {
    // The kind decides which of the members below Apply looks at: Dword uses number, Binary uses
    // number and binaryBytes, Text uses text alone.
    enum Kind { Dword, Binary, Text } kind;
    const char* key;
    const char* name;
    uint32_t number = 0;
    uint32_t binaryBytes = 0;   // Binary: how many bytes of `number` (up to 8, zero-padded)
    std::string text = {};
};
// In these helpers the first letter names the key, P for the primary and O for the OEM key, which
// keeps the case tables short enough to read as one row per case. The plain forms write a DWORD
// and leave binaryBytes and text at their defaults.
Write P(const char* name, uint32_t value) { return {Write::Dword, kPrimary, name, value}; }
Write O(const char* name, uint32_t value) { return {Write::Dword, kOem, name, value}; }
// Writes the first bytes of the number as it lies in memory. With value 1000 (0x3E8) and 2 bytes
// the registry gets E8 03, with 8 bytes it gets E8 03 followed by six zeros. The size must not
// exceed 8, the length of the buffer in Apply.
Write PBinary(const char* name, uint32_t value, uint32_t bytes) {
    return {Write::Binary, kPrimary, name, value, bytes};
}
Write PText(const char* name, std::string text) { return {Write::Text, kPrimary, name, 0, 0, std::move(text)}; }
Write OText(const char* name, std::string text) { return {Write::Text, kOem, name, 0, 0, std::move(text)}; }

// Writes in the order of the list, so a later entry for the same key and name replaces an earlier
// one. The function returns void because ASSERT_TRUE needs that, and a failed write ends only this
// function: the failure is recorded, and the calling test goes on to its read.
void Apply(const std::vector<Write>& writes) {
    for (const Write& w : writes) {
        // Starts as false so that a kind without a case below is reported as a failed write
        // instead of passing unnoticed.
        bool ok = false;
        switch (w.kind) {
            case Write::Dword: ok = zt::RegistrySetDword(w.key, w.name, w.number); break;
            case Write::Binary: {
                // Zeroed before the copy because the number fills only four of the eight bytes; an
                // 8-byte value thus has a known upper half.
                unsigned char bytes[8] = {};
                std::memcpy(bytes, &w.number, sizeof w.number);
                ok = zt::RegistrySetBinary(w.key, w.name, bytes, w.binaryBytes);
                break;
            }
            case Write::Text: ok = zt::RegistrySetString(w.key, w.name, w.text.c_str()); break;
        }
        ASSERT_TRUE(ok) << w.name;
    }
}

// The two overloads let FIELD read plain members and atomic ones such as LoggingLevel in the same
// way. An atomic needs its own overload, taken by reference, since it cannot be copied.
uint32_t Value(uint32_t v) { return v; }
uint32_t Value(const std::atomic<uint32_t>& v) { return v.load(); }

// A field of ProductSettings by its own member name, read without going through the table.
struct Field {
    const char* name;
    // Reads the global record at the time of the call, not when the Field is made. Tables built
    // before any test runs can therefore be used after each RegInit.
    std::function<uint32_t()> read;
};
// The member's spelling becomes the Field's name, and the tests write that name to the registry as
// the value name. They rely on the two being the same, so renaming a member of ProductSettings
// also changes which registry value is written here.
#define FIELD(member) Field{#member, [] { return Value(ProductSettings.member); }}

using SettingsTest = zorv::test::ProductKeysTest;

}  // namespace

// The preferences start at 2, 1 and 1 but default to 3, so finding 3 after the call shows that
// RegInit stored the defaults and did not merely leave the initial record in place.
// AudioDelayMilliSeconds is 4000 both before and after.
TEST_F(SettingsTest, WithoutProductKeysThePrimaryKeyIsCreatedAndEveryFieldTakesItsDefault) {
    // Before the first read: the initial values, with the three preferences' own starts.
    EXPECT_EQ(ProductSettings.PeriodicWakePref, 2u);
    EXPECT_EQ(ProductSettings.NetDetectPref, 1u);
    EXPECT_EQ(ProductSettings.RemoteWakePref, 1u);
    EXPECT_EQ(ProductSettings.AudioDelayMilliSeconds, 4000u);

    netDetect::RegInit();

    zp::RegistryKey primary, oem;
    EXPECT_EQ(zp::RegistryOpenKey(kPrimary, &primary), 0);
    EXPECT_NE(zp::RegistryOpenKey(kOem, &oem), 0);   // only the primary key is ever created

    // With the preferences at 3 each feature switch takes its own default, which is 1 for
    // WakeOnNetworkDetectEnabled and 0 for the other two. WhiteListCount is checked here because
    // it has no row in kRows.
    const std::pair<Field, uint32_t> expected[] = {
        {FIELD(PeriodicWakePref), 3},          {FIELD(NetDetectPref), 3},
        {FIELD(RemoteWakePref), 3},            {FIELD(PeriodicWakeEnabled), 0},
        {FIELD(WakeOnNetworkDetectEnabled), 1}, {FIELD(WakeOnRemoteWakeEnabled), 0},
        {FIELD(S3SleepDurationSeconds), 900},  {FIELD(S0WakeDurationLimitSeconds), 180},
        {FIELD(DCBatteryThresholdPercent10), 5400}, {FIELD(ACBatteryThresholdPercent90), 60},
        {FIELD(LoggingLevel), 4},              {FIELD(LoggingEnabled), 3},
        {FIELD(AudioDelayMilliSeconds), 4000}, {FIELD(NetDetectScanIntervalSeconds), 120},
        {FIELD(EnterpriseMode), 2},            {FIELD(WhiteListCount), 0},
    };
    for (const auto& [field, value] : expected) EXPECT_EQ(field.read(), value) << field.name;
    EXPECT_STREQ(ProductSettings.MediaSrcPorts, "");
    EXPECT_STREQ(ProductSettings.CustomerSupportMedia, "");
}

// Each value name lands in its own field, from the primary key and from the OEM key alone.
// DebugEnabled keeps the range checks out of the way, so every value arrives as written.
TEST_F(SettingsTest, EveryValueNameReachesItsOwnField) {
    // Only settings that take a number from either key and keep it unchanged under DebugEnabled
    // belong in this list. The preferences are left out since they are clamped to 3 regardless,
    // the feature switches since they ignore the OEM key. IgnoreHID keeps only its lowest bit and
    // NDFFSCoExist comes from the OEM key alone, so both are written separately below.
    const std::vector<Field> fields = {
        FIELD(S3SleepDurationSeconds), FIELD(S3SleepDurationNightSeconds),
        FIELD(S0WakeDurationLimitSeconds), FIELD(S0WakeIntervalDutyCyclePercent),
        FIELD(IPConnectDurationSeconds), FIELD(S0WakePowerPercent), FIELD(DCBatteryThresholdHalt),
        FIELD(DCBatteryThresholdPercent10), FIELD(DCBatteryThresholdPercent20),
        FIELD(DCBatteryThresholdPercent30), FIELD(DCBatteryThresholdPercent40),
        FIELD(DCBatteryThresholdPercent50), FIELD(DCBatteryThresholdPercent60),
        FIELD(DCBatteryThresholdPercent70), FIELD(DCBatteryThresholdPercent80),
        FIELD(DCBatteryThresholdPercent90), FIELD(ACBatteryThresholdPercent20),
        FIELD(ACBatteryThresholdPercent30), FIELD(ACBatteryThresholdPercent40),
        FIELD(ACBatteryThresholdPercent50), FIELD(ACBatteryThresholdPercent60),
        FIELD(ACBatteryThresholdPercent70), FIELD(ACBatteryThresholdPercent80),
        FIELD(ACBatteryThresholdPercent90), FIELD(ThermalThresholdCentigrade),
        FIELD(NightTimeDuskMinutes), FIELD(NightTimeDawnMinutes), FIELD(LoggingLevel),
        FIELD(LoggingEnabled), FIELD(EmailUpdateWaitTimeout), FIELD(DaytimeMuteDisabled),
        FIELD(FilterAlienRTCTimer), FIELD(NetDetectScanIntervalSeconds), FIELD(NetDetectNoWait),
        FIELD(AudioDelayMilliSeconds), FIELD(FFSDaySleepDurationThresholdSeconds),
        FIELD(NWHWaitMinSeconds), FIELD(NWHWaitMinSecondsDT), FIELD(IgnoreStaticIP),
        FIELD(IgnoreLANIP), FIELD(WiFiB2BEnable), FIELD(BiosOrDiskPasswordEnabled),
        FIELD(DisableRemoteWakeOnBattery), FIELD(RemoteWakeAutoWakeMinutes),
        FIELD(MediaDownloadThresholdkbps), FIELD(EnableDeadmanTimer), FIELD(NightFFSTimerValue),
        FIELD(MaxOutlookPortScanTimeSeconds), FIELD(SuspendDelaySeconds),
        FIELD(ThermalThresholdCentigradeSuspend), FIELD(ThermalThresholdCentigradeSuspendAC),
        FIELD(EnterpriseMode), FIELD(OutlookConnectSeconds), FIELD(CustomerSupportChoice),
        FIELD(DisableHibernate), FIELD(DisableHybridSleep), FIELD(EnableCheckUpdate),
        FIELD(PlatformType),
    };
    // Values that keep the trace quiet: the two logging fields get masks and levels that
    // send nothing anywhere.
    auto valueFor = [](std::size_t i, const char* name) -> uint32_t {
        if (std::strcmp(name, "LoggingEnabled") == 0) return 0;
        if (std::strcmp(name, "LoggingLevel") == 0) return 2;
        // A different number for each index, 5000 for the first field, 5001 for the second, so two
        // names that landed in each other's fields would both show up as wrong.
        return 5000 + static_cast<uint32_t>(i);
    };
    for (const char* key : {kPrimary, kOem}) {
        SCOPED_TRACE(key);
        // The second pass needs the first pass's values gone: anything left in the primary key
        // would win over the OEM values that this pass is meant to test.
        Clean();
        // Stays in the primary key in both passes. On the OEM pass the primary key therefore
        // exists but holds nothing else, and the other values have to come from the OEM key.
        ASSERT_TRUE(zt::RegistrySetDword(kPrimary, "DebugEnabled", 1));
        for (std::size_t i = 0; i < fields.size(); ++i)
            ASSERT_TRUE(zt::RegistrySetDword(key, fields[i].name, valueFor(i, fields[i].name)));
        ASSERT_TRUE(zt::RegistrySetDword(key, "NDFFSCoExist", 77));          // OEM only
        // Written as 1 because the lowest-bit rule holds even with DebugEnabled, so a number from
        // valueFor could not arrive whole.
        ASSERT_TRUE(zt::RegistrySetDword(key, "IgnoreHID", 1));
        ASSERT_TRUE(zt::RegistrySetString(key, "MediaSrcPorts", "1 2"));
        ASSERT_TRUE(zt::RegistrySetString(key, "MediaDstPorts", "3 4"));
        ASSERT_TRUE(zt::RegistrySetString(key, "CustomerSupportMedia", "http://support/"));

        netDetect::RegInit();

        for (std::size_t i = 0; i < fields.size(); ++i)
            EXPECT_EQ(fields[i].read(), valueFor(i, fields[i].name)) << fields[i].name;
        EXPECT_EQ(ProductSettings.DebugEnabled, 1u);
        EXPECT_EQ(ProductSettings.IgnoreHID, 1u);
        // Written to the primary key the value is not looked at and the field keeps its default 0;
        // written to the OEM key it arrives as 77.
        EXPECT_EQ(ProductSettings.NDFFSCoExist, key == kOem ? 77u : 0u);
        EXPECT_STREQ(ProductSettings.MediaSrcPorts, "1 2");
        EXPECT_STREQ(ProductSettings.MediaDstPorts, "3 4");
        EXPECT_STREQ(ProductSettings.CustomerSupportMedia, "http://support/");
    }
}

// ---------------------------------------------------------------------------------------------
// Numbers: one table of cases, each a set of registry values and the field it should give.

struct NumberCase {
    const char* what;
    // May be empty, which leaves the registry without product values, as in the case where both
    // audio delays are absent.
    std::vector<Write> writes;
    Field field;
    uint32_t expected;
};

class NumberCases : public SettingsTest, public ::testing::WithParamInterface<NumberCase> {};

// Each case looks at one field only. Where one set of writes affects two fields, as when a raised
// DC 80 must leave DC 70 alone, the same writes appear in two rows.
TEST_P(NumberCases, GiveTheExpectedField) {
    const NumberCase& c = GetParam();
    Apply(c.writes);
    netDetect::RegInit();
    EXPECT_EQ(c.field.read(), c.expected) << c.field.name;
}

// Several rows need two steps. In "DC correction runs down the chain" 80 holds 100, below 90's
// 400, and becomes 400 + 120 = 520; 70 holds 0, is compared with the corrected 520 and becomes
// 640. In "IP connect capped by the validated limit" the limit 500 is out of range and becomes 180
// first, so 100 stays; an IP connect of 300 would be cut to 180. For the scan interval, 3604 is
// rounded down to 3600 and kept, while 3605 is a multiple of 5 already, lies above 3600 and gives
// 120.
const NumberCase kNumberCases[] = {
    // Where a value is looked up, and what counts as absent.
    {"primary wins over OEM", {P("S3SleepDurationSeconds", 1000), O("S3SleepDurationSeconds", 2000)},
     FIELD(S3SleepDurationSeconds), 1000},
    {"OEM when the primary key lacks it", {O("S3SleepDurationSeconds", 2000)}, FIELD(S3SleepDurationSeconds), 2000},
    {"4-byte binary is a number", {PBinary("S3SleepDurationSeconds", 1000, 4)}, FIELD(S3SleepDurationSeconds), 1000},
    {"8-byte binary is absent", {PBinary("S3SleepDurationSeconds", 1000, 8), O("S3SleepDurationSeconds", 2000)},
     FIELD(S3SleepDurationSeconds), 2000},
    {"2-byte binary is absent", {PBinary("S3SleepDurationSeconds", 1000, 2)}, FIELD(S3SleepDurationSeconds), 900},
    {"text is absent", {PText("S3SleepDurationSeconds", "1000"), O("S3SleepDurationSeconds", 2000)},
     FIELD(S3SleepDurationSeconds), 2000},
    {"OEM-only row ignores the primary key", {P("NDFFSCoExist", 5)}, FIELD(NDFFSCoExist), 0},
    {"OEM-only row from the OEM key", {O("NDFFSCoExist", 5)}, FIELD(NDFFSCoExist), 5},
    {"feature switch ignores the OEM key", {O("WakeOnNetworkDetectEnabled", 0)}, FIELD(WakeOnNetworkDetectEnabled), 1},

    // Range checks.
    {"S3 600", {P("S3SleepDurationSeconds", 600)}, FIELD(S3SleepDurationSeconds), 900},
    {"S3 3600", {P("S3SleepDurationSeconds", 3600)}, FIELD(S3SleepDurationSeconds), 3600},
    {"S3 3601", {P("S3SleepDurationSeconds", 3601)}, FIELD(S3SleepDurationSeconds), 900},
    {"negative is very large", {P("S3SleepDurationSeconds", 0xFFFFFFFFu)}, FIELD(S3SleepDurationSeconds), 900},
    {"night 1799", {P("S3SleepDurationNightSeconds", 1799)}, FIELD(S3SleepDurationNightSeconds), 7200},
    {"duty cycle 0", {P("S0WakeIntervalDutyCyclePercent", 0)}, FIELD(S0WakeIntervalDutyCyclePercent), 10},
    {"wake power 101", {P("S0WakePowerPercent", 101)}, FIELD(S0WakePowerPercent), 5},
    {"halt 96", {P("DCBatteryThresholdHalt", 96)}, FIELD(DCBatteryThresholdHalt), 15},
    {"dusk 1440", {P("NightTimeDuskMinutes", 1440)}, FIELD(NightTimeDuskMinutes), 1140},
    {"dawn 1439", {P("NightTimeDawnMinutes", 1439)}, FIELD(NightTimeDawnMinutes), 1439},
    {"logging level 9", {P("LoggingLevel", 9), P("LoggingEnabled", 0)}, FIELD(LoggingLevel), 6},
    {"logging mask 8", {P("LoggingEnabled", 8), P("LoggingLevel", 0)}, FIELD(LoggingEnabled), 7},
    {"scan 123", {P("NetDetectScanIntervalSeconds", 123)}, FIELD(NetDetectScanIntervalSeconds), 120},
    {"scan 7", {P("NetDetectScanIntervalSeconds", 7)}, FIELD(NetDetectScanIntervalSeconds), 120},
    {"scan 3604", {P("NetDetectScanIntervalSeconds", 3604)}, FIELD(NetDetectScanIntervalSeconds), 3600},
    {"scan 3605", {P("NetDetectScanIntervalSeconds", 3605)}, FIELD(NetDetectScanIntervalSeconds), 120},
    {"scan 14", {P("NetDetectScanIntervalSeconds", 14)}, FIELD(NetDetectScanIntervalSeconds), 10},
    {"IP connect 3", {P("IPConnectDurationSeconds", 3)}, FIELD(IPConnectDurationSeconds), 10},
    {"IP connect 300", {P("IPConnectDurationSeconds", 300)}, FIELD(IPConnectDurationSeconds), 180},
    {"IP connect capped by the validated limit",
     {P("IPConnectDurationSeconds", 100), P("S0WakeDurationLimitSeconds", 500)}, FIELD(IPConnectDurationSeconds), 100},
    {"IP connect capped by a lower limit",
     {P("IPConnectDurationSeconds", 100), P("S0WakeDurationLimitSeconds", 60)}, FIELD(IPConnectDurationSeconds), 60},
    {"thermal 81", {P("ThermalThresholdCentigrade", 81)}, FIELD(ThermalThresholdCentigrade), 50},
    {"suspend lowered to thermal", {P("ThermalThresholdCentigrade", 45)}, FIELD(ThermalThresholdCentigradeSuspend), 45},
    {"suspend 39", {P("ThermalThresholdCentigradeSuspend", 39)}, FIELD(ThermalThresholdCentigradeSuspend), 47},
    {"suspend AC 81", {P("ThermalThresholdCentigradeSuspendAC", 81)}, FIELD(ThermalThresholdCentigradeSuspendAC), 40},
    {"suspend AC lowered to a validated thermal",
     {P("ThermalThresholdCentigradeSuspendAC", 70), P("ThermalThresholdCentigrade", 90)},
     FIELD(ThermalThresholdCentigradeSuspendAC), 50},
    {"outlook 61", {P("OutlookConnectSeconds", 61)}, FIELD(OutlookConnectSeconds), 20},
    {"outlook 10", {P("OutlookConnectSeconds", 10)}, FIELD(OutlookConnectSeconds), 10},
    {"platform 4", {P("PlatformType", 4)}, FIELD(PlatformType), 0},
    {"platform 3", {P("PlatformType", 3)}, FIELD(PlatformType), 3},

    // The battery chains, checked from the top down.
    {"DC 80 below 90", {P("DCBatteryThresholdPercent80", 100)}, FIELD(DCBatteryThresholdPercent80), 240},
    {"DC 70 stands after 80 is raised", {P("DCBatteryThresholdPercent80", 100)}, FIELD(DCBatteryThresholdPercent70), 300},
    {"DC 80 raised above its default", {P("DCBatteryThresholdPercent80", 100), P("DCBatteryThresholdPercent90", 400)},
     FIELD(DCBatteryThresholdPercent80), 520},
    {"DC correction runs down the chain",
     {P("DCBatteryThresholdPercent90", 400), P("DCBatteryThresholdPercent80", 100), P("DCBatteryThresholdPercent70", 0)},
     FIELD(DCBatteryThresholdPercent70), 640},
    {"DC equal is kept", {P("DCBatteryThresholdPercent20", 1800)}, FIELD(DCBatteryThresholdPercent20), 1800},
    {"DC 10 below 20", {P("DCBatteryThresholdPercent10", 10)}, FIELD(DCBatteryThresholdPercent10), 3720},
    {"AC 80 below 90", {P("ACBatteryThresholdPercent80", 10), P("ACBatteryThresholdPercent90", 200)},
     FIELD(ACBatteryThresholdPercent80), 260},
    {"AC 20 below 30", {P("ACBatteryThresholdPercent20", 5)}, FIELD(ACBatteryThresholdPercent20), 960},

    // The feature switches and their preferences.
    {"pref 0 turns the feature off", {O("NetDetectPref", 0), P("WakeOnNetworkDetectEnabled", 1)},
     FIELD(WakeOnNetworkDetectEnabled), 0},
    {"pref 2 without a user value", {O("NetDetectPref", 2)}, FIELD(WakeOnNetworkDetectEnabled), 0},
    {"pref 2 with user value 5", {O("NetDetectPref", 2), P("WakeOnNetworkDetectEnabled", 5)},
     FIELD(WakeOnNetworkDetectEnabled), 5},
    {"pref 1 without a user value", {O("PeriodicWakePref", 1)}, FIELD(PeriodicWakeEnabled), 1},
    {"pref 3 gives the default", {O("RemoteWakePref", 3)}, FIELD(WakeOnRemoteWakeEnabled), 0},
    {"pref 9 is clamped", {O("RemoteWakePref", 9)}, FIELD(RemoteWakePref), 3},
    {"pref 9 acts as 3", {O("RemoteWakePref", 9), P("WakeOnRemoteWakeEnabled", 1)}, FIELD(WakeOnRemoteWakeEnabled), 1},
    {"pref 9 acts as 3 without a user value", {O("NetDetectPref", 9)}, FIELD(WakeOnNetworkDetectEnabled), 1},

    // Rules that apply whatever DebugEnabled says.
    {"IgnoreHID 2", {P("IgnoreHID", 2)}, FIELD(IgnoreHID), 0},
    {"IgnoreHID 3", {P("IgnoreHID", 3)}, FIELD(IgnoreHID), 1},
    {"debug: IgnoreHID 3", {P("DebugEnabled", 1), P("IgnoreHID", 3)}, FIELD(IgnoreHID), 1},
    {"debug: preference clamp", {P("DebugEnabled", 1), O("PeriodicWakePref", 7)}, FIELD(PeriodicWakePref), 3},
    {"debug: S3 5 stays", {P("DebugEnabled", 1), P("S3SleepDurationSeconds", 5)}, FIELD(S3SleepDurationSeconds), 5},
    {"debug: logging mask 15 stays", {P("DebugEnabled", 1), P("LoggingEnabled", 15), P("LoggingLevel", 0)},
     FIELD(LoggingEnabled), 15},
    {"debug from the OEM key", {O("DebugEnabled", 1), P("S3SleepDurationSeconds", 5)}, FIELD(S3SleepDurationSeconds), 5},

    // The audio delay.
    {"audio: both absent", {}, FIELD(AudioDelayMilliSeconds), 4000},
    {"audio: seconds 6", {P("AudioDelaySeconds", 6)}, FIELD(AudioDelayMilliSeconds), 6000},
    {"audio: seconds 10", {O("AudioDelaySeconds", 10)}, FIELD(AudioDelayMilliSeconds), 10000},
    {"audio: seconds 25", {P("AudioDelaySeconds", 25)}, FIELD(AudioDelayMilliSeconds), 25},
    {"audio: milliseconds win", {P("AudioDelayMilliSeconds", 3000), P("AudioDelaySeconds", 6)},
     FIELD(AudioDelayMilliSeconds), 3000},
    {"audio: milliseconds 0 stay", {P("AudioDelayMilliSeconds", 0)}, FIELD(AudioDelayMilliSeconds), 0},
    {"audio: 0xFFFFFFFF asks for seconds", {P("AudioDelayMilliSeconds", 0xFFFFFFFFu), P("AudioDelaySeconds", 2)},
     FIELD(AudioDelayMilliSeconds), 2000},
    {"audio: debug does not stop it", {P("DebugEnabled", 1), P("AudioDelaySeconds", 3)},
     FIELD(AudioDelayMilliSeconds), 3000},
};

INSTANTIATE_TEST_SUITE_P(Settings, NumberCases, ::testing::ValuesIn(kNumberCases), zorv::test::CaseName());

// ---------------------------------------------------------------------------------------------
// Every numeric setting against the product's list of settings, written down here on its own
// (not taken from the reader's table): where it is read from, its default, and its check. Each
// row is probed at the edges of its check, with DebugEnabled 0 and 1, and through both keys.

enum class From { Oem, UserOnly, PrimaryThenOem };

// The expected behaviour of one setting, independent of the reader. A row has at most one kind of
// check: a range (checked), a battery chain (below) or the lowest bit (lowestBit). With none of
// them set, a value stays as written. The helpers below fill in the combinations, so that most
// rows in kRows need only their numbers.
struct Row {
    const char* what;        // the value name, for the case's name
    Field field;
    From from;
    // What the field holds when neither key has the value. It also stands for this setting
    // wherever another row names it in cappedBy or below, because the probes write only one
    // setting at a time.
    uint32_t defaultValue;
    // The check: values in low..high stay, others become `fallback`; `multiple` rounds down
    // first; then at most the validated value of the row `cappedBy`. `below` names the next
    // higher battery threshold instead: a value below it becomes it + step.
    bool checked = false;
    bool always = false;     // the check applies even with DebugEnabled set
    // Both ends of the range are inclusive. A high of UINT32_MAX means that there is no upper end,
    // and a multiple of 0 means no rounding.
    uint32_t low = 0, high = UINT32_MAX, fallback = 0, multiple = 0;
    // Must be spelled exactly as the `what` of a row in kRows, as must `below`, because DefaultOf
    // looks them up by comparing text.
    const char* cappedBy = nullptr;
    const char* below = nullptr;
    // Added to the higher threshold, not to the value that was too low: 120 for the DC rows and 60
    // for the AC rows.
    uint32_t step = 0;
    bool lowestBit = false;
};

// The base of the other helpers. It takes the registry name from the field, so `what`, the value
// name and the member name agree in each row.
Row Plain(Field field, From from, uint32_t value) { return Row{field.name, field, from, value}; }
// The default and the fallback are separate because they can differ: an absent LoggingLevel gives
// 4, but one that is out of range gives 6.
Row Within(Field field, uint32_t value, uint32_t low, uint32_t high, uint32_t fallback) {
    Row row = Plain(field, From::PrimaryThenOem, value);
    row.checked = true;
    row.low = low;
    row.high = high;
    row.fallback = fallback;
    return row;
}
Row AtMost(Field field, uint32_t value, uint32_t high, uint32_t fallback) { return Within(field, value, 0, high, fallback); }
// Works on its own copy of the row and returns it, so it can wrap another helper's result within
// the table. The cap is applied after the range check and only lowers a value:
// IPConnectDurationSeconds 300 passes its range and is then cut to 180.
Row Capped(Row row, const char* cappedBy) {
    row.cappedBy = cappedBy;
    return row;
}
// Leaves `checked` false, so low, high and fallback play no part in a chain row. For
// DCBatteryThresholdPercent80, whose higher neighbour is 120 by default, 100 becomes 120 + 120 =
// 240, while 120 itself is kept.
Row Chain(Field field, uint32_t value, const char* below, uint32_t step) {
    Row row = Plain(field, From::PrimaryThenOem, value);
    row.below = below;
    row.step = step;
    return row;
}
// The three 3s are the default, the highest value allowed and the fallback, so an absent
// preference and one of 9 both end as 3. The clamp is marked as applying under DebugEnabled too.
Row Preference(Field field) {
    Row row = AtMost(field, 3, 3, 3);
    row.from = From::Oem;
    row.always = true;
    return row;
}

// The order of the rows does not matter, since other rows are found by name. The feature switches
// are plain rows because without an OEM key their preferences are 3, which lets a value in the
// primary key stand. The 90 percent thresholds are plain too: they head their chains and have
// nothing above to be compared with.
const Row kRows[] = {
    Plain(FIELD(NDFFSCoExist), From::Oem, 0),
    Preference(FIELD(PeriodicWakePref)),
    Preference(FIELD(NetDetectPref)),
    Preference(FIELD(RemoteWakePref)),
    Plain(FIELD(PeriodicWakeEnabled), From::UserOnly, 0),
    Plain(FIELD(WakeOnNetworkDetectEnabled), From::UserOnly, 1),
    Plain(FIELD(WakeOnRemoteWakeEnabled), From::UserOnly, 0),
    Within(FIELD(S3SleepDurationSeconds), 900, 900, 3600, 900),
    Within(FIELD(S3SleepDurationNightSeconds), 7200, 1800, 82800, 7200),
    Within(FIELD(S0WakeDurationLimitSeconds), 180, 10, 195, 180),
    Within(FIELD(S0WakeIntervalDutyCyclePercent), 10, 1, 10, 10),
    Capped(Within(FIELD(IPConnectDurationSeconds), 10, 4, UINT32_MAX, 10), "S0WakeDurationLimitSeconds"),
    AtMost(FIELD(S0WakePowerPercent), 5, 100, 5),
    AtMost(FIELD(DCBatteryThresholdHalt), 15, 95, 15),
    Chain(FIELD(DCBatteryThresholdPercent10), 5400, "DCBatteryThresholdPercent20", 120),
    Chain(FIELD(DCBatteryThresholdPercent20), 3600, "DCBatteryThresholdPercent30", 120),
    Chain(FIELD(DCBatteryThresholdPercent30), 1800, "DCBatteryThresholdPercent40", 120),
    Chain(FIELD(DCBatteryThresholdPercent40), 1200, "DCBatteryThresholdPercent50", 120),
    Chain(FIELD(DCBatteryThresholdPercent50), 900, "DCBatteryThresholdPercent60", 120),
    Chain(FIELD(DCBatteryThresholdPercent60), 600, "DCBatteryThresholdPercent70", 120),
    Chain(FIELD(DCBatteryThresholdPercent70), 300, "DCBatteryThresholdPercent80", 120),
    Chain(FIELD(DCBatteryThresholdPercent80), 240, "DCBatteryThresholdPercent90", 120),
    Plain(FIELD(DCBatteryThresholdPercent90), From::PrimaryThenOem, 120),
    Chain(FIELD(ACBatteryThresholdPercent20), 1800, "ACBatteryThresholdPercent30", 60),
    Chain(FIELD(ACBatteryThresholdPercent30), 900, "ACBatteryThresholdPercent40", 60),
    Chain(FIELD(ACBatteryThresholdPercent40), 600, "ACBatteryThresholdPercent50", 60),
    Chain(FIELD(ACBatteryThresholdPercent50), 300, "ACBatteryThresholdPercent60", 60),
    Chain(FIELD(ACBatteryThresholdPercent60), 240, "ACBatteryThresholdPercent70", 60),
    Chain(FIELD(ACBatteryThresholdPercent70), 180, "ACBatteryThresholdPercent80", 60),
    Chain(FIELD(ACBatteryThresholdPercent80), 120, "ACBatteryThresholdPercent90", 60),
    Plain(FIELD(ACBatteryThresholdPercent90), From::PrimaryThenOem, 60),
    Within(FIELD(ThermalThresholdCentigrade), 50, 40, 80, 50),
    AtMost(FIELD(NightTimeDuskMinutes), 1140, 1439, 1140),
    AtMost(FIELD(NightTimeDawnMinutes), 420, 1439, 420),
    AtMost(FIELD(LoggingLevel), 4, 6, 6),
    AtMost(FIELD(LoggingEnabled), 3, 7, 7),
    Plain(FIELD(EmailUpdateWaitTimeout), From::PrimaryThenOem, 10),
    Plain(FIELD(DaytimeMuteDisabled), From::PrimaryThenOem, 0),
    Plain(FIELD(FilterAlienRTCTimer), From::PrimaryThenOem, 1),
    [] {
        Row row = Within(FIELD(NetDetectScanIntervalSeconds), 120, 10, 3600, 120);
        // Set by hand because no helper covers rounding. It comes before the range check, so 14
        // becomes 10 and is kept, while 7 becomes 5, falls below 10 and gives 120.
        row.multiple = 5;
        return row;
    }(),
    Plain(FIELD(NetDetectNoWait), From::PrimaryThenOem, 0),
    Plain(FIELD(AudioDelayMilliSeconds), From::PrimaryThenOem, 4000),   // 4 seconds when absent
    Plain(FIELD(FFSDaySleepDurationThresholdSeconds), From::PrimaryThenOem, 1200),
    Plain(FIELD(NWHWaitMinSeconds), From::PrimaryThenOem, 10),
    Plain(FIELD(NWHWaitMinSecondsDT), From::PrimaryThenOem, 30),
    Plain(FIELD(IgnoreStaticIP), From::PrimaryThenOem, 0),
    Plain(FIELD(IgnoreLANIP), From::PrimaryThenOem, 0),
    Plain(FIELD(WiFiB2BEnable), From::PrimaryThenOem, 0),
    Plain(FIELD(DebugEnabled), From::PrimaryThenOem, 0),
    Plain(FIELD(BiosOrDiskPasswordEnabled), From::PrimaryThenOem, 1),
    Plain(FIELD(DisableRemoteWakeOnBattery), From::PrimaryThenOem, 1),
    Plain(FIELD(RemoteWakeAutoWakeMinutes), From::PrimaryThenOem, 0),
    Plain(FIELD(MediaDownloadThresholdkbps), From::PrimaryThenOem, 100),
    Plain(FIELD(EnableDeadmanTimer), From::PrimaryThenOem, 1),
    Plain(FIELD(NightFFSTimerValue), From::PrimaryThenOem, 0),
    [] {
        Row row = Plain(FIELD(IgnoreHID), From::PrimaryThenOem, 0);
        // Only bit 0 survives, with DebugEnabled or without: 2 gives 0 and 3 gives 1.
        row.lowestBit = row.always = true;
        return row;
    }(),
    Plain(FIELD(MaxOutlookPortScanTimeSeconds), From::PrimaryThenOem, 75),
    Plain(FIELD(SuspendDelaySeconds), From::PrimaryThenOem, 10),
    Capped(Within(FIELD(ThermalThresholdCentigradeSuspend), 47, 40, 80, 47), "ThermalThresholdCentigrade"),
    Capped(Within(FIELD(ThermalThresholdCentigradeSuspendAC), 40, 40, 80, 40), "ThermalThresholdCentigrade"),
    Plain(FIELD(EnterpriseMode), From::PrimaryThenOem, 2),
    Within(FIELD(OutlookConnectSeconds), 20, 10, 60, 20),
    Plain(FIELD(CustomerSupportChoice), From::PrimaryThenOem, 0),
    Plain(FIELD(DisableHibernate), From::PrimaryThenOem, 0),
    Plain(FIELD(DisableHybridSleep), From::PrimaryThenOem, 0),
    Plain(FIELD(EnableCheckUpdate), From::PrimaryThenOem, 1),
    AtMost(FIELD(PlatformType), 0, 3, 0),
};

// GoogleTest finds this by the type of its argument and uses it to show a row in messages. Without
// it a Row would be printed as its raw bytes.
void PrintTo(const Row& row, std::ostream* out) { *out << row.what; }

// Gives the value that a row named in cappedBy or below has during a probe. That setting is absent
// from the registry then, so its default is in force.
uint32_t DefaultOf(const char* name) {
    for (const Row& row : kRows)
        if (std::strcmp(row.what, name) == 0) return row.defaultValue;
    // A misspelled name in the table fails the running test. The function still has to return a
    // number, and the 0 after it only lets the test carry on.
    ADD_FAILURE() << "no row " << name;
    return 0;
}

// What the row's check makes of a value when only this value is in the registry.
uint32_t Checked(const Row& row, uint32_t value, bool debug) {
    // Comes first because DebugEnabled switches off range, rounding, cap and chain together; only
    // the rows marked `always` go on to their check.
    if (debug && !row.always) return value;
    if (row.lowestBit) return value & 1;
    if (row.below != nullptr) {
        // A value equal to the higher threshold is kept, only a smaller one is replaced. For
        // ACBatteryThresholdPercent20, with 900 above it, 899 becomes 960 and 900 stays.
        const uint32_t higher = DefaultOf(row.below);
        return value < higher ? higher + row.step : value;
    }
    if (!row.checked) return value;
    // Has to precede the range check. 3604 is outside 10..3600 as written but comes to 3600, and
    // would give the fallback 120 if the range were looked at first.
    if (row.multiple != 0) value -= value % row.multiple;
    uint32_t result = value >= row.low && value <= row.high ? value : row.fallback;
    // Applied to the outcome of the range check, fallback included.
    // ThermalThresholdCentigradeSuspend 60 is within 40..80 and is cut to
    // ThermalThresholdCentigrade's 50, while 39 falls back to 47, already under the cap.
    if (row.cappedBy != nullptr) result = std::min(result, DefaultOf(row.cappedBy));
    return result;
}

// The edges of the row's check, and a very large value (a negative number as written).
std::vector<uint32_t> Probes(const Row& row) {
    // The large value is 0xFFFFFFF0 and not 0xFFFFFFFF, because in AudioDelayMilliSeconds the
    // latter means unset and sends the reader to AudioDelaySeconds. The default plus one gives a
    // row without any check a value that differs from its default.
    std::vector<uint32_t> probes = {0, 1, 0xFFFFFFF0u, row.defaultValue + 1};
    // Adds an edge and its neighbours, so 40 gives 39, 40 and 41. The two conditions stop the
    // arithmetic from wrapping: an edge of 0 gives only 0 and 1.
    auto around = [&](uint32_t edge) {
        if (edge > 0) probes.push_back(edge - 1);
        probes.push_back(edge);
        if (edge < UINT32_MAX) probes.push_back(edge + 1);
    };
    if (row.checked) {
        around(row.low);
        // A high of UINT32_MAX is no real edge, and probing it would bring in 0xFFFFFFFF.
        if (row.high != UINT32_MAX) around(row.high);
        if (row.multiple != 0) {
            // For the scan interval these two are 14, the largest value that still rounds down to
            // the lowest one allowed, and 3605, the first whose rounded form is too high. The
            // expected results are 10 and 120.
            probes.push_back(row.low + row.multiple - 1);
            probes.push_back(row.high + row.multiple);
        }
    }
    // For IPConnectDurationSeconds this adds 179, 180 and 181; the last is the first value that
    // the cap lowers.
    if (row.cappedBy != nullptr) around(DefaultOf(row.cappedBy));
    // For DCBatteryThresholdPercent80 this adds 119, which becomes 240, and 120 and 121, which
    // stay.
    if (row.below != nullptr) around(DefaultOf(row.below));
    // The list already holds 0 and 1; 2 and 3 add numbers whose higher bit must be dropped.
    if (row.lowestBit) probes.insert(probes.end(), {2, 3});
    return probes;
}

class SettingRows : public SettingsTest, public ::testing::WithParamInterface<Row> {
protected:
    // One complete round: an emptied registry, the given writes, a read by RegInit, then the row's
    // own field. A single test calls this many times, so the cleaning keeps a value or a
    // DebugEnabled written for one probe from reaching the next.
    uint32_t ReadWith(const std::vector<Write>& writes) {
        Clean();
        Apply(writes);
        netDetect::RegInit();
        return GetParam().field.read();
    }
};

TEST_P(SettingRows, MatchTheListOfSettings) {
    const Row& row = GetParam();
    EXPECT_EQ(ReadWith({}), row.defaultValue) << "default";

    const char* name = row.what;
    const bool isDebug = std::strcmp(name, "DebugEnabled") == 0;
    // The probes go to a key that the row does read. For a row that is read from both, the primary
    // key is used here and the OEM key is left to the switch at the end.
    const char* key = row.from == From::Oem ? kOem : kPrimary;
    for (bool debug : {false, true}) {
        // For the DebugEnabled row itself the extra write would replace the probe under the same
        // name with 1, so that combination is skipped.
        if (debug && isDebug) continue;
        for (uint32_t value : Probes(row)) {
            std::vector<Write> writes = {{Write::Dword, key, name, value}};
            if (debug) writes.push_back(P("DebugEnabled", 1));
            EXPECT_EQ(ReadWith(writes), Checked(row, value, debug)) << value << (debug ? " with DebugEnabled" : "");
        }
    }

    // Two values that the check leaves as they are, the first not the default.
    auto keptOtherThan = [&](uint32_t other) {
        // Takes the first probe that passes the check unchanged and differs from `other`. Only
        // such a value shows which key it came from, since a corrected one would look the same
        // from either.
        for (uint32_t value : Probes(row))
            if (Checked(row, value, false) == value && value != other) return value;
        ADD_FAILURE() << "no probe is kept";
        return other;
    };
    // The second value has to differ from the first but may be the default. For
    // S3SleepDurationSeconds the probes 0, 1 and 0xFFFFFFF0 all fall back, so the first is 901,
    // and the second is 900, the next one kept.
    const uint32_t kept[2] = {keptOtherThan(row.defaultValue), keptOtherThan(keptOtherThan(row.defaultValue))};
    switch (row.from) {
        case From::Oem:
            EXPECT_EQ(ReadWith({O(name, kept[0])}), kept[0]) << "from the OEM key";
            // The value written is not the default, so finding the default shows that the primary
            // key was passed over. The check for UserOnly rows works the same way with the keys
            // exchanged.
            EXPECT_EQ(ReadWith({P(name, kept[0])}), row.defaultValue) << "the primary key is not read";
            break;
        case From::UserOnly:
            EXPECT_EQ(ReadWith({P(name, kept[0])}), kept[0]) << "from the primary key";
            EXPECT_EQ(ReadWith({O(name, kept[0])}), row.defaultValue) << "the OEM key is not read";
            break;
        case From::PrimaryThenOem:
            EXPECT_EQ(ReadWith({O(name, kept[0])}), kept[0]) << "from the OEM key alone";
            // Both keys hold acceptable but different numbers, so the result tells which one was
            // taken: for S3SleepDurationSeconds 900 from the primary key, not 901 from the OEM
            // key.
            EXPECT_EQ(ReadWith({P(name, kept[1]), O(name, kept[0])}), kept[1]) << "the primary key wins";
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, SettingRows, ::testing::ValuesIn(kRows), zorv::test::CaseName());

// ---------------------------------------------------------------------------------------------
// Texts.

struct TextCase {
    const char* what;
    std::vector<Write> writes;
    std::string src;   // expected MediaSrcPorts
    std::string dst;   // expected MediaDstPorts
};

class TextCases : public SettingsTest, public ::testing::WithParamInterface<TextCase> {};

// Expects the text fields to tell three outcomes apart: a list that was read and accepted, one
// that was read and emptied, and a field that was not touched.
TEST_P(TextCases, GiveTheExpectedPortLists) {
    const TextCase& c = GetParam();
    // Planted before the read so that an untouched field still says "earlier" while a rejected
    // text leaves an empty one. Because the word has letters, which the port check refuses, its
    // survival also shows that the check runs only on a text that was just read.
    std::strcpy(ProductSettings.MediaSrcPorts, "earlier");
    std::strcpy(ProductSettings.MediaDstPorts, "earlier");
    Apply(c.writes);
    netDetect::RegInit();
    EXPECT_EQ(ProductSettings.MediaSrcPorts, c.src);
    EXPECT_EQ(ProductSettings.MediaDstPorts, c.dst);
}

// The field holds 255 characters and a terminator. A longer text counts as absent, not as invalid,
// so the search goes on to the OEM key, and if that has none the earlier content stays. Tab, line
// ends and 0x7F pass as control characters, but a byte above 127 empties the list. The literal
// "\x7f" "1" is in two parts because in one piece the digit would be taken into the hexadecimal
// escape.
const TextCase kTextCases[] = {
    {"absent keeps earlier content unexamined", {}, "earlier", "earlier"},
    {"port numbers with blanks", {PText("MediaSrcPorts", "80 443  8080"), PText("MediaDstPorts", "53")},
     "80 443  8080", "53"},
    {"control characters pass", {PText("MediaSrcPorts", "80\t443\r\n"), PText("MediaDstPorts", "\x7f" "1")},
     "80\t443\r\n", "\x7f" "1"},
    {"a comma empties", {PText("MediaSrcPorts", "80,443"), PText("MediaDstPorts", "53")}, "", "53"},
    {"valid source does not rescue destination", {PText("MediaSrcPorts", "80"), PText("MediaDstPorts", "53;")},
     "80", ""},
    {"byte above 127 empties", {PText("MediaSrcPorts", "80 \xb5")}, "", "earlier"},
    {"empty string is read", {PText("MediaSrcPorts", "")}, "", "earlier"},
    {"OEM when the primary key lacks it", {OText("MediaSrcPorts", "21 22")}, "21 22", "earlier"},
    {"primary wins over OEM", {PText("MediaSrcPorts", "1"), OText("MediaSrcPorts", "2")}, "1", "earlier"},
    {"255 characters fit", {PText("MediaSrcPorts", std::string(255, '7'))}, std::string(255, '7'), "earlier"},
    {"256 characters are too long for the field, OEM used",
     {PText("MediaSrcPorts", std::string(256, '7')), OText("MediaSrcPorts", "9")}, "9", "earlier"},
    {"too long in both keys keeps earlier content", {PText("MediaSrcPorts", std::string(300, '7'))},
     "earlier", "earlier"},
    {"number is absent for a text", {P("MediaSrcPorts", 80), OText("MediaSrcPorts", "81")}, "81", "earlier"},
};

INSTANTIATE_TEST_SUITE_P(Settings, TextCases, ::testing::ValuesIn(kTextCases), zorv::test::CaseName());

// The three reads build on each other: the last one expects the text that the second stored, so
// their order matters. The first text holds letters, a comma and other signs that would empty a
// port list.
TEST_F(SettingsTest, CustomerSupportMediaIsNeverExaminedAndHolds259Characters) {
    ASSERT_TRUE(zt::RegistrySetString(kPrimary, "CustomerSupportMedia", "https://help.example/a,b?c=d"));
    netDetect::RegInit();
    EXPECT_STREQ(ProductSettings.CustomerSupportMedia, "https://help.example/a,b?c=d");

    // 259 characters and the terminator are the most that the field takes.
    const std::string longest(259, 'm');
    ASSERT_TRUE(zt::RegistrySetString(kPrimary, "CustomerSupportMedia", longest.c_str()));
    netDetect::RegInit();
    EXPECT_EQ(ProductSettings.CustomerSupportMedia, longest);

    // Made of another letter than the text before it, so a shortened copy of the new text could
    // not be mistaken for the kept one.
    ASSERT_TRUE(zt::RegistrySetString(kPrimary, "CustomerSupportMedia", std::string(260, 'x').c_str()));
    netDetect::RegInit();
    EXPECT_EQ(ProductSettings.CustomerSupportMedia, longest);   // too long: absent, kept
}

// ---------------------------------------------------------------------------------------------
// Rereading and failures of the registry.

TEST_F(SettingsTest, EachReadStartsAfreshFromTheRegistry) {
    ASSERT_TRUE(zt::RegistrySetDword(kPrimary, "S3SleepDurationSeconds", 1200));
    // Preference 0 turns WakeOnNetworkDetectEnabled off, against its default of 1, so the second
    // read has a visible change to undo.
    ASSERT_TRUE(zt::RegistrySetDword(kOem, "NetDetectPref", 0));
    netDetect::RegInit();
    EXPECT_EQ(ProductSettings.S3SleepDurationSeconds, 1200u);
    EXPECT_EQ(ProductSettings.WakeOnNetworkDetectEnabled, 0u);

    // One value is deleted from a key that remains, and the other goes with its whole key. Either
    // way the second read has to give the default and not what the first read left in the record.
    ASSERT_TRUE(zt::RegistryDeleteValue(kPrimary, "S3SleepDurationSeconds"));
    ASSERT_TRUE(zt::RegistryDeleteTree(kOem));
    ProductSettings.LoggingLevel.store(16);   // as a backend's constructor leaves it
    netDetect::RegInit();
    EXPECT_EQ(ProductSettings.S3SleepDurationSeconds, 900u);
    EXPECT_EQ(ProductSettings.WakeOnNetworkDetectEnabled, 1u);
    EXPECT_EQ(ProductSettings.NetDetectPref, 3u);
    EXPECT_EQ(ProductSettings.LoggingLevel.load(), 4u);
}

// The preference tells this case from a finished read: it keeps its initial 2, where a read that
// found nothing would have stored 3. S3SleepDurationSeconds is 900 in both, and only shows that
// the 1200 in the registry was not taken.
TEST_F(SettingsTest, PrimaryKeyThatCannotBeOpenedChangesNothing) {
    ASSERT_TRUE(zt::RegistrySetDword(kPrimary, "S3SleepDurationSeconds", 1200));
    // A list of strings ends with an empty one. The length of 9 counts the seven characters, the
    // written zero and the zero that the compiler adds to the literal.
    ASSERT_TRUE(zt::RegistrySetMultiString(kPrimary, "WhiteList", "app.exe\0", 9));
    ProductSettings.LoggingLevel.store(16);
    // The counters run on from earlier registry calls, so their state is noted here and compared
    // after RegInit instead of being expected to be zero.
    const unsigned reads = zt::FaultPointHits(zp::Fault::RegistryRead);
    const unsigned opens = zt::FaultPointHits(zp::Fault::RegistryOpen);

    // RegInit gets the primary key through the call that creates a missing key, so it is this
    // fault that stops it. The fault on opening, used further down, meets the OEM key instead.
    zt::ArmFault(zp::Fault::RegistryCreate, 0);
    netDetect::RegInit();

    EXPECT_EQ(ProductSettings.S3SleepDurationSeconds, 900u);
    EXPECT_EQ(ProductSettings.PeriodicWakePref, 2u);          // the initial values stay
    EXPECT_EQ(ProductSettings.LoggingLevel.load(), 16u);      // not even the temporary 6
    EXPECT_EQ(ProductSettings.WhiteListCount, 0u);
    EXPECT_EQ(zt::FaultPointHits(zp::Fault::RegistryRead), reads);
    EXPECT_EQ(zt::FaultPointHits(zp::Fault::RegistryOpen), opens);   // no OEM key, no whitelist
}

// Both keys open here and only the reading of their values fails. RegInit therefore runs to its
// end, and NetDetectPref comes out as its default 3, not as the initial 1 that remains when the
// primary key cannot be opened.
TEST_F(SettingsTest, UnreadableValuesFallBackToTheDefaults) {
    ASSERT_TRUE(zt::RegistrySetDword(kPrimary, "S3SleepDurationSeconds", 1200));
    ASSERT_TRUE(zt::RegistrySetDword(kOem, "NetDetectPref", 0));
    ASSERT_TRUE(zt::RegistrySetString(kPrimary, "MediaSrcPorts", "80"));
    ASSERT_TRUE(zt::RegistrySetMultiString(kPrimary, "WhiteList", "app.exe\0", 9));
    zt::ArmFault(zp::Fault::RegistryRead, 0, 0xFFFFFFFFu);
    netDetect::RegInit();
    EXPECT_EQ(ProductSettings.S3SleepDurationSeconds, 900u);
    EXPECT_EQ(ProductSettings.NetDetectPref, 3u);
    EXPECT_EQ(ProductSettings.WakeOnNetworkDetectEnabled, 1u);
    EXPECT_STREQ(ProductSettings.MediaSrcPorts, "");
    EXPECT_EQ(ProductSettings.WhiteListCount, 0u);
}

// The OEM key exists and holds values that would show, 2000 and a preference of 0. Failing to open
// it has to count the same as not having it: the preference becomes 3, and the switch follows with
// its default 1.
TEST_F(SettingsTest, MissingOemKeyGoesFromThePrimaryKeyStraightToTheDefault) {
    ASSERT_TRUE(zt::RegistrySetDword(kOem, "S3SleepDurationSeconds", 2000));
    ASSERT_TRUE(zt::RegistrySetDword(kOem, "NetDetectPref", 0));
    zt::ArmFault(zp::Fault::RegistryOpen, 0);   // the OEM key's open
    netDetect::RegInit();
    EXPECT_EQ(ProductSettings.S3SleepDurationSeconds, 900u);
    EXPECT_EQ(ProductSettings.NetDetectPref, 3u);
    EXPECT_EQ(ProductSettings.WakeOnNetworkDetectEnabled, 1u);
}

// The last argument is the default. A null key or name gives 0 even though the default passed is
// 1, so bad arguments turn a feature off and do not fall back.
TEST_F(SettingsTest, FeatureSwitchHandlesBadArgumentsAndReadsNothingForPreferenceZero) {
    zp::RegistryKey key;
    ASSERT_EQ(zp::RegistryCreateKey(kPrimary, &key), 0);
    ASSERT_TRUE(zt::RegistrySetDword(kPrimary, "Feature", 9));

    EXPECT_EQ(netDetect::GetZorvFeatureEnabledState(nullptr, "Feature", 3, 1), 0u);
    EXPECT_EQ(netDetect::GetZorvFeatureEnabledState(key.Get(), nullptr, 3, 1), 0u);

    // The value 9 is present, so a result of 0 could also come from reading and discarding it; the
    // unchanged count shows that preference 0 is settled without a read.
    const unsigned reads = zt::FaultPointHits(zp::Fault::RegistryRead);
    EXPECT_EQ(netDetect::GetZorvFeatureEnabledState(key.Get(), "Feature", 0, 1), 0u);
    EXPECT_EQ(zt::FaultPointHits(zp::Fault::RegistryRead), reads);

    // With preference 1 a stored value decides, here 9 over the default 0. Preference 7 is out of
    // range and acts as 3, so the missing value gives the default 42.
    EXPECT_EQ(netDetect::GetZorvFeatureEnabledState(key.Get(), "Feature", 1, 0), 9u);
    EXPECT_EQ(netDetect::GetZorvFeatureEnabledState(key.Get(), "Missing", 7, 42), 42u);
}

// ---------------------------------------------------------------------------------------------
// What the reader traces.

TEST_F(SettingsTest, PrimaryKeyFailureIsTheOnlyMessage) {
    // Has to exist before RegInit runs, since it records only what is traced during its lifetime.
    zorv::test::TraceCapture trace;
    zt::ArmFault(zp::Fault::RegistryCreate, 0);
    netDetect::RegInit();
    EXPECT_EQ(trace.Count("Unable to open the root registry key, GLE=5\n", "RegInit", 3), 1) << trace.Dump();
    // One entry in all means that RegInit stopped after the failure: neither the notice about the
    // OEM key, which is missing here too, nor any other message follows.
    EXPECT_EQ(trace.Entries().size(), 1u) << trace.Dump();
}

// Each step has its own block and so its own capture, which keeps the notice counted in the first
// step out of the later counts.
TEST_F(SettingsTest, MissingOemKeyIsANoticeUnderTheSettingsInForce) {
    {
        zorv::test::TraceCapture trace;
        netDetect::RegInit();
        EXPECT_EQ(trace.Count("OEM default registry path does not exist.\n", "RegInit", 1), 1) << trace.Dump();
    }
    {
        zorv::test::TraceCapture trace(1, 0);   // level 0: the notice is filtered out
        netDetect::RegInit();
        EXPECT_EQ(trace.Count("OEM default registry path does not exist.\n"), 0) << trace.Dump();
    }
    // Writing a value brings the OEM key into being. The number equals the setting's default, so
    // the existence of the key is the only thing that changes for the next read.
    ASSERT_TRUE(zt::RegistrySetDword(kOem, "NDFFSCoExist", 0));
    {
        zorv::test::TraceCapture trace;
        netDetect::RegInit();
        EXPECT_EQ(trace.Count("OEM default registry path does not exist.\n"), 0) << trace.Dump();
    }
}

// The registry stays the same between the two reads apart from LoggingLevel, so the summary in the
// second can only be due to the 6.
TEST_F(SettingsTest, SummaryIsTracedOnlyWhenTheRegistryAsksForLevelSix) {
    // 150 and 1000 are the values written below, both within their ranges and so not corrected;
    // 7200 and 15 are the defaults of the night sleep duration and the battery halt threshold.
    const std::string summary =
        "Wake Duration Limit = 150, Sleep Durations = (1000,7200), Battery threshold halt = 15\n";
    ASSERT_TRUE(zt::RegistrySetDword(kPrimary, "S0WakeDurationLimitSeconds", 150));
    ASSERT_TRUE(zt::RegistrySetDword(kPrimary, "S3SleepDurationSeconds", 1000));
    ASSERT_TRUE(zt::RegistrySetDword(kPrimary, "LoggingEnabled", 1));
    {
        zorv::test::TraceCapture trace;
        netDetect::RegInit();   // LoggingLevel 4 from its default
        EXPECT_EQ(trace.Count(summary), 0) << trace.Dump();
    }
    ASSERT_TRUE(zt::RegistrySetDword(kPrimary, "LoggingLevel", 6));
    {
        zorv::test::TraceCapture trace;
        netDetect::RegInit();
        EXPECT_EQ(trace.Count(summary, "RegInit", 6), 1) << trace.Dump();
    }
}

// One call has a null key and the other a null name, and each must log its own message, hence the
// count of 2. The real key is opened so that in the second call the name is the only thing wrong.
TEST_F(SettingsTest, FeatureSwitchLogsInvalidParameters) {
    zorv::test::TraceCapture trace;
    zp::RegistryKey key;
    ASSERT_EQ(zp::RegistryCreateKey(kPrimary, &key), 0);
    netDetect::GetZorvFeatureEnabledState(nullptr, "Feature", 3, 1);
    netDetect::GetZorvFeatureEnabledState(key.Get(), nullptr, 3, 1);
    EXPECT_EQ(trace.Count("Invalid parameter", "GetZorvFeatureEnabledState", 3), 2) << trace.Dump();
}
