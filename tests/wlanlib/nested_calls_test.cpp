// Calls made on the call thread itself, from a callback that the library runs inside the call
// being served: made at once, nested in that call, under the same exception trap and through
// copies of the records, while the call in progress keeps its own bookkeeping and answer.
#include <gtest/gtest.h>

#include <cstdint>

#include "netdetect/ELWAWLAN.h"
#include "platform/platform.h"
#include "rules/exception_guard.h"
#include "support/trace_capture.h"
#include "wlanlib/call_thread.h"
#include "wlanlib/sim_channel_fixture.h"

namespace bi = netDetect::BrisenIntf;

namespace {

// What the callback did on the call thread.
struct Nested {
    uint32_t thread = 0;
    long thrown = -1;              // a nested call whose entry point throws
    long listed = -1;              // a nested call that fills an out slot
    uint32_t listedCount = 0;
    long freed = -1;
    bool outerStillPending = false;
    uint32_t counterBefore = 0, counterAfter = 0;
    uint64_t elapsedMs = 0;
};
Nested g_nested;

void CallBackIn(const netDetect::WifiEventData*, void*) {
    const uint64_t start = zorv::platform::TickCount();
    g_nested.thread = zorv::platform::CurrentThreadId();
    g_nested.counterBefore = netDetect::testing::TarskCallCounter();
    g_nested.outerStillPending = netDetect::testing::TarskCallPending();
    g_nested.thrown = bi::WifiIsNetDetectSupported(1);
    netDetect::WifiRecordHeader header = netDetect::MakeHeader(netDetect::kNetDetectHeaderVersion,
                                                               netDetect::kAdapterListRecordSize);
    netDetect::WifiAdapterList* list = nullptr;
    g_nested.listed = bi::WifiGetAdapterList(&header, &list);
    if (list != nullptr) {
        g_nested.listedCount = list->Count;
        g_nested.freed = bi::FreeListMemory(list);
    }
    g_nested.counterAfter = netDetect::testing::TarskCallCounter();
    g_nested.elapsedMs = zorv::platform::TickCount() - start;
}

class NestedCallTest : public zorv::test::SimChannelFixture {};

TEST_F(NestedCallTest, ACallbackInsideALibraryCallIsAnsweredAtOnceOnTheCallThread) {
    g_nested = Nested{};
    ASSERT_EQ(netDetect::StartTarskThread(), 0);
    ASSERT_EQ(bi::RegisterHalvexCallback(&CallBackIn, nullptr), 0);
    Scenario(R"({"adapters": [{"id": 1}, {"id": 2}],
                 "faults": {"WifiQueryWakeData": {"event_on_caller": 259, "calls": 1}},
                 "throw": {"WifiIsNetDetectSupported": "nested"}})");
    zorv::test::TraceCapture trace;

    netDetect::WifiRecordHeader header = netDetect::MakeHeader(netDetect::kNetDetectHeaderVersion,
                                                               netDetect::kWakeDataRecordSize);
    netDetect::WifiWakeData* wake = nullptr;
    EXPECT_EQ(bi::WifiQueryWakeData(1, &header, &wake), 0) << "the outer call's answer is the library's";
    ASSERT_NE(wake, nullptr) << "the outer call's out slot came back";
    EXPECT_EQ(bi::FreeListMemory(wake), 0);

    auto outer = Sim().Journal("WifiQueryWakeData");
    ASSERT_EQ(outer.size(), 1u);
    EXPECT_EQ(g_nested.thread, outer[0]["thread"].get<uint32_t>()) << "not delivered on the call thread";
    EXPECT_TRUE(g_nested.outerStillPending);
    EXPECT_EQ(g_nested.thrown, ND_E_EXCEPTION);
    EXPECT_TRUE(trace.Contains("Net Detect:  Error Unanticipated Exception occured Exception = nested \n",
                               "netDetect::DispatchTarskCall", 3))
        << trace.Dump();
    EXPECT_EQ(g_nested.listed, 0);
    EXPECT_EQ(g_nested.listedCount, 2u) << "the nested call's out slot was not copied back";
    EXPECT_EQ(g_nested.freed, 0);
    EXPECT_EQ(g_nested.counterAfter, g_nested.counterBefore) << "nested calls moved the outer call's counter";
    EXPECT_LT(g_nested.elapsedMs, 1000u);
    EXPECT_EQ(trace.Count("BrisenIntf Interface Timeout obtaining Semaphore\n"), 0) << trace.Dump();

    // The channel serves other threads' requests as before.
    uint32_t state = 0;
    EXPECT_EQ(bi::GetAdapterState(1, &state), 0);
    EXPECT_EQ(bi::DeregisterHalvexCallback(&CallBackIn), 0);
}

}  // namespace
