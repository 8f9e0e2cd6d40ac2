// log_pipe_broken_test.cpp - a log pipe whose server goes away after the writer joined it:
// the failed writes are ignored, the writer keeps its connection state and its one handle, and
// it never joins the pipe again, not even when a new server offers it.
#include <gtest/gtest.h>

#include <memory>

#include "log/log_pipe.h"
#include "log/trace.h"
#include "platform/testing/fault_points.h"
#include "platform/testing/test_helpers.h"
#include "settings/settings.h"

namespace {

namespace zp = zorv::platform;
namespace zt = zorv::platform::testing;

TEST(LogPipeBroken, FailedWritesAreIgnoredAndThePipeIsNeverJoinedAgain) {
    netDetect::ProductSettings.LoggingEnabled.store(2);
    netDetect::ProductSettings.LoggingLevel.store(6);
    auto server = std::make_unique<zt::PipeServer>(netDetect::kLogPipeName);
    ASSERT_TRUE(server->Listening());
    netDetect::TraceLog(6, "f", "pipe-broken: while served\n");
    ASSERT_TRUE(server->WaitForMessages("pipe-broken: while served", 1, 5000));
    netDetect::CLOGFile* writer = netDetect::CLOGFile::GetInstance();
    ASSERT_TRUE(writer->IsConnected());

    server.reset();   // the server closes its end
    for (int i = 0; i < 3; ++i) netDetect::TraceLog(3, "f", "pipe-broken: unserved\n");
    EXPECT_TRUE(writer->IsConnected());
    EXPECT_FALSE(writer->ConnectionFailed());

    zt::PipeServer later(netDetect::kLogPipeName);
    ASSERT_TRUE(later.Listening());
    netDetect::TraceLog(3, "f", "pipe-broken: after a new server\n");
    EXPECT_EQ(zt::FaultPointHits(zp::Fault::OpenPipe), 1u);   // joined once, at the first trace
    EXPECT_FALSE(later.WaitForMessages("pipe-broken:", 1, 300));
}

}  // namespace
