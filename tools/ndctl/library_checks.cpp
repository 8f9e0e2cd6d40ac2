// library_checks.cpp - the verdicts, timings and event record of ndctl check-library.
#include "library_checks.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include "console.h"
#include "escaped_exception.h"
#include "platform/platform.h"
#include "process_census.h"
#include "wlanlib/tarsk_calls.h"

namespace ndctl {

// Turns what was measured on a vendor library into check results and one closing verdict. The
// Judge functions each take finished measurements, pick the first matching case and report through
// Qualification::Check, which counts the outcome; SetVerdict sums the counts up and so belongs
// after the last check. EventWatch records callbacks under a mutex while the library's threads
// deliver them, and DriveEvents stages a deregistration around it, using a simulator's exports
// when the library has them. A failure also says what the module would do in that situation.
void Qualification::Check(const std::string& name, const char* status, const std::string& evidence,
                          std::vector<std::string> details, const std::string& module, Json facts) {
    ++checks_;
    // Made a string so that the comparisons below go by the text of the status, not by its
    // address.
    const std::string verdict = status;
    if (verdict == kFail) failed_.push_back(name);
    if (verdict == kWarn) ++warned_;
    if (verdict == kNotApplicable) ++notApplicable_;
    // Present in the facts of each check, null unless it failed, so the JSON keeps one shape.
    facts["module"] = verdict == kFail ? Json(module) : Json(nullptr);
    if (verdict == kFail) details.push_back(kModulePrefix + module);
    report_.Check(name, verdict, evidence, details,
                  "give this output to the library's vendor; keep the library version that passes", facts);
}

// The pointer itself is stored for the escaped-exception report, so `name` must stay valid while
// the check runs; a string literal does.
void Qualification::Begin(const char* name) { SetCheckInProgress(name); }

void Qualification::NotApplicable(const std::string& name, const std::string& why) {
    Check(name, kNotApplicable, why, {}, "", Json::object());
}

// Closes a run that cannot go on, so that the report still names each check that was not reached:
// 8 of them, or 9 when arming was asked for. Without this the totals in the verdict would shrink
// unnoticed.
void Qualification::RestNotApplicable(bool arm, const std::string& why) {
    for (const char* check : {"adapter list", "list memory", "support", "wake data", "latency", "events"})
        NotApplicable(check, why);
    if (arm) NotApplicable("arming", why);
    NotApplicable("lifecycle", why);
    NotApplicable("boundary", why);
}

// Without failures the passed count leaves out warnings and skipped checks: 9 checks with 1
// warning and 2 not applicable read "6 of 9 checks passed, 1 with a warning, 2 not applicable".
// With failures their names come first, as in "latency, events (2 of 9 checks failed)", and
// warnings are not mentioned.
void Qualification::SetVerdict() {
    std::string verdict;
    if (failed_.empty()) {
        verdict = std::to_string(checks_ - warned_ - notApplicable_) + " of " + std::to_string(checks_) + " checks passed";
        if (warned_ != 0) verdict += ", " + std::to_string(warned_) + " with a warning";
        if (notApplicable_ != 0) verdict += ", " + std::to_string(notApplicable_) + " not applicable";
    } else {
        for (const std::string& name : failed_) verdict += (verdict.empty() ? "" : ", ") + name;
        verdict += " (" + std::to_string(failed_.size()) + " of " + std::to_string(checks_) + " checks failed)";
    }
    report_.SetVerdict(verdict);
}

// Sorts a copy, so the times stay in the order of the calls. For an even number of calls it takes
// the upper of the two middle values: 1, 2, 3, 4 gives 3. No calls give 0.
double CallTimes::Median() const {
    if (ms.empty()) return 0;
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
}

// The test for empty comes first because max_element would return the end iterator, which must not
// be dereferenced.
double CallTimes::Worst() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }

// One decimal in either unit: 12.34 reads "12.3 ms" and 1500 reads "1.5 s".
std::string Duration(double ms) {
    char text[32];
    if (ms >= 1000) std::snprintf(text, sizeof text, "%.1f s", ms / 1000);
    else std::snprintf(text, sizeof text, "%.1f ms", ms);
    return text;
}

