// night.cpp - reading collector logs into a night: the records, then the module's trace texts
// that make marks (the texts are the module's own, matched by their fixed part).
#include "night.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "netdetect/ELWAWLAN.h"
#include "received_stamp.h"
#include "result_names.h"

namespace ndlog {

namespace {

constexpr long kInvalidParameter = 87;   // ERROR_INVALID_PARAMETER, the scan interval's refusal

// Falls back to DescribeResult for a code that ResultName does not know. Its text is written to a
// local buffer, so it has to become the returned std::string before this function ends.
std::string NameOf(long code) {
    const char* name = ndctl::ResultName(code);
    if (name) return name;
    char buffer[32];
    return ndctl::DescribeResult(code, buffer, sizeof buffer);
}

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }
bool StartsWith(const std::string& text, const char* start) { return text.rfind(start, 0) == 0; }

// The number after "0x" that follows `after` in text (0 when there is none).
unsigned long HexAfter(const std::string& text, const char* after) {
    // The first occurrence of `after` counts. Base 16 lets strtoul accept the digits with or
    // without a leading "0x", so callers may pass "= " as well as "code=0x".
    std::size_t at = text.find(after);
    if (at == std::string::npos) return 0;
    return std::strtoul(text.c_str() + at + std::char_traits<char>::length(after), nullptr, 16);
}

// One stored record, taken apart.
struct Record {
    // Set only as ParseRecord's last step. While it is false the other fields may be partly filled
    // and must not be used.
    bool recognised = false;
    bool dated = false;
    int offsetMinutes = 0;
    // For a dated record, the time that ParseReceivedStamp gave; otherwise the milliseconds since
    // midnight of the line's own clock. 09:05:03:007 gives 32703007.
    int64_t at = 0;
    uint32_t process = 0;
    std::string thread;
    int level = 0;
    std::string message;
};

// Reads decimal digits from *at and moves *at past them. No digit, or a value above `limit`,
// returns false and leaves *at and *value as they were. The limit is checked after each digit, so
// v cannot overflow with the limits used here: with limit 99, "100" fails at its third digit. A
// sign is not a digit, so a level such as "L-1" makes the record unrecognised.
bool ReadNumber(const std::string& s, std::size_t* at, uint64_t limit, uint64_t* value) {
    std::size_t i = *at;
    uint64_t v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        v = v * 10 + static_cast<unsigned>(s[i] - '0');
        if (v > limit) return false;
        ++i;
    }
    if (i == *at) return false;
    *at = i;
    *value = v;
    return true;
}

// Steps over `text` if it stands exactly at *at, and otherwise leaves *at alone. *at must not be
// beyond s.size(), because compare throws there; at the very end it merely fails to match.
bool Expect(const std::string& s, std::size_t* at, const char* text) {
    const std::size_t length = std::char_traits<char>::length(text);
    if (s.compare(*at, length, text) != 0) return false;
    *at += length;
    return true;
}

// "[<stamp>  ]hh:mm:ss:mmm  p:<pid>  t:0x<hex>  L<level>  <message>"
Record ParseRecord(const std::string& s) {
    Record r;
    std::size_t at = 0;
    ReceivedTime stamp{};
    if (ParseReceivedStamp(s, &r.at, &stamp)) {
        r.dated = true;
        r.offsetMinutes = stamp.offsetMinutes;
        at = kReceivedStampLength;
        // A stamp that is not followed by the two separating spaces leaves the record
        // unrecognised, even though `at` and `dated` are already set.
        if (!Expect(s, &at, "  ")) return r;
    }
    // Left uninitialised: each is read only after the chained conditions below have filled it.
    uint64_t h, m, sec, ms, pid, level;
    if (!(ReadNumber(s, &at, 99, &h) && Expect(s, &at, ":") && ReadNumber(s, &at, 99, &m) && Expect(s, &at, ":") &&
          ReadNumber(s, &at, 99, &sec) && Expect(s, &at, ":") && ReadNumber(s, &at, 999, &ms) &&
          Expect(s, &at, "  p:") && ReadNumber(s, &at, 0xFFFFFFFFu, &pid) && Expect(s, &at, "  t:0x"))) {
        return r;
    }
    const std::size_t threadStart = at;
    while (at < s.size() && std::isxdigit(static_cast<unsigned char>(s[at]))) ++at;
    // At least one hexadecimal digit is required. The thread stays text, since it serves only as a
    // key for ThreadState.
    if (at == threadStart) return r;
    r.thread = s.substr(threadStart, at - threadStart);
    // The limit of 1000000 keeps the later cast to int in range.
    if (!(Expect(s, &at, "  L") && ReadNumber(s, &at, 1000000, &level) && Expect(s, &at, "  "))) return r;
    // The line's own clock is used only when there is no stamp.
    if (!r.dated) r.at = static_cast<int64_t>(((h * 60 + m) * 60 + sec) * 1000 + ms);
    r.process = static_cast<uint32_t>(pid);
    r.level = static_cast<int>(level);
    // Trailing spaces are dropped because Take compares many messages as a whole with ==.
    r.message = s.substr(at);
    while (!r.message.empty() && r.message.back() == ' ') r.message.pop_back();
    r.recognised = true;
    return r;
}

