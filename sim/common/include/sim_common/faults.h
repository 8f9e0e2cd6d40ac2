// faults.h - per-entry-point fault rules of a simulator.
//
// A rule, keyed by the entry point's name, applies to a window of its calls: after `skip`
// calls have passed, the next `calls` calls (0: every later call) are affected. An affected
// call first sleeps `delay_ms`, then, if the rule has a result, returns that result instead
// of doing its work, and, if `null_out` is set, leaves its out pointer untouched (null for a
// pointer the library would have allocated). OnCall only decides; SimulatorCore::Enter
// journals the call and then sleeps the delay. Rules come from the scenario's "faults" object or
// from Set(); calls are counted per name from the last Reset. Thread-safe.
// Used by the simulators in sim/.
#ifndef ZORV_SIM_COMMON_FAULTS_H
#define ZORV_SIM_COMMON_FAULTS_H

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "sim_common/slim_lock.h"

namespace zorv::sim {

using Json = nlohmann::json;

struct FaultRule {
    std::optional<long> result;   // "result": the code the call returns instead
    unsigned skip = 0;            // "skip": calls that pass before the window opens
    unsigned calls = 0;           // "calls": size of the window; 0 = every later call
    unsigned delayMs = 0;         // "delay_ms": sleep before answering
    bool nullOut = false;         // "null_out": leave the out pointer / record untouched
};

// What an affected call must do. `fails` is true when `result` replaces the call's work.
struct FaultOutcome {
    bool fails = false;
    long result = 0;
    bool nullOut = false;
    unsigned delayMs = 0;         // to sleep before answering
    unsigned callNumber = 0;      // this call's number for the entry point, from 1
    bool scenarioRefused = false; // fails because the scenario could not be used
};

class FaultTable {
public:
    // Replaces every rule by those of a "faults" object: {"<entry point>": {rule fields}}.
    // Unknown fields are ignored; a non-object clears the rules.
    void Load(const Json& faults);
    void Set(const std::string& entryPoint, const FaultRule& rule);
    void Clear(const std::string& entryPoint);
    // Counts the call and says what to do (the caller sleeps outcome.delayMs).
    FaultOutcome OnCall(const std::string& entryPoint);
    unsigned CallCount(const std::string& entryPoint) const;
    // Forgets the call counts (rules stay).
    void ResetCounts();

    static FaultRule ParseRule(const Json& rule);

private:
    mutable Mutex mutex_;
    std::map<std::string, FaultRule> rules_;
    std::map<std::string, unsigned> counts_;
};

}  // namespace zorv::sim

#endif
