// channel_fixture.h - a clean call channel for each test of the wireless library layer.
//
// Before a test: no channel published, the entry-point table empty, the channel's limits at the
// module's own. After it: the call thread stopped and, when a stop timed out, its old thread
// waited for, every channel object and call block freed, so the next test starts from nothing. Also the table of the eighteen typed
// calls, for tests that run each of them.
#ifndef ZORV_TESTS_WLANLIB_CHANNEL_FIXTURE_H
#define ZORV_TESTS_WLANLIB_CHANNEL_FIXTURE_H

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "wlanlib/call_block.h"
#include "wlanlib/call_thread.h"
#include "wlanlib/tarsk_calls.h"

namespace zorv::test {

// An event callback for the registrations of the call layer's own tests.
inline void IgnoreTarskEvent(const netDetect::WifiEventData*, void*) {}

class ChannelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(netDetect::testing::ResetTarskChannel(0)) << "a channel of an earlier test is still open";
        netDetect::ResetTarskLibraryState();
        netDetect::testing::CallHooks().Reset();
    }
    void TearDown() override {
        netDetect::StopTarskThread(threadLock_);
        EXPECT_TRUE(netDetect::testing::ResetTarskChannel(60000));
        netDetect::testing::CallHooks().Reset();
        EXPECT_EQ(netDetect::testing::CallHooks().liveChannels.load(), 0) << "a channel's handles were not closed";
        EXPECT_EQ(netDetect::testing::CallHooks().liveCallBlocks.load(), 0) << "a call block was not freed";
    }
    long Stop() { return netDetect::StopTarskThread(threadLock_); }

    zorv::platform::CriticalSection threadLock_;
};

// One typed call with arguments of the caller's own: its name and a way to make it.
struct TypedCallCase {
    std::string name;
    std::function<long()> call;
};

// Every typed call, with records that live as long as the returned table's owner.
struct TypedCallRecords {
    netDetect::WifiRecordHeader header{};
    netDetect::WifiNetDetectParams params{};
    netDetect::WifiAdapterFeatures features{};
    netDetect::WifiAdapterList* list = nullptr;
    netDetect::WifiWakeData* wake = nullptr;
    netDetect::WifiDeviceInfo device{};
    netDetect::WifiTcpipConfigInfo tcpip{};
    netDetect::WifiRemoteWakeConfig config{};
    netDetect::WifiArpOffloadInfo arp{};
    netDetect::WifiRemoteWakeVersionInfo version{};
    uint32_t out = 0;

    std::vector<TypedCallCase> All(uint32_t adapter) {
        namespace bi = netDetect::BrisenIntf;
        return {
            {"WifiSetNetDetectState", [=] { return bi::WifiSetNetDetectState(adapter, 1, &header, &params); }},
            {"GetAdapterFeatures", [=] { return bi::GetAdapterFeatures(adapter, &features); }},
            {"WifiGetAdapterList", [=] { return bi::WifiGetAdapterList(&header, &list); }},
            {"FreeListMemory", [=] {   // gives back the list of the call before, if any
                 long result = bi::FreeListMemory(list);
                 list = nullptr;
                 return result;
             }},
            {"WifiIsNetDetectSupported", [=] { return bi::WifiIsNetDetectSupported(adapter); }},
            {"WifiQueryWakeData", [=] { return bi::WifiQueryWakeData(adapter, &header, &wake); }},
            {"RegisterHalvexCallback", [=] { return bi::RegisterHalvexCallback(&IgnoreTarskEvent, nullptr); }},
            {"DeregisterHalvexCallback", [=] { return bi::DeregisterHalvexCallback(&IgnoreTarskEvent); }},
            {"WifiGetDeviceInfo", [=] { return bi::WifiGetDeviceInfo(adapter, &header, &device); }},
            {"WifiGetTcpipConfigInfo", [=] { return bi::WifiGetTcpipConfigInfo(adapter, &header, &tcpip); }},
            {"WifiSetRemoteWakeConfiguration",
             [=] { return bi::WifiSetRemoteWakeConfiguration(adapter, &header, &config); }},
            {"WifiIsRemoteWakeSupported", [=] { return bi::WifiIsRemoteWakeSupported(adapter); }},
            {"WifiSetRemoteWakeArpOffload", [=] { return bi::WifiSetRemoteWakeArpOffload(adapter, &header, &arp); }},
            {"WifiGetRemoteWakeVersionInfo",
             [=] { return bi::WifiGetRemoteWakeVersionInfo(adapter, &header, &version); }},
            {"GetAssociationStatus", [=] { return bi::GetAssociationStatus(adapter, &out); }},
            {"GetAdapterState", [=] { return bi::GetAdapterState(adapter, &out); }},
            {"GetHwRadioState", [=] { return bi::GetHwRadioState(adapter, &out); }},
            {"GetRadioState", [=] { return bi::GetRadioState(adapter, &out); }},
        };
    }
};

// "Net BrisenIntf:  <name> returning 0x<hex>\n", as a typed call logs it.
inline std::string TypedCallLine(const std::string& name, long result) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(result));
    return "Net BrisenIntf:  " + name + " returning 0x" + hex + "\n";
}

}  // namespace zorv::test

#endif
