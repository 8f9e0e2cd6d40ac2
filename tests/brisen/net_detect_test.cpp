// The Net Detect side of the maker's backend through the facade: discovery and the support
// queries, arming with the scan-interval rule and the power test, clearing, the wake reason
// with the whole wake-code mapping, and bind and unbind events.
#include "brisen_fixture.h"

#include <thread>

#include "brisen/brisen_backend.h"
#include "platform/platform.h"
#include "platform/testing/fault_points.h"
#include "wlanlib/call_thread.h"
#include "wlanlib/tarsk_calls.h"

namespace zp = zorv::platform;
namespace zt = zorv::platform::testing;

namespace brisen_test {
namespace {

using netDetect::_ELWA_WAKE_REASON;

// Adds nothing to BrisenTest. The derived name gives these tests a suite of their own, and
// facade_, trace_, install_ and the other members they use without declaring come from the base.
class NetDetect : public BrisenTest {};

// ---- discovery ----

TEST_F(NetDetect, DiscoverySkipsUnusableTypesAndPicksTheFirstAdapterOfEachFeature) {
    // Each entry rules out one wrong choice. Adapters 7 and 8 have types that are skipped, 9
    // offers only Remote Wake, and 10 offers both features. Net Detect must therefore land on 10,
    // while the MAC query goes to 9, the first adapter with Remote Wake, and not to the one that
    // happens to serve both.
    Start(R"({"adapters": [{"id": 7, "type": 11}, {"id": 8, "type": 0},
                           {"id": 9, "net_detect": 0, "remote_wake": 1},
                           {"id": 10, "net_detect": 1, "remote_wake": 1}]})");
    EXPECT_EQ(facade_->ConfigNetDetectFeature(30, 60), 0);
    auto arms = Calls("WifiSetNetDetectState");
    ASSERT_EQ(arms.size(), 1u);
    EXPECT_EQ(arms[0]["args"]["adapter"], 10);
    unsigned char mac[6];
    EXPECT_EQ(facade_->GetMACInfo(mac), 0);
    EXPECT_EQ(Calls("WifiGetDeviceInfo").at(0)["args"]["adapter"], 9);
    // Types 0 and 11 are never asked about.
    for (const char* query : {"WifiIsNetDetectSupported", "WifiIsRemoteWakeSupported"})
        for (const Json& call : Calls(query)) EXPECT_GE(call["args"]["adapter"].get<int>(), 9) << query;
}

TEST_F(NetDetect, DiscoveryLogsEveryEntryOfTheWalk) {
    // The number in the expected lines is the position in the list, not the id: ids 7, 8 and 9 are
    // logged as adapters 0, 1 and 2. Type 5 shows that a type other than 0 and 11 is accepted.
    Scenario(R"({"adapters": [{"id": 7, "type": 11}, {"id": 8, "type": 0}, {"id": 9, "type": 5}]})");
    ASSERT_EQ(Initialize(), 0);
    // The walk runs during initialization and its deferred part. No query is made through the
    // facade here, so the lines below can only be relied on once that part has ended.
    ASSERT_TRUE(WaitForDeferredEnd());
    const std::string locate = Fn("LocateAdapters"), findNd = Fn("FindNetDetectAdapter"), findRw = Fn("FindRWAdapter");
    EXPECT_TRUE(trace_.Contains("Net Detect:  Found Adapter List with  = 3  Adapters\n", locate.c_str(), 6))
        << trace_.Dump();
    EXPECT_TRUE(trace_.Contains("Net Detect:  Adapter 0  is Ipan or unknown type \n", findNd.c_str(), 6));
    EXPECT_TRUE(trace_.Contains("Net Detect:  Adapter 1  is Ipan or unknown type \n", findNd.c_str(), 6));
    EXPECT_TRUE(trace_.Contains("Net Detect:  Adapter 2  returned true supports Net Detect\n", findNd.c_str(), 6));
    EXPECT_TRUE(trace_.Contains("Remote Wake:  Adapter 1  is Ipan or unknown type \n", findRw.c_str(), 6));
    EXPECT_TRUE(trace_.Contains("Remote Wake:  Adapter 2  returned true supports Remote Wake\n", findRw.c_str(), 6));
}

