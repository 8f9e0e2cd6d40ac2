// simulator_core.h - the pieces every simulator has, wired together, and its control exports.
//
// A SimulatorCore owns the scenario store, the call journal, the fault table and the event
// thread of one simulator DLL. Loading a scenario loads its "faults" object into the fault
// table and then runs the simulator's own load hook. Reset() puts the simulator back to the
// state of a fresh load: the journal and the call counts are cleared, the scenario is read
// again from the environment (or becomes empty), and the reset hook runs; the event callback
// the module registered stays registered (it is the module's state, not the test's).
// While the scenario cannot be used (a missing or broken file, a field the simulator does not
// know or of the wrong type), every entry point fails with the simulator's failure code.
//
// ZORV_SIM_DEFINE_CONTROL_EXPORTS(Prefix, core) defines the standard control exports, which
// only tests look up (the module never does):
//   int      <Prefix>Reset()                                  0
//   int      <Prefix>LoadScenarioFile(const char* path)       0 loaded, -1 failed (path null:
//                                                             read the environment again)
//   int      <Prefix>LoadScenarioText(const char* json)       0 loaded, -1 failed
//   unsigned <Prefix>ReadJournal(char* buffer, unsigned size) JSON array of the journal; the
//                                                             size needed with the NUL
//   unsigned <Prefix>ReadLastError(char* buffer, unsigned size)   why the scenario cannot be
//                                                             used (empty: it can); loads it
//                                                             first when nothing did yet
//   int      <Prefix>FireEvent(long code, int wait)           0 delivered (joined when wait is
//                                                             nonzero), 1 no callback registered
//   unsigned <Prefix>CallCount(const char* entryPoint)        calls since the last reset
//   unsigned <Prefix>EventThreadId()                          thread of the last delivery
//   unsigned <Prefix>ProcessAttaches() / <Prefix>ProcessDetaches()   see process_counter.h
//   unsigned <Prefix>HeldCalls()                              calls waiting under a "hold" rule
//   int      <Prefix>WaitHeld(unsigned count, unsigned ms)    1 once `count` calls are held, 0
//                                                             after ms
//   int      <Prefix>ReleaseHeld()                            0; every held call goes on
// Used by the simulators in sim/.
#ifndef ZORV_SIM_COMMON_SIMULATOR_CORE_H
#define ZORV_SIM_COMMON_SIMULATOR_CORE_H

#include <functional>
#include <string>

#include "platform/portability.h"
#include "sim_common/event_thread.h"
#include "sim_common/faults.h"
#include "sim_common/journal.h"
#include "sim_common/scenario.h"
#include "sim_common/scenario_schema.h"

namespace zorv::sim {

class SimulatorCore {
public:
    // scenarioVariable: environment variable with the scenario path. counterName: prefix of
    // the process attach/detach counters (process_counter.h).
    SimulatorCore(const char* scenarioVariable, const char* counterName);

    ScenarioStore& Scenario() { return scenario_; }
    CallJournal& Journal() { return journal_; }
    FaultTable& Faults() { return faults_; }
    EventThread& Events() { return events_; }
    HoldGate& Holds() { return holds_; }
    const std::string& CounterName() const { return counterName_; }

    // library: the simulated file's name for the messages; schema: the scenario fields the
    // simulator knows (scenario_schema.h); failureCode: what every entry point answers while
    // the scenario cannot be used. Called once, before the first entry point.
    void SetScenarioRules(const std::string& library, Json schema, long failureCode);
    // Runs after each successful scenario load, after the faults were taken over.
    void SetLoadHook(std::function<void(const Json& scenario)> hook);
    // Runs at the end of Reset().
    void SetResetHook(std::function<void()> hook);
    void Reset();

