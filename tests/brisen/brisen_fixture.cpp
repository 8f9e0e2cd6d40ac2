// brisen_fixture.cpp - the shared fixture of the maker's-backend tests (see brisen_fixture.h).
#include "brisen_fixture.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <thread>

#include "platform/fault_injection.h"
#include "platform/platform.h"
#include "sim_common/microsoft_throw.h"
#include "wlanlib/call_thread.h"
#include "wlanlib/tarsk_records.h"

namespace zt = zorv::platform::testing;

namespace brisen_test {

PowerTest g_powerTest;
BindEvents g_bindEvents;

long PowerTestCallback(unsigned int argument, unsigned int* powerEnabled) {
    ++g_powerTest.calls;
    g_powerTest.lastArgument = argument;
    if (g_powerTest.throwText != nullptr) {
        if (g_powerTest.microsoft) zorv::sim::ThrowMicrosoftText(g_powerTest.throwText);
        throw g_powerTest.throwText;
    }
    *powerEnabled = g_powerTest.enabled;
    return g_powerTest.result;
}

void BindEventCallback(bool bound) {
    ++g_bindEvents.calls;
    g_bindEvents.lastBound = bound;
    g_bindEvents.lastThread = zorv::platform::CurrentThreadId();
    if (g_bindEvents.throwText != nullptr) {
        if (g_bindEvents.microsoft) zorv::sim::ThrowMicrosoftText(g_bindEvents.throwText);
        throw g_bindEvents.throwText;
    }
}

void BrisenTest::RestoreInstallDir() {
    ASSERT_TRUE(zt::RegistrySetString(zorv::test::kTarskInstallKey, zorv::test::kTarskInstallValue,
                                      install_->InstallDir().c_str()));
}

void BrisenTest::SetUp() {
    // Every Initialize reads the settings again: keep the information lines traced.
    ASSERT_TRUE(zt::RegistrySetDword("Software\\Halvex\\Zorv\\Always Updated", "LoggingLevel", 6));
    ASSERT_TRUE(zt::RegistrySetDword("Software\\Halvex\\Zorv\\Always Updated", "LoggingEnabled", 1));
    g_powerTest = PowerTest{};
    g_bindEvents = BindEvents{};
    install_ = std::make_unique<zorv::test::TarskSimInstall>();
    ASSERT_TRUE(install_->Ok()) << install_->Error();
    facade_ = ELWAWLAN::GetInstance();
    ASSERT_NE(facade_, nullptr);

    // The first start of a process may leave threads of the system's own behind (the COM
    // apartment's), and GoogleTest's first scoped trace starts a thread that watches the main
    // thread; one warm-up lets the counts below compare like with like.
    static bool warmedUp = false;
    if (!warmedUp) {
        warmedUp = true;
        { SCOPED_TRACE("warm-up"); }
        Scenario(kOneAdapter);
        if (facade_->Initialize(nullptr) == 0) {
            WaitForDeferredEnd();
            facade_->Uninitialize();
        }
    }
    Scenario(kOneAdapter);
    trace_.Clear();
    baselineThreads_ = zt::ProcessThreadCount();
}

void BrisenTest::TearDown() {
    zt::DisarmFault(zorv::platform::Fault::WaitAny);   // a predicate of FailCallThreadWaitAfterNext
    zt::DisarmFault(zorv::platform::Fault::WaitTimeout);   // ... and of AnswerTheNextLoadAfterItsWait
    zt::DisarmFault(zorv::platform::Fault::LoadLibrary);
    netDetect::testing::SetTarskWaitLimitMs(netDetect::kTarskCallTimeoutMs);
    if (facade_ != nullptr) {
        facade_->Uninitialize();
        while (ELWAWLAN::m_ClassReferenceCount > 0) ELWAWLAN::FreeInstance();
    }
    // Nothing of the backend is left running: no call thread, no deferred initialization.
    EXPECT_TRUE(WaitFor([&] { return zt::ProcessThreadCount() <= baselineThreads_; }, 2000))
        << "threads " << zt::ProcessThreadCount() << " > " << baselineThreads_;
    // ... and the call channel's handles are closed.
    EXPECT_FALSE(netDetect::TarskChannelInUse());
    // Every adapter list and wake data went back to the library, each exactly once.
    if (install_ != nullptr) {
        EXPECT_EQ(install_->Outstanding(), 0u) << "lists or wake data were not given back";
        EXPECT_EQ(install_->DoubleFrees(), 0u);
        EXPECT_EQ(install_->InvalidFrees(), 0u);
    }
}

void BrisenTest::Scenario(const std::string& json) {
    scenario_ = json;
    ResetJournal();
}

void BrisenTest::ResetJournal() {
    Sim().Reset();   // clears the journal and the call counts, and empties the scenario
    ASSERT_EQ(Sim().LoadScenarioText(scenario_), 0) << Sim().LastError();
}

void BrisenTest::HandRawRecord(const char* kind, const std::vector<uint8_t>& bytes) {
    auto set = Sim().Export<int (*)(const char*, const void*, unsigned)>("SetRawRecord");
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set(kind, bytes.data(), static_cast<unsigned>(bytes.size())), 0);
}

