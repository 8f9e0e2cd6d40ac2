// The call channel without a loaded library: starting and stopping the thread, its log lines,
// the failures of creating its objects, COM, and the answers of the call path itself.
#include <atomic>
#include <string>

#include <gtest/gtest.h>

#include "netdetect/ELWAWLAN.h"
#include "platform/testing/fault_points.h"
#include "platform/testing/test_helpers.h"
#include "support/trace_capture.h"
#include "wlanlib/channel_fixture.h"

namespace zp = zorv::platform;
namespace zt = zorv::platform::testing;
namespace bi = netDetect::BrisenIntf;
using zorv::test::TraceCapture;
using zorv::test::TypedCallLine;

namespace {

constexpr const char* kThreadProc = "netDetect::TarskThreadProc";

// A level-6 line of the thread procedure that begins and ends as given (a thread identifier
// sits between).
bool HasLine(const TraceCapture& trace, const std::string& prefix, const std::string& suffix = "") {
    for (const auto& entry : trace.Entries()) {
        const std::string& m = entry.message;
        if (entry.function == kThreadProc && entry.level == 6 && m.compare(0, prefix.size(), prefix) == 0 &&
            m.size() >= prefix.size() + suffix.size() && m.compare(m.size() - suffix.size(), suffix.size(), suffix) == 0) {
            return true;
        }
    }
    return false;
}

class ChannelTest : public zorv::test::ChannelFixture {};

TEST_F(ChannelTest, WithNoLibraryTheThreadStillServesAndStopsCleanly) {
    // The process's first thread in the COM apartment leaves objects of the system's own
    // behind; one start and stop first, so that the handle count compares like with like.
    netDetect::StartTarskThread();
    Stop();
    uint32_t handlesBefore = zt::ProcessHandleCount();
    TraceCapture trace;
    // No "InstallDir": the load (the thread's first request) fails with 2.
    EXPECT_EQ(netDetect::StartTarskThread(), 2);
    EXPECT_TRUE(netDetect::TarskThreadRunning());
    EXPECT_TRUE(HasLine(trace, "COM initialized in thread[0x", "], hr=0x0\n")) << trace.Dump();

    // Entry points of a library that is not loaded.
    uint32_t state = 5;
    EXPECT_EQ(bi::GetRadioState(1, &state), ND_E_NO_ENTRY_POINT);
    EXPECT_EQ(state, 5u);
    EXPECT_TRUE(trace.Contains(TypedCallLine("GetRadioState", ND_E_NO_ENTRY_POINT),
                               "netDetect::BrisenIntf::GetRadioState", 6))
        << trace.Dump();
    netDetect::WifiRecordHeader header = netDetect::MakeHeader(145, 25124);
    netDetect::WifiAdapterList* list = nullptr;
    EXPECT_EQ(bi::WifiGetAdapterList(&header, &list), ND_E_NO_ENTRY_POINT);

    // Call IDs beyond the table.
    for (uint32_t id : {22u, 23u, 0xFFFFFFFFu}) {
        netDetect::TarskCallSlot slot;
        ASSERT_EQ(netDetect::AcquireTarskCallSlot(slot), 0);
        EXPECT_EQ(netDetect::ExecuteTarskCall(slot, nullptr, id), ND_E_BAD_DATA) << id;
        EXPECT_FALSE(slot.Held());
    }
    EXPECT_EQ(netDetect::testing::TarskCallCounter(), 6u);   // the load, two typed calls, three IDs

    trace.Clear();
    EXPECT_EQ(Stop(), 0);
    EXPECT_FALSE(netDetect::TarskThreadRunning());
    EXPECT_FALSE(netDetect::TarskChannelInUse());
    EXPECT_TRUE(trace.Contains("BrisenIntf Tarsk Thread stopping thread proc \n", kThreadProc, 6));
    EXPECT_TRUE(HasLine(trace, "COM uninitialized in thread[0x", "]\n"));
    EXPECT_TRUE(trace.Contains("BrisenIntf Exiting Thread Proc\n", kThreadProc, 6));
    EXPECT_FALSE(trace.Contains("BrisenIntf Tarsk Freeing the library\n")) << "nothing was loaded";
    EXPECT_FALSE(trace.Contains("BrisenIntf Tarsk Thread clearing pending call\n"));
    EXPECT_EQ(zt::ProcessHandleCount(), handlesBefore) << "the channel's handles are closed";

    // A second stop finds nothing to do.
    EXPECT_EQ(Stop(), 0);
}

TEST_F(ChannelTest, EveryTypedCallAnswersNotInitializedSilentlyWhileNoThreadRuns) {
    TraceCapture trace;
    zorv::test::TypedCallRecords records;
    for (auto& c : records.All(1)) EXPECT_EQ(c.call(), ND_E_NOT_INITIALIZED) << c.name;
    EXPECT_TRUE(trace.Entries().empty()) << trace.Dump();

    // The same after a thread was started and stopped.
    netDetect::StartTarskThread();
    Stop();
    trace.Clear();
    for (auto& c : records.All(1)) EXPECT_EQ(c.call(), ND_E_NOT_INITIALIZED) << c.name;
    EXPECT_TRUE(trace.Entries().empty()) << trace.Dump();
}

TEST_F(ChannelTest, AnObjectThatCannotBeCreatedFailsTheStartAndClosesTheOthers) {
    struct Case {
        zp::Fault fault;
        unsigned skip;
    } cases[] = {
        {zp::Fault::CreateSemaphore, 0}, {zp::Fault::CreateEvent, 0}, {zp::Fault::CreateEvent, 1},
        {zp::Fault::CreateEvent, 2},     {zp::Fault::CreateEvent, 3}, {zp::Fault::CreateThread, 0},
    };
    uint32_t handlesBefore = zt::ProcessHandleCount();
    for (const Case& c : cases) {
        zt::ArmFault(c.fault, c.skip);
        EXPECT_EQ(netDetect::StartTarskThread(), ND_E_SYNC_CREATE) << static_cast<unsigned>(c.fault) << "/" << c.skip;
        zt::DisarmAllFaults();
        EXPECT_FALSE(netDetect::TarskThreadRunning());
        EXPECT_FALSE(netDetect::TarskChannelInUse());
        EXPECT_EQ(zt::ProcessHandleCount(), handlesBefore);
        EXPECT_EQ(Stop(), 0);
    }
    // And a start afterwards works.
    EXPECT_EQ(netDetect::StartTarskThread(), 2);
    EXPECT_TRUE(netDetect::TarskThreadRunning());
}

TEST_F(ChannelTest, WithoutTheComApartmentTheThreadServesAndDoesNotLeaveIt) {
    TraceCapture trace;
    zt::ArmFault(zp::Fault::ComInitialize, 0);
    EXPECT_EQ(netDetect::StartTarskThread(), 2);
    EXPECT_TRUE(HasLine(trace, "COM initialized in thread[0x", "], hr=0x8007000e\n")) << trace.Dump();
    uint32_t state = 0;
    EXPECT_EQ(bi::GetAdapterState(1, &state), ND_E_NO_ENTRY_POINT);
    Stop();
    EXPECT_FALSE(HasLine(trace, "COM uninitialized")) << trace.Dump();
    EXPECT_TRUE(trace.Contains("BrisenIntf Exiting Thread Proc\n", kThreadProc, 6));
}

TEST_F(ChannelTest, ACallWhoseBlockCannotBeAllocatedIsNotPerformed) {
    ASSERT_EQ(netDetect::StartTarskThread(), 2);
    TraceCapture trace;
    uint32_t counter = netDetect::testing::TarskCallCounter();
    zt::ArmFault(zp::Fault::Allocate, 0);
    uint32_t state = 9;
    EXPECT_EQ(bi::GetRadioState(1, &state), ND_E_OUT_OF_MEMORY);
    EXPECT_EQ(state, 9u);
    EXPECT_TRUE(trace.Contains("BrisenIntf Interface no memory for the call\n", "netDetect::ExecuteTarskCall", 3));
    EXPECT_TRUE(trace.Contains(TypedCallLine("GetRadioState", ND_E_OUT_OF_MEMORY)));
    // The slot was given back: the next call goes through.
    EXPECT_EQ(bi::GetRadioState(1, &state), ND_E_NO_ENTRY_POINT);
    EXPECT_EQ(netDetect::testing::TarskCallCounter(), counter + 2);
}

TEST_F(ChannelTest, AFailedWaitEndsTheThreadAndLaterCallsFindItGone) {
    // The call thread is the only waiter for two objects. Its waits, counted from its start: the
    // one that finds the start's load request, the one it returns to after serving it, and the
    // one after the next request, which is made to fail, wherever the thread is when the
    // request is made.
    struct ThreadWaits {
        std::atomic<unsigned> seen{0};
        ~ThreadWaits() { zt::DisarmFault(zp::Fault::WaitAny); }   // the predicate's context ends here
    } waits;
    zt::ArmFaultWhen(zp::Fault::WaitAny, [](void* context) {
        return static_cast<ThreadWaits*>(context)->seen.fetch_add(1) + 1 == 3;
    }, &waits);
    ASSERT_EQ(netDetect::StartTarskThread(), 2);
    TraceCapture trace;
    uint32_t state = 0;
    EXPECT_EQ(bi::GetAdapterState(1, &state), ND_E_NO_ENTRY_POINT);
    for (int i = 0; i < 500 && netDetect::TarskThreadRunning(); ++i) zp::Sleep(10);
    EXPECT_FALSE(netDetect::TarskThreadRunning());
    EXPECT_TRUE(trace.Contains("Brisen Tarsk Thread Invalid wait \n", kThreadProc, 3)) << trace.Dump();
    EXPECT_EQ(bi::GetAdapterState(1, &state), ND_E_NOT_INITIALIZED);
    EXPECT_FALSE(trace.Contains(TypedCallLine("GetAdapterState", ND_E_NOT_INITIALIZED))) << trace.Dump();
    // The thread ended on its own; the stop finds its end and closes the channel.
    EXPECT_EQ(Stop(), 0);
    EXPECT_FALSE(netDetect::TarskChannelInUse());
    EXPECT_TRUE(trace.Contains("BrisenIntf Exiting Thread Proc\n", kThreadProc, 6));
}

}  // namespace
