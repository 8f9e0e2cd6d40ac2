// The application whitelist: parsing of the multi-string, the OEM fallback, the fixed table of
// ten slots, the growing read buffer and the failures that end with no entries.
#include <gtest/gtest.h>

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
using namespace std::string_literals;

namespace {

constexpr const char* kPrimary = zorv::test::kPrimaryKey;
constexpr const char* kOem = zorv::test::kOemKey;

void SetWhiteList(const char* key, const std::string& bytes) {
    ASSERT_TRUE(zt::RegistrySetMultiString(key, "WhiteList", bytes.data(), static_cast<uint32_t>(bytes.size())));
}

std::vector<std::string> Entries(int count) {
    std::vector<std::string> entries;
    for (int i = 0; i < count; ++i) entries.emplace_back(ProductSettings.WhiteList[i]);
    return entries;
}

// Starts with an empty primary key, as RegInit leaves it on a machine without settings.
class WhiteListTest : public zorv::test::ProductKeysTest {
protected:
    void SetUp() override {
        ProductKeysTest::SetUp();
        zp::RegistryKey key;
        ASSERT_EQ(zp::RegistryCreateKey(kPrimary, &key), 0);
    }
};

struct ParseCase {
    const char* what;
    std::string primary;   // empty: no value in the primary key
    std::string oem;       // empty: no value in the OEM key
    std::vector<std::string> expected;
};

class ParseCases : public WhiteListTest, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(ParseCases, GiveTheExpectedEntries) {
    const ParseCase& c = GetParam();
    if (!c.primary.empty()) SetWhiteList(kPrimary, c.primary);
    if (!c.oem.empty()) SetWhiteList(kOem, c.oem);
    const int count = netDetect::GetWhiteListApps();
    EXPECT_EQ(Entries(count), c.expected);

    netDetect::RegInit();   // the settings read stores the same count
    EXPECT_EQ(ProductSettings.WhiteListCount, c.expected.size());
}

const ParseCase kParseCases[] = {
    {"blanks, upper case, an empty string and a trailing mark",
     "  Notepad.EXE \0\0tool!\0\0"s, "", {"notepad.exe", "tool"}},
    {"leading punctuation is skipped", "--app1\0..\0#2go\0\0"s, "", {"app1", "2go"}},
    {"inner blanks and punctuation stay", "My App-v2.exe\0\0"s, "", {"my app-v2.exe"}},
    {"fewer than 6 bytes give none", "abc\0\0"s, "", {}},
    {"6 bytes are enough", "abcd\0\0"s, "", {"abcd"}},
    {"only separators give none", "\0\0\0\0\0\0\0\0"s, "", {}},
    {"only in the OEM key", "", "oemapp.exe\0\0"s, {"oemapp.exe"}},
    {"primary wins over OEM", "user.exe\0\0"s, "oem.exe\0\0"s, {"user.exe"}},
    {"an entry is cut at 259 characters", std::string(300, 'A') + "\0\0"s, "", {std::string(259, 'a')}},
    {"a value larger than the first buffer is read whole",
     std::string(1500, 'b') + "\0"s + std::string(1500, 'c') + "\0last\0\0"s, "",
     {std::string(259, 'b'), std::string(259, 'c'), "last"}},
};

INSTANTIATE_TEST_SUITE_P(WhiteList, ParseCases, ::testing::ValuesIn(kParseCases), zorv::test::CaseName());

// The table has ten slots; the eleventh and later entries are ignored, never written past it.
TEST_F(WhiteListTest, StoresAtMostTenEntriesAndIgnoresTheRest) {
    std::string value;
    std::vector<std::string> expected;
    for (int i = 0; i < 13; ++i) {
        const std::string name = "app" + std::to_string(i) + ".exe";
        value += name + '\0';
        if (i < 10) expected.push_back(name);
    }
    value += '\0';
    SetWhiteList(kPrimary, value);
    netDetect::RegInit();
    EXPECT_EQ(ProductSettings.WhiteListCount, 10u);
    EXPECT_EQ(Entries(10), expected);
}

TEST_F(WhiteListTest, SlotsBeyondTheNewCountKeepWhatAnEarlierReadLeft) {
    SetWhiteList(kPrimary, "one\0two\0three\0\0"s);
    ASSERT_EQ(netDetect::GetWhiteListApps(), 3);
    SetWhiteList(kPrimary, "four\0\0"s);
    ASSERT_EQ(netDetect::GetWhiteListApps(), 1);
    EXPECT_EQ(Entries(3), (std::vector<std::string>{"four", "two", "three"}));
}

struct FailureCase {
    const char* what;
    zp::Fault fault;
    unsigned skip;
    std::string primary;   // whitelist value in the primary key ("" none)
    std::string oem;       // whitelist value in the OEM key ("" none)
    const char* message;   // the one level-3 message, or null for none at all
};

class FailureCases : public WhiteListTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureCases, EndWithNoEntries) {
    const FailureCase& c = GetParam();
    if (!c.primary.empty()) SetWhiteList(kPrimary, c.primary);
    if (!c.oem.empty()) SetWhiteList(kOem, c.oem);
    zorv::test::TraceCapture trace;
    zt::ArmFault(c.fault, c.skip);
    EXPECT_EQ(netDetect::GetWhiteListApps(), 0);
    if (c.message == nullptr) {
        EXPECT_TRUE(trace.Entries().empty()) << trace.Dump();
    } else {
        EXPECT_EQ(trace.Count(c.message, "GetWhiteListApps", 3), 1) << trace.Dump();
        EXPECT_EQ(trace.Entries().size(), 1u) << trace.Dump();
    }
}

const FailureCase kFailureCases[] = {
    {"primary key cannot be opened", zp::Fault::RegistryOpen, 0, "app.exe\0\0"s, "",
     "Unable to open the root registry key, GLE=5\n"},
    {"OEM key cannot be opened", zp::Fault::RegistryOpen, 1, "", "oem.exe\0\0"s, nullptr},
    {"first buffer cannot be allocated", zp::Fault::Allocate, 0, "app.exe\0\0"s, "", "Out of memory \n"},
    {"larger buffer cannot be allocated", zp::Fault::Allocate, 1, std::string(3000, 'x') + "\0\0"s, "",
     "Out of memory \n"},
    {"read fails", zp::Fault::RegistryRead, 0, "app.exe\0\0"s, "",
     "Unable to read whiltelist from the registry, GLE=5\n"},
    {"read of the OEM key fails", zp::Fault::RegistryRead, 1, "", "oem.exe\0\0"s,
     "Unable to read whiltelist from the registry, GLE=5\n"},
};

INSTANTIATE_TEST_SUITE_P(WhiteList, FailureCases, ::testing::ValuesIn(kFailureCases),
                         zorv::test::CaseName());

TEST_F(WhiteListTest, ValueOfAnotherTypeOrInNeitherKeyGivesNoEntries) {
    {
        zorv::test::TraceCapture trace;
        ASSERT_TRUE(zt::RegistrySetDword(kOem, "Other", 1));
        EXPECT_EQ(netDetect::GetWhiteListApps(), 0);   // in neither key: silent
        EXPECT_TRUE(trace.Entries().empty()) << trace.Dump();
    }
    ASSERT_TRUE(zt::RegistrySetString(kPrimary, "WhiteList", "app.exe"));
    ASSERT_TRUE(zt::RegistrySetMultiString(kOem, "WhiteList", "oem.exe\0\0", 9));
    EXPECT_EQ(netDetect::GetWhiteListApps(), 0);   // a text is no list, and is not "missing"
}

}  // namespace
