// faults.h - per-entry-point fault rules of a simulator.
//
// A rule, keyed by the entry point's name, applies to a window of its calls: after `skip`
// calls have passed, the next `calls` calls (0: every later call) are affected. An affected
// call first sleeps `delay_ms`, waits inside the library while `hold` is set (until a test lets
// held calls go: HoldGate), then, if the rule has a result, returns that result instead of
// doing its work, and, if `null_out` is set, leaves its out pointer untouched (null for a
// pointer the library would have allocated). With `hold_after_output` the call does its work
// and waits after writing its outputs; `wait_for_callbacks` makes a deregistration wait for
// the event deliveries in progress (EventThread::ClearCallback). Four rules play a library that
// breaks what the module assumes of it: `event_on_caller` delivers that event code to the
// registered callback on the calling thread, inside the call (after the delay and the hold;
// nothing when no callback is registered); `leave_thread` starts a thread of the library's that
// outlives its end and its unload; `keep_callback` makes a deregistration answer 0 and keep
// delivering; `keep_memory` makes a free answer 0 and keep the memory (the simulator's own
// count still has it outstanding). OnCall only decides;
// SimulatorCore::Enter journals the call, then sleeps the delay and holds. Rules come from the
// scenario's "faults" object or from Set(); calls are counted per name from the last Reset.
// Thread-safe. Used by the simulators in sim/.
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
    bool hold = false;            // "hold": wait inside the library before answering
    bool holdAfterOutput = false; // "hold_after_output": wait after writing the outputs
    bool waitForCallbacks = false;// "wait_for_callbacks": a deregistration waits for deliveries
    std::optional<long> eventOnCaller; // "event_on_caller": an event delivered inside the call
    bool leaveThread = false;     // "leave_thread": a thread that outlives the library
    bool keepCallback = false;    // "keep_callback": a deregistration that keeps delivering
    bool keepMemory = false;      // "keep_memory": a free that keeps the memory
};

// What an affected call must do. `fails` is true when `result` replaces the call's work.
struct FaultOutcome {
    bool fails = false;
    long result = 0;
    bool nullOut = false;
    unsigned delayMs = 0;         // to sleep before answering
    bool hold = false;            // to wait inside the library before answering
    bool holdAfterOutput = false; // to wait once the outputs are written
    bool waitForCallbacks = false;
    std::optional<long> eventOnCaller;   // to deliver on the calling thread before answering
    bool leaveThread = false;
    bool keepCallback = false;
    bool keepMemory = false;
    unsigned callNumber = 0;      // this call's number for the entry point, from 1
    bool scenarioRefused = false; // fails because the scenario could not be used
};

// Calls held inside the library until a test lets them go: Hold waits until ReleaseAll (or a
// minute, so that a forgotten hold cannot hang a test run).
class HoldGate {
public:
    void Hold();
    void ReleaseAll();
    unsigned Held();
    // Waits until at least `count` calls are held; false on the time-out.
    bool WaitHeld(unsigned count, unsigned timeoutMs);

private:
    Mutex mutex_;
    ConditionVariable changed_;
    uint64_t generation_ = 0;
    unsigned held_ = 0;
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