std::string Hex32(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

// Success stays a bare 0; any other code gets its description.
std::string AnswerText(long code) { return code == 0 ? std::string("0") : DescribeCode(code); }

// Runs on whatever thread the library delivers from. The delivery is recorded before any hold, so
// `afterDeregistration` tells how things stood when the callback arrived, and a callback held
// across the deregistration is not counted as late.
void EventWatch::OnEvent(uint32_t code, const void* context) {
    std::unique_lock<std::mutex> lock(mutex_);
    Delivery delivery;
    delivery.code = code;
    delivery.thread = zorv::platform::CurrentThreadId();
    // The registration is expected to pass this object as its context; another pointer coming back
    // shows that the library lost it.
    delivery.contextKept = context == this;
    delivery.afterDeregistration = deregistered_;
    deliveries_.push_back(delivery);
    // The hold is used up under the lock, so it applies to one delivery and those that follow pass
    // straight through.
    if (holdMs_ == 0) return;
    const unsigned hold = holdMs_;
    holdMs_ = 0;
    inside_ = true;
    // Wakes WaitInside, which lets the caller start the deregistration while this callback is
    // still running.
    changed_.notify_all();
    // Stays for the whole time: a deregistration that waits for it is what is being measured.
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(hold));
    lock.lock();
    inside_ = false;
    changed_.notify_all();
}

// Must be called before the event is fired, or the callback may pass before the hold is set.
void EventWatch::HoldNext(unsigned ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    holdMs_ = ms;
}

// True once a held callback is inside. The predicate is checked before waiting, so a callback that
// came in earlier is not missed; false means that the time ran out.
bool EventWatch::WaitInside(unsigned ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return inside_; });
}

bool EventWatch::Inside() {
    std::lock_guard<std::mutex> lock(mutex_);
    return inside_;
}

// To be called right after the deregistration has returned: deliveries that arrive from then on
// are marked late.
void EventWatch::MarkDeregistered() {
    std::lock_guard<std::mutex> lock(mutex_);
    deregistered_ = true;
}

// Returns a copy made under the lock, so the caller can go through it while further events may
// still arrive.
std::vector<EventWatch::Delivery> EventWatch::Deliveries() {
    std::lock_guard<std::mutex> lock(mutex_);
    return deliveries_;
}

// Looks up the prefixed FireEvent export in the mapped library and calls it. A library without
// that export, which is no simulator, gives -1, and DriveEvents takes a negative answer to mean
// just that.
int FireThroughSimulator(const std::string& path, const char* prefix, long code, bool wait) {
    using FireFn = int (*)(long, int);
    auto fire = reinterpret_cast<FireFn>(MappedExport(path, (std::string(prefix) + "FireEvent").c_str()));
    return fire != nullptr ? fire(code, wait ? 1 : 0) : -1;
}

// The wider signed result leaves room for -1 when the export is absent, apart from a true count of
// 0.
long long SimulatorOutstanding(const std::string& path, const char* prefix) {
    using OutstandingFn = unsigned (*)(const char*);
    auto outstanding =
        reinterpret_cast<OutstandingFn>(MappedExport(path, (std::string(prefix) + "Outstanding").c_str()));
    return outstanding != nullptr ? static_cast<long long>(outstanding(nullptr)) : -1;
}

}  // namespace ndctl