TEST_F(NetDetect, AnEmptyListIsRememberedButNoListAtAllIsAskedForAgain) {
    Start(R"({"adapters": []})");
    EXPECT_EQ(facade_->NetDetectSupported(), 0);
    EXPECT_EQ(facade_->ConfigNetDetectFeature(0, 10), ND_E_NO_ADAPTER);
    EXPECT_EQ(facade_->ClearNetDetectConfig(), ND_E_NO_ADAPTER);
    EXPECT_EQ(Count("WifiGetAdapterList"), 0u);   // located: an empty list is an answer

    // A bind event resets discovery; with the list call failing, every operation asks again.
    Scenario(R"({"adapters": [{"id": 1}], "faults": {"WifiGetAdapterList": {"result": 5}}})");
    ASSERT_EQ(Sim().FireEvent(259), 0);
    EXPECT_EQ(facade_->NetDetectSupported(), 0);
    EXPECT_EQ(facade_->NetDetectSupported(), 0);
    EXPECT_EQ(Count("WifiGetAdapterList"), 2u);
    // The expected text ends in a backslash and the letter n, not in a line break, unlike most of
    // the level 6 lines. The doubled backslash is part of what must match, here and in the other
    // "Error=0x" lines.
    EXPECT_TRUE(trace_.Contains("Net Detect:  Net Detect Supported Error Getting Adapter List Error=0x5\\n",
                                Fn("LocateAdapters").c_str(), 3))
        << trace_.Dump();

    // The list call reports success but stores no list. That gets a line of its own at level 6
    // instead of the level 3 error line, and it is not remembered either: the next scenario finds
    // its adapter with no bind event in between.
    Scenario(R"({"adapters": [{"id": 1}], "faults": {"WifiGetAdapterList": {"null_out": true}}})");
    EXPECT_EQ(facade_->NetDetectSupported(), 0);
    EXPECT_TRUE(trace_.Contains("Net Detect:  pAdapterList is null !! \n", Fn("LocateAdapters").c_str(), 6));
    Scenario(kOneAdapter);
    EXPECT_EQ(facade_->NetDetectSupported(), 1);
}

// A support query that fails in the call layer is no evidence of support.
TEST_F(NetDetect, ASupportQueryThatFailsInTheCallLayerMeansNotSupported) {
    for (long failure : {ND_E_TIMEOUT, ND_E_CALL_CANCELLED, ND_E_NO_ENTRY_POINT, ND_E_NOT_INITIALIZED}) {
        SCOPED_TRACE(failure);
        Start(R"({"adapters": [{"id": 3}], "faults": {"WifiIsNetDetectSupported": {"result": )" +
              std::to_string(failure) + "}}}");
        // The event makes the backend forget what Start discovered, so the walk, and with it the
        // failing support query, happens inside the operations below.
        ASSERT_EQ(Sim().FireEvent(259), 0);
        // The call layer's failure codes are not zero, so a plain truth test on the query's result
        // would read a timeout as "supported". The arming is checked as well, because it must not
        // pick up an adapter on the strength of such a code.
        EXPECT_EQ(facade_->NetDetectSupported(), 0);
        EXPECT_EQ(facade_->ConfigNetDetectFeature(0, 10), ND_E_NO_ADAPTER);
        EXPECT_EQ(facade_->IsNDWoWLANSupported(), 0);
        EXPECT_EQ(facade_->Uninitialize(), 0);
    }
}

TEST_F(NetDetect, WoWLANQueriesAskAfreshAndNeedTheWoWLANFeature) {
    // For Net Detect, adapter 1 is skipped by type, 2 lacks WoWLAN, and 3 qualifies and is logged
    // as position 2. For Remote Wake nothing is left, since no single adapter has both the feature
    // and WoWLAN.
    Start(R"({"adapters": [{"id": 1, "type": 11}, {"id": 2, "wowlan": 0}, {"id": 3, "remote_wake": 0}]})");
    EXPECT_EQ(facade_->IsNDWoWLANSupported(), 1);
    EXPECT_EQ(facade_->IsRWWoWLANSupported(), 0);   // 2 lacks the feature, 3 lacks Remote Wake
    // Two queries, two lists: unlike NetDetectSupported, these do not use the adapters remembered
    // from discovery.
    EXPECT_EQ(Count("WifiGetAdapterList"), 2u);
    for (const Json& call : Calls("WifiGetAdapterList")) EXPECT_EQ(call["args"]["header_version"], 145);
    const std::string name = Fn("WoWLANSupported");
    EXPECT_TRUE(trace_.Contains("Net Detect:  Adapter 2  supports WoWLAN.\n", name.c_str(), 6)) << trace_.Dump();
    EXPECT_TRUE(trace_.Contains("Net Detect:  Adapter 0  is Ipan or unknown type \n", name.c_str(), 6));

    // A feature query that fails counts as a missing feature. The refusal line carries the Net
    // Detect prefix even though the question was about Remote Wake; the success line further down
    // carries the Remote Wake prefix.
    Scenario(R"({"adapters": [{"id": 1}], "faults": {"GetAdapterFeatures": {"result": 5}}})");
    EXPECT_EQ(facade_->IsRWWoWLANSupported(), 0);
    EXPECT_TRUE(trace_.Contains("Net Detect:  Adapter 0  returned false does not support WoWLAN\n", name.c_str(), 6));
    Scenario(kOneAdapter);
    EXPECT_EQ(facade_->IsRWWoWLANSupported(), 1);
    EXPECT_TRUE(trace_.Contains("Remote Wake:  Adapter 0  supports WoWLAN.\n", name.c_str(), 6));

}

