// The cases of the maker's backend that wait for real: the deferred initialization's 1000 ms
// pauses, the reconnection after wake (up to ten pauses of 1000 ms) and the call layer's
// 10000 ms limits. Each case runs as a CTest test of its own (GTEST_FILTER, see
// CMakeLists.txt), so that they wait side by side.
#include "brisen_fixture.h"

#include <cstdlib>

#include "platform/platform.h"
#include "platform/result_codes.h"
#include "platform/testing/test_helpers.h"

namespace zp = zorv::platform;
namespace zt = zorv::platform::testing;

namespace brisen_test {
namespace {

constexpr const char* kAsync = "netDetect::InitializeAsync";
constexpr const char* kDidNotGetList = "Net Detect:  In Async Initialize Did not get adapter list  \n";

class Deferred : public BrisenTest {};
class Reconnect : public BrisenTest {};

TEST_F(Deferred, AnswersAtTheThirdAttempt) {
    Scenario(R"({"adapters": [{"id": 1}], "faults": {"WifiGetAdapterList": {"result": 5, "calls": 2}}})");
    const uint64_t start = zt::MonotonicMilliseconds();
    ASSERT_EQ(Initialize(), 0);
    EXPECT_EQ(facade_->NetDetectInitializationDone(), 0);
    EXPECT_EQ(facade_->ConfigNetDetectFeature(0, 10), ND_E_INIT_PENDING);
    ASSERT_TRUE(WaitForDeferredEnd());
    EXPECT_GE(zt::MonotonicMilliseconds() - start, 1900u);   // two pauses of 1000 ms
    EXPECT_EQ(trace_.Count(kDidNotGetList, kAsync, 6), 2) << trace_.Dump();
    EXPECT_TRUE(trace_.Contains("Net Detect:  Successful Defered Initialization \n", kAsync, 6));
    EXPECT_EQ(facade_->ConfigNetDetectFeature(0, 10), 0);
}

TEST_F(Deferred, NeverAnswers) {
    Scenario(R"({"adapters": [{"id": 1}], "faults": {"WifiGetAdapterList": {"result": 5}}})");
    ASSERT_EQ(Initialize(), 0);
    ASSERT_TRUE(WaitForDeferredEnd());
    EXPECT_EQ(Count("WifiGetAdapterList"), 5u);
    EXPECT_EQ(trace_.Count(kDidNotGetList, kAsync, 6), 4);
    EXPECT_TRUE(trace_.Contains("Net Detect:  Error in number of iteration attempts to get a valid adapter list\n",
                                kAsync, 6))
        << trace_.Dump();
    EXPECT_EQ(Count("RegisterHalvexCallback"), 0u);
    // The call thread was stopped: the library's session ended, nothing of the backend runs.
    EXPECT_EQ(Count("UninitializeTarskApi"), 1u);
    EXPECT_TRUE(WaitFor([&] { return zt::ProcessThreadCount() <= baselineThreads_; }, 2000));

    EXPECT_EQ(facade_->NetDetectInitializationDone(), 1);
    EXPECT_EQ(facade_->ConfigNetDetectFeature(0, 10), ND_E_DEFERRED_INIT_FAILED);
    EXPECT_EQ(facade_->GetWakeReason(), netDetect::ELWA_WAKE_ERROR);
    netDetect::_ELWA_WAKE_REASON reason = netDetect::ELWA_WAKE_NONE;
    unsigned long length = 0;
    unsigned char* packet = nullptr;
    EXPECT_EQ(facade_->GetRemoteWakeReason(reason, length, &packet), ND_E_DEFERRED_INIT_FAILED);
    EXPECT_TRUE(trace_.Contains("Net Detect:  Defered Initialization Failed\n", Fn("CheckInitState").c_str(), 6));
    // Without a call thread the support query finds nothing.
    EXPECT_EQ(facade_->IsRemoteWakeSupported(), 0);
    // Initialize is refused as already done until Uninitialize has released the backend ...
    EXPECT_EQ(Initialize(), zp::kErrorAlreadyInitialized);
    // ... which the facade ends all the same (the backend reports that it was not initialized).
    EXPECT_EQ(facade_->Uninitialize(), ND_E_NOT_INITIALIZED);
    EXPECT_EQ(facade_->ConfigNetDetectFeature(0, 10), ND_E_NOT_INITIALIZED);
    // Then Initialize starts afresh.
    Scenario(kOneAdapter);
    ASSERT_EQ(Initialize(), 0);
    ASSERT_TRUE(WaitForDeferredEnd());
    EXPECT_EQ(facade_->NetDetectSupported(), 1);
}

TEST_F(Deferred, UninitializeDuringTheRetries) {
    Scenario(R"({"adapters": [{"id": 1}], "faults": {"WifiGetAdapterList": {"result": 5}}})");
    ASSERT_EQ(Initialize(), 0);
    ASSERT_TRUE(WaitFor([&] { return trace_.Contains(kDidNotGetList); }));
    EXPECT_EQ(facade_->Uninitialize(), 0);
    EXPECT_LE(Count("WifiGetAdapterList"), 2u);   // it stopped after its attempt in progress
    EXPECT_TRUE(trace_.Contains("Net Detect:  In Async Initialize  Exiting Deferred Initialization \n", kAsync, 6))
        << trace_.Dump();
    EXPECT_EQ(Count("RegisterHalvexCallback"), 0u);
    EXPECT_EQ(Count("DeregisterHalvexCallback"), 0u);
    EXPECT_EQ(Count("UninitializeTarskApi"), 1u);
    EXPECT_TRUE(WaitFor([&] { return zt::ProcessThreadCount() <= baselineThreads_; }, 2000));
}

// An adapter list whose Count claims more entries than its request holds is no answer: each of
// the five attempts is refused and the list given back unread.
TEST_F(Deferred, AListThatClaimsTooManyEntriesIsNoAnswer) {
    HandRawRecord("list", RawAdapterList(21, 1));
    ASSERT_EQ(Initialize(), 0);
    ASSERT_TRUE(WaitForDeferredEnd());
    EXPECT_EQ(Count("WifiGetAdapterList"), 5u);
    EXPECT_EQ(trace_.Count(kDidNotGetList, kAsync, 6), 4) << trace_.Dump();
    EXPECT_TRUE(trace_.Contains("Net Detect:  Error in number of iteration attempts to get a valid adapter list\n",
                                kAsync, 6));
    EXPECT_EQ(Count("WifiIsNetDetectSupported"), 0u);
    EXPECT_EQ(install_->Outstanding(), 0u);
    EXPECT_EQ(facade_->ConfigNetDetectFeature(0, 10), ND_E_DEFERRED_INIT_FAILED);
}

// Uninitialize waits 10000 ms for the deferred initialization, whose attempt can take longer
// (10000 ms for the call slot plus 10000 ms for the answer). The backend must outlive it.
TEST_F(Deferred, TheBackendOutlivesAnAttemptLongerThanTheWait) {
    // Every list request takes 10500 ms: each caller gives up after 10000 ms.
    Scenario(R"({"adapters": [{"id": 1}], "faults": {"WifiGetAdapterList": {"delay_ms": 10500}}})");
    ASSERT_EQ(Initialize(), 0);
    ASSERT_TRUE(WaitFor([&] { return Count("WifiGetAdapterList") == 1; }));
    // The first attempt times out after 10000 ms; Uninitialize asks to stop during the pause
    // that follows, so the second attempt (10000 ms for its answer) runs past Uninitialize's
    // 10000 ms wait.
    ASSERT_TRUE(WaitFor([&] { return trace_.Contains(kDidNotGetList); }, 15000)) << trace_.Dump();
    const uint64_t start = zt::MonotonicMilliseconds();
    EXPECT_EQ(facade_->Uninitialize(), 0);
    EXPECT_GE(zt::MonotonicMilliseconds() - start, 10000u);
    EXPECT_TRUE(trace_.Contains("Net Detect:  Waiting for Defered Initialization to end \n",
                                Fn("Uninitialize").c_str(), 6))
        << trace_.Dump();
    // The deferred initialization had ended before the backend went away.
    EXPECT_TRUE(trace_.Contains("Net Detect:  In Async Initialize  Exiting Deferred Initialization \n", kAsync, 6));
}

// ---- the reconnection after wake ----

TEST_F(Reconnect, WakeReasonAnswersAtTheFourthAttempt) {
    Start(R"({"adapters": [{"id": 1}], "wake": {"code": 1}})");
    Scenario(R"({"adapters": [{"id": 1}], "wake": {"code": 1},
                 "faults": {"WifiGetAdapterList": {"result": 5, "calls": 3}}})");
    const uint64_t start = zt::MonotonicMilliseconds();
    EXPECT_EQ(facade_->WakeByNetDetect(), 1);
    EXPECT_GE(zt::MonotonicMilliseconds() - start, 2900u);
    EXPECT_EQ(Count("WifiGetAdapterList"), 4u);
    EXPECT_EQ(trace_.Count("Net Detect:  Successfully reestablished connection with the library \n",
                           Fn("GetWakeReason").c_str(), 6), 1);
}

TEST_F(Reconnect, WakeReasonNeverAnswers) {
    Start(kOneAdapter);
    Scenario(R"({"adapters": [{"id": 1}], "faults": {"WifiGetAdapterList": {"result": 5}}})");
    EXPECT_EQ(facade_->GetWakeReason(), netDetect::ELWA_WAKE_ERROR);
    EXPECT_EQ(Count("WifiGetAdapterList"), 11u);
    EXPECT_TRUE(trace_.Contains("Net Detect:  Unable to reestablish communication with library\n",
                                Fn("GetWakeReason").c_str(), 6));
    EXPECT_EQ(Count("WifiQueryWakeData"), 0u);
}

TEST_F(Reconnect, WakeReasonListWithoutAList) {
    Start(kOneAdapter);
    Scenario(R"({"adapters": [{"id": 1}], "faults": {"WifiGetAdapterList": {"null_out": true}}})");
    EXPECT_EQ(facade_->GetWakeReason(), netDetect::ELWA_WAKE_ERROR);
    EXPECT_EQ(Count("WifiGetAdapterList"), 11u);
    EXPECT_TRUE(trace_.Contains("But pAdapterList is NULL\n", Fn("GetWakeReason").c_str(), 6)) << trace_.Dump();
}

TEST_F(Reconnect, RemoteWakeReasonAnswersAtTheEleventhAttempt) {
    const std::string wake = R"("wake": {"code": 11, "packet": "a1a2a3"})";
    Start(R"({"adapters": [{"id": 1}], )" + wake + "}");
    Scenario(R"({"adapters": [{"id": 1}], )" + wake + R"(, "faults": {"WifiGetAdapterList": {"result": 5, "calls": 10}}})");
    netDetect::_ELWA_WAKE_REASON reason = netDetect::ELWA_WAKE_NONE;
    unsigned long length = 0;
    unsigned char* packet = nullptr;
    EXPECT_EQ(facade_->GetRemoteWakeReason(reason, length, &packet), 0);
    EXPECT_EQ(Count("WifiGetAdapterList"), 11u);
    EXPECT_EQ(reason, netDetect::ELWA_WAKE_PACKET);
    ASSERT_EQ(length, 3u);
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet[2], 0xa3);
    zorv::platform::FreeAgentMemory(packet);
}