// What the arming of one thread has shown so far.
struct Arming {
    // True from an arming's first line until EndArming resets the whole struct.
    bool open = false;
    bool broadcom = false;
    bool called = false;      // the library call went through ("After SetNetDetectState")
    // Time of the arming's first line. The mark takes this time, not that of the line that ended
    // the arming.
    int64_t at = 0;
    // Indexes into night.lines, beginning with the lines the thread had pending when the arming
    // opened.
    std::vector<std::size_t> lines;
};

// Kept per thread, so that the interleaved lines of two threads do not end up in each other's
// arming or marks.
struct ThreadState {
    std::vector<std::size_t> pending;   // lines since the thread's last mark
    Arming arming;
    long initRefusal = 0;              // what the last init-state line said (Broadcom's arming)
};

struct ProcessState {
    // An index and not a pointer, because night.processes reallocates as it grows. It holds until
    // Finish sorts the processes.
    std::size_t index = 0;             // into processes
    std::unordered_map<std::string, ThreadState> threads;
    // Starts true so that the first wake reason makes a mark of its own. EndArming sets it again,
    // for a refused arming too; a new wake mark clears it.
    bool armedSinceWake = true;
    Wake lastWake = Wake::None;
    // Index into the process's marks, -1 when there is none. Marks are only appended while records
    // are read, so it stays right until FinishProcess sorts them.
    std::ptrdiff_t lastWakeMark = -1;
    std::ptrdiff_t initializeMark = -1;   // the last Initialize, while its outcome is open
};

}  // namespace

// The state machine behind NightReader. TakeText cuts a text into lines, stores each in
// night.lines and hands the recognised ones to Take, which finds the process and thread and turns
// known messages into marks. A line that makes no mark waits in its thread's `pending` and goes to
// the thread's next mark or arming, so marks refer to their lines by index. An arming spans
// several lines and stays open per thread until an outcome line, or a later event, ends it.
// FinishProcess then settles what is open, sorts the marks and completes the summary.
struct NightReader::State {
    Night night;
    std::unordered_map<uint32_t, ProcessState> processes;
    std::ptrdiff_t lastRecord = -1;      // for continuation lines
    bool anyDated = false;

    Process& ProcessOf(ProcessState& ps) { return night.processes[ps.index]; }

    // Appends a mark that takes over the thread's pending lines, followed by `own`. The returned
    // reference is good only until the next mark is added to this process, since the vector may
    // then move its elements.
    Mark& AddMark(ProcessState& ps, ThreadState& ts, MarkKind kind, int64_t at, int level,
                  const std::vector<std::size_t>& own) {
        Process& p = ProcessOf(ps);
        p.marks.emplace_back();
        Mark& mark = p.marks.back();
        mark.kind = kind;
        mark.at = at;
        mark.level = level;
        mark.lines = std::move(ts.pending);
        // A moved-from vector has no guaranteed content, so it is emptied explicitly before new
        // lines are collected in it.
        ts.pending.clear();
        mark.lines.insert(mark.lines.end(), own.begin(), own.end());
        return mark;
    }

    // The arming of this thread is over with `result`.
    void EndArming(ProcessState& ps, ThreadState& ts, long result, const std::string& detail,
                   const std::vector<std::size_t>& own, int level, int64_t at) {
        // The arming is moved out and reset first, so the thread counts as having none open from
        // here on. `arming.open` in the local copy still tells whether there was one; a refusal
        // that came without any arming line takes its time from `at`.
        Arming arming = std::move(ts.arming);
        ts.arming = Arming{};
        std::vector<std::size_t> lines = std::move(arming.lines);
        lines.insert(lines.end(), own.begin(), own.end());
        Mark& mark = AddMark(ps, ts, MarkKind::Arming, arming.open ? arming.at : at, level, lines);
        mark.result = NameOf(result);
        mark.detail = detail;
        // Zero is success; any other result counts as a refusal in FinishProcess.
        mark.failed = result != 0;
        ps.armedSinceWake = true;
    }

