// log_pipe_forged_line_test.cpp - a text from outside the module never forges or breaks a line
// of the log collector. Broadcom's library (our simulator) names its adapter with 47 bytes that
// hold a whole line of the writer's form between two line delimiters; the Broadcom backend's
// walk traces the name, the writer sends the line to the log pipe served here, and the
// collector's own reader (ndlog's splitter and parser) takes the stream apart: one line in, one
// line out, the name shown escaped inside it, nothing forged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log/log_pipe.h"
#include "log_line.h"
#include "netdetect/ELWAWLAN.h"
#include "platform/fault_injection.h"
#include "sim_common/simulator_client.h"
#include "support/brcm_sim_install.h"

namespace {

namespace zt = zorv::platform::testing;

constexpr char kForgingName[] = "\r\r09:00:00:000,[t:0x1] : forged [L=1][M=ZORV]\r\r";
static_assert(sizeof kForgingName - 1 == 47, "the name as measured");

long PowerTest(unsigned int, unsigned int* powerEnabled) {
    *powerEnabled = 1;
    return 0;
}

TEST(LogPipeForgedLine, AnAdapterNameThatHoldsALineStaysInsideItsOwnLine) {
    ASSERT_TRUE(zt::RegistrySetDword("Software\\Halvex\\Zorv\\Always Updated", "LoggingEnabled", 2));   // the pipe
    ASSERT_TRUE(zt::RegistrySetDword("Software\\Halvex\\Zorv\\Always Updated", "LoggingLevel", 6));
    zt::PipeServer server(netDetect::kLogPipeName);
    ASSERT_TRUE(server.Listening());
    zorv::test::ScopedBroadcomSimulator installed;
    ASSERT_TRUE(installed.installed());
    zorv::sim::SimulatorClient sim(zorv::test::kBroadcomSimulatorPrefix);
    ASSERT_TRUE(sim.Open(zorv::test::kBroadcomLibraryPath));
    const zorv::sim::Json adapter = {{"handle", 4097}, {"name", kForgingName}, {"type", 1}, {"net_detect", 1}};
    zorv::sim::Json scenario = zorv::sim::Json::object();
    scenario["adapters"] = zorv::sim::Json::array({adapter});
    ASSERT_EQ(sim.LoadScenarioText(scenario.dump()), 0) << sim.LastError();

    netDetect::ELWAWLAN* facade = netDetect::ELWAWLAN::GetInstance();
    ASSERT_EQ(facade->Initialize(&PowerTest), 0);
    EXPECT_EQ(facade->Uninitialize(), 0);
    netDetect::ELWAWLAN::FreeInstance();
    ASSERT_TRUE(server.WaitForMessages("Leaving FindNetDetectAdapter", 1, 5000));

    // One write of the writer holds the name, and it is one line: a delimiter at its end only.
    const std::vector<std::string> messages = server.Messages();
    std::string stream;
    std::vector<std::string> named;
    for (const std::string& message : messages) {
        stream += message;
        if (message.find("Name is") != std::string::npos) named.push_back(message);
    }
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0].find('\r'), named[0].size() - 2) << named[0];
    EXPECT_NE(named[0].find(" :  \t Name is \\x0D\\x0D09:00:00:000,[t:0x1] : forged [L=1][M=ZORV]\\x0D\\x0D \n"
                            " [L=6][M=ZORV]\r\r"),
              std::string::npos)
        << named[0];

    // The collector sees every write as one line of the writer's form, and none it did not send.
    ndlog::LineSplitter splitter;
    std::vector<std::string> lines;
    splitter.Feed(stream.data(), stream.size(), &lines);
    EXPECT_EQ(splitter.TakeRest(), "");
    EXPECT_EQ(lines.size(), messages.size());
    int shownWithName = 0;
    for (const std::string& raw : lines) {
        const ndlog::LogLine line = ndlog::ParseLine(raw);
        EXPECT_TRUE(line.parsed) << raw;
        EXPECT_NE(line.time, "09:00:00:000") << raw;
        EXPECT_NE(line.thread, "1") << raw;
        if (line.message.find("Name is") == std::string::npos) continue;
        ++shownWithName;
        EXPECT_EQ(line.level, 6);
        const std::string shown = ndlog::FormatLine(line, 7);
        EXPECT_EQ(shown.find('\n'), std::string::npos) << shown;
        EXPECT_NE(shown.find("L6   \t Name is \\x0D\\x0D09:00:00:000,[t:0x1] : forged [L=1][M=ZORV]\\x0D\\x0D "),
                  std::string::npos)
            << shown;
    }
    EXPECT_EQ(shownWithName, 1);
}

}  // namespace