TEST_F(Reconnect, RemoteWakeReasonNeverAnswers) {
    Start(kOneAdapter);
    unsigned char block[2708] = {};
    ASSERT_EQ(facade_->ConfigRW(0, block), 0);
    Scenario(R"({"adapters": [{"id": 1}], "faults": {"WifiGetAdapterList": {"result": 5}}})");
    netDetect::_ELWA_WAKE_REASON reason = netDetect::ELWA_WAKE_REASON_9;
    unsigned long length = 0;
    unsigned char* packet = nullptr;
    EXPECT_EQ(facade_->GetRemoteWakeReason(reason, length, &packet), ND_E_LIBRARY_RECONNECT);
    EXPECT_EQ(Count("WifiGetAdapterList"), 11u);
    EXPECT_EQ(reason, netDetect::ELWA_WAKE_REASON_9);
    EXPECT_TRUE(trace_.Contains("Net Detect:  Unable to reestablish communication with library\n",
                                Fn("GetRemoteWakeReason").c_str(), 6));
    EXPECT_EQ(Count("WifiSetRemoteWakeConfiguration"), 0u);   // not deconfigured
    // Still configured, and no Remote Wake adapter until discovery runs again.
    Scenario(kOneAdapter);
    int flag = 7;
    EXPECT_EQ(facade_->IsAdapterEnabled(flag), ND_E_NO_ADAPTER);
    ASSERT_EQ(Sim().FireEvent(259), 0);
    EXPECT_EQ(facade_->ConfigNetDetectFeature(5, 10), 0);
    EXPECT_EQ(Calls("WifiSetRemoteWakeConfiguration").size(), 1u);
}

