// library_checks.h - what the checks of ndctl check-library share: the verdicts, the timing of
// calls, the record of the events that a library delivers, and the simulators' controls.
//
// Each check is one step of the report with "pass", "warn" (the module copes, but the library
// is not what it expects) or "fail", one line of evidence with the measured figures, lines of
// detail, and for a failure what the module does when it meets this ("module: ...").
// Decisions: an entry point is slow above 1000 ms (warn) and fails at the call layer's limit
// (kTarskCallTimeoutMs); a check that cannot run because an earlier step failed is "n/a".
#ifndef ZORV_TOOLS_NDCTL_LIBRARY_CHECKS_H
#define ZORV_TOOLS_NDCTL_LIBRARY_CHECKS_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console.h"
#include "netdetect/ELWAWLAN.h"
#include "report.h"

namespace ndctl {

inline constexpr double kSlowCallMs = 1000;
inline constexpr unsigned kListCycles = 200;     // list requests (and frees) of the list memory check
inline constexpr unsigned kTimedCalls = 10;      // calls of each entry point that the latency check times
inline constexpr unsigned kHoldMs = 300;         // a callback in flight during the deregistration

// The checks of one library, reported as they are made.
class Qualification {
public:
    explicit Qualification(Report& report) : report_(report) {}
    // `module`: for a failure, what the module does when it meets this.
    void Check(const std::string& name, const char* status, const std::string& evidence,
               std::vector<std::string> details, const std::string& module, Json facts);
    void NotApplicable(const std::string& name, const std::string& why);
    // Names the check that runs now, for an exception that nothing catches (escaped_exception.h).
    static void Begin(const char* name);
    // Every check after the exports, when the module would not take the library at all.
    void RestNotApplicable(bool arm, const std::string& why);
    bool Failed() const { return !failed_.empty(); }
    // The closing line: the failed checks by name, or how many passed and warned.
    void SetVerdict();
    Report& Output() { return report_; }

private:
    Report& report_;
    unsigned checks_ = 0, warned_ = 0, notApplicable_ = 0;
    std::vector<std::string> failed_;
};

// Times of the calls of one entry point, in milliseconds.
struct CallTimes {
    std::string entryPoint;
    std::vector<double> ms;
    unsigned timeouts = 0;   // calls the call layer gave up on
    double Median() const;
    double Worst() const;
};

// Runs call() and adds its time to `times`; returns its result.
template <typename Call>
long Timed(CallTimes& times, Call&& call) {
    const auto start = std::chrono::steady_clock::now();
    const long result = call();
    times.ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    return result;
}

// kTimedCalls calls of `entryPoint` through call() (fewer after an interrupt), each timed; an
// answer ND_E_TIMEOUT counts as a call the call layer gave up on.
template <typename Call>
CallTimes TimeCalls(const char* entryPoint, Call&& call) {
    CallTimes times{entryPoint, {}, 0};
    for (unsigned i = 0; i < kTimedCalls && Interruption() == nullptr; ++i)
        if (Timed(times, call) == ND_E_TIMEOUT) ++times.timeouts;
    return times;
}

// The checks after the exports and the load, in their order, on a library's qualification
// (its Check members; it befriends this function).
template <typename Library>
void RunChecksInOrder(Library& library, bool arm) {
    library.CheckAdapterList();
    library.CheckListMemory();
    library.CheckSupport();
    library.CheckWakeData();
    library.CheckLatency();
    library.CheckEvents();
    if (arm) library.CheckArming();
    library.CheckLifecycle();
    library.CheckBoundary();
}

// "12.3 ms", "10.0 s".
std::string Duration(double ms);
std::string Hex32(uint32_t value);
// A call's answer: "0", else its name and hexadecimal code.
std::string AnswerText(long code);

// The library's deliveries of events to the tool's callback, with the thread of each and
// whether it came after the deregistration had returned. HoldNext makes the next delivery
// stay inside the callback for `ms` (a callback in flight during the deregistration).
class EventWatch {
public:
    struct Delivery {
        uint32_t code = 0;
        uint32_t thread = 0;
        bool contextKept = true;          // the registration's context came back
        bool afterDeregistration = false;
    };
    void OnEvent(uint32_t code, const void* context);
    const void* Context() const { return this; }
    void HoldNext(unsigned ms);
    // Waits at most `ms` for a held delivery to be inside the callback.
    bool WaitInside(unsigned ms);
    bool Inside();
    void MarkDeregistered();
    std::vector<Delivery> Deliveries();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Delivery> deliveries_;
    unsigned holdMs_ = 0;
    bool inside_ = false;
    bool deregistered_ = false;
};

// A simulator of this repository fires an event through its control export "<prefix>FireEvent"
// (sim/common/README.md) on a thread of its own; a real library has none. 0 delivered, 1 no
// callback registered, -1 no such export.
int FireThroughSimulator(const std::string& path, const char* prefix, long code, bool wait);
// The simulator's "<prefix>Outstanding" (allocations handed out and not given back), or -1.
long long SimulatorOutstanding(const std::string& path, const char* prefix);

// The module's part of a failure, for the check's facts and its line.
inline constexpr const char* kModulePrefix = "module: ";

// --arm arms Net Detect with the shortest wait period and the module's shortest scan interval.
inline constexpr uint32_t kArmWaitPeriod = 1;
inline constexpr uint32_t kArmScanInterval = 10;

// The judgements that both libraries share.
// latency: each entry point's median and worst against kSlowCallMs and the limit.
// `beyondLimit` is the module's part when a call reaches the limit.
void JudgeLatency(Qualification& checks, const std::vector<CallTimes>& all,
                  const std::string& beyondLimit);
// events: a registration that `registerEntry` refused with `result`.
void JudgeRefusedRegistration(Qualification& checks, const char* registerEntry, long result);
// What the events check saw of the deregistration.
struct Deregistration {
    long result = 0;
    double ms = 0;
    bool inFlight = false;    // a callback was inside while it ran
    bool waited = false;      // it returned only once that callback had
    bool simulator = false;   // events came through a simulator's control export
};
// After a registration that answered 0: a bind event where a simulator (its control prefix) can
// be made to send one, `seconds` of watching, a callback held in flight while `deregister`
// runs, another bind event after it, and a short wait for any late delivery.
Deregistration DriveEvents(EventWatch& watch, const std::string& path, const char* simulatorPrefix, long bind,
                           long unbind, unsigned seconds, const std::function<long()>& deregister);
// events: the deliveries seen from the registration to a while after the deregistration;
// `callingThread` is the thread that makes the library calls (a delivery there fails, with
// `onCaller` as the module's part).
void JudgeEvents(Qualification& checks, const std::vector<EventWatch::Delivery>& deliveries, uint32_t callingThread,
                 const char* callingThreadName, const Deregistration& deregistration, const std::string& onCaller);
// arming: the answers of the arming and of the clearing on `adapter` (none: no adapter to arm).
void JudgeArming(Qualification& checks, std::optional<uint32_t> adapter,
                 const std::optional<std::pair<long, long>>& answers, const char* readBack);
// lifecycle: the library's end, unload and load again; then its threads, against those the
// process had before the first load.
void JudgeLifecycle(Qualification& checks, const std::set<uint32_t>& threadsBefore, const std::string& path,
                    bool mappedAfterEnd, long restarted, long listed, uint32_t count, uint32_t firstCount,
                    const char* what);
// boundary: the entry points out of which an exception came, of `calls` calls.
void JudgeBoundary(Qualification& checks, const std::set<std::string>& thrown, unsigned calls, const char* catcher);

}  // namespace ndctl

#endif
