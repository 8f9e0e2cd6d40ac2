// The platform layer's own machinery: fault points, the structured-exception trap, and the
// registry isolation every test process runs in.
#include <gtest/gtest.h>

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