    // An open arming whose library call went through, and about which nothing more was said.
    void SettleArming(ProcessState& ps, ThreadState& ts) {
        if (!ts.arming.open) return;
        if (ts.arming.called) {
            // No line closed this arming, so there is no level to copy, and kLevelForArmings
            // stands in for it.
            EndArming(ps, ts, 0, "", {}, kLevelForArmings, ts.arming.at);
        } else {
            EndArming(ps, ts, 0, "no outcome in the trace", {}, kLevelForArmings, ts.arming.at);
            // Replaces the name of result 0 in the mark just added. `failed` stays false, so the
            // summary counts this arming but not as refused.
            ProcessOf(ps).marks.back().result = "outcome unknown";
        }
    }
    void SettleAllArmings(ProcessState& ps) {
        for (auto& entry : ps.threads) SettleArming(ps, entry.second);
    }

    void Wakes(ProcessState& ps, ThreadState& ts, Wake wake, int64_t at, int level, std::size_t line,
               const std::string& detail) {
        Process& p = ProcessOf(ps);
        // The same reason reported again, with no arming ended since, belongs to the same wake:
        // its lines join the earlier mark, whose time, level and detail stay. For example,
        // "code=0xB" from the maker's library gives Packet, and a "Sizes are " line after it gives
        // Packet again, which makes one mark and one counted wake. The reasons may come from
        // different threads, since this state is the process's.
        if (!ps.armedSinceWake && ps.lastWake == wake && ps.lastWakeMark >= 0) {
            Mark& earlier = p.marks[static_cast<std::size_t>(ps.lastWakeMark)];
            earlier.lines.insert(earlier.lines.end(), ts.pending.begin(), ts.pending.end());
            earlier.lines.push_back(line);
            ts.pending.clear();
            return;
        }
        Mark& mark = AddMark(ps, ts, MarkKind::WakeReason, at, level, {line});
        mark.wake = wake;
        mark.detail = detail;
        mark.failed = wake == Wake::Error;
        if (wake == Wake::Error) mark.result = "ELWA_WAKE_ERROR";
        ps.armedSinceWake = false;
        ps.lastWake = wake;
        ps.lastWakeMark = static_cast<std::ptrdiff_t>(p.marks.size() - 1);
    }

    // Code 11 means a packet only in the maker's trace; from Broadcom's library it becomes Other.
    static Wake WakeOfCode(unsigned long code, bool broadcom) {
        if (code == 1) return Wake::NetDetect;
        if (code == 0) return Wake::None;
        if (!broadcom && code == 11) return Wake::Packet;
        return Wake::Other;
    }