// A list whose Count claims more entries than its request holds fails each of the eleven
// attempts as a failed request does, and is never walked.
TEST_F(Reconnect, RemoteWakeReasonRefusesAListThatClaimsTooManyEntries) {
    Start(kOneAdapter);
    ResetJournal();
    HandRawRecord("list", RawAdapterList(1000, 1));
    netDetect::_ELWA_WAKE_REASON reason = netDetect::ELWA_WAKE_REASON_9;
    unsigned long length = 0;
    unsigned char* packet = nullptr;
    EXPECT_EQ(facade_->GetRemoteWakeReason(reason, length, &packet), ND_E_LIBRARY_RECONNECT);
    EXPECT_EQ(Count("WifiGetAdapterList"), 11u);
    EXPECT_TRUE(trace_.Contains("Net Detect:  Unable to reestablish communication with library\n",
                                Fn("GetRemoteWakeReason").c_str(), 6))
        << trace_.Dump();
    EXPECT_EQ(Count("WifiIsRemoteWakeSupported") + Count("WifiQueryWakeData"), 0u);
    EXPECT_EQ(install_->Outstanding(), 0u);
    EXPECT_EQ(reason, netDetect::ELWA_WAKE_REASON_9);
}

TEST_F(Reconnect, RemoteWakeReasonListWithoutAList) {
    Start(kOneAdapter);
    Scenario(R"({"adapters": [{"id": 1}], "faults": {"WifiGetAdapterList": {"null_out": true}}})");
    netDetect::_ELWA_WAKE_REASON reason = netDetect::ELWA_WAKE_REASON_9;
    unsigned long length = 0;
    unsigned char* packet = nullptr;
    EXPECT_EQ(facade_->GetRemoteWakeReason(reason, length, &packet), ND_E_DRIVER_CALL_FAILED);
    EXPECT_EQ(Count("WifiGetAdapterList"), 11u);
    EXPECT_TRUE(trace_.Contains("But pAdapterList is NULL\n", Fn("GetRemoteWakeReason").c_str(), 6))
        << trace_.Dump();
    EXPECT_EQ(reason, netDetect::ELWA_WAKE_REASON_9);
}

}  // namespace
}  // namespace brisen_test
