// settings_read_test.cpp - RegInit reads only the values that each key holds, and gives the
// same record as reading every value: the key's names decide what is read, never what a read
// value means.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <vector>

#include "config/product_keys.h"
#include "config/settings_reader.h"
#include "platform/fault_injection.h"

namespace {

namespace zp = zorv::platform;
namespace zt = zorv::platform::testing;
using netDetect::ProductSettings;
using zorv::test::kOemKey;
using zorv::test::kPrimaryKey;

std::vector<unsigned char> RecordBytes() {
    std::vector<unsigned char> bytes(sizeof ProductSettings);
    std::memcpy(bytes.data(), static_cast<const void*>(&ProductSettings), bytes.size());
    return bytes;
}

// The record and the number of value reads that RegInit makes, from the initial settings.
struct Read {
    std::vector<unsigned char> record;
    unsigned reads;
};
Read RegInitFromInitialSettings() {
    netDetect::testing::ResetProductSettings();
    const unsigned before = zt::FaultPointHits(zp::Fault::RegistryRead);
    netDetect::RegInit();
    return Read{RecordBytes(), zt::FaultPointHits(zp::Fault::RegistryRead) - before};
}

struct Setup {
    const char* what;
    void (*write)();
};
void PrintTo(const Setup& setup, std::ostream* out) { *out << setup.what; }

class SettingsReadTest : public zorv::test::ProductKeysTest, public ::testing::WithParamInterface<Setup> {};

// Each setup is read twice: with the key's names known, and with their enumeration failing,
// which reads every value as the reader always did. The records must be the same.
TEST_P(SettingsReadTest, ReadingOnlyTheValuesThatExistGivesTheRecordOfReadingThemAll) {
    GetParam().write();
    const Read fast = RegInitFromInitialSettings();
    zt::ArmFault(zp::Fault::RegistryEnumerate, 0, 0xFFFFFFFFu);
    const Read every = RegInitFromInitialSettings();
    zt::DisarmFault(zp::Fault::RegistryEnumerate);
    EXPECT_EQ(fast.record, every.record);
    EXPECT_LE(fast.reads, every.reads);
}

// The explanation (ndctl doctor's reading) walks the same rows and rules: from the same
// registry it leaves the record RegInit leaves, the whitelist apart (it skips that).
TEST_P(SettingsReadTest, ExplainingTheSettingsGivesTheRecordOfRegInit) {
    GetParam().write();
    const Read regInit = RegInitFromInitialSettings();
    netDetect::testing::ResetProductSettings();
    struct Quiet : netDetect::SettingsExplanation {
        void Keys(bool, bool) override {}
        void Finding(const netDetect::SettingFinding&) override {}
    } quiet;
    netDetect::ExplainSettings(quiet);
    EXPECT_EQ(RecordBytes(), regInit.record);
}

const unsigned char kEightBytes[8] = {1, 0, 0, 0, 0, 0, 0, 0};
const unsigned char kFourBytes[4] = {0x20, 0x03, 0, 0};

INSTANTIATE_TEST_SUITE_P(
    Setups, SettingsReadTest,
    ::testing::Values(
        Setup{"no product values", [] {}},
        Setup{"primary and OEM values, names in other cases",
              [] {
                  zt::RegistrySetDword(kPrimaryKey, "s3sleepdurationSECONDS", 1200);
                  zt::RegistrySetDword(kOemKey, "NETDETECTPREF", 2);
                  zt::RegistrySetDword(kPrimaryKey, "wakeonnetworkdetectenabled", 5);
                  zt::RegistrySetDword(kOemKey, "LoggingLevel", 6);
                  zt::RegistrySetString(kPrimaryKey, "mediasrcports", "80 443");
                  zt::RegistrySetDword(kPrimaryKey, "SomethingElse", 7);
              }},
        Setup{"values of the wrong type or size",
              [] {
                  zt::RegistrySetString(kPrimaryKey, "S3SleepDurationSeconds", "1200");
                  zt::RegistrySetDword(kOemKey, "S3SleepDurationSeconds", 3000);
                  zt::RegistrySetBinary(kPrimaryKey, "ThermalThresholdCentigrade", kEightBytes, 8);
                  zt::RegistrySetBinary(kPrimaryKey, "NightTimeDuskMinutes", kFourBytes, 4);
                  zt::RegistrySetDword(kPrimaryKey, "MediaDstPorts", 80);
                  zt::RegistrySetString(kOemKey, "CustomerSupportMedia", std::string(300, 'x').c_str());
              }},
        Setup{"the alternate of an unset value",
              [] {
                  zt::RegistrySetDword(kPrimaryKey, "AudioDelayMilliSeconds", 0xFFFFFFFFu);
                  zt::RegistrySetDword(kOemKey, "audiodelayseconds", 6);
              }},
        Setup{"values the rules change, in range checks and the rules that always apply",
              [] {
                  zt::RegistrySetDword(kPrimaryKey, "S0WakeDurationLimitSeconds", 500);
                  zt::RegistrySetDword(kPrimaryKey, "NetDetectScanIntervalSeconds", 62);
                  zt::RegistrySetDword(kPrimaryKey, "DCBatteryThresholdPercent80", 100);
                  zt::RegistrySetDword(kOemKey, "PeriodicWakePref", 9);
                  zt::RegistrySetDword(kPrimaryKey, "IgnoreHID", 6);
                  zt::RegistrySetString(kPrimaryKey, "MediaSrcPorts", "80 http");
              }},
        Setup{"range checks off",
              [] {
                  zt::RegistrySetDword(kPrimaryKey, "DebugEnabled", 1);
                  zt::RegistrySetDword(kPrimaryKey, "S0WakeDurationLimitSeconds", 500);
              }},
        Setup{"a name that is not plain ASCII",
              [] {
                  zt::RegistrySetDword(kPrimaryKey, "Logging\xC9nabled", 1);
                  zt::RegistrySetDword(kPrimaryKey, "S0WakeDurationLimitSeconds", 100);
              }}),
    zorv::test::CaseName{});

class SettingsReadCountTest : public zorv::test::ProductKeysTest {};

TEST_F(SettingsReadCountTest, AbsentValuesAreNotAskedForAndUnsureNamesAreAllRead) {
    // With no setting in either key, the whitelist's reads (primary, then OEM) are the only ones.
    ASSERT_TRUE(zt::RegistrySetDword(kOemKey, "SomethingElse", 1));
    const unsigned none = RegInitFromInitialSettings().reads;
    EXPECT_LE(none, 2u);
    ASSERT_TRUE(zt::RegistrySetDword(kPrimaryKey, "S3SleepDurationSeconds", 1200));
    ASSERT_TRUE(zt::RegistrySetDword(kOemKey, "S3SleepDurationSeconds", 3000));
    EXPECT_EQ(RegInitFromInitialSettings().reads, none + 1);   // the primary value wins: no OEM read
    ASSERT_TRUE(zt::RegistrySetDword(kPrimaryKey, "Logging\xC9nabled", 1));
    EXPECT_GT(RegInitFromInitialSettings().reads, 60u);        // every setting of the primary key
}

// Called on a key of its caller's own, the feature switch knows nothing of the key's names and
// reads the value, a setting's name included.
TEST_F(SettingsReadCountTest, TheFeatureSwitchReadsTheValueOfAnyKey) {
    ASSERT_TRUE(zt::RegistrySetDword(kPrimaryKey, "WakeOnNetworkDetectEnabled", 5));
    zp::RegistryKey key;
    ASSERT_EQ(zp::RegistryOpenKey(kPrimaryKey, &key), 0);
    EXPECT_EQ(netDetect::GetZorvFeatureEnabledState(key.Get(), "WakeOnNetworkDetectEnabled", 3, 0), 5u);
}

}  // namespace