    void Take(const Record& r, std::size_t line) {
        auto found = processes.find(r.process);
        if (found == processes.end()) {
            ProcessState fresh;
            // The index is read before emplace_back, so it is that of the new element.
            fresh.index = night.processes.size();
            night.processes.emplace_back();
            night.processes.back().id = r.process;
            night.processes.back().first = r.at;
            found = processes.emplace(r.process, std::move(fresh)).first;
        }
        // References to elements of an unordered_map survive later insertions, so `ps` and `ts`
        // hold for the whole call. `p` points into a vector, but no process is added after this
        // point.
        ProcessState& ps = found->second;
        Process& p = ProcessOf(ps);
        p.last = std::max(p.last, r.at);
        // Minimum and maximum are taken for each record, so records need not arrive in order of
        // time.
        p.first = std::min(p.first, r.at);
        p.mostVerboseLevel = std::max(p.mostVerboseLevel, r.level);
        // Counts records; the continuation lines of a message never reach Take.
        ++p.summary.lines;
        ThreadState& ts = ps.threads[r.thread];
        const std::string& m = r.message;
        const bool brcm = StartsWith(m, "Net Detect BRCM");

        // The arming's own lines.
        if (StartsWith(m, "Net Detect:  Before Wait Period=") || m == "Net Detect BRCM:  In ConfigNetDetectFeature") {
            // A new arming settles the open ones of all threads in the process. This thread's goes
            // first, because its mark must take the pending lines before they are moved into the
            // new arming below.
            SettleArming(ps, ts);
            for (auto& entry : ps.threads) {
                if (&entry.second != &ts) SettleArming(ps, entry.second);
            }
            ts.arming.open = true;
            ts.arming.broadcom = brcm;
            ts.arming.at = r.at;
            ts.arming.lines = std::move(ts.pending);
            ts.pending.clear();
            ts.arming.lines.push_back(line);
            return;
        }
        if (ts.arming.open) {
            if (Has(m, "After SetNetDetectState") || StartsWith(m, "Net Detect BRCM:  Before ") ||
                m == "Net Detect BRCM:  In ConfigNetDetectFeature - Locating Adapter") {
                // Once set, `called` stays set, whatever further lines the arming gets.
                ts.arming.called = ts.arming.called || Has(m, "After SetNetDetectState");
                ts.arming.lines.push_back(line);
                return;
            }
            // From here on, each outcome line closes the arming with its own result. The returns
            // matter: without them the same line would go on to the checks below and could make a
            // second mark.
            if (Has(m, "Device power not enabled")) return EndArming(ps, ts, ND_E_DEVICE_POWER_OFF, "Device power not enabled", {line}, r.level, r.at);
            if (Has(m, "Error in call to power test function")) {
                return EndArming(ps, ts, ND_E_POWER_TEST_FAILED, "Error in call to power test function", {line}, r.level, r.at);
            }
            if (Has(m, "Error Enabling net detect adapter")) {
                return EndArming(ps, ts, ND_E_DRIVER_CALL_FAILED, "Error Enabling net detect adapter", {line}, r.level, r.at);
            }
            if (m == "Net Detect BRCM:  Leaving ConfigNetDetectFeature") return EndArming(ps, ts, 0, "", {line}, r.level, r.at);
            if (Has(m, "Invalid Scan Time")) return EndArming(ps, ts, kInvalidParameter, "Invalid Scan Time", {line}, r.level, r.at);
            if (m == "Net Detect BRCM:  In ConfigNetDetectFeature - No Adapter Supporting ND") {
                return EndArming(ps, ts, ND_E_NO_ADAPTER, "No Adapter Supporting ND", {line}, r.level, r.at);
            }
            if (m == "Net Detect BRCM:  In ConfigNetDetectFeature - Error in Initialization state") {
                // This line does not say why the state was wrong. The reason comes from the last
                // init-state line the thread traced, and is ND_E_NOT_INITIALIZED when there was
                // none.
                const long refusal = ts.initRefusal != 0 ? ts.initRefusal : ND_E_NOT_INITIALIZED;
                return EndArming(ps, ts, refusal, "Error in Initialization state", {line}, r.level, r.at);
            }
            // These lines come before the refusal itself, so they only note the reason in
            // initRefusal and leave the arming open.
            if (ts.arming.broadcom && (Has(m, "Initialization Pending") || Has(m, "Feature not initialized") ||
                                       Has(m, "Defered Initialization Failed"))) {
                ts.initRefusal = Has(m, "Pending") ? ND_E_INIT_PENDING
                                 : Has(m, "Failed") ? ND_E_DEFERRED_INIT_FAILED
                                                    : ND_E_NOT_INITIALIZED;
                ts.arming.lines.push_back(line);
                return;
            }
            // Until its library call went through, everything the thread traces belongs to it
            // (Broadcom's ends with a line of its own in any case).
            if (ts.arming.broadcom || !ts.arming.called) {
                ts.arming.lines.push_back(line);
                // A line of level 1 to 4 also gets a mark of its own, so it is listed both there
                // and in the arming.
                if (r.level >= 1 && r.level <= 4) AddMark(ps, ts, MarkKind::Line, r.at, r.level, {line}).detail = m;
                return;
            }
            // The maker's library traces no closing line on success. The first unrelated line
            // after its call therefore ends the arming with result 0, and is then handled below
            // like any other.
            SettleArming(ps, ts);
        }
        // The maker's refusals of a scan interval come before any arming line.
        if (m == "Net Detect:  Invalid Scan Time") return EndArming(ps, ts, kInvalidParameter, "Invalid Scan Time", {line}, r.level, r.at);
        // No arming is open at this point, so EndArming makes a mark from this line and the
        // thread's pending ones alone.
        if (StartsWith(m, "Net Detect:  Error Disabling RW before enabling B2B")) {
            return EndArming(ps, ts, ND_E_DRIVER_CALL_FAILED, "Error Disabling RW before enabling B2B", {line}, r.level, r.at);
        }

        // Start and stop.
        if (m == "Net Detect ELWAWLAN:  Performing Library Initialize") {
            ++p.summary.initializations;
            AddMark(ps, ts, MarkKind::Initialize, r.at, r.level, {line});
            ps.initializeMark = static_cast<std::ptrdiff_t>(p.marks.size() - 1);
            return;
        }
        // Later lines, from whichever thread, complete the Initialize mark. This block does not
        // return, so the same line still goes through the checks below and is kept there.
        if (ps.initializeMark >= 0) {
            Mark& initialize = p.marks[static_cast<std::size_t>(ps.initializeMark)];
            if (m == "Net Detect:  Entering Initialize" || m == "Net Detect BRCM:  Entering Initialize") {
                // FinishProcess relies on this: an Initialize whose backend never started does not
                // count as a trace left open.
                initialize.backendStarted = true;
                initialize.detail = brcm ? "Broadcom's library" : "the maker's library";
            }
            const char* const failures[] = {"Net Detect:  Error Loading Brisen Library Error=0x",
                                            "Net Detect BRCM:  Error Loading Library = ",
                                            "Net Detect BRCM:  Error During Initialize = ",
                                            "Net Detect BRCM:  Error Locating Adapters = "};
            for (const char* failure : failures) {
                if (!StartsWith(m, failure)) continue;
                initialize.failed = true;
                // Read as hexadecimal after each prefix, whether or not the prefix ends in "0x".
                const unsigned long code = std::strtoul(m.c_str() + std::strlen(failure), nullptr, 16);
                // The trace shows the bits of a signed code: "80070005" becomes -2147024891, the
                // value under which NameOf looks it up.
                initialize.result = NameOf(static_cast<int32_t>(static_cast<uint32_t>(code)));
                // Skips the colon and the two spaces after it, leaving the text from "Error" on.
                initialize.detail = m.substr(m.find(':') + 3);
                ++p.summary.failures["Initialize " + initialize.result];
                // The outcome is known now, so a later failure line no longer overwrites this
                // mark.
                ps.initializeMark = -1;
            }
        }
        if (StartsWith(m, "Net Detect:  return value from Network impl = ")) {
            // Done before the Uninitialize mark is added, so that armings still open on other
            // threads do not outlast it.
            SettleAllArmings(ps);
            // The trace shows the 32-bit code in hexadecimal; the codes are signed 32-bit values.
            const long code = static_cast<int32_t>(static_cast<uint32_t>(HexAfter(m, "= ")));
            ++p.summary.uninitializations;
            Mark& mark = AddMark(ps, ts, MarkKind::Uninitialize, r.at, r.level, {line});
            mark.result = NameOf(code);
            mark.failed = code != 0;
            if (mark.failed) ++p.summary.failures["Uninitialize " + mark.result];
            return;
        }

        // Wake reasons.
        if (StartsWith(m, "Net Detect:  Tarsk Wake Reason code=") || StartsWith(m, "Net Detect BRCM:  BRCM Wake Reason code=")) {
            const unsigned long code = HexAfter(m, "code=0x");
            return Wakes(ps, ts, WakeOfCode(code, brcm), r.at, r.level, line, m.substr(m.find("code=")));
        }
        if (StartsWith(m, "Sizes are ")) return Wakes(ps, ts, Wake::Packet, r.at, r.level, line, "wake packet " + m);
        if (Has(m, "Error retrieving the wake reason") || m == "Could not get wake data from Brisen" ||
            Has(m, "Unable to find an adapter supporting net detect") || StartsWith(m, "Remote Wake:  Wake packet length")) {
            return Wakes(ps, ts, Wake::Error, r.at, r.level, line, m);
        }

        // Adapters bound and unbound.
        if (Has(m, "Received BIND event")) {
            // Binds, unbinds, initializations and uninitializations are counted here as they are
            // read. Armings, wake reasons and deferred failures are counted from the finished
            // marks in FinishProcess; counting one in both places would double it.
            ++p.summary.binds;
            AddMark(ps, ts, MarkKind::Bind, r.at, r.level, {line});
            return;
        }
        if (Has(m, "Received UNBIND event")) {
            ++p.summary.unbinds;
            AddMark(ps, ts, MarkKind::Unbind, r.at, r.level, {line});
            return;
        }

        // The deferred initialization.
        if (m == "Net Detect:  Entering Defered Initialization") {
            AddMark(ps, ts, MarkKind::DeferredStart, r.at, r.level, {line});
            return;
        }
        if (m == "Net Detect:  In Async Initialize Did not get adapter list") {
            AddMark(ps, ts, MarkKind::DeferredRetry, r.at, r.level, {line}).detail = "Did not get adapter list";
            return;
        }
        if (m == "Net Detect:  Successful Defered Initialization") {
            AddMark(ps, ts, MarkKind::DeferredDone, r.at, r.level, {line});
            return;
        }
        const bool iterations = m == "Net Detect:  Error in number of iteration attempts to get a valid adapter list";
        if (iterations || m == "Net Detect:  Failure in thread creation") {
            Mark& mark = AddMark(ps, ts, MarkKind::DeferredFailed, r.at, r.level, {line});
            mark.result = NameOf(iterations ? ND_E_DEFERRED_INIT_FAILED : ND_E_THREAD_CREATE);
            // Drops the 13 characters of "Net Detect:  ". Both messages were matched whole, so
            // they are long enough.
            mark.detail = m.substr(13);
            mark.failed = true;
            return;
        }

        // What no rule above recognised gets a mark of its own at levels 1 to 4; at other levels
        // it waits for the thread's next mark.
        if (r.level >= 1 && r.level <= 4) {
            AddMark(ps, ts, MarkKind::Line, r.at, r.level, {line}).detail = m;
            return;
        }
        ts.pending.push_back(line);
    }