TEST_F(NetDetect, WithoutACallThreadTheWoWLANQueriesLogTheListErrorAndAnswerFalse) {
    netDetect::ELWAWLANBrisen backend;   // never initialized: no call thread
    EXPECT_EQ(backend.IsNDWoWLANSupported(), 0);
    EXPECT_EQ(backend.IsRWWoWLANSupported(), 0);
    // Both queries log the same text with the same prefix, so the count is 2 and not one for each
    // feature. The code 0x80040302 comes from the call layer, and the journal check at the end
    // confirms that the library was not reached.
    EXPECT_EQ(trace_.Count("Net Detect:  WOWLAN Supported Error Getting Adapter List Error=0x80040302\\n",
                           Fn("WoWLANSupported").c_str(), 3), 2)
        << trace_.Dump();
    EXPECT_EQ(backend.NetDetectSupported(), 0);   // does not look at the state
    EXPECT_EQ(backend.IsRemoteWakeSupported(), 0);
    EXPECT_EQ(Count("WifiGetAdapterList"), 0u);
}

// ---- arming and clearing ----

TEST_F(NetDetect, ScanIntervalRule) {
    Start(kOneAdapter);
    struct Case {
        unsigned interval;
        long expected;
    };
    // The accepted values are multiples of 5 from 10 to 1800. 12 lies in the range but is no
    // multiple; 5 and 1805 are multiples but lie outside it. 0xFFFFFFF0 is 4294967280, also a
    // multiple of 5, so only an unsigned upper bound turns it away; read as signed it would be
    // -16.
    for (Case c : {Case{10, 0}, Case{15, 0}, Case{1800, 0}, Case{0, 87}, Case{5, 87}, Case{9, 87}, Case{12, 87},
                   Case{1805, 87}, Case{0xFFFFFFF0u, 87}}) {
        SCOPED_TRACE(c.interval);
        ResetJournal();
        trace_.Clear();
        EXPECT_EQ(facade_->ConfigNetDetectFeature(0, c.interval), c.expected);
        // A refused interval must be stopped before the library is asked, so the journal is
        // emptied on each round and has to show exactly one call or none.
        EXPECT_EQ(Count("WifiSetNetDetectState"), c.expected == 0 ? 1u : 0u);
        EXPECT_EQ(trace_.Contains("Net Detect:  Invalid Scan Time \n", Fn("ConfigNetDetectFeature").c_str(), 6),
                  c.expected != 0);
    }
}