std::vector<uint8_t> RawAdapterList(uint32_t count, uint32_t entries) {
    using netDetect::WifiAdapterEntry;
    constexpr std::size_t kEntries = offsetof(netDetect::WifiAdapterList, Entries);
    std::vector<uint8_t> bytes(kEntries + entries * sizeof(WifiAdapterEntry), 0);
    std::memcpy(bytes.data(), &count, 4);
    for (uint32_t i = 0; i < entries; ++i) {
        const uint32_t id = i + 1;
        std::memcpy(bytes.data() + kEntries + i * sizeof(WifiAdapterEntry) + offsetof(WifiAdapterEntry, AdapterId),
                    &id, 4);
    }
    return bytes;
}

long BrisenTest::Initialize(bool withPowerTest) {
    return facade_->Initialize(withPowerTest ? &PowerTestCallback : nullptr);
}

void BrisenTest::Start(const std::string& scenario, bool withPowerTest) {
    Scenario(scenario);
    ASSERT_EQ(Initialize(withPowerTest), 0);
    ASSERT_TRUE(WaitForDeferredEnd());
    ResetJournal();
    trace_.Clear();
}

bool BrisenTest::WaitForDeferredEnd(uint32_t timeoutMs) {
    // The answer turns 1 only after the whole tail (discovery, clearing, registration), or
    // after a failed initialization has stopped the call thread.
    return WaitFor([&] { return facade_->NetDetectInitializationDone() != 0; }, timeoutMs);
}

void BrisenTest::ExpectNetDetectState(const Json& call, uint32_t adapter, uint32_t scanInterval, uint32_t waitPeriod,
                                      uint32_t enable) {
    const Json& args = call["args"];
    EXPECT_EQ(args["adapter"], adapter);
    EXPECT_EQ(args["state"], 1);
    EXPECT_EQ(args["header_version"], 145);
    EXPECT_EQ(args["header_size"], 16);
    EXPECT_EQ(args["scan_interval"], scanInterval);
    EXPECT_EQ(args["wait_period"], waitPeriod);
    EXPECT_EQ(args["enable_a"], enable);
    EXPECT_EQ(args["enable_b"], enable);
}

std::vector<uint8_t> BrisenTest::Bytes(const Json& call, const char* key) {
    return zorv::sim::DecodeHex(call["args"].value(key, ""));
}

void BrisenTest::ExpectOnlyCall(const OnlyCall& expected) const {
    SCOPED_TRACE(expected.entryPoint);
    const std::vector<Json> calls = Calls(expected.entryPoint);
    ASSERT_EQ(calls.size(), 1u);
    const Json& args = calls[0]["args"];
    if (expected.adapter >= 0) {
        EXPECT_EQ(args["adapter"], expected.adapter);
    }
    EXPECT_EQ(args["header_version"], expected.headerVersion);
    EXPECT_EQ(args["header_size"], expected.headerSize);
    if (!expected.record.empty()) {
        EXPECT_EQ(Bytes(calls[0], expected.recordKey), expected.record);
    }
}

std::vector<std::string> BrisenTest::CallOrder(const std::vector<std::string>& entryPoints) const {
    std::vector<std::string> order;
    for (const Json& entry : Sim().Journal()) {
        const std::string call = entry["call"];
        if (std::find(entryPoints.begin(), entryPoints.end(), call) != entryPoints.end()) order.push_back(call);
    }
    return order;
}

void BrisenTest::FailCallThreadWaitAfterNext(const char* entryPoint) {
    waitFault_.callCount = Sim().Export<unsigned (*)(const char*)>("CallCount");
    ASSERT_NE(waitFault_.callCount, nullptr);
    waitFault_.entryPoint = entryPoint;
    waitFault_.before = Count(entryPoint);
    waitFault_.fired = false;
    // Runs on the call thread, before each of its waits; it asks only the simulator.
    zt::ArmFaultWhen(zorv::platform::Fault::WaitAny, [](void* context) {
        auto* fault = static_cast<WaitFaultAfterCall*>(context);
        return fault->callCount(fault->entryPoint) > fault->before && !fault->fired.exchange(true);
    }, &waitFault_);
}

void BrisenTest::AnswerTheNextLoadAfterItsWait() {
    lateLoad_.waitingThread = zorv::platform::CurrentThreadId();
    lateLoad_.waits = 0;
    lateLoad_.waitFailed = false;
    zt::ArmFaultWhen(zorv::platform::Fault::WaitTimeout, [](void* context) {
        auto* late = static_cast<LateLoadAnswer*>(context);
        if (zorv::platform::CurrentThreadId() != late->waitingThread || ++late->waits != 2) return false;
        late->waitFailed = true;
        return true;
    }, &lateLoad_);
    // On the call thread; ten seconds at most, so that a load that never comes to its wait
    // cannot hang the run.
    zt::ArmFaultWhen(zorv::platform::Fault::LoadLibrary, [](void* context) {
        auto* late = static_cast<LateLoadAnswer*>(context);
        if (zorv::platform::CurrentThreadId() == late->waitingThread) return false;
        for (int waited = 0; !late->waitFailed && waited < 10000; ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }, &lateLoad_);
}

}  // namespace brisen_test