    void TakeText(const std::string& text) {
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            // The last line may lack its line feed and is then taken up to the end of the text.
            if (end == std::string::npos) end = text.size();
            std::string raw = text.substr(start, end - start);
            start = end + 1;
            if (!raw.empty() && raw.back() == '\r') raw.pop_back();
            if (raw.empty()) continue;
            // A continuation of a message of several lines (indented by the collector).
            if (raw[0] == ' ' && lastRecord >= 0) {
                // Appended to the stored record, so the indexes in the marks keep pointing at
                // whole messages. After an unrecognised line lastRecord is -1, and an indented
                // line is then handled as a line of its own.
                night.lines[static_cast<std::size_t>(lastRecord)] += "\n" + raw;
                continue;
            }
            const std::size_t index = night.lines.size();
            // Unrecognised lines are stored too, so an index into night.lines covers all that was
            // kept, in reading order.
            night.lines.push_back(raw);
            const Record r = ParseRecord(raw);
            if (!r.recognised) {
                night.unrecognised.push_back(index);
                lastRecord = -1;
                continue;
            }
            lastRecord = static_cast<std::ptrdiff_t>(index);
            // The offset of the first dated record holds for the whole night.
            if (r.dated && !anyDated) night.offsetMinutes = r.offsetMinutes;
            anyDated = anyDated || r.dated;
            // A single undated record makes this false for good.
            night.dated = night.dated && r.dated;
            night.mostVerboseLevel = std::max(night.mostVerboseLevel, r.level);
            Take(r, index);
        }
    }

    void FinishProcess(ProcessState& ps) {
        // Must come first: settling adds marks and takes the threads' pending lines, both of which
        // are used below.
        SettleAllArmings(ps);
        Process& p = ProcessOf(ps);
        // Lines after a thread's last mark join the process's last mark (or make one of their own).
        std::vector<std::size_t> rest;
        for (auto& entry : ps.threads) rest.insert(rest.end(), entry.second.pending.begin(), entry.second.pending.end());
        // The threads come out of an unordered_map in no set order, so the line indexes are put
        // back into reading order.
        std::sort(rest.begin(), rest.end());
        // An arming is added when it ends but carries the time of its first line, so the marks are
        // not yet in order. Marks of equal time keep the order in which they were added. The
        // indexes lastWakeMark and initializeMark no longer hold after this.
        std::stable_sort(p.marks.begin(), p.marks.end(), [](const Mark& a, const Mark& b) { return a.at < b.at; });
        if (!rest.empty()) {
            if (p.marks.empty()) {
                Mark mark;
                mark.kind = MarkKind::Line;
                mark.at = p.first;
                mark.level = p.mostVerboseLevel;
                mark.detail = "trace lines";
                p.marks.push_back(mark);
            }
            Mark& last = p.marks.back();
            last.lines.insert(last.lines.end(), rest.begin(), rest.end());
        }
        // Whether the trace ends without Uninitialize (see night.h).
        bool open = true;
        for (const Mark& mark : p.marks) {
            // The last Initialize or Uninitialize decides, so this needs the sorted marks. A trace
            // with neither of them stays open.
            if (mark.kind == MarkKind::Initialize) open = mark.backendStarted && !mark.failed;
            if (mark.kind == MarkKind::Uninitialize) open = false;
        }
        if (open) {
            Mark ended;
            ended.kind = MarkKind::Ended;
            ended.at = p.last;
            ended.failed = true;
            ended.detail = "the trace ends without Uninitialize (a crash, a kill, or still running when the log ends)";
            // Points at the last line listed in the mark before it, with 0 as the fallback, so
            // that `lines` is not empty.
            ended.lines.push_back(p.marks.empty() || p.marks.back().lines.empty() ? 0 : p.marks.back().lines.back());
            p.marks.push_back(ended);
            ++p.summary.endedWithoutUninitialize;
        }
        for (Mark& mark : p.marks) {
            // A mark can hold lines of several threads in mixed order. Sorting restores the
            // reading order and is also what std::unique needs to remove repeats.
            std::sort(mark.lines.begin(), mark.lines.end());
            mark.lines.erase(std::unique(mark.lines.begin(), mark.lines.end()), mark.lines.end());
            if (mark.kind == MarkKind::Arming) {
                ++p.summary.armings;
                if (mark.failed) {
                    ++p.summary.armingsRefused;
                    ++p.summary.failures[mark.result];
                    // `failures` is keyed by the result alone, `refusals` by result and detail, so
                    // one result with two different details gives two entries here.
                    ++p.summary.refusals[mark.detail.empty() ? mark.result : mark.result + " (" + mark.detail + ")"];
                }
            } else if (mark.kind == MarkKind::WakeReason) {
                ++p.summary.wakes[static_cast<int>(mark.wake)];
                if (mark.failed) ++p.summary.failures["wake reason " + mark.result];
            } else if (mark.kind == MarkKind::DeferredFailed) {
                ++p.summary.deferredFailures;
                ++p.summary.failures[mark.result];
            }
        }
    }
};

