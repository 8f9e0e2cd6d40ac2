// log_pipe_absent_test.cpp - a log pipe that is absent at the first trace is never joined
// during the life of the process, even once a server offers it.
#include <gtest/gtest.h>

#include "log/log_pipe.h"
#include "log/trace.h"
#include "platform/testing/fault_points.h"
#include "platform/testing/test_helpers.h"
#include "settings/settings.h"

namespace {

namespace zp = zorv::platform;
namespace zt = zorv::platform::testing;

TEST(LogPipeAbsent, OneSilentFailureThenEveryMessageIsDropped) {
    netDetect::ProductSettings.LoggingEnabled.store(2);
    netDetect::ProductSettings.LoggingLevel.store(6);
    netDetect::TraceLog(3, "f", "pipe-absent: before the server");
    netDetect::CLOGFile* writer = netDetect::CLOGFile::GetInstance();
    EXPECT_TRUE(writer->ConnectionFailed());
    EXPECT_FALSE(writer->IsConnected());
    EXPECT_EQ(zt::FaultPointHits(zp::Fault::OpenPipe), 1u);

    zt::PipeServer server(netDetect::kLogPipeName);
    ASSERT_TRUE(server.Listening());
    for (int i = 0; i < 3; ++i) netDetect::TraceLog(3, "f", "pipe-absent: after the server");
    EXPECT_EQ(zt::FaultPointHits(zp::Fault::OpenPipe), 1u);   // never tried again
    EXPECT_FALSE(server.WaitForMessages("pipe-absent:", 1, 300));
}

}  // namespace
