// The platform layer's own machinery: fault points, the guarded calls, the agent's memory, and
// the registry isolation every test process runs in.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/fault_injection.h"
#include "platform/platform.h"
#include "sim_common/microsoft_throw.h"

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

// Frames between the guard and the fault that keep values in callee-saved registers and an
// aligned slot: the guard must hand back the thread as it found it.
__attribute__((noinline)) void FaultDeepInside(int depth) {
    alignas(16) volatile double spill[2] = {depth * 1.5, depth * 2.5};
    if (depth == 0) {
        *static_cast<volatile int*>(nullptr) = 1;
        return;
    }
    FaultDeepInside(depth - 1);
    spill[0] = spill[1];
}

TEST(StructuredExceptionTrap, TrapsAFaultSeveralFramesDownAndLeavesTheCallerIntact) {
    volatile double kept = 3.25;
    long long counter = 7;
    for (int round = 0; round < 3; ++round) {
        uint32_t code = 0;
        EXPECT_FALSE(zp::CallTrappingStructuredExceptions([](void*) { FaultDeepInside(4); }, nullptr, &code));
        EXPECT_EQ(code, 0xC0000005u);
        counter += round;
    }
    EXPECT_EQ(counter, 10);
    EXPECT_EQ(kept, 3.25);
}

TEST(StructuredExceptionTrap, LetsMicrosoftCppExceptionsReachAnOuterGuard) {
    const char* text = nullptr;
    uint32_t code = 0;
    bool trapCompleted = true;
    struct Inner {
        uint32_t* code;
        bool* completed;
    } inner{&code, &trapCompleted};
    EXPECT_FALSE(zp::CallCatchingForeignText(
        [](void* context) {
            auto* in = static_cast<Inner*>(context);
            *in->completed = zp::CallTrappingStructuredExceptions(
                [](void*) { zorv::sim::ThrowMicrosoftText("through the trap"); }, nullptr, in->code);
        },
        &inner, &text));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "through the trap");
    EXPECT_TRUE(trapCompleted);   // never set: the trap was unwound, not returned from
    EXPECT_EQ(code, 0u);
}

// GCC's runtime raises three codes while its exception travels: the throw's search, the unwind
// that goes on after each cleanup and a forced unwind. Each passes the trap to a handler
// further out, which unwinds the trap's frame.
TEST(StructuredExceptionTrap, LetsEachOfGccsCodesReachAnOuterHandler) {
    for (uint32_t gccCode : {0x20474343u, 0x21474343u, 0x22474343u}) {
        SCOPED_TRACE(testing::Message() << std::hex << gccCode);
        struct Inner {
            uint32_t code = 0;
            bool completed = true;
        } inner;
        zt::RaiseInsideTrappedCall(gccCode);
        EXPECT_FALSE(zt::CallStoppingExceptionCode(
            gccCode,
            [](void* context) {
                auto* in = static_cast<Inner*>(context);
                in->completed = zp::CallTrappingStructuredExceptions([](void*) {}, nullptr, &in->code);
            },
            &inner));
        EXPECT_TRUE(inner.completed);   // never set: the trap was unwound, not returned from
        EXPECT_EQ(inner.code, 0u);
    }
}

TEST(ForeignTextCatch, StopsAMicrosoftThrownStringAndGivesItsPointer) {
    static const char kText[] = "library broke";
    const char* text = nullptr;
    EXPECT_FALSE(zp::CallCatchingForeignText([](void*) { zorv::sim::ThrowMicrosoftText(kText); }, nullptr, &text));
    EXPECT_EQ(text, kText);
    // The thread goes on normally and a later guarded call completes.
    bool ran = false;
    EXPECT_TRUE(zp::CallCatchingForeignText([](void* ran) { *static_cast<bool*>(ran) = true; }, &ran, &text));
    EXPECT_TRUE(ran);
    EXPECT_EQ(text, nullptr);
}

TEST(ForeignTextCatch, LetsThisRuntimesExceptionsAndStructuredExceptionsPass) {
    const char* text = nullptr;
    EXPECT_THROW(zp::CallCatchingForeignText([](void*) { throw "native"; }, nullptr, &text), const char*);
    uint32_t code = 0;
    EXPECT_FALSE(zp::CallTrappingStructuredExceptions(
        [](void*) {
            const char* text = nullptr;
            zp::CallCatchingForeignText([](void*) { *static_cast<volatile int*>(nullptr) = 1; }, nullptr, &text);
        },
        nullptr, &code));
    EXPECT_EQ(code, 0xC0000005u);
}

// The heap a C runtime allocates from, by its own _get_heap_handle.
HANDLE HeapOf(const char* runtime) {
    using GetHeap = intptr_t (*)();
    auto get = reinterpret_cast<GetHeap>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(runtime), "_get_heap_handle")));
    return get ? reinterpret_cast<HANDLE>(get()) : nullptr;
}

TEST(AgentMemory, ComesFromTheUniversalRuntimesHeapAndGoesBackThere) {
    void* block = zp::AllocateAgentMemory(60);
    ASSERT_NE(block, nullptr);
    HANDLE universal = HeapOf("ucrtbase.dll");
    ASSERT_NE(universal, nullptr) << "ucrtbase.dll is loaded once the module has allocated";
    // A block belongs to one heap; asking another heap about it would be a heap complaint of
    // its own under Wine's heap checks (which every test run has on).
    EXPECT_TRUE(HeapValidate(universal, 0, block));
    zp::FreeAgentMemory(block);

    zt::ArmFault(zp::Fault::Allocate, 0, 1);
    EXPECT_EQ(zp::AllocateAgentMemory(60), nullptr);
    zt::DisarmFault(zp::Fault::Allocate);
}

TEST(RegistryIsolation, WritesLandInThisProcessOnly) {
    ASSERT_TRUE(zt::RegistrySetDword("Software\\ZorvPlatformTest", "Value", 42));
    zp::RegistryKey key;
    ASSERT_EQ(zp::RegistryOpenKey("Software\\ZorvPlatformTest", &key), 0);
    uint32_t value = 0, size = sizeof value;
    EXPECT_EQ(zp::RegistryGetValue(key.Get(), "Value", zp::kRestrictDword, &value, &size), 0);
    EXPECT_EQ(value, 42u);
    key.Reset();
    EXPECT_TRUE(zt::RegistryDeleteTree("Software\\ZorvPlatformTest"));
}