NightReader::NightReader() : state_(new State) {}
// State is complete only in this file, so the destructor that deletes it has to be defined here.
NightReader::~NightReader() { delete state_; }

// May be called for several texts, whose line indexes and open armings carry on from one to the
// next. Each text should end at the end of a line, because a partial last line is taken as
// complete.
void NightReader::Read(const std::string& text) { state_->TakeText(text); }

Night NightReader::Finish() {
    // Has to run before the night is moved out, because FinishProcess writes its marks and counts
    // into state_->night.
    for (auto& entry : state_->processes) state_->FinishProcess(entry.second);
    Night night = std::move(state_->night);
    bool any = false;
    for (const Process& p : night.processes) {
        night.whole.Add(p.summary);
        // The first process sets the range outright; a minimum against the initial value could
        // keep a time that no record has.
        night.first = any ? std::min(night.first, p.first) : p.first;
        night.last = any ? std::max(night.last, p.last) : p.last;
        any = true;
    }
    std::stable_sort(night.processes.begin(), night.processes.end(),
                     [](const Process& a, const Process& b) { return a.first < b.first; });
    delete state_;
    // A fresh state lets the reader be used for another night, with nothing carried over.
    state_ = new State;
    return night;
}

// Adds every counter to its namesake and merges the maps key by key. A counter added to Summary
// has to be added here as well, or night.whole will lack it.
void Summary::Add(const Summary& o) {
    armings += o.armings;
    armingsRefused += o.armingsRefused;
    for (int i = 0; i < kWakeKinds; ++i) wakes[i] += o.wakes[i];
    initializations += o.initializations;
    uninitializations += o.uninitializations;
    binds += o.binds;
    unbinds += o.unbinds;
    deferredFailures += o.deferredFailures;
    endedWithoutUninitialize += o.endedWithoutUninitialize;
    lines += o.lines;
    for (const auto& f : o.failures) failures[f.first] += f.second;
    for (const auto& f : o.refusals) refusals[f.first] += f.second;
}

