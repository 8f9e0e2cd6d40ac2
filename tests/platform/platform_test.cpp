// The platform layer's own machinery: fault points, the structured-exception trap, and the
// registry isolation every test process runs in.
#include <gtest/gtest.h>

#include <string>

#include "platform/fault_injection.h"
#include "platform/platform.h"

namespace zp = zorv::platform;
namespace zt = zorv::platform::testing;

TEST(FaultPoints, FailTheArmedCallsOnly) {
    zt::ArmFault(zp::Fault::CreateEvent, 1, 2);
    zp::UniqueHandle first(zp::CreateAutoResetEvent());
    zp::UniqueHandle second(zp::CreateAutoResetEvent());
    zp::UniqueHandle third(zp::CreateAutoResetEvent());
    zp::UniqueHandle fourth(zp::CreateAutoResetEvent());
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    EXPECT_FALSE(third);
    EXPECT_TRUE(fourth);
}

TEST(FaultPoints, EveryLaterCallWhenCountIsUnbounded) {
    zt::ArmFault(zp::Fault::Allocate, 0, 0xFFFFFFFFu);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(zp::Allocate(16), nullptr);
    zt::DisarmFault(zp::Fault::Allocate);
    void* memory = zp::Allocate(16);
    EXPECT_NE(memory, nullptr);
    zp::Free(memory);
}

TEST(StructuredExceptionTrap, TrapsARaisedExceptionAndReportsItsCode) {
    uint32_t code = 1;
    bool ran = false;
    zt::RaiseInsideTrappedCall(0xC0000008u);  // EXCEPTION_INVALID_HANDLE
    EXPECT_FALSE(zp::CallTrappingStructuredExceptions([](void* ran) { *static_cast<bool*>(ran) = true; },
                                                      &ran, &code));
    EXPECT_EQ(code, 0xC0000008u);
    EXPECT_FALSE(ran);
}

TEST(StructuredExceptionTrap, TrapsARealAccessViolation) {
    uint32_t code = 0;
    EXPECT_FALSE(zp::CallTrappingStructuredExceptions(
        [](void*) { *static_cast<volatile int*>(nullptr) = 1; }, nullptr, &code));
    EXPECT_EQ(code, 0xC0000005u);
    // The thread goes on normally and a later guarded call completes.
    EXPECT_TRUE(zp::CallTrappingStructuredExceptions([](void*) {}, nullptr, &code));
    EXPECT_EQ(code, 0u);
}

TEST(StructuredExceptionTrap, LetsCppExceptionsPass) {
    uint32_t code = 0;
    EXPECT_THROW(zp::CallTrappingStructuredExceptions([](void*) { throw "text"; }, nullptr, &code),
                 const char*);
}

TEST(RegistryIsolation, WritesLandInThisProcessOnly) {
    ASSERT_TRUE(zt::RegistrySetDword("Software\\ZorvPlatformTest", "Value", 42));
    zp::RegistryKey key;
    ASSERT_EQ(zp::RegistryOpenKey("Software\\ZorvPlatformTest", &key), 0);
    uint32_t value = 0, size = sizeof value;
    EXPECT_EQ(zp::RegistryGetValue(key.Get(), "Value", zp::kRestrictDword, &value, &size), 0);
    EXPECT_EQ(value, 42u);
    key.Close();
    EXPECT_TRUE(zt::RegistryDeleteTree("Software\\ZorvPlatformTest"));
}

// RegistryGetValue's answers for each type, size and restriction. Run under Wine (the real
// RegGetValueA) and in the host build (its in-memory registry), the same table holds for both.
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
        std::string buffer(c.bufferSize, '\x7F');
        uint32_t size = c.bufferSize;
        EXPECT_EQ(zp::RegistryGetValue(open.Get(), "Value", c.restriction, c.bufferSize ? &buffer[0] : nullptr, &size),
                  c.status);
        if (c.status == 0 || c.status == zp::kErrorMoreData || c.bufferSize == 0) EXPECT_EQ(size, c.size);
        if (c.status == 0 && c.bufferSize > 0) EXPECT_EQ(buffer.substr(0, size), c.data);
    }
    // The expansion's size is the one answered.
    ASSERT_TRUE(zt::SetEnvironment("ZORV_PLATFORM_TEST_EXPAND", "value"));
    const std::string text("x%ZORV_PLATFORM_TEST_EXPAND%y", 30);
    ASSERT_TRUE(zt::RegistrySetValue(key, "Value", 2, text.data(), static_cast<uint32_t>(text.size())));
    zp::RegistryKey open;
    ASSERT_EQ(zp::RegistryOpenKey(key, &open), 0);
    char expanded[64] = {};
    uint32_t size = sizeof expanded;
    EXPECT_EQ(zp::RegistryGetValue(open.Get(), "Value", zp::kRestrictString, expanded, &size), 0);
    EXPECT_STREQ(expanded, "xvaluey");
    EXPECT_EQ(size, 8u);
    zt::SetEnvironment("ZORV_PLATFORM_TEST_EXPAND", nullptr);

    uint32_t value = 0;
    size = 4;
    EXPECT_EQ(zp::RegistryGetValue(open.Get(), "Missing", zp::kRestrictDword, &value, &size), zp::kErrorFileNotFound);
    EXPECT_TRUE(zt::RegistryDeleteTree(key));
    EXPECT_NE(zp::RegistryOpenKey(key, &open), 0);
}
