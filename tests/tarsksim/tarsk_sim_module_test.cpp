// The simulated TarskApi.dll under the module's own loader, call thread and typed calls: it
// is found through "InstallDir", every call reaches it on the one call thread in the
// multithreaded apartment, and the records it fills read back through the module's layouts.
#include <gtest/gtest.h>

#include <set>

#include "platform/platform.h"
#include "support/tarsk_sim_install.h"
#include "wlanlib/call_thread.h"
#include "wlanlib/tarsk_library.h"
#include "wlanlib/tarsk_calls.h"

namespace bi = netDetect::BrisenIntf;
using namespace netDetect;
using zorv::test::TarskSimInstall;

TEST(TarskSimUnderTheModule, TypedCallsReachTheSimulatorOnTheCallThreadAndReadItsRecords) {
    // The install must outlive the call thread, because the simulator's counters and journal are
    // read through it after the thread has stopped.
    TarskSimInstall install("", "tarsk-packet-wake.json");
    ASSERT_TRUE(install.Ok()) << install.Error();
    zorv::platform::CriticalSection threadLock;
    ASSERT_TRUE(IsTarskApiPresent());
    ASSERT_EQ(StartTarskThread(), 0);

    WifiRecordHeader header = MakeHeader(kNetDetectHeaderVersion, kAdapterListRecordSize);
    WifiAdapterList* list = nullptr;
    ASSERT_EQ(bi::WifiGetAdapterList(&header, &list), 0);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Count, 2u);
    EXPECT_EQ(list->Entries[1].AdapterId, 2u);
    EXPECT_EQ(list->Entries[0].AdapterType, kAdapterTypeIpan);
    EXPECT_EQ(bi::FreeListMemory(list), 0);

    // One header variable serves the three record calls, so it is rebuilt before each: the version
    // and size must belong to the record asked for. The list goes with the Net Detect version, the
    // other two with the remote wake version.
    header = MakeHeader(kRemoteWakeHeaderVersion, kTcpipConfigRecordSize);
    WifiTcpipConfigInfo tcpip{};
    EXPECT_EQ(bi::WifiGetTcpipConfigInfo(2, &header, &tcpip), 0);
    EXPECT_STREQ(tcpip.IpAddressText, "10.0.0.5");
    EXPECT_STREQ(tcpip.GatewayText, "10.0.0.1");

    header = MakeHeader(kRemoteWakeHeaderVersion, kWakeDataRecordSize);
    WifiWakeData* wake = nullptr;
    ASSERT_EQ(bi::WifiQueryWakeData(2, &header, &wake), 0);
    ASSERT_NE(wake, nullptr);
    EXPECT_EQ(wake->WakeCode, kTarskPacketWakeCode);
    EXPECT_EQ(wake->PacketLength, 34u);
    EXPECT_EQ(wake->Packet[0], 0xFF);
    // The wake data goes back through the same call as the list did; leaving out either one would
    // make Outstanding() below 1 instead of 0.
    EXPECT_EQ(bi::FreeListMemory(wake), 0);

    uint32_t associated = 0;
    EXPECT_EQ(bi::GetAssociationStatus(2, &associated), 0);
    EXPECT_EQ(associated, 1u);
    EXPECT_EQ(bi::WifiIsRemoteWakeSupported(7), 0);
    // The thread is stopped before the journal is read, since the UninitializeTarskApi call
    // counted below is made while stopping.
    EXPECT_EQ(StopTarskThread(threadLock), 0);

    EXPECT_EQ(install.Sim().CallCount("UninitializeTarskApi"), 1u);   // a list call was made
    EXPECT_EQ(install.Outstanding(), 0u);
    EXPECT_EQ(install.DoubleFrees() + install.InvalidFrees(), 0u);
    std::set<uint64_t> threads;
    // Event entries record deliveries to a callback rather than calls from the module, so they are
    // left out of the thread and apartment checks.
    for (const auto& entry : install.Sim().Journal()) {
        if (entry["call"] == "event") continue;
        EXPECT_EQ(entry["args"]["apartment"], "mta") << entry.dump();
        threads.insert(entry["thread"].get<uint64_t>());
    }
    // One distinct thread id that is not the test's own shows that every typed call was passed on
    // to the call thread and none ran directly on the caller.
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads.count(zorv::platform::CurrentThreadId()), 0u);
}