TEST_F(NetDetect, ArmingSendsTheParametersThenRunsThePowerTest) {
    Start(kOneAdapter);
    EXPECT_EQ(facade_->ConfigNetDetectFeature(0, 300), 0);   // a wait period of 0 is sent
    auto arms = Calls("WifiSetNetDetectState");
    ASSERT_EQ(arms.size(), 1u);
    ExpectNetDetectState(arms[0], 1, 300, 0, 1);
    // The record is four little-endian 32-bit values: 300 is 44 + 1 * 256, then the wait period 0,
    // then two values of 1. The interval comes first here, while ConfigNetDetectFeature takes the
    // wait period first, so the two are easily swapped.
    EXPECT_EQ(Bytes(arms[0], "params"),
              (std::vector<uint8_t>{44, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(g_powerTest.calls, 1);
    EXPECT_EQ(g_powerTest.lastArgument, 1u);
    const std::string name = Fn("ConfigNetDetectFeature");
    EXPECT_TRUE(trace_.Contains("Net Detect:  Before Wait Period=0seconds, Scan Interval = 300seconds\n",
                                name.c_str(), 6))
        << trace_.Dump();
    EXPECT_TRUE(trace_.Contains("Net Detect:  After SetNetDetectState \n", name.c_str(), 6));
}

TEST_F(NetDetect, PowerTestOutcomes) {
    struct Case {
        const char* name;
        bool withCallback;
        long returns;
        unsigned enabled;
        long expected;
        bool armed;   // the armed flag: a later Remote Wake configuration clears Net Detect first
        const char* line;
        int level;
    };
    // Only a return of 0 together with exactly 1 written to the enabled value counts as success. A
    // return of 4 fails although the value is 1, and a written 2 is treated as power off. With no
    // callback the test is skipped and the arming stands.
    const Case cases[] = {
        {"no callback", false, 0, 0, 0, true, nullptr, 0},
        {"enabled", true, 0, 1, 0, true, nullptr, 0},
        {"fails", true, 4, 1, ND_E_POWER_TEST_FAILED, false,
         "Net Detect:  Error in call to power test function, powerEnabled=1.\n", 3},
        {"power off", true, 0, 0, ND_E_DEVICE_POWER_OFF, false, "Net Detect:  Device power not enabled \n", 6},
        {"writes 2", true, 0, 2, ND_E_DEVICE_POWER_OFF, false, "Net Detect:  Device power not enabled \n", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts and uninitializes the backend, so an armed flag left by one case cannot
        // decide the outcome of the next.
        Start(kOneAdapter, c.withCallback);
        g_powerTest.result = c.returns;
        g_powerTest.enabled = c.enabled;
        EXPECT_EQ(facade_->ConfigNetDetectFeature(5, 10), c.expected);
        EXPECT_EQ(Count("WifiSetNetDetectState"), 1u);   // armed in the adapter in every case
        if (c.line != nullptr) {
            EXPECT_TRUE(trace_.Contains(c.line, Fn("ConfigNetDetectFeature").c_str(), c.level)) << trace_.Dump();
        }

        // The callback is put back to success so that the failure being tested cannot influence
        // the probe that follows.
        g_powerTest.result = 0;
        g_powerTest.enabled = 1;
        unsigned char block[2708] = {1};
        ResetJournal();
        // The armed flag is not visible from outside, so ConfigRW serves as the probe. If the flag
        // is set, it first sends a clearing WifiSetNetDetectState, which gives a count of 1. After
        // a failed power test the count is 0, although the adapter itself did receive the arming.
        EXPECT_EQ(facade_->ConfigRW(0, block), 0);
        EXPECT_EQ(Count("WifiSetNetDetectState"), c.armed ? 1u : 0u);
        EXPECT_EQ(facade_->Uninitialize(), 0);
    }
}

// The agent's runtime decides how its exception travels: both are caught alike.
TEST_F(NetDetect, AThrowingPowerTestGivesTheExceptionResult) {
    Start(kOneAdapter);
    // The second round arms through the same backend without a new Start, so it also shows that a
    // caught exception leaves the backend able to arm again.
    for (bool microsoft : {false, true}) {
        SCOPED_TRACE(microsoft ? "thrown through Microsoft's runtime" : "thrown through GCC's runtime");
        trace_.Clear();
        g_powerTest.throwText = microsoft ? "agent failure (Microsoft)" : "agent failure";
        g_powerTest.microsoft = microsoft;
        EXPECT_EQ(facade_->ConfigNetDetectFeature(5, 10), ND_E_EXCEPTION);
        std::string line = std::string("Net Detect:  Error Unanticipated Exception occured Exception = ") +
                           g_powerTest.throwText + " \n";
        EXPECT_TRUE(trace_.Contains(line.c_str(), Fn("ConfigNetDetectFeature").c_str(), 3)) << trace_.Dump();
    }
}

// An entry point that throws a string on the call thread: that call answers ND_E_EXCEPTION
// with the convention's line, and the thread goes on serving.
TEST_F(NetDetect, ALibraryEntryPointThrowingOnTheCallThreadFailsThatCallOnly) {
    for (const char* kind : {"throw", "throw_microsoft"}) {
        SCOPED_TRACE(kind);
        // The kind becomes the key in the scenario text, so the same fault is injected once for
        // each way of throwing.
        Start(std::string(R"({"adapters": [{"id": 1}], ")") + kind + R"(": {"WifiSetNetDetectState": "library broke"}})");
        trace_.Clear();
        // The caller gets only the general driver failure. The call layer's own code, 0x80040305,
        // appears in the log line alone, so the log is where the two causes can be told apart.
        EXPECT_EQ(facade_->ConfigNetDetectFeature(5, 10), ND_E_DRIVER_CALL_FAILED);
        EXPECT_TRUE(trace_.Contains("Net Detect:  Error Unanticipated Exception occured Exception = library broke \n",
                                    "netDetect::DispatchTarskCall", 3))
            << trace_.Dump();
        EXPECT_TRUE(trace_.Contains("Net Detect:  Error Enabling net detect adapter Error=0x80040305\\n",
                                    Fn("ConfigNetDetectFeature").c_str(), 3))
            << trace_.Dump();
        ResetJournal();
        facade_->GetWakeReason();   // the thread still serves
        EXPECT_EQ(Count("WifiQueryWakeData"), 1u);
        EXPECT_EQ(facade_->Uninitialize(), 0);
    }
}

// The bind-event callback runs on the library's event thread: its exception stops there.
TEST_F(NetDetect, AThrowingBindEventCallbackIsCaughtOnTheEventThread) {
    Start(kOneAdapter);
    facade_->SetBindEventCallback(&BindEventCallback);
    for (bool microsoft : {false, true}) {
        SCOPED_TRACE(microsoft ? "thrown through Microsoft's runtime" : "thrown through GCC's runtime");
        trace_.Clear();
        g_bindEvents.throwText = "agent event failure";
        g_bindEvents.microsoft = microsoft;
        // The counter runs on across both rounds, so the check compares with the value before the
        // event. It shows that the callback was really entered and that the exception came from
        // there.
        int before = g_bindEvents.calls;
        ASSERT_EQ(Sim().FireEvent(259), 0);
        EXPECT_EQ(g_bindEvents.calls, before + 1);
        EXPECT_TRUE(trace_.Contains("Net Detect:  Error Unanticipated Exception occured Exception = agent event failure \n",
                                    "netDetect::QVRSEventCallback", 3))
            << trace_.Dump();
    }
}

TEST_F(NetDetect, RejectedArmingOrClearing) {
    Start(R"({"adapters": [{"id": 1}], "faults": {"WifiSetNetDetectState": {"result": 1167}}})");
    EXPECT_EQ(facade_->ConfigNetDetectFeature(5, 10), ND_E_DRIVER_CALL_FAILED);
    // The power test belongs after a successful arming; a refused one must return before reaching
    // it. The library's 1167 shows up in the log as 0x48f.
    EXPECT_EQ(g_powerTest.calls, 0);
    EXPECT_TRUE(trace_.Contains("Net Detect:  Error Enabling net detect adapter Error=0x48f\\n",
                                Fn("ConfigNetDetectFeature").c_str(), 3))
        << trace_.Dump();
    EXPECT_TRUE(trace_.Contains("Net BrisenIntf:  WifiSetNetDetectState returning 0x48f\n"));
    EXPECT_EQ(facade_->ClearNetDetectConfig(), ND_E_DRIVER_CALL_FAILED);
    EXPECT_TRUE(trace_.Contains("Net Detect:  Error disabling net detect adapter Error=0x48f\\n",
                                Fn("ClearNetDetectConfig").c_str(), 3));
}

// A library call that outlives its caller's wait: the operation fails with its own line and
// the call layer's code; nothing of a late answer is taken for a result.
TEST_F(NetDetect, ArmingClearingAndTheWakeQueryThatTimeOut) {
    struct Case {
        const char* entryPoint;
        // A lambda without captures converts to a plain function pointer, which lets three
        // different operations share one table. The wake reason is cast to long to fit the same
        // signature.
        long (*operation)(ELWAWLAN*);
        long expected;
        const char* function;
        const char* line;
    };
    const Case cases[] = {
        {"WifiSetNetDetectState", [](ELWAWLAN* f) { return f->ConfigNetDetectFeature(5, 10); },
         ND_E_DRIVER_CALL_FAILED, "ConfigNetDetectFeature",
         "Net Detect:  Error Enabling net detect adapter Error=0x8004030e\\n"},
        {"WifiSetNetDetectState", [](ELWAWLAN* f) { return f->ClearNetDetectConfig(); }, ND_E_DRIVER_CALL_FAILED,
         "ClearNetDetectConfig", "Net Detect:  Error disabling net detect adapter Error=0x8004030e\\n"},
        {"WifiQueryWakeData", [](ELWAWLAN* f) { return static_cast<long>(f->GetWakeReason()); },
         netDetect::ELWA_WAKE_ERROR, "GetWakeReason",
         "Net Detect:  Error retrieving the wake reason  Error=0x8004030e\\n"},
    };
    Start(R"({"adapters": [{"id": 1}], "wake": {"code": 1}})");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Only the first call is slow: the library takes 600 ms while the caller gives up after
        // 200 ms. The call thread is then still busy for about 400 ms when the caller already has
        // its failure.
        Scenario(std::string(R"({"adapters": [{"id": 1}], "wake": {"code": 1}, "faults": {")") + c.entryPoint +
                 R"(": {"delay_ms": 600, "calls": 1}}})");
        trace_.Clear();
        netDetect::testing::CallHooks().waitLimitMs = 200;
        EXPECT_EQ(c.operation(facade_), c.expected);
        // The short limit has to go before the repeated call below. That call waits for the rest
        // of the late one, about 400 ms, and under a limit of 200 ms it would time out as well.
        netDetect::testing::CallHooks().Reset();
        EXPECT_TRUE(trace_.Contains(c.line, Fn(c.function).c_str(), 3)) << trace_.Dump();
        EXPECT_TRUE(trace_.Contains(std::string("Net BrisenIntf:  ") + c.entryPoint + " returning 0x8004030e\n"));
        EXPECT_EQ(g_powerTest.calls, 0);
        // The next call waits for the late one and gets its own answer.
        EXPECT_EQ(c.operation(facade_), c.expected == ND_E_DRIVER_CALL_FAILED ? 0 : netDetect::ELWA_WAKE_NET_DETECT);
        // The repeated arming succeeds and runs the power test, so the counter goes back to 0 for
        // the next case's check that a timed-out operation never gets that far.
        g_powerTest.calls = 0;
    }
}

// The call thread ended on its own (its wait failed) while the backend stays initialized:
// every library request of these operations fails in the call layer without a call.
TEST_F(NetDetect, WithTheCallThreadGoneArmingAndClearingFailAndDiscoveryFindsNothing) {
    Start(kOneAdapter);
    // The next WifiSetNetDetectState call still completes, which is why the clearing below returns
    // 0. The thread's following wait then fails and ends it, so its end has to be polled for
    // before the fault is disarmed.
    FailCallThreadWaitAfterNext("WifiSetNetDetectState");
    EXPECT_EQ(facade_->ClearNetDetectConfig(), 0);
    ASSERT_TRUE(WaitFor([] { return !netDetect::TarskThreadRunning(); }, 5000));
    zt::DisarmAllFaults();
    ResetJournal();
    trace_.Clear();

    const std::string config = Fn("ConfigNetDetectFeature");
    // The adapter is still remembered from Start, so the arming gets as far as the library request
    // and fails there. After the bind event further down the same call ends earlier with
    // ND_E_NO_ADAPTER, because the new discovery cannot get a list.
    EXPECT_EQ(facade_->ConfigNetDetectFeature(5, 10), ND_E_DRIVER_CALL_FAILED);
    EXPECT_TRUE(trace_.Contains("Net Detect:  Before Wait Period=5seconds, Scan Interval = 10seconds\n",
                                config.c_str(), 6))
        << trace_.Dump();
    EXPECT_TRUE(trace_.Contains("Net Detect:  After SetNetDetectState \n", config.c_str(), 6));
    EXPECT_TRUE(trace_.Contains("Net Detect:  Error Enabling net detect adapter Error=0x80040302\\n",
                                config.c_str(), 3));
    EXPECT_EQ(g_powerTest.calls, 0);
    EXPECT_EQ(facade_->ClearNetDetectConfig(), ND_E_DRIVER_CALL_FAILED);
    EXPECT_TRUE(trace_.Contains("Net Detect:  Error disabling net detect adapter Error=0x80040302\\n",
                                Fn("ClearNetDetectConfig").c_str(), 3));
    // The typed call itself says nothing when the thread is not running.
    EXPECT_FALSE(trace_.Contains("Net BrisenIntf:  WifiSetNetDetectState returning 0x80040302\n"));

    // A reset discovery finds no list and stays unlocated.
    ASSERT_EQ(Sim().FireEvent(259), 0);
    EXPECT_EQ(facade_->NetDetectSupported(), 0);
    EXPECT_TRUE(trace_.Contains("Net Detect:  Net Detect Supported Error Getting Adapter List Error=0x80040302\\n",
                                Fn("LocateAdapters").c_str(), 3));
    EXPECT_EQ(facade_->ConfigNetDetectFeature(5, 10), ND_E_NO_ADAPTER);
    EXPECT_EQ(Count("WifiSetNetDetectState"), 0u);   // nothing reached the library
    EXPECT_EQ(Count("WifiGetAdapterList"), 0u);
    EXPECT_EQ(facade_->Uninitialize(), 0);
}

TEST_F(NetDetect, ClearingSendsTheClearingRecordWhetherArmedOrNot) {
    Start(kOneAdapter);
    EXPECT_EQ(facade_->ClearNetDetectConfig(), 0);
    auto clears = Calls("WifiSetNetDetectState");
    ASSERT_EQ(clears.size(), 1u);
    ExpectNetDetectState(clears[0], 1, 0, 10, 0);
    // This is the same layout as the arming record: interval 0, wait period 10, and both trailing
    // values 0. Nothing has been armed in this test, so the record goes out without regard to the
    // armed flag.
    EXPECT_EQ(Bytes(clears[0], "params"), (std::vector<uint8_t>{0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(NetDetect, ArmingFirstDeconfiguresAConfiguredRemoteWake) {
    Start(kOneAdapter);
    unsigned char block[2708] = {7};
    ASSERT_EQ(facade_->ConfigRW(3, block), 0);
    ResetJournal();
    EXPECT_EQ(facade_->ConfigNetDetectFeature(5, 10), 0);
    EXPECT_EQ(CallOrder({"WifiSetRemoteWakeConfiguration", "WifiSetNetDetectState"}),
              (std::vector<std::string>{"WifiSetRemoteWakeConfiguration", "WifiSetNetDetectState"}));
    EXPECT_EQ(Calls("WifiSetRemoteWakeConfiguration").at(0)["args"]["config_type"], 2);

    // Remote Wake configured again, and its deconfiguration rejected: nothing is armed.
    ASSERT_EQ(facade_->ConfigRW(3, block), 0);
    Scenario(R"({"adapters": [{"id": 1}], "faults": {"WifiSetRemoteWakeConfiguration": {"result": 31}}})");
    EXPECT_EQ(facade_->ConfigNetDetectFeature(5, 10), ND_E_DRIVER_CALL_FAILED);
    // The earlier arming did reach the library, so a count of 0 relies on Scenario having started
    // a fresh journal.
    EXPECT_EQ(Count("WifiSetNetDetectState"), 0u);
    EXPECT_TRUE(trace_.Contains("Net Detect:  Error Disabling RW before enabling B2B",
                                Fn("ConfigNetDetectFeature").c_str(), 6))
        << trace_.Dump();
}

// ---- wake reason ----

TEST_F(NetDetect, WakeCodesMapToWakeReasons) {
    struct Case {
        uint32_t code;
        _ELWA_WAKE_REASON withoutRemoteWake;
        _ELWA_WAKE_REASON withRemoteWake;
    };
    using namespace netDetect;
    // Only codes 5 to 10 depend on Remote Wake: they give ELWA_WAKE_REASON_8 without it and
    // ELWA_WAKE_REASON_5 with it. Code 4 stays at ELWA_WAKE_REASON_8 either way. Codes 14, 17 and
    // 0xFFFFFFFF have no entry of their own and give ELWA_WAKE_NONE, the same as code 0.
    const Case cases[] = {
        {0, ELWA_WAKE_NONE, ELWA_WAKE_NONE},          {1, ELWA_WAKE_NET_DETECT, ELWA_WAKE_NET_DETECT},
        {2, ELWA_WAKE_REASON_2, ELWA_WAKE_REASON_2},  {3, ELWA_WAKE_REASON_3, ELWA_WAKE_REASON_3},
        {4, ELWA_WAKE_REASON_8, ELWA_WAKE_REASON_8},  {5, ELWA_WAKE_REASON_8, ELWA_WAKE_REASON_5},
        {6, ELWA_WAKE_REASON_8, ELWA_WAKE_REASON_5},  {7, ELWA_WAKE_REASON_8, ELWA_WAKE_REASON_5},
        {8, ELWA_WAKE_REASON_8, ELWA_WAKE_REASON_5},  {9, ELWA_WAKE_REASON_8, ELWA_WAKE_REASON_5},
        {10, ELWA_WAKE_REASON_8, ELWA_WAKE_REASON_5}, {11, ELWA_WAKE_PACKET, ELWA_WAKE_PACKET},
        {12, ELWA_WAKE_REASON_5, ELWA_WAKE_REASON_5}, {13, ELWA_WAKE_REASON_10, ELWA_WAKE_REASON_10},
        {14, ELWA_WAKE_NONE, ELWA_WAKE_NONE},         {15, ELWA_WAKE_REASON_6, ELWA_WAKE_REASON_6},
        {16, ELWA_WAKE_REASON_7, ELWA_WAKE_REASON_7}, {17, ELWA_WAKE_NONE, ELWA_WAKE_NONE},
        {0xFFFFFFFFu, ELWA_WAKE_NONE, ELWA_WAKE_NONE},
    };
    Start(kOneAdapter);
    unsigned char block[2708] = {};
    // The round without Remote Wake has to come first, because the configuration made in the
    // second round stays in force for the rest of the test.
    for (bool remoteWake : {false, true}) {
        if (remoteWake) {
            ASSERT_EQ(facade_->ConfigRW(0, block), 0);
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "code " << c.code << " remote wake " << remoteWake);
            Scenario(R"({"adapters": [{"id": 1}], "wake": {"code": )" + std::to_string(c.code) + "}}");
            EXPECT_EQ(facade_->GetWakeReason(), remoteWake ? c.withRemoteWake : c.withoutRemoteWake);
            // WakeByNetDetect is true for code 1 alone and stays so when Remote Wake is
            // configured.
            EXPECT_EQ(facade_->WakeByNetDetect(), c.code == 1 ? 1 : 0);
            // Every wake data and list went back to the library.
            auto outstanding = Sim().Export<unsigned (*)(const char*)>("Outstanding");
            ASSERT_NE(outstanding, nullptr);
            EXPECT_EQ(outstanding(nullptr), 0u);
        }
    }
    auto queries = Calls("WifiQueryWakeData");
    ASSERT_FALSE(queries.empty());
    EXPECT_EQ(queries[0]["args"]["header_version"], 145);
    EXPECT_EQ(queries[0]["args"]["header_size"], 8);
    EXPECT_TRUE(trace_.Contains("Net Detect:  Tarsk Wake Reason code=0xffffffff\\n", Fn("GetWakeReason").c_str(), 6))
        << trace_.Dump();
    EXPECT_TRUE(trace_.Contains("Net Detect:  Successfully reestablished connection with the library \n",
                                Fn("GetWakeReason").c_str(), 6));
}

TEST_F(NetDetect, WakeReasonFailuresGiveTheErrorReason) {
    const std::string name = Fn("GetWakeReason");
    struct Case {
        const char* scenario;
        const char* line;
        int level;
    };
    const Case cases[] = {
        {R"({"adapters": [{"id": 1, "net_detect": 0}]})",
         "Net Detect:  Unable to find an adapter supporting net detect\n", 6},
        {R"({"adapters": [{"id": 1}], "faults": {"WifiQueryWakeData": {"result": 21}}})",
         "Net Detect:  Error retrieving the wake reason  Error=0x15\\n", 3},
        // A query that succeeds without storing wake data is not a reason.
        {R"({"adapters": [{"id": 1}], "faults": {"WifiQueryWakeData": {"null_out": true}}})",
         "Could not get wake data from Brisen", 6},
    };
    Start(kOneAdapter);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // No bind event is fired between the cases. GetWakeReason looks for the Net Detect adapter
        // anew on each call, which is how the first case notices that the adapter has lost the
        // feature.
        Scenario(c.scenario);
        trace_.Clear();
        EXPECT_EQ(facade_->GetWakeReason(), netDetect::ELWA_WAKE_ERROR);
        EXPECT_EQ(facade_->WakeByNetDetect(), 0);
        EXPECT_TRUE(trace_.Contains(c.line, name.c_str(), c.level)) << trace_.Dump();
    }
    // GetWakeReason refreshes only the Net Detect adapter.
    Scenario(R"({"adapters": [{"id": 5}], "wake": {"code": 1}})");
    EXPECT_EQ(facade_->GetWakeReason(), netDetect::ELWA_WAKE_NET_DETECT);
    EXPECT_EQ(Calls("WifiQueryWakeData").at(0)["args"]["adapter"], 5);
    // The clearing goes to adapter 5, not to the adapter found by Start, so what GetWakeReason
    // refreshed is kept for later operations.
    EXPECT_EQ(facade_->ClearNetDetectConfig(), 0);
    EXPECT_EQ(Calls("WifiSetNetDetectState").at(0)["args"]["adapter"], 5);

    ASSERT_EQ(facade_->Uninitialize(), 0);
    // With no backend the answer is "none" and not the error reason, so a caller cannot take
    // ELWA_WAKE_NONE as proof that a query was made.
    EXPECT_EQ(facade_->GetWakeReason(), netDetect::ELWA_WAKE_NONE);   // no backend
}

// ---- events ----

TEST_F(NetDetect, BindAndUnbindResetDiscoveryAndReachTheAgentsCallbackOnTheLibrarysThread) {
    Start(kOneAdapter);
    facade_->SetBindEventCallback(&BindEventCallback);
    // FireEvent returns only after the callback has run on the event thread, so the counters can
    // be read directly without waiting. Code 259 is bind and 260 is unbind.
    ASSERT_EQ(Sim().FireEvent(259), 0);
    EXPECT_EQ(g_bindEvents.calls, 1);
    EXPECT_TRUE(g_bindEvents.lastBound);
    EXPECT_EQ(g_bindEvents.lastThread, Sim().EventThreadId());
    EXPECT_NE(g_bindEvents.lastThread, zp::CurrentThreadId());
    EXPECT_TRUE(trace_.Contains("Net Detect:  Received BIND event \n", "netDetect::QVRSEventCallback", 6))
        << trace_.Dump();
    EXPECT_EQ(facade_->NetDetectSupported(), 1);
    EXPECT_EQ(Count("WifiGetAdapterList"), 1u);   // discovery ran again

    ASSERT_EQ(Sim().FireEvent(260), 0);
    EXPECT_EQ(g_bindEvents.calls, 2);
    EXPECT_FALSE(g_bindEvents.lastBound);
    EXPECT_TRUE(trace_.Contains("Net Detect:  Received UNBIND event \n", "netDetect::QVRSEventCallback", 6));
    // Unbind only makes the backend forget its adapters. The library still answers, so the next
    // query walks the list again, bringing the count to 2, and finds the adapter.
    EXPECT_EQ(facade_->NetDetectSupported(), 1);
    EXPECT_EQ(Count("WifiGetAdapterList"), 2u);

    // Another event code changes nothing and logs nothing.
    trace_.Clear();
    ASSERT_EQ(Sim().FireEvent(261), 0);
    EXPECT_EQ(g_bindEvents.calls, 2);
    EXPECT_EQ(facade_->NetDetectSupported(), 1);
    EXPECT_EQ(Count("WifiGetAdapterList"), 2u);
    EXPECT_TRUE(trace_.Entries().empty()) << trace_.Dump();

    // Without a callback: the reset and the line only.
    facade_->SetBindEventCallback(nullptr);
    ASSERT_EQ(Sim().FireEvent(259), 0);
    EXPECT_EQ(g_bindEvents.calls, 2);
    EXPECT_EQ(facade_->NetDetectSupported(), 1);
    EXPECT_EQ(Count("WifiGetAdapterList"), 3u);
}

// After a bind event two agent threads need the adapters at once: one discovery is walking the
// list (held inside the library at its Net Detect question) when the arming arrives. The
// arming must not take the half-walked list for "no Net Detect adapter".
TEST_F(NetDetect, AnArmingBesideADiscoveryInProgressFindsTheAdapter) {
    Start(kOneAdapter);
    // Only the first support question is held, so the discovery stops halfway through its walk
    // while later questions pass straight through.
    Scenario(R"({"adapters": [{"id": 1}], "faults": {"WifiIsNetDetectSupported": {"hold": true, "calls": 1}}})");
    ASSERT_EQ(Sim().FireEvent(259), 0);   // discovery forgotten
    int enabled = 0;
    long queried = -1;
    std::thread query([&] { queried = facade_->IsAdapterEnabled(enabled); });
    ASSERT_TRUE(install_->WaitHeld(1));   // that discovery is in the walk
    long armed = -1;
    std::thread arming([&] { armed = facade_->ConfigNetDetectFeature(0, 10); });
    // This gives the arming time to run into the unfinished discovery. Nothing confirms that it
    // got there: on a slow machine it may start only after the release, and the test then passes
    // without the overlap.
    zp::Sleep(100);
    install_->ReleaseHeld();
    // Both threads write into locals of this function through references, so they must be joined
    // before the results are read.
    query.join();
    arming.join();
    EXPECT_EQ(armed, 0);
    EXPECT_EQ(queried, 0);
    EXPECT_EQ(enabled, 1);
    auto states = Calls("WifiSetNetDetectState");
    ASSERT_EQ(states.size(), 1u);
    ExpectNetDetectState(states[0], 1, 10, 0, 1);
}

TEST_F(NetDetect, ACallbackSetBeforeInitializeReachesTheBackend) {
    // There is no backend yet, so the facade has to keep the callback and hand it on when
    // Initialize creates one.
    facade_->SetBindEventCallback(&BindEventCallback);
    Start(kOneAdapter);
    ASSERT_EQ(Sim().FireEvent(260), 0);
    EXPECT_EQ(g_bindEvents.calls, 1);
    // After Uninitialize the library has nobody to call.
    ASSERT_EQ(facade_->Uninitialize(), 0);
    // FireEvent answers 1 here, where it answered 0 while the backend was registered, and the
    // unchanged counter confirms that the callback was not reached.
    EXPECT_EQ(Sim().FireEvent(259), 1);
    EXPECT_EQ(g_bindEvents.calls, 1);
}

}  // namespace
}  // namespace brisen_test
