// Records that the library only reads are the caller's and are never written back: each lives
// here in a read-only page, as an agent's constant blob would, where a write faults the
// process. The library must still be handed exactly their bytes.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brisen/brisen_fixture.h"
#include "netdetect/ELWAWLAN.h"
#include "platform/testing/test_helpers.h"
#include "sim_common/simulator_client.h"
#include "wlanlib/sim_channel_fixture.h"

namespace zt = zorv::platform::testing;
namespace bi = netDetect::BrisenIntf;

namespace {

// A record of `bytes` bytes of a pattern with no zero byte, in a read-only page.
struct ReadOnlyRecord {
    explicit ReadOnlyRecord(std::size_t bytes) : pattern(bytes), copy((Fill(pattern), pattern.data()), bytes) {}
    static void Fill(std::vector<uint8_t>& bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(1 + i % 251);
    }
    template <typename T>
    T* As() const {
        return static_cast<T*>(copy.Get());
    }
    std::vector<uint8_t> pattern;
    zt::ReadOnlyCopy copy;
};

std::vector<uint8_t> JournalBytes(const zorv::sim::Json& call, const char* key) {
    return zorv::sim::DecodeHex(call["args"].value(key, ""));
}

class ReadOnlyInputsTest : public zorv::test::SimChannelFixture {};

TEST_F(ReadOnlyInputsTest, EveryCallThatOnlyReadsItsRecordsTakesThemFromReadOnlyMemory) {
    ASSERT_EQ(netDetect::StartTarskThread(), 0);
    ReadOnlyRecord header(sizeof(netDetect::WifiRecordHeader));
    ReadOnlyRecord params(sizeof(netDetect::WifiNetDetectParams));
    ReadOnlyRecord block(sizeof(netDetect::WifiRemoteWakeConfig));
    ReadOnlyRecord arp(sizeof(netDetect::WifiArpOffloadInfo));
    for (const ReadOnlyRecord* record : {&header, &params, &block, &arp}) ASSERT_NE(record->copy.Get(), nullptr);
    auto* h = header.As<netDetect::WifiRecordHeader>();

    struct Case {
        const char* entry;
        long result;
        const char* recordKey;           // the journaled record that must be the pattern
        const ReadOnlyRecord* record;
    } cases[] = {
        {"WifiSetNetDetectState", bi::WifiSetNetDetectState(1, 1, h, params.As<netDetect::WifiNetDetectParams>()),
         "params", &params},
        {"WifiSetRemoteWakeConfiguration", bi::WifiSetRemoteWakeConfiguration(1, h, block.copy.Get()), "block", &block},
        {"WifiSetRemoteWakeArpOffload",
         bi::WifiSetRemoteWakeArpOffload(1, h, arp.As<netDetect::WifiArpOffloadInfo>()), "record", &arp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(c.result, 0);
        auto calls = Sim().Journal(c.entry);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(JournalBytes(calls[0], "header"), header.pattern);
        EXPECT_EQ(JournalBytes(calls[0], c.recordKey), c.record->pattern);
    }
    // A call with outputs still gets them, its read-only header left alone.
    netDetect::WifiTcpipConfigInfo tcpip{};
    EXPECT_EQ(bi::WifiGetTcpipConfigInfo(1, h, &tcpip), 0);
    EXPECT_STREQ(tcpip.IpAddressText, "192.168.1.20");
}

// The agent's own 2708-byte block through ConfigRW, as the agent hands it.
class ReadOnlyBlockThroughTheBackend : public brisen_test::BrisenTest {};

TEST_F(ReadOnlyBlockThroughTheBackend, ConfigRWWithTheAgentsBlockInReadOnlyMemoryAnswersAsUsual) {
    Start(brisen_test::kOneAdapter);
    ReadOnlyRecord block(netDetect::kRemoteWakeConfigRecordSize);
    ASSERT_NE(block.copy.Get(), nullptr);
    EXPECT_EQ(facade_->ConfigRW(42, block.copy.Get()), 0);
    auto calls = Calls("WifiSetRemoteWakeConfiguration");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(Bytes(calls[0], "block"), block.pattern);
    EXPECT_EQ(brisen_test::g_powerTest.lastArgument, 42u);
    EXPECT_EQ(std::memcmp(block.copy.Get(), block.pattern.data(), block.pattern.size()), 0);
    ASSERT_EQ(facade_->Uninitialize(), 0);
}

}  // namespace