namespace ndctl {
namespace {

std::string ThreadText(uint32_t thread) { return std::to_string(thread); }

}  // namespace

// Sorts each entry point into past the limit, slow or neither. One beyond the limit fails the
// check, one merely slow warns, and the details list the worse group first.
void JudgeLatency(Qualification& checks, const std::vector<CallTimes>& all,
                  const std::string& beyondLimit) {
    Json facts = Json::object();
    // Points into `all`, which outlives it. It stays null when no entry point was measured, and
    // the evidence then names no slowest one.
    const CallTimes* slowest = nullptr;
    std::vector<std::string> slow, beyond;
    for (const CallTimes& times : all) {
        // Times are cut, not rounded, to three decimals: 1.23456 becomes 1234 and then 1.234.
        facts[times.entryPoint] = {{"calls", times.ms.size()},
                                   {"median_ms", static_cast<long long>(times.Median() * 1000) / 1000.0},
                                   {"worst_ms", static_cast<long long>(times.Worst() * 1000) / 1000.0},
                                   {"timeouts", times.timeouts}};
        if (slowest == nullptr || times.Worst() > slowest->Worst()) slowest = &times;
        const std::string text = times.entryPoint + ": median " + Duration(times.Median()) + ", worst " +
                                 Duration(times.Worst()) +
                                 (times.timeouts ? ", " + std::to_string(times.timeouts) + " past the limit" : "");
        // A timeout counts as past the limit whatever time was recorded for it. A worst time equal
        // to the limit is past it too, while one equal to the slow mark is not yet slow.
        if (times.timeouts != 0 || times.Worst() >= static_cast<double>(netDetect::kTarskCallTimeoutMs)) {
            beyond.push_back(text);
        } else if (times.Worst() > kSlowCallMs) {
            slow.push_back(text);
        }
    }
    // Wraps the map filled by the loop under "entry_points"; the old value is copied into the new
    // object before it is replaced.
    facts = {{"entry_points", facts},
             {"slow_ms", kSlowCallMs},
             {"limit_ms", netDetect::kTarskCallTimeoutMs}};
    std::size_t calls = 0;
    for (const CallTimes& times : all) calls += times.ms.size();
    std::string evidence = std::to_string(all.size()) + " entry points, " + std::to_string(calls) + " calls";
    if (slowest != nullptr)
        evidence += ": slowest " + slowest->entryPoint + " (median " + Duration(slowest->Median()) + ", worst " +
                    Duration(slowest->Worst()) + ")";
    evidence += "; warn above " + Duration(kSlowCallMs) + ", the limit " + Duration(netDetect::kTarskCallTimeoutMs);
    std::vector<std::string> details = beyond;
    details.insert(details.end(), slow.begin(), slow.end());
    if (!beyond.empty()) {
        checks.Check("latency", kFail, evidence, details, beyondLimit, facts);
    } else if (!slow.empty()) {
        checks.Check("latency", kWarn, evidence, details, "", facts);
    } else {
        checks.Check("latency", kPass, evidence, {}, "", facts);
    }
}

// Stands in for JudgeEvents when the registration itself failed, as there are no deliveries or
// deregistration to judge.
void JudgeRefusedRegistration(Qualification& checks, const char* registerEntry, long result) {
    checks.Check("events", kFail, std::string(registerEntry) + " answers " + DescribeCode(result), {},
                 "it goes on without bind events: after an adapter change it keeps using the adapter it found before",
                 {{"register_result", result}});
}

// Stages the event test in a fixed order: a first event, time for real ones, a callback held in
// flight, the timed deregistration, then one more event that should not arrive. Without a
// simulator just the waiting and the deregistration remain, and `inFlight` and `waited` stay
// false.
Deregistration DriveEvents(EventWatch& watch, const std::string& path, const char* simulatorPrefix, long bind,
                           long unbind, unsigned seconds, const std::function<long()>& deregister) {
    Deregistration seen;
    // The first bind event doubles as the probe for the simulator.
    seen.simulator = FireThroughSimulator(path, simulatorPrefix, bind, true) >= 0;
    // Gives a person time to disable and enable the adapter; going by its name, the wait ends
    // early on an interrupt.
    if (seconds > 0) WaitForInterrupt(seconds * 1000);
    if (seen.simulator) {
        // The hold is set first, then the event is fired without waiting for it; a fire that
        // waited would return only once the callback was over. Only when the callback is seen
        // inside within 2 seconds does the deregistration meet one in flight.
        watch.HoldNext(kHoldMs);
        seen.inFlight = FireThroughSimulator(path, simulatorPrefix, unbind, false) == 0 && watch.WaitInside(2000);
    }
    CallTimes time;
    seen.result = Timed(time, deregister);
    seen.ms = time.Worst();
    // If the held callback has left by the time the deregistration returns, the deregistration is
    // taken to have waited for it. This must be read at once, since the hold runs out by itself a
    // little later.
    seen.waited = seen.inFlight && !watch.Inside();
    // Comes before the last event, so that a delivery of it is recorded as late.
    watch.MarkDeregistered();
    if (seen.simulator) FireThroughSimulator(path, simulatorPrefix, bind, true);
    // Leaves late callbacks a moment to arrive before the caller reads the deliveries.
    WaitForInterrupt(200);
    return seen;
}

// Reports the first problem that applies, in the order of the branches: a callback on the calling
// thread, a late one, a failed deregistration, a lost context. Having no deliveries only warns,
// since nothing was proven either way. The counts for the other problems can still be read from
// the deliveries in the facts.
void JudgeEvents(Qualification& checks, const std::vector<EventWatch::Delivery>& deliveries, uint32_t callingThread,
                 const char* callingThreadName, const Deregistration& deregistration, const std::string& onCaller) {
    const long deregistered = deregistration.result;
    const bool inFlight = deregistration.inFlight;
    const bool waited = deregistration.waited;
    Json list = Json::array();
    // A set, so each thread is named once in the evidence however many events it delivered.
    std::set<uint32_t> threads;
    unsigned onCalling = 0, late = 0, lostContext = 0;
    for (const EventWatch::Delivery& delivery : deliveries) {
        list.push_back({{"code", delivery.code},
                        {"thread", delivery.thread},
                        {"calling_thread", delivery.thread == callingThread},
                        {"after_deregistration", delivery.afterDeregistration},
                        {"context_kept", delivery.contextKept}});
        threads.insert(delivery.thread);
        onCalling += delivery.thread == callingThread ? 1 : 0;
        late += delivery.afterDeregistration ? 1 : 0;
        lostContext += delivery.contextKept ? 0 : 1;
    }
    // "deregistration_waits" is null when no callback was in flight, because false would claim a
    // result that was not tested.
    const Json facts = {{"deliveries", list},
                        {"calling_thread", callingThread},
                        {"deregister_result", deregistered},
                        {"deregister_ms", static_cast<long long>(deregistration.ms * 1000) / 1000.0},
                        {"in_flight_tested", inFlight},
                        {"deregistration_waits", inFlight ? Json(waited) : Json(nullptr)},
                        {"simulator_fired", deregistration.simulator}};
    std::string threadList;
    for (uint32_t thread : threads) threadList += (threadList.empty() ? "" : ", ") + ThreadText(thread);
    // States a registration of 0, so this function is for registrations that succeeded; a refused
    // one goes to JudgeRefusedRegistration.
    std::string evidence = "registration 0; " + std::to_string(deliveries.size()) + " deliveries" +
                           (threads.empty() ? "" : " on thread " + threadList) + " (" + callingThreadName + " " +
                           ThreadText(callingThread) + "); deregistration " + AnswerText(deregistered) + " after " +
                           Duration(deregistration.ms);
    std::vector<std::string> details;
    // Told as a detail only: returning with a callback in flight does not decide the verdict by
    // itself.
    if (inFlight)
        details.push_back(waited ? "the deregistration waits for a callback in flight"
                                 : "the deregistration returns while a callback is still in flight");
    if (onCalling != 0) {
        checks.Check("events", kFail,
                     evidence + "; " + std::to_string(onCalling) + " on " + callingThreadName + ", inside a call",
                     details, onCaller, facts);
    } else if (late != 0) {
        checks.Check("events", kFail, evidence + "; " + std::to_string(late) + " after the deregistration had returned",
                     details,
                     "once the deregistration has returned the module lets the library go (and may be unloaded): a "
                     "later callback reaches a backend being torn down or code no longer mapped, and ends the agent's "
                     "process",
                     facts);
    } else if (deregistered != 0) {
        checks.Check("events", kFail, evidence, details,
                     "it logs the failure and unloads the library all the same: a callback still registered then runs "
                     "into unloaded code",
                     facts);
    } else if (lostContext != 0) {
        checks.Check("events", kFail, evidence + "; the registration's context did not come back", details,
                     "its callback takes the context for its backend object and follows it", facts);
    } else if (deliveries.empty()) {
        details.push_back("no event arrived: watch with --seconds N while the adapter is disabled and enabled, or use --arm");
        checks.Check("events", kWarn, evidence, details, "", facts);
    } else {
        checks.Check("events", kPass, evidence + ": each on a thread of the library's own, none after the deregistration",
                     details, "", facts);
    }
}

// `answers` holds the code of the arming first and that of the clearing second. If either the
// adapter or the answers are absent, the check is reported as not applicable.
void JudgeArming(Qualification& checks, std::optional<uint32_t> adapterId,
                 const std::optional<std::pair<long, long>>& answers, const char* readBack) {
    if (!adapterId || !answers) return checks.NotApplicable("arming", "no adapter to arm");
    const uint32_t adapter = *adapterId;
    const long armed = answers->first;
    const long cleared = answers->second;
    const Json facts = {{"adapter", adapter}, {"wait_period", kArmWaitPeriod}, {"scan_interval", kArmScanInterval},
                        {"arm_result", armed}, {"clear_result", cleared}};
    const std::string evidence = "adapter " + std::to_string(adapter) + ": armed (wait " + std::to_string(kArmWaitPeriod) +
                                 " s, scan " + std::to_string(kArmScanInterval) + " s) " + AnswerText(armed) +
                                 ", cleared " + AnswerText(cleared);
    // The arming is judged before the clearing: when it was refused, the answer to the clearing
    // says little, and one failure is reported instead of two.
    if (armed != 0) {
        checks.Check("arming", kFail, evidence, {readBack}, "ConfigNetDetectFeature answers this code: Net Detect is not armed", facts);
    } else if (cleared != 0) {
        checks.Check("arming", kFail, evidence, {readBack},
                     "ClearNetDetectConfig answers this code and Net Detect stays armed: the machine may wake again", facts);
    } else {
        checks.Check("arming", kPass, evidence, {readBack}, "", facts);
    }
}

// Judges the restart and what stays behind after the unload. `threadsBefore` is the baseline: a
// thread that is not in it counts as left by the library, so it has to be taken before the library
// starts its own.
void JudgeLifecycle(Qualification& checks, const std::set<uint32_t>& threadsBefore, const std::string& path,
                    bool mappedAfterEnd, long restarted, long listed, uint32_t count, uint32_t firstCount,
                    const char* what) {
    // The library's threads may take a moment to end once its end has been asked for.
    std::vector<uint32_t> left;
    // Looks up to 10 times, 100 ms apart, and stops as soon as no thread is left, so a library
    // that ends promptly costs no wait.
    for (int attempt = 0; attempt < 10; ++attempt) {
        // Each look starts afresh; what is judged is the last look, not threads that have ended
        // meanwhile.
        left.clear();
        for (uint32_t thread : ProcessThreads())
            if (threadsBefore.count(thread) == 0) left.push_back(thread);
        if (left.empty()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Asked after the wait for the threads, as a second look beside the caller's earlier
    // `mappedAfterEnd`.
    const bool mappedAtEnd = FileMapped(path);
    Json threads = Json::array();
    std::string threadList;
    for (uint32_t thread : left) {
        threads.push_back(thread);
        threadList += (threadList.empty() ? "" : ", ") + ThreadText(thread);
    }
    const Json facts = {{"restart_result", restarted}, {"list_result", listed}, {"count", count},
                        {"first_count", firstCount}, {"mapped_after_end", mappedAfterEnd},
                        {"mapped_at_end", mappedAtEnd}, {"threads_left", threads}};
    std::string evidence = std::string(what) + ": " + AnswerText(restarted);
    // The list's answer means something only if the restart succeeded, so it is left out
    // otherwise.
    if (restarted == 0) evidence += ", list " + AnswerText(listed) + " with Count " + std::to_string(count);
    evidence += "; after the unload " + std::to_string(left.size()) + " threads left" +
                (left.empty() ? "" : " (" + threadList + ")");
    std::vector<std::string> details;
    if (mappedAfterEnd || mappedAtEnd) details.push_back("the library stays mapped after the module let it go");
    // A failed restart or list outranks threads left behind, and both outrank the warnings. A
    // library that stays mapped warns unless one of these failures applies.
    if (restarted != 0 || listed != 0) {
        checks.Check("lifecycle", kFail, evidence, details,
                     "the agent's Initialize after an Uninitialize fails: the module has neither feature until the "
                     "process restarts",
                     facts);
    } else if (!left.empty()) {
        checks.Check("lifecycle", kFail, evidence, details,
                     "the module unloads the library once it has ended it: a thread of the library's left running "
                     "runs on in the agent's process, and faults once its code is unmapped",
                     facts);
    } else if (!details.empty() || count != firstCount) {
        // A different count after the reload warns and does not fail, as adapters can come and go
        // between the two lists.
        if (count != firstCount) details.push_back("the list after the reload has Count " + std::to_string(count) +
                                                   ", the first had " + std::to_string(firstCount));
        checks.Check("lifecycle", kWarn, evidence, details, "", facts);
    } else {
        checks.Check("lifecycle", kPass, evidence, details, "", facts);
    }
}

// `thrown` is a set of entry point names, so one that threw repeatedly is listed once and the
// names come in sorted order. `calls` is the total number of calls, quoted in the sentence for the
// pass and kept in the facts.
void JudgeBoundary(Qualification& checks, const std::set<std::string>& thrown, unsigned calls, const char* catcher) {
    Json names = Json::array();
    std::string list;
    for (const std::string& name : thrown) {
        names.push_back(name);
        list += (list.empty() ? "" : ", ") + name;
    }
    const Json facts = {{"calls", calls}, {"thrown", names}};
    if (thrown.empty()) {
        checks.Check("boundary", kPass, "no exception came out of " + std::to_string(calls) + " calls", {}, "", facts);
        return;
    }
    checks.Check("boundary", kFail,
                 "an exception came out of " + list + " (" + std::string(catcher) +
                     " caught a string exception: ND_E_EXCEPTION)",
                 {},
                 "it catches a string exception at the call, logs it and answers ND_E_EXCEPTION: the agent's "
                 "operation fails; an exception of any other type, or a structured exception, ends the agent's process",
                 facts);
}

}  // namespace ndctl
