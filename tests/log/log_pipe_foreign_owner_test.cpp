// log_pipe_foreign_owner_test.cpp - a log pipe served by this very process (a trusted server)
// whose pipe object belongs to an account the module does not trust: the writer closes it
// before sending anything, logs one event naming the server's process and the refused owner,
// and never joins again. Windows only: the host build's sockets have no owner of their own.
#include <gtest/gtest.h>

#include <string>

#include "log/log_pipe.h"
#include "log/trace.h"
#include "platform/fault_injection.h"
#include "sink_recorder.h"

namespace {

namespace zp = zorv::platform;
namespace zt = zorv::platform::testing;

class LogPipeForeignOwner : public zorv::test::SinkRecorderTest {};

TEST_F(LogPipeForeignOwner, APipeOfAForeignOwnerReceivesNothingAndIsNamedOnceInTheEventLog) {
    UseSettings(3, 6);   // the event log and the pipe
    zt::PipeServerOptions options;
    options.owner = "S-1-5-21-1-2-3-4";   // an account of some other machine's domain
    zt::PipeServer server(netDetect::kLogPipeName, options);
    ASSERT_TRUE(server.Listening());
    for (int i = 0; i < 3; ++i) netDetect::TraceLog(3, "f", "owner-test: line %d\n", i);

    netDetect::CLOGFile* writer = netDetect::CLOGFile::GetInstance();
    EXPECT_TRUE(writer->ConnectionFailed());
    EXPECT_FALSE(writer->IsConnected());
    const std::string line = "ZORV - netDetect::CLOGFile::GetInstance   Net Detect:  Log pipe \\\\.\\pipe\\DWLP_ZORV_IP1, "
                             "served by process " + std::to_string(zt::CurrentProcessId()) +
                             ", belongs to neither this process's user, LocalSystem nor the local Administrators: "
                             "no trace is sent to it\n";
    int refusals = 0;
    for (const zorv::test::RecordedEvent& event : Recorded().events) {
        if (event.text.find("Log pipe") == std::string::npos) continue;
        ++refusals;
        EXPECT_EQ(event.type, 1u);   // an error entry
        EXPECT_EQ(event.text, line);
    }
    EXPECT_EQ(refusals, 1);

    // As absent for the process's life: never tried again, nothing ever sent.
    netDetect::TraceLog(3, "f", "owner-test: later\n");
    EXPECT_EQ(zt::FaultPointHits(zp::Fault::OpenPipe), 1u);
    EXPECT_FALSE(server.WaitForMessages("owner-test:", 1, 500));
}

}  // namespace
