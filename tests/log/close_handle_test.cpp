// close_handle_test.cpp - CloseHandleSafely on null, closed and valid handles, and with a
// structured exception raised (for real, under Wine) inside its inspection or its close.
#include <gtest/gtest.h>

#include "log/trace.h"
#include "platform/platform.h"
#include "platform/testing/fault_points.h"
#include "support/trace_capture.h"

namespace {

namespace zp = zorv::platform;
namespace zt = zorv::platform::testing;
constexpr uint32_t kExceptionInvalidHandle = 0xC0000008u;   // EXCEPTION_INVALID_HANDLE

bool IsOpenHandle(zp::Handle handle) {
    uint32_t flags = 0;
    return zp::GetHandleInformation(handle, &flags);
}

// Every message of CloseHandleSafely begins with this text and carries its name and level.
bool Logged(const zorv::test::TraceCapture& trace, const std::string& prefix, unsigned level) {
    for (const auto& entry : trace.Entries()) {
        if (entry.function == "CloseHandleSafely" && entry.level == level &&
            entry.message.compare(0, prefix.size(), prefix) == 0) {
            return true;
        }
    }
    return false;
}

TEST(CloseHandleSafely, NullCountsAsClosed) {
    zorv::test::TraceCapture trace;
    EXPECT_EQ(netDetect::CloseHandleSafely(nullptr), 1);
    EXPECT_TRUE(trace.Contains("tried to close a NULL handle", "CloseHandleSafely", 6)) << trace.Dump();
}

TEST(CloseHandleSafely, ClosesAValidHandleAndRefusesItTheSecondTime) {
    zorv::test::TraceCapture trace;
    zp::Handle event = zp::CreateAutoResetEvent();
    ASSERT_NE(event, nullptr);
    EXPECT_NE(netDetect::CloseHandleSafely(event), 0);
    EXPECT_FALSE(IsOpenHandle(event));
    EXPECT_TRUE(trace.Entries().empty()) << trace.Dump();

    EXPECT_EQ(netDetect::CloseHandleSafely(event), 0);
    EXPECT_TRUE(trace.Contains("invalid handle, won't close, error 6", "CloseHandleSafely", 3)) << trace.Dump();
}

TEST(CloseHandleSafely, TrapsAStructuredExceptionInEitherStep) {
    struct Row { unsigned skip; const char* message; };
    const Row rows[] = {{0, "unable to inspect handle for validity, trapped error "},
                        {1, "unable to close invalid handle, trapped error "}};
    for (const Row& row : rows) {
        zorv::test::TraceCapture trace;
        zp::Handle event = zp::CreateAutoResetEvent();
        ASSERT_NE(event, nullptr);
        zt::RaiseInsideTrappedCall(kExceptionInvalidHandle, row.skip);
        EXPECT_EQ(netDetect::CloseHandleSafely(event), 0) << row.message;
        EXPECT_TRUE(Logged(trace, row.message, 3)) << trace.Dump();
        // The step that trapped did not run, so the handle is still open.
        EXPECT_TRUE(IsOpenHandle(event));
        EXPECT_NE(netDetect::CloseHandleSafely(event), 0);
    }
}

}  // namespace
