// simulator_core.cpp - the wiring of scenario, journal, faults and events of one simulator.
#include "sim_common/simulator_core.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "sim_common/system.h"

namespace zorv::sim {

// Ties the scenario, faults, journal and events of one simulator together, so that Enter can serve
// as the first step of an entry point. A successful load reaches the listener set here, which
// replaces the fault rules before the load hook runs; a refused load reaches neither, and Enter
// then answers with the failure code. The listener captures this, so the object must stay at its
// address.
SimulatorCore::SimulatorCore(const char* scenarioVariable, const char* counterName)
    : scenario_(scenarioVariable), counterName_(counterName) {
    scenario_.SetLoadListener([this](const Json& scenario) {
        // Without a "faults" field Load gets null and empties the table, so rules of the previous
        // scenario do not linger.
        faults_.Load(scenario.is_object() && scenario.contains("faults") ? scenario["faults"] : Json());
        if (loadHook_) loadHook_(scenario);
    });
}

void SimulatorCore::SetScenarioRules(const std::string& library, Json schema, long failureCode) {
    scenario_.SetSchema(library, std::move(schema));
    failureCode_ = failureCode;
}

void SimulatorCore::SetLoadHook(std::function<void(const Json&)> hook) { loadHook_ = std::move(hook); }
void SimulatorCore::SetResetHook(std::function<void()> hook) { resetHook_ = std::move(hook); }

void SimulatorCore::Reset() {
    holds_.ReleaseAll();
    events_.Drain();
    journal_.Clear();
    faults_.ResetCounts();
    scenario_.Reload();
    if (resetHook_) resetHook_();
}

FaultOutcome SimulatorCore::Enter(const std::string& entryPoint, Json arguments, bool deliversEventItself) {
    // The first call of the process loads the scenario (and its faults).
    const bool refused = !scenario_.Error().empty();
    FaultOutcome outcome = faults_.OnCall(entryPoint);
    arguments["n"] = outcome.callNumber;
    journal_.Record(entryPoint, std::move(arguments));
    if (refused) {
        FaultOutcome failure;
        failure.fails = true;
        failure.result = failureCode_;
        failure.callNumber = outcome.callNumber;
        failure.scenarioRefused = true;
        return failure;
    }
    if (outcome.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(outcome.delayMs));
    if (outcome.hold) holds_.Hold();
    if (outcome.leaveThread) system::StartLingeringThread();
    if (!deliversEventItself) DeliverOnCaller(outcome);
    return outcome;
}

void SimulatorCore::DeliverOnCaller(FaultOutcome& outcome) {
    if (!outcome.eventOnCaller) return;
    long code = *outcome.eventOnCaller;
    outcome.eventOnCaller.reset();
    events_.DeliverHere(code);
}

void SimulatorCore::AfterOutput(const FaultOutcome& outcome) {
    if (outcome.holdAfterOutput) holds_.Hold();
}

unsigned CopyTextOut(const std::string& text, char* buffer, unsigned size) {
    if (buffer != nullptr && size > 0) {
        // With size 4, "hello" is copied as "hel" and the return value is 6. The size > 0 test
        // keeps size - 1 from wrapping.
        std::size_t count = text.size() < size - 1 ? text.size() : size - 1;
        std::memcpy(buffer, text.data(), count);
        buffer[count] = '\0';
    }
    return static_cast<unsigned>(text.size() + 1);
}

}  // namespace zorv::sim