    // The common prologue of every entry point: counts the call, journals it with its
    // arguments (and its call number as "n"), sleeps the fault rule's delay, holds the call
    // under a "hold" rule, and returns what the rule says (outcome.fails: return
    // outcome.result instead of doing the work). A call while the scenario cannot be used is
    // journaled too and fails with the failure code (outcome.scenarioRefused), without the
    // rule's delay.
    FaultOutcome Enter(const std::string& entryPoint, Json arguments = Json::object(),
                       bool deliversEventItself = false);
    // The epilogue of a call that has written its outputs: holds it under a "hold_after_output"
    // rule, as a library that fills its records and then hangs.
    void AfterOutput(const FaultOutcome& outcome);
    // The rule's "event_on_caller": delivers its event to the registered callback on the calling
    // thread, inside the call (EventThread::DeliverHere), at most once per outcome. Enter does it
    // after the delay and the hold unless told that the entry point does it itself (a
    // registration, once it has stored the callback).
    void DeliverOnCaller(FaultOutcome& outcome);

private:
    ScenarioStore scenario_;
    CallJournal journal_;
    FaultTable faults_;
    EventThread events_;
    HoldGate holds_;
    std::string counterName_;
    long failureCode_ = kScenarioFailureCode;
    std::function<void(const Json&)> loadHook_;
    std::function<void()> resetHook_;
};

// Copies text into a caller's buffer (truncated, always NUL-terminated when size > 0) and
// returns the size needed for all of it with the NUL.
unsigned CopyTextOut(const std::string& text, char* buffer, unsigned size);

}  // namespace zorv::sim

#define ZORV_SIM_EXPORT ZORV_DLL_EXPORT

#define ZORV_SIM_DEFINE_CONTROL_EXPORTS(Prefix, core)                                          \
    ZORV_SIM_EXPORT int Prefix##Reset() {                                                      \
        (core).Reset();                                                                        \
        return 0;                                                                              \
    }                                                                                          \
    ZORV_SIM_EXPORT int Prefix##LoadScenarioFile(const char* path) {                           \
        bool ok = path ? (core).Scenario().LoadFile(path) : (core).Scenario().Reload();        \
        return ok ? 0 : -1;                                                                    \
    }                                                                                          \
    ZORV_SIM_EXPORT int Prefix##LoadScenarioText(const char* text) {                           \
        return text && (core).Scenario().LoadText(text) ? 0 : -1;                              \
    }                                                                                          \
    ZORV_SIM_EXPORT unsigned Prefix##ReadJournal(char* buffer, unsigned size) {                \
        return ::zorv::sim::CopyTextOut((core).Journal().ToJson(), buffer, size);              \
    }                                                                                          \
    ZORV_SIM_EXPORT unsigned Prefix##ReadLastError(char* buffer, unsigned size) {              \
        return ::zorv::sim::CopyTextOut((core).Scenario().Error(), buffer, size);              \
    }                                                                                          \
    ZORV_SIM_EXPORT int Prefix##FireEvent(long code, int wait) {                               \
        return (core).Events().Fire(code, wait != 0) ? 0 : 1;                                  \
    }                                                                                          \
    ZORV_SIM_EXPORT unsigned Prefix##CallCount(const char* entryPoint) {                       \
        return entryPoint ? (core).Faults().CallCount(entryPoint) : 0;                         \
    }                                                                                          \
    ZORV_SIM_EXPORT unsigned Prefix##EventThreadId() { return (core).Events().LastDeliveryThread(); } \
    ZORV_SIM_EXPORT unsigned Prefix##ProcessAttaches() {                                       \
        return ::zorv::sim::ProcessAttachCount((core).CounterName().c_str());                  \
    }                                                                                          \
    ZORV_SIM_EXPORT unsigned Prefix##ProcessDetaches() {                                       \
        return ::zorv::sim::ProcessDetachCount((core).CounterName().c_str());                  \
    }                                                                                          \
    ZORV_SIM_EXPORT unsigned Prefix##HeldCalls() { return (core).Holds().Held(); }             \
    ZORV_SIM_EXPORT int Prefix##WaitHeld(unsigned count, unsigned timeoutMs) {                 \
        return (core).Holds().WaitHeld(count, timeoutMs) ? 1 : 0;                              \
    }                                                                                          \
    ZORV_SIM_EXPORT int Prefix##ReleaseHeld() {                                                \
        (core).Holds().ReleaseAll();                                                           \
        return 0;                                                                              \
    }

#include "sim_common/process_counter.h"

#endif
