// settings_explain_test.cpp - ExplainSettings, the reading that a tool shows (ndctl doctor):
// for each setting where its value in force came from, why a value a key holds was not taken,
// and which rule changed a value. (That it leaves the record RegInit leaves is
// settings_read_test's.)
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "config/product_keys.h"
#include "config/settings_reader.h"
#include "platform/testing/test_helpers.h"

namespace {

namespace zt = zorv::platform::testing;
using netDetect::SettingFinding;
using netDetect::SettingOrigin;
using zorv::test::kOemKey;
using zorv::test::kPrimaryKey;

// A finding with its texts copied, as the observer hands them over only during the call.
struct Kept {
    std::string valueName;
    SettingOrigin origin;
    uint32_t taken, value, defaultValue;
    std::string text, refusedPrimary, refusedOem, rule;
};

struct Explanation : netDetect::SettingsExplanation {
    bool primary = false, oem = false;
    int calls = 0;
    std::map<std::string, Kept> findings;
    void Keys(bool primaryExists, bool oemExists) override {
        primary = primaryExists;
        oem = oemExists;
        ++calls;
    }
    void Finding(const SettingFinding& f) override {
        findings[f.name] = Kept{f.valueName,
                                f.origin,
                                f.taken,
                                f.value,
                                f.defaultValue,
                                f.isText ? f.text : "",
                                f.refused[0] ? f.refused[0] : "",
                                f.refused[1] ? f.refused[1] : "",
                                f.rule ? f.rule : ""};
    }
};

class SettingsExplainTest : public zorv::test::ProductKeysTest {};

TEST_F(SettingsExplainTest, TellsOriginRefusalAndRuleOfEachSetting) {
    const unsigned char eightBytes[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(zt::RegistrySetDword(kPrimaryKey, "S0WakeDurationLimitSeconds", 500));
    ASSERT_TRUE(zt::RegistrySetDword(kPrimaryKey, "NetDetectScanIntervalSeconds", 62));
    ASSERT_TRUE(zt::RegistrySetString(kPrimaryKey, "S3SleepDurationSeconds", "1200"));
    ASSERT_TRUE(zt::RegistrySetDword(kOemKey, "S3SleepDurationSeconds", 3000));
    ASSERT_TRUE(zt::RegistrySetBinary(kPrimaryKey, "ThermalThresholdCentigrade", eightBytes, 8));
    ASSERT_TRUE(zt::RegistrySetString(kOemKey, "CustomerSupportMedia", std::string(300, 'x').c_str()));
    ASSERT_TRUE(zt::RegistrySetString(kPrimaryKey, "MediaSrcPorts", "80 http"));
    ASSERT_TRUE(zt::RegistrySetDword(kOemKey, "audiodelayseconds", 6));
    ASSERT_TRUE(zt::RegistrySetDword(kOemKey, "NetDetectPref", 0));
    ASSERT_TRUE(zt::RegistrySetDword(kOemKey, "PeriodicWakePref", 9));
    ASSERT_TRUE(zt::RegistrySetDword(kPrimaryKey, "DCBatteryThresholdPercent80", 100));
    ASSERT_TRUE(zt::RegistrySetDword(kPrimaryKey, "LoggingLevel", 6));

    Explanation explained;
    netDetect::ExplainSettings(explained);
    EXPECT_EQ(explained.calls, 1);
    EXPECT_TRUE(explained.primary);
    EXPECT_TRUE(explained.oem);

    struct Expected {
        const char* name;
        SettingOrigin origin;
        uint32_t value;
        const char* refusedPrimary;
        const char* refusedOem;
        const char* rule;
    };
    const Expected table[] = {
        {"S0WakeDurationLimitSeconds", SettingOrigin::PrimaryKey, 180, "", "", "10 to 195, else 180"},
        {"NetDetectScanIntervalSeconds", SettingOrigin::PrimaryKey, 60, "", "",
         "rounded down to a multiple of 5, then 10 to 3600, else 120"},
        {"S3SleepDurationSeconds", SettingOrigin::OemKey, 3000, "not a REG_DWORD", "", ""},
        {"ThermalThresholdCentigrade", SettingOrigin::Default, 50, "a REG_BINARY of other than 4 bytes", "", ""},
        {"CustomerSupportMedia", SettingOrigin::Default, 0, "", "longer than 259 characters", ""},
        {"MediaSrcPorts", SettingOrigin::PrimaryKey, 0, "", "", "digits, blanks and control characters only, else empty"},
        {"WakeOnNetworkDetectEnabled", SettingOrigin::Preference, 0, "", "", ""},
        {"PeriodicWakePref", SettingOrigin::OemKey, 3, "", "", "at most 3, else 3"},
        {"DCBatteryThresholdPercent80", SettingOrigin::PrimaryKey, 240,  "", "",
         "not below DCBatteryThresholdPercent90 (else DCBatteryThresholdPercent90 + 120)"},
        {"LoggingLevel", SettingOrigin::PrimaryKey, 6, "", "", ""},
        {"IPConnectDurationSeconds", SettingOrigin::Default, 10, "", "", ""},
    };
    for (const Expected& row : table) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(explained.findings.count(row.name), 1u);
        const Kept& found = explained.findings[row.name];
        EXPECT_EQ(found.origin, row.origin);
        if (row.value != 0) {
            EXPECT_EQ(found.value, row.value);
        }
        EXPECT_EQ(found.refusedPrimary, row.refusedPrimary);
        EXPECT_EQ(found.refusedOem, row.refusedOem);
        EXPECT_EQ(found.rule, row.rule);
    }
    EXPECT_EQ(explained.findings["S0WakeDurationLimitSeconds"].taken, 500u);
    EXPECT_EQ(explained.findings["MediaSrcPorts"].text, "");
    // Unset milliseconds take the seconds: the finding names that value, and its default is
    // the one in force when neither is set (4 s), not the table's "unset".
    const Kept& audio = explained.findings["AudioDelayMilliSeconds"];
    EXPECT_EQ(audio.valueName, "AudioDelaySeconds");
    EXPECT_EQ(audio.origin, SettingOrigin::OemKey);
    EXPECT_EQ(audio.taken, 6u);
    EXPECT_EQ(audio.value, 6000u);
    EXPECT_EQ(audio.defaultValue, 4000u);
    EXPECT_EQ(audio.rule, "");
}

// A feature switch under the OEM key's preference 2: without a value in the primary key the
// preference sets it (to 0, not the switch's default 1), and says so; a value there decides.
TEST_F(SettingsExplainTest, TellsASwitchSetByPreferenceTwoFromOneSetByItsValue) {
    struct Row {
        const char* what;
        bool valueSet;
        SettingOrigin origin;
        uint32_t value;
    };
    const Row rows[] = {
        {"no value", false, SettingOrigin::Preference, 0},
        {"value 1", true, SettingOrigin::PrimaryKey, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Clean();
        ASSERT_TRUE(zt::RegistrySetDword(kOemKey, "NetDetectPref", 2));
        if (row.valueSet) ASSERT_TRUE(zt::RegistrySetDword(kPrimaryKey, "WakeOnNetworkDetectEnabled", 1));
        Explanation explained;
        netDetect::ExplainSettings(explained);
        ASSERT_EQ(explained.findings.count("WakeOnNetworkDetectEnabled"), 1u);
        const Kept& found = explained.findings["WakeOnNetworkDetectEnabled"];
        EXPECT_EQ(found.origin, row.origin);
        EXPECT_EQ(found.value, row.value);
        EXPECT_EQ(found.rule, "");
    }
}

// No key at all: the reading creates none (RegInit would create the primary key) and every
// setting is at its default, the feature switches as their preferences set them.
TEST_F(SettingsExplainTest, WithoutTheKeysEverySettingIsItsDefaultAndNoKeyIsCreated) {
    Explanation explained;
    netDetect::ExplainSettings(explained);
    EXPECT_FALSE(explained.primary);
    EXPECT_FALSE(explained.oem);
    for (const auto& [name, found] : explained.findings) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(found.origin == SettingOrigin::Default || found.origin == SettingOrigin::Preference);
        EXPECT_EQ(found.value, found.defaultValue);
        EXPECT_EQ(found.rule, "");
    }
    zorv::platform::RegistryKey key;
    EXPECT_NE(zorv::platform::RegistryOpenKey(kPrimaryKey, &key), 0);
}

}  // namespace