const char* MarkKindName(MarkKind kind) {
    switch (kind) {
        case MarkKind::Initialize: return "Initialize";
        case MarkKind::Uninitialize: return "Uninitialize";
        case MarkKind::Arming: return "arming";
        case MarkKind::WakeReason: return "wake reason";
        case MarkKind::Bind: return "bind";
        case MarkKind::Unbind: return "unbind";
        case MarkKind::DeferredStart: return "deferred initialization";
        case MarkKind::DeferredRetry: return "deferred attempt failed";
        case MarkKind::DeferredDone: return "deferred initialization done";
        case MarkKind::DeferredFailed: return "deferred initialization failed";
        case MarkKind::Line: return "line";
        case MarkKind::Ended: return "ended without Uninitialize";
    }
    // Reached only for a value that is none of the enumerators.
    return "?";
}

const char* WakeName(Wake wake) {
    switch (wake) {
        case Wake::NetDetect: return "Net Detect";
        case Wake::Packet: return "packet";
        case Wake::None: return "none";
        case Wake::Error: return "error";
        case Wake::Other: return "other";
    }
    return "?";
}

namespace {
std::string Times(unsigned n) {
    if (n == 1) return "once";
    if (n == 2) return "twice";
    return std::to_string(n) + " times";
}
// Count(1, "bind", "binds") gives "one bind", and 0 gives "0 binds".
std::string Count(unsigned n, const char* one, const char* many) {
    return (n == 1 ? std::string("one ") + one : std::to_string(n) + " " + many);
}
}  // namespace

