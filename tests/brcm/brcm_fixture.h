// brcm_fixture.h - the Broadcom backend's test bench: our simulator installed at Broadcom's
// fixed path (no maker's library), the agent's facade, a trace capture, and recorders for the
// agent's two callbacks.
#ifndef ZORV_TESTS_BRCM_BRCM_FIXTURE_H
#define ZORV_TESTS_BRCM_BRCM_FIXTURE_H

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "netdetect/ELWAWLAN.h"
#include "platform/platform.h"
#include "platform/testing/test_helpers.h"
#include "sim_common/microsoft_throw.h"
#include "sim_common/simulator_client.h"
#include "support/brcm_sim_install.h"
#include "support/trace_capture.h"

namespace brcmtest {

namespace zs = zorv::sim;
using netDetect::ELWAWLAN;

// The agent's bind-event callback: what it was told, and on which thread.
struct BindEvents {
    static void Record(bool bound) {
        std::lock_guard<std::mutex> lock(mutex);
        seen.push_back(bound);
        threads.push_back(zorv::platform::CurrentThreadId());
    }
    static void Clear() {
        std::lock_guard<std::mutex> lock(mutex);
        seen.clear();
        threads.clear();
    }
    static std::vector<bool> Seen() {
        std::lock_guard<std::mutex> lock(mutex);
        return seen;
    }
    static inline std::mutex mutex;
    static inline std::vector<bool> seen;
    static inline std::vector<uint32_t> threads;
};

// The agent's power test: answers `result`, writes `powerEnabled`, or throws `thrown`.
struct PowerTest {
    static long Run(unsigned int testArg, unsigned int* powerEnabled) {
        ++calls;
        lastArg = testArg;
        if (thrown != nullptr) {
            if (microsoft) zorv::sim::ThrowMicrosoftText(thrown);
            throw thrown;
        }
        *powerEnabled = enabled;
        return result;
    }
    static void Reset() {
        calls = 0;
        lastArg = 0;
        result = 0;
        enabled = 1;
        thrown = nullptr;
        microsoft = false;
    }
    static inline std::atomic<int> calls{0};
    static inline unsigned lastArg = 0;
    static inline long result = 0;
    static inline unsigned enabled = 1;
    static inline const char* thrown = nullptr;
    static inline bool microsoft = false;   // throw through Microsoft's runtime, as its agent would
};

class BrcmTest : public ::testing::Test {
protected:
    static constexpr const char* kSettingsKey = "Software\\Halvex\\Zorv\\Always Updated";
    static constexpr const char* kOneAdapter =
        R"({"adapters": [{"handle": 4097, "mac": "00:10:18:5a:7e:01", "name": "wlan0", "type": 1, "net_detect": 1}]})";

    void SetUp() override {
        // Initialize reads the settings again: let every level up to 6 reach the trace.
        ASSERT_TRUE(zorv::platform::testing::RegistrySetDword(kSettingsKey, "LoggingLevel", 6));
        ASSERT_TRUE(zorv::platform::testing::RegistrySetDword(kSettingsKey, "LoggingEnabled", 1));
        BindEvents::Clear();
        PowerTest::Reset();
        ASSERT_TRUE(zorv::test::InstallBroadcomSimulator());
        ASSERT_TRUE(sim_.Open(zorv::test::kBroadcomLibraryPath));
        sim_.Reset();
        Scenario(kOneAdapter);
        facade_ = ELWAWLAN::GetInstance();
        ASSERT_NE(facade_, nullptr);
    }

    void TearDown() override {
        if (facade_ != nullptr) facade_->Uninitialize();
        while (ELWAWLAN::m_ClassReferenceCount > 0) ELWAWLAN::FreeInstance();
        sim_.Close();
        EXPECT_TRUE(zorv::test::RemoveBroadcomSimulator());
        zorv::platform::testing::RegistryDeleteTree("Software\\Halvex\\Zorv");
    }

    void Scenario(const std::string& json) { ASSERT_EQ(sim_.LoadScenarioText(json), 0) << sim_.LastError(); }

    // Installs the variant without one entry point (nothing may hold the file).
    void InstallVariant(const char* omitted) {
        sim_.Close();
        ASSERT_TRUE(zorv::test::RemoveBroadcomSimulator());
        ASSERT_TRUE(zorv::test::InstallBroadcomSimulator(omitted));
        ASSERT_TRUE(sim_.Open(zorv::test::kBroadcomLibraryPath));
    }

    // True when the module still holds the library. Closing our reference unloads it
    // otherwise, so the simulator's state (scenario, journal) starts afresh after this.
    bool ModuleHoldsLibrary() {
        unsigned attaches = sim_.ProcessAttaches();
        sim_.Close();
        EXPECT_TRUE(sim_.Open(zorv::test::kBroadcomLibraryPath));
        return sim_.ProcessAttaches() == attaches;
    }

    std::vector<zs::Json> Calls(const char* entryPoint) const { return sim_.Journal(entryPoint); }
    unsigned Count(const char* entryPoint) const { return sim_.CallCount(entryPoint); }
    // The bytes of a record argument of the n-th call (0 = first).
    std::vector<uint8_t> Record(const char* entryPoint, const char* argument, std::size_t n = 0) const {
        auto calls = Calls(entryPoint);
        if (n >= calls.size()) return {};
        return zs::DecodeHex(calls[n]["args"][argument].get<std::string>());
    }

    // The first journaled D3OPSWifiSetNetDetectState: its handle and enable arguments and the
    // five words of its parameter record (version, scan interval, wait period, two more).
    void ExpectNetDetectState(unsigned handle, unsigned enable, const std::array<uint32_t, 5>& words) const {
        const auto calls = Calls("D3OPSWifiSetNetDetectState");
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0]["args"]["handle"], handle);
        EXPECT_EQ(calls[0]["args"]["enable"], enable);
        const auto params = Record("D3OPSWifiSetNetDetectState", "params");
        ASSERT_EQ(params.size(), 20u);
        for (std::size_t i = 0; i < words.size(); ++i) EXPECT_EQ(zs::ReadU32(params, 4 * i), words[i]) << "word " << i;
    }

    // D3OPSDeregisterCallback was handed the function that the registration record carried
    // (offset 8 of the 24 bytes).
    void ExpectTheRegisteredCallbackDeregistered() const {
        const auto registration = Record("D3OPSRegisterCallback", "registration");
        ASSERT_EQ(registration.size(), 24u);
        EXPECT_EQ(Record("D3OPSDeregisterCallback", "callback"),
                  std::vector<uint8_t>(registration.begin() + 8, registration.begin() + 16));
    }

    zs::SimulatorClient sim_{zorv::test::kBroadcomSimulatorPrefix};
    ELWAWLAN* facade_ = nullptr;
};

}  // namespace brcmtest

#endif
