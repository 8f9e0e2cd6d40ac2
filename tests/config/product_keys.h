// product_keys.h - the product's registry keys and a fixture that starts every test from a
// registry without them and from the initial settings.
#ifndef ZORV_TESTS_CONFIG_PRODUCT_KEYS_H
#define ZORV_TESTS_CONFIG_PRODUCT_KEYS_H

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "platform/testing/test_helpers.h"
#include "settings/settings.h"

namespace zorv::test {

inline constexpr const char* kPrimaryKey = "Software\\Halvex\\Zorv\\Always Updated";
inline constexpr const char* kOemKey = "Software\\Halvex\\Zorv\\OEM";

class ProductKeysTest : public ::testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    // Removes both product keys and puts ProductSettings back to its initial values.
    static void Clean() {
        zorv::platform::testing::RegistryDeleteTree("Software\\Halvex\\Zorv");
        netDetect::testing::ResetProductSettings();
    }
};

// Names a case of a parameterized table after its `what` text, so failures say which row.
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        std::string name;
        for (const char* p = info.param.what; *p != '\0'; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name + "_" + std::to_string(info.index);
    }
};

}  // namespace zorv::test

#endif