// Collects the parts that apply and joins them with semicolons. Three armings, one of them
// refused, and two Net Detect wakes begin "Armed twice, woke twice by Net Detect; one arming
// refused: ".
std::string Sentence(const Process& process) {
    const Summary& s = process.summary;
    std::vector<std::string> parts;
    std::string first;
    // Cannot wrap below zero, since FinishProcess counts a refused arming in both numbers.
    const unsigned made = s.armings - s.armingsRefused;
    first = made == 0 ? "not armed" : "armed " + Times(made);
    unsigned woke = 0;
    for (int i = 0; i < kWakeKinds; ++i) woke += s.wakes[i];
    if (woke != 0) {
        std::string wakes;
        for (int i = 0; i < kWakeKinds; ++i) {
            if (s.wakes[i] == 0) continue;
            // Wake's values double as indexes into `wakes`, so they must run from 0 to kWakeKinds
            // - 1.
            const Wake w = static_cast<Wake>(i);
            std::string what = w == Wake::Error   ? "wake reason unreadable " + Times(s.wakes[i])
                               : w == Wake::None  ? "no wake reason " + Times(s.wakes[i])
                                                  : "woke " + Times(s.wakes[i]) + " by " + WakeName(w);
            wakes += (wakes.empty() ? "" : ", ") + what;
        }
        first += ", " + wakes;
    }
    parts.push_back(first);
    if (s.armingsRefused != 0) {
        std::string refused = Count(s.armingsRefused, "arming refused", "armings refused") + ": ";
        bool comma = false;
        for (const auto& r : s.refusals) {
            refused += (comma ? ", " : "") + r.first + (r.second > 1 ? " x" + std::to_string(r.second) : "");
            comma = true;
        }
        parts.push_back(refused);
    }
    // As soon as either number is non-zero both are shown, for example "2 binds and 0 unbinds".
    if (s.binds + s.unbinds != 0) {
        parts.push_back(Count(s.binds, "bind", "binds") + " and " + Count(s.unbinds, "unbind", "unbinds"));
    }
    if (s.deferredFailures != 0) parts.push_back(Count(s.deferredFailures, "deferred initialization failed", "deferred initializations failed"));
    if (s.endedWithoutUninitialize != 0) parts.push_back("its trace ends without Uninitialize");
    // Tells the reader that "not armed" may only mean that the log's level was too low to show
    // armings.
    if (process.mostVerboseLevel < kLevelForArmings) {
        parts.push_back("no line above level " + std::to_string(process.mostVerboseLevel) +
                        ": armings and wake reasons need LoggingLevel " + std::to_string(kLevelForArmings));
    }
    std::string sentence;
    for (std::size_t i = 0; i < parts.size(); ++i) sentence += (i == 0 ? "" : "; ") + parts[i];
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    if (!sentence.empty()) sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
    return sentence + ".";
}

}  // namespace ndlog
