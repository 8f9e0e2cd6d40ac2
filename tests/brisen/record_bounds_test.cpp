// The counts and lengths in the records the maker's library allocates are believed only within
// what such a record can hold: an adapter list whose Count claims more than the 20 entries its
// request has room for is a bad answer (given back unread, never walked), and a wake packet
// longer than 65535 bytes is bad data (nothing copied, nothing handed to the agent). The
// simulator allocates exactly the bytes a test hands it, so a walk or copy past them reads past
// the allocation (reported by AddressSanitizer in the host build). The operations that retry a
// failed list request are in waits_test.cpp.
#include "brisen_fixture.h"

#include <cstring>

#include "wlanlib/tarsk_records.h"

namespace brisen_test {
namespace {

using netDetect::WifiWakeData;

class RecordBounds : public BrisenTest {
protected:
    // Whether any traced message holds the text.
    bool Mentions(const std::string& text) const {
        for (const zorv::test::TraceEntry& entry : trace_.Entries()) {
            if (entry.message.find(text) != std::string::npos) return true;
        }
        return false;
    }
};

// A packet-wake record with `packet` bytes of packet (1, 2, 3, ...) whose PacketLength says `length`.
std::vector<uint8_t> WakeData(uint32_t length, uint32_t packet) {
    std::vector<uint8_t> bytes(offsetof(WifiWakeData, Packet) + packet, 0);
    const uint32_t code = netDetect::kTarskPacketWakeCode;
    std::memcpy(bytes.data() + offsetof(WifiWakeData, WakeCode), &code, 4);
    std::memcpy(bytes.data() + offsetof(WifiWakeData, PacketLength), &length, 4);
    for (uint32_t i = 0; i < packet; ++i) bytes[offsetof(WifiWakeData, Packet) + i] = static_cast<uint8_t>(i + 1);
    return bytes;
}

TEST_F(RecordBounds, AListThatClaimsMoreEntriesThanItsRequestHoldsIsABadAnswer) {
    const std::string locate = Fn("LocateAdapters"), wowlan = Fn("WoWLANSupported");
    struct Case {
        uint32_t count;
        uint32_t entries;   // what the block really holds
        bool refused;
    };
    const Case cases[] = {{20, 20, false}, {21, 1, true}, {1000, 1, true}, {0xFFFFFFFFu, 1, true}};
    Start(kOneAdapter);
    for (const Case& c : cases) {
        SCOPED_TRACE("Count " + std::to_string(c.count));
        ResetJournal();
        HandRawRecord("list", RawAdapterList(c.count, c.entries));
        ASSERT_EQ(Sim().FireEvent(netDetect::kTarskUnbindEvent), 0);   // discovery starts afresh
        trace_.Clear();

        EXPECT_EQ(facade_->NetDetectSupported(), 0);
        EXPECT_EQ(facade_->IsNDWoWLANSupported(), 0);
        EXPECT_EQ(Count("WifiGetAdapterList"), 2u);
        EXPECT_EQ(install_->Outstanding(), 0u) << "every list goes back to the library";
        EXPECT_EQ(install_->DoubleFrees(), 0u);
        if (c.refused) {
            // As a failed request: its line, nothing walked, discovery cleared.
            EXPECT_EQ(trace_.Count("Net Detect:  Net Detect Supported Error Getting Adapter List Error=0x8004030a\\n",
                                   locate.c_str(), 3), 1)
                << trace_.Dump();
            EXPECT_EQ(trace_.Count("Net Detect:  WOWLAN Supported Error Getting Adapter List Error=0x8004030a\\n",
                                   wowlan.c_str(), 3), 1);
            EXPECT_FALSE(Mentions("Found Adapter List")) << trace_.Dump();
            EXPECT_FALSE(Mentions("is Ipan or unknown type"));
            EXPECT_EQ(facade_->ConfigNetDetectFeature(5, 10), ND_E_NO_ADAPTER);
        } else {
            // The bound itself is believed: all 20 entries are walked.
            EXPECT_TRUE(trace_.Contains("Net Detect:  Found Adapter List with  = 20  Adapters\n", locate.c_str(), 6));
            EXPECT_TRUE(trace_.Contains("Net Detect:  Adapter 19  is Ipan or unknown type \n",
                                        Fn("FindNetDetectAdapter").c_str(), 6))
                << trace_.Dump();
            EXPECT_TRUE(trace_.Contains("Net Detect:  Adapter 19  is Ipan or unknown type \n", wowlan.c_str(), 6));
            EXPECT_FALSE(Mentions("Error Getting Adapter List"));
        }
        EXPECT_EQ(Count("WifiIsNetDetectSupported") + Count("GetAdapterFeatures"), 0u);
    }
}

TEST_F(RecordBounds, AWakePacketLongerThan65535BytesIsBadDataAndNothingReachesTheAgent) {
    const std::string name = Fn("GetRemoteWakeReason");
    struct Case {
        uint32_t length;
        uint32_t packet;   // bytes the record really holds
    };
    const Case cases[] = {{65536, 60}, {1u << 20, 60}, {0xFFFFFFFFu, 60}, {65535, 65535}};
    Start(kOneAdapter);
    for (const Case& c : cases) {
        SCOPED_TRACE("PacketLength " + std::to_string(c.length));
        unsigned char block[2708] = {};
        ASSERT_EQ(facade_->ConfigRW(0, block), 0);
        ResetJournal();
        HandRawRecord("wake", WakeData(c.length, c.packet));
        trace_.Clear();

        netDetect::_ELWA_WAKE_REASON reason = netDetect::ELWA_WAKE_NONE;
        unsigned long length = 5;
        unsigned char marker = 0;
        unsigned char* packet = &marker;
        const long result = facade_->GetRemoteWakeReason(reason, length, &packet);
        EXPECT_EQ(reason, netDetect::ELWA_WAKE_PACKET);
        EXPECT_EQ(Count("WifiSetRemoteWakeConfiguration"), 1u) << "deconfigured all the same";
        EXPECT_EQ(install_->Outstanding(), 0u) << "the wake data goes back to the library";
        if (c.length == c.packet) {
            EXPECT_EQ(result, 0);
            ASSERT_EQ(length, c.length);
            ASSERT_NE(packet, &marker);
            ASSERT_NE(packet, nullptr);
            EXPECT_EQ(packet[0], 1u);
            EXPECT_EQ(packet[c.length - 1], static_cast<unsigned char>(c.length));
            zorv::platform::FreeAgentMemory(packet);
            continue;
        }
        EXPECT_EQ(result, ND_E_BAD_DATA);
        EXPECT_EQ(length, 5u);
        EXPECT_EQ(packet, &marker);
        EXPECT_TRUE(trace_.Contains("Remote Wake:  Wake packet length " + std::to_string(c.length) +
                                        " is above 65535, no packet is returned\n",
                                    name.c_str(), 3))
            << trace_.Dump();
        EXPECT_FALSE(Mentions("Sizes are"));
    }
}

}  // namespace
}  // namespace brisen_test
