// RegistryGetValue's answers for each type, size and restriction: the same table holds under
// Wine (the real RegGetValueA) and in the host build (its in-memory registry).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "platform/testing/test_helpers.h"

namespace zp = zorv::platform;
namespace zt = zorv::platform::testing;

// Writes one registry value per table row, reads it back through RegistryGetValue under a type
// restriction, and compares status, size and bytes with the row. After the table, it checks an
// expandable string whose expansion differs in length from the stored text, then a missing value
// name. The rows share one key and value name, so each write replaces the type and data of the row
// before.
struct ValueCase {
    const char* what;
    uint32_t type;
    std::string bytes;
    uint32_t restriction;
    uint32_t bufferSize;   // 0: a size query (null buffer)
    long status;
    uint32_t size;         // as answered
    std::string data;      // the bytes read, when status is 0 and a buffer was given
};

TEST(RegistryValues, FollowRegGetValueTypeAndSizeRules) {
    // The explicit length keeps the zero bytes; built from the literal alone, the string would end
    // after the first byte.
    const std::string dword("\x05\x00\x00\x00", 4);
    const ValueCase cases[] = {
        {"dword as dword", 4, dword, zp::kRestrictDword, 4, 0, 4, dword},
        {"4-byte binary as dword", 3, dword, zp::kRestrictDword, 4, 0, 4, dword},
        {"3-byte binary as dword", 3, std::string("\x01\x02\x03", 3), zp::kRestrictDword, 4, 1629, 3, ""},
        {"8-byte binary as dword", 3, dword + dword, zp::kRestrictDword, 8, 1629, 8, ""},
        {"string as dword", 1, std::string("5\0", 2), zp::kRestrictDword, 4, 1630, 2, ""},
        {"qword as dword", 11, dword + dword, zp::kRestrictDword, 8, 1630, 8, ""},
        {"dword as string", 4, dword, zp::kRestrictString, 4, 1630, 4, ""},
        {"string", 1, std::string("abc\0", 4), zp::kRestrictString, 16, 0, 4, std::string("abc\0", 4)},
        {"string size query", 1, std::string("abc\0", 4), zp::kRestrictString, 0, 0, 4, ""},
        {"string, short buffer", 1, std::string("abc\0", 4), zp::kRestrictString, 2, zp::kErrorMoreData, 4, ""},
        // Without RRF_NOEXPAND an expandable string is read as the string of its expansion.
        {"expand string as string", 2, std::string("abc\0", 4), zp::kRestrictString, 16, 0, 4, std::string("abc\0", 4)},
        {"expand string as multi-string", 2, std::string("abc\0", 4), zp::kRestrictMultiString, 16, 1630, 4, ""},
        {"multi-string", 7, std::string("a\0b\0\0", 5), zp::kRestrictMultiString, 16, 0, 5,
         std::string("a\0b\0\0", 5)},
        {"multi-string as string", 7, std::string("a\0\0", 3), zp::kRestrictString, 16, 1630, 3, ""},
    };
    const char* key = "Software\\ZorvPlatformTest";
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(zt::RegistrySetValue(key, "Value", c.type, c.bytes.data(), static_cast<uint32_t>(c.bytes.size())));
        zp::RegistryKey open;
        ASSERT_EQ(zp::RegistryOpenKey(key, &open), 0);
        // The filler makes bytes the call did not write differ from the expected data.
        std::string buffer(c.bufferSize, '\x7F');
        // Size goes in as the buffer's capacity and comes back as the data's size: the "string"
        // row passes 16 and expects 4, terminator included.
        uint32_t size = c.bufferSize;
        EXPECT_EQ(zp::RegistryGetValue(open.Get(), "Value", c.restriction, c.bufferSize ? &buffer[0] : nullptr, &size),
                  c.status);
        // For a refused type or length with a buffer given (1629, 1630), only the status is
        // checked; the row's size is not compared.
        if (c.status == 0 || c.status == zp::kErrorMoreData || c.bufferSize == 0) {
            EXPECT_EQ(size, c.size);
        }
        if (c.status == 0 && c.bufferSize > 0) {
            EXPECT_EQ(buffer.substr(0, size), c.data);
        }
    }
    // The expansion's size is the one answered.
    ASSERT_TRUE(zt::SetEnvironment("ZORV_PLATFORM_TEST_EXPAND", "value"));
    // The 30 bytes are the 29 characters plus the terminating null, which is stored with the
    // value.
    const std::string text("x%ZORV_PLATFORM_TEST_EXPAND%y", 30);
    ASSERT_TRUE(zt::RegistrySetValue(key, "Value", 2, text.data(), static_cast<uint32_t>(text.size())));
    zp::RegistryKey open;
    ASSERT_EQ(zp::RegistryOpenKey(key, &open), 0);
    char expanded[64] = {};
    uint32_t size = sizeof expanded;
    EXPECT_EQ(zp::RegistryGetValue(open.Get(), "Value", zp::kRestrictString, expanded, &size), 0);
    EXPECT_STREQ(expanded, "xvaluey");
    // Seven characters of "xvaluey" plus the null, not the 30 bytes stored.
    EXPECT_EQ(size, 8u);
    zt::SetEnvironment("ZORV_PLATFORM_TEST_EXPAND", nullptr);

    uint32_t value = 0;
    // The previous read left 8 here, so the capacity is set again to match the 4-byte value.
    size = 4;
    EXPECT_EQ(zp::RegistryGetValue(open.Get(), "Missing", zp::kRestrictDword, &value, &size), zp::kErrorFileNotFound);
    EXPECT_TRUE(zt::RegistryDeleteTree(key));
    EXPECT_NE(zp::RegistryOpenKey(key, &open), 0);
}
