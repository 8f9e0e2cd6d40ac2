// brisen_fixture.h - what the tests of the maker's backend share: the simulated TarskApi.dll
// installed where the module looks for it, the agent's view (the facade), a power-test
// callback whose behaviour each test sets, waits for the deferred initialization, and readers
// of the simulator's journal.
//
// Every test drives the module as the agent does, through ELWAWLAN::GetInstance and its
// operations; the simulator answers from the scenario a test loads and journals every call
// with the records it was handed.
#ifndef ZORV_TESTS_BRISEN_BRISEN_FIXTURE_H
#define ZORV_TESTS_BRISEN_BRISEN_FIXTURE_H

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "netdetect/ELWAWLAN.h"
#include "sim_common/simulator_client.h"
#include "support/tarsk_sim_install.h"
#include "support/trace_capture.h"

namespace brisen_test {

using Json = zorv::sim::Json;
using netDetect::ELWAWLAN;

// What the agent's power-test callback does and saw.
struct PowerTest {
    long result = 0;             // what it returns
    unsigned enabled = 1;        // what it writes to powerEnabled
    const char* throwText = nullptr;   // thrown as a character-string pointer when set,
    bool microsoft = false;            // through Microsoft's runtime when set, as its agent would
    int calls = 0;
    unsigned lastArgument = 0xFFFFFFFFu;
};
extern PowerTest g_powerTest;
long PowerTestCallback(unsigned int argument, unsigned int* powerEnabled);

// What the agent's bind-event callback saw.
struct BindEvents {
    int calls = 0;
    bool lastBound = false;
    uint32_t lastThread = 0;
    const char* throwText = nullptr;   // as PowerTest's
    bool microsoft = false;
};
extern BindEvents g_bindEvents;
void BindEventCallback(bool bound);

// Polls `done` every 10 ms for at most `timeoutMs`.
template <typename Done>
bool WaitFor(Done done, uint32_t timeoutMs = 30000);

class BrisenTest : public ::testing::Test {
protected:
    void SetUp() override;
    // Points "InstallDir" at the full simulator again (after a test installed something else).
    void RestoreInstallDir();
    zorv::sim::SimulatorClient& Sim() { return install_->Sim(); }
    const zorv::sim::SimulatorClient& Sim() const { return install_->Sim(); }
    void TearDown() override;

    // Loads the scenario (JSON text) into the simulator and clears its journal.
    void Scenario(const std::string& json);
    // Initialize through the facade with the power-test callback; returns its result.
    long Initialize(bool withPowerTest = true);
    // Initialize, then waits until the deferred initialization has ended (registration made).
    void Start(const std::string& scenario, bool withPowerTest = true);
    // Waits for the deferred initialization's end (NetDetectInitializationDone answers 1).
    bool WaitForDeferredEnd(uint32_t timeoutMs = 30000);
    // Clears the journal and the call counts (fault windows start again), keeping the scenario.
    void ResetJournal();
    // Makes the library hand out exactly these bytes for its next records of a kind ("list",
    // "wake" or "tcpip") in place of the scenario's, until the next ResetJournal or Scenario.
    void HandRawRecord(const char* kind, const std::vector<uint8_t>& bytes);

    std::vector<Json> Calls(const char* entryPoint) const { return Sim().Journal(entryPoint); }
    unsigned Count(const char* entryPoint) const { return Sim().CallCount(entryPoint); }
    // A journaled WifiSetNetDetectState: state argument 1, header (145, 16), and these params.
    static void ExpectNetDetectState(const Json& call, uint32_t adapter, uint32_t scanInterval, uint32_t waitPeriod,
                                     uint32_t enable);
    // The hex-coded record field `key` of a journal entry, as bytes.
    static std::vector<uint8_t> Bytes(const Json& call, const char* key);
    // What a test expects of the one journaled call of an entry point: the adapter it named
    // (-1: not asserted), the record header it was handed, and the bytes of its record field
    // `recordKey` (empty: not asserted).
    struct OnlyCall {
        const char* entryPoint;
        int adapter;
        uint32_t headerVersion;
        uint32_t headerSize;
        std::vector<uint8_t> record = {};
        const char* recordKey = "record";
    };
    void ExpectOnlyCall(const OnlyCall& expected) const;
    // The entry points of the journal's calls in their order, only those named here.
    std::vector<std::string> CallOrder(const std::vector<std::string>& entryPoints) const;
    // Makes the call thread's first wait after its next call of `entryPoint` fail, so that the
    // thread ends on its own once that request is answered. The thread decides at each of its
    // waits, by the simulator's count of that entry point's calls, so the request is served
    // wherever the thread was when this was armed.
    void FailCallThreadWaitAfterNext(const char* entryPoint);
    // Makes the library's load, in this thread's next Initialize, answer only after its wait
    // has timed out: that wait (this thread's second wait with a time limit, after the call
    // slot's) fails, and the call thread's load is held at its LoadLibrary until it has. A
    // wait that merely failed while the answer was already there would rightly take the answer.
    void AnswerTheNextLoadAfterItsWait();

    ELWAWLAN* facade_ = nullptr;
    std::unique_ptr<zorv::test::TarskSimInstall> install_;
    struct WaitFaultAfterCall {
        unsigned (*callCount)(const char*) = nullptr;   // the simulator's own export
        const char* entryPoint = nullptr;
        unsigned before = 0;
        std::atomic<bool> fired{false};
    } waitFault_;
    struct LateLoadAnswer {
        uint32_t waitingThread = 0;
        std::atomic<unsigned> waits{0};
        std::atomic<bool> waitFailed{false};
    } lateLoad_;
    zorv::test::TraceCapture trace_;
    std::string scenario_ = "{}";
    uint32_t baselineThreads_ = 0;
};

// The bytes of an adapter list that holds `entries` entries (identifiers 1, 2, ..., type 0, so
// never asked about) and whose Count says `count`.
std::vector<uint8_t> RawAdapterList(uint32_t count, uint32_t entries);

// One healthy adapter (id 1) that supports both features.
inline constexpr const char* kOneAdapter = R"({"adapters": [{"id": 1, "type": 71}]})";

inline constexpr const char* kBackend = "netDetect::ELWAWLANBrisen::";
inline std::string Fn(const char* routine) { return std::string(kBackend) + routine; }

template <typename Done>
bool WaitFor(Done done, uint32_t timeoutMs) {
    for (uint32_t waited = 0; !done(); waited += 10) {
        if (waited >= timeoutMs) return false;
        zorv::platform::Sleep(10);
    }
    return true;
}

}  // namespace brisen_test

#endif
