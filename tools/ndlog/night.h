// night.h - what a collector log tells of a night, read from its text alone: one lane per
// module process, the marks on it (Initialize, Uninitialize, armings with their outcome, wake
// reasons, bind and unbind, the deferred initialization, every line of levels 1 to 4, a trace
// that ends without Uninitialize), the lines behind each mark, and the figures of the summary.
//
// Decisions:
// - A process is its pipe client's process id, the "p:" field that the collector stores with
//   each line; the module's lines carry no other trace of their process. A process id that the
//   system hands to a later process puts both in one lane.
// - A mark's lines are its own and those of its thread since that thread's previous mark; lines
//   after a process's last mark join that mark. Every line of a record the reader recognises
//   is behind some mark. A record not of the collector's form (or one whose module line the
//   collector could not parse, "?") is unrecognised: counted and listed, never dropped.
// - Arming outcomes: the maker's backend traces no success line, so an arming whose library
//   call went through ("After SetNetDetectState") and whose power test traced no refusal ended
//   with S_OK; its thread's next line, its process's next Uninitialize or arming, or the end of
//   the log tells so. Broadcom's says "Leaving ConfigNetDetectFeature".
// - A trace ends without Uninitialize when an Initialize whose backend started ("Entering
//   Initialize" of either backend after "Performing Library Initialize") and did not fail to
//   load its library has no Uninitialize after it; an Initialize that found no library, or
//   whose library failed, leaves nothing to end. A log of level 4 shows no Initialize: there
//   a process without any Uninitialize line counts.
// - A wake is counted once for readings of the same reason in one process without an arming
//   between them (the agent asks GetWakeReason and WakeByNetDetect about the same wake).
// - Times: the collector's stamp; a record without one (a log of an older collector) has the
//   module's time of day on day 0.
// - Armings and wake reasons are traced at level 6: a log whose lines are all of level 4 or
//   more severe cannot show them, and the report says so (kLevelForArmings).
#ifndef ZORV_TOOLS_NDLOG_NIGHT_H
#define ZORV_TOOLS_NDLOG_NIGHT_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ndlog {

inline constexpr int kLevelForArmings = 6;

enum class MarkKind {
    Initialize,
    Uninitialize,
    Arming,
    WakeReason,
    Bind,
    Unbind,
    DeferredStart,    // the deferred initialization begins
    DeferredRetry,    // an attempt found no adapter list and is retried
    DeferredDone,
    DeferredFailed,
    Line,             // a line of levels 1 to 4 that is no other mark (or lines without a mark)
    Ended,            // the trace ends without Uninitialize: a crash, a kill, or still running
};

enum class Wake { NetDetect, Packet, None, Error, Other };
inline constexpr int kWakeKinds = 5;

struct Mark {
    MarkKind kind = MarkKind::Line;
    int64_t at = 0;               // milliseconds (see the banner)
    int level = 0;                // the most severe level among its own lines
    bool failed = false;          // an arming refused, a failed Uninitialize or deferred step
    std::string result;           // the result's name: "S_OK", "ND_E_DEVICE_POWER_OFF"
    std::string detail;           // the trace text that tells the outcome ("Device power not enabled")
    Wake wake = Wake::None;
    bool backendStarted = false;  // Initialize: a backend began its own (a trace to be ended)
    std::vector<std::size_t> lines;   // indices into Night::lines
};

struct Summary {
    unsigned armings = 0;
    unsigned armingsRefused = 0;
    unsigned wakes[kWakeKinds] = {};
    unsigned initializations = 0;
    unsigned uninitializations = 0;
    unsigned binds = 0;
    unsigned unbinds = 0;
    unsigned deferredFailures = 0;
    unsigned endedWithoutUninitialize = 0;
    unsigned lines = 0;
    std::map<std::string, unsigned> failures;   // by result name
    std::map<std::string, unsigned> refusals;   // refused armings' "NAME (detail)"
    void Add(const Summary& other);
};

struct Process {
    uint32_t id = 0;
    int64_t first = 0, last = 0;
    int mostVerboseLevel = 0;     // the highest level number among its lines
    std::vector<Mark> marks;      // in time order
    Summary summary;
};

struct Night {
    std::vector<std::string> lines;          // every record, as stored
    std::vector<Process> processes;          // in order of first line
    std::vector<std::size_t> unrecognised;   // indices into lines
    Summary whole;
    int64_t first = 0, last = 0;
    bool dated = true;                       // every record had the collector's date stamp
    int offsetMinutes = 0;                   // the first dated record's UTC offset
    int mostVerboseLevel = 0;
    bool LevelTooLow() const { return !lines.empty() && mostVerboseLevel < kLevelForArmings; }
};

// Reads collector logs (in the order given) into a night.
class NightReader {
public:
    NightReader();
    ~NightReader();
    NightReader(const NightReader&) = delete;
    NightReader& operator=(const NightReader&) = delete;

    // One log's whole text.
    void Read(const std::string& text);
    Night Finish();

private:
    struct State;
    State* state_;
};

// "armed 4 times, woke 3 times by Net Detect; one arming refused: ND_E_DEVICE_POWER_OFF
// (Device power not enabled)" and what else the process's summary holds.
std::string Sentence(const Process& process);
const char* MarkKindName(MarkKind kind);
const char* WakeName(Wake wake);

}  // namespace ndlog

#endif
