// log_pipe_refused_test.cpp - a log pipe served under an account that the module does not
// trust (reported so through the identity check's fault point): the writer closes it before
// sending anything, logs one event naming the server's process, and never joins again.
#include <gtest/gtest.h>

#include <string>

#include "log/log_pipe.h"
#include "log/trace.h"
#include "platform/testing/fault_points.h"
#include "platform/testing/test_helpers.h"
#include "sink_recorder.h"

namespace {

namespace zp = zorv::platform;
namespace zt = zorv::platform::testing;

class LogPipeRefused : public zorv::test::SinkRecorderTest {};

TEST_F(LogPipeRefused, AServerOfAForeignAccountReceivesNothingAndIsNamedOnceInTheEventLog) {
    UseSettings(3, 6);   // the event log and the pipe
    zt::PipeServer server(netDetect::kLogPipeName);
    ASSERT_TRUE(server.Listening());
    zt::ArmFault(zp::Fault::ForeignPipeServer, 0, 1);
    for (int i = 0; i < 3; ++i) netDetect::TraceLog(3, "f", "refused-test: line %d\n", i);
    zt::DisarmAllFaults();

    netDetect::CLOGFile* writer = netDetect::CLOGFile::GetInstance();
    EXPECT_TRUE(writer->ConnectionFailed());
    EXPECT_FALSE(writer->IsConnected());
    EXPECT_EQ(zt::FaultPointHits(zp::Fault::ForeignPipeServer), 1u);

    // The server is this process, so the line names this process's id.
    const std::string named = "is served by process " + std::to_string(zt::CurrentProcessId()) + ",";
    int refusals = 0;
    for (const zorv::test::RecordedEvent& event : Recorded().events) {
        if (event.text.find("Log pipe") == std::string::npos) continue;
        ++refusals;
        EXPECT_EQ(event.type, 1u);   // an error entry
        EXPECT_NE(event.text.find("ZORV - netDetect::CLOGFile::GetInstance   Net Detect:  Log pipe "
                                  "\\\\.\\pipe\\DWLP_ZORV_IP1 " + named),
                  std::string::npos)
            << event.text;
    }
    EXPECT_EQ(refusals, 1);

    // As absent for the process's life: never tried again, nothing ever sent.
    netDetect::TraceLog(3, "f", "refused-test: later\n");
    EXPECT_EQ(zt::FaultPointHits(zp::Fault::OpenPipe), 1u);
    EXPECT_FALSE(server.WaitForMessages("refused-test:", 1, 500));
}

}  // namespace
