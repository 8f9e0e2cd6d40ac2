// doctor_trace_check.cpp - the doctor's trace check: the sinks the settings turn on, and whether
// a collector serves the log pipe and the module would write to it, by the log layer's own rule.
#include <cstdint>
#include <string>
#include <vector>

#include "console.h"
#include "doctor_run.h"
#include "log/log_pipe.h"
#include "platform/platform.h"

namespace ndctl {

namespace zp = zorv::platform;

// Works out which trace sinks the settings turn on, then joins the log pipe as a client to see who
// serves it. It starts from the LoggingEnabled and LoggingLevel that the settings check left in
// the run, so that check must have run first. The verdict sets the two halves against each other:
// a collector the module refuses, or one that the settings send nothing, fails, while no collector
// at all passes with a hint.
void CheckTrace(DoctorRun& run) {
    const uint32_t sinks = run.loggingEnabled;
    Json facts = {{"logging_enabled", sinks}, {"logging_level", run.loggingLevel}};
    // After an interrupt the pipe is not touched. The remaining facts are filled with empty values
    // so that the JSON object has the same keys as in a full run.
    if (Interruption() != nullptr) {
        facts["sinks"] = Json::array();
        facts["collector"] = "";
        facts["collector_process"] = 0;
        run.Check("trace", kNotApplicable, std::string("skipped: ") + Interruption(), {}, "", facts);
        return;
    }
    std::vector<std::string> on;
    if (sinks != 0) {
        std::vector<std::string> levels;
        // The event log hangs on no bit of its own here: any nonzero LoggingEnabled turns it on
        // for those of the levels 1, 3 and 4 that LoggingLevel reaches. LoggingLevel 3 gives
        // "levels 1, 3"; level 0 gives no event log entry.
        for (uint32_t level : {1u, 3u, 4u})
            if (level <= run.loggingLevel) levels.push_back(std::to_string(level));
        if (!levels.empty()) on.push_back("event log (levels " + Join(levels) + ")");
        // Bits are tested one by one, so LoggingEnabled 3 has bit 2 and lists the log pipe, but
        // neither debugger nor standard output.
        if (sinks & 2) on.push_back("log pipe");
        if (sinks & 4) on.push_back("debugger output");
        if (sinks & 8) on.push_back("standard output");
    }
    facts["sinks"] = Strings(on);
    // Joined as the module joins it, and judged by the module's own rule.
    SetPhase("the look at the log pipe");
    zp::PipeClient pipe;
    // Stays 0, with the collector "none", when the pipe cannot be opened.
    uint32_t server = 0;
    const char* collector = "none";
    std::string account;
    if (pipe.Open(netDetect::kLogPipeName, netDetect::kLogPipeWaitMs)) {
        const netDetect::CollectorJudgement judgement = netDetect::JudgeLogCollector(pipe, &server);
        // Any judgement other than Trusted is shown as refused, whatever its cause.
        collector = judgement == netDetect::CollectorJudgement::Trusted ? "trusted" : "refused";
        // The account only words the evidence; the verdict below rests on the judgement above.
        const zp::PipeServerAccount who = pipe.IdentifyServer(&server);
        account = who == zp::PipeServerAccount::SameUser        ? "the module's own user"
                  : who == zp::PipeServerAccount::LocalSystem   ? "LocalSystem"
                  : who == zp::PipeServerAccount::Administrator ? "an administrator"
                  : who == zp::PipeServerAccount::Other         ? "another user"
                                                                : "an account that cannot be told";
        // Without this addition the account alone could look acceptable and the refusal would have
        // no visible reason.
        if (judgement == netDetect::CollectorJudgement::OwnerRefused)
            account += ", through a pipe whose owner the module does not trust";
        pipe.Close();
    }
    facts["collector"] = collector;
    facts["collector_process"] = server;
    // "no sink" needs a nonzero LoggingEnabled with nothing to show for it, such as LoggingEnabled
    // 1 with LoggingLevel 0.
    const std::string sinkText = sinks == 0 ? "the trace is off (LoggingEnabled 0)"
                                            : "LoggingEnabled " + std::to_string(sinks) + ", LoggingLevel " +
                                                  std::to_string(run.loggingLevel) + ": " +
                                                  (on.empty() ? std::string("no sink") : Join(on));
    const std::string pipeName = netDetect::kLogPipeName;
    // Built in every case but used only by the branches where a collector answered; with none, its
    // process would read 0.
    const std::string served = "a collector (process " + std::to_string(server) + ", " + account + ") serves " + pipeName;
    std::vector<std::string> details;
    if (sinks != 0 && run.loggingLevel < 6)
        details.push_back("LoggingLevel " + std::to_string(run.loggingLevel) +
                          ": why the module refused an arming (such as a scan interval out of range) is traced at "
                          "level 6 only; set LoggingLevel 6 to see it");
    // Compared as strings, since comparing the char pointers would compare addresses and not the
    // words.
    if (std::string(collector) == "refused") {
        run.Check("trace", kFail, sinkText + "; " + served + ", which the module does not trust: it sends it nothing",
                  details,
                  "run the collector as the module process's user, as LocalSystem or from an elevated administrator's "
                  "prompt",
                  facts);
    } else if (std::string(collector) == "trusted" && !(sinks & 2)) {
        // Reached also when LoggingEnabled is 0, as bit 2 is clear then too: a collector is
        // waiting and would receive nothing.
        run.Check("trace", kFail, sinkText + "; " + served + ", but the settings send it nothing", details,
                  std::string("set bit 2 of LoggingEnabled under ") + SettingsKeysText() + " (3, the default, has it)", facts);
    } else if (std::string(collector) == "trusted") {
        run.Check("trace", kPass, sinkText + "; " + served + ": the module writes to it", details, "", facts);
    } else {
        // The hint matters only if the module would use the pipe at all. A missing collector is no
        // fault, so the check still passes.
        if (sinks & 2)
            details.push_back("a module process joins the pipe once, at its first trace: start ndlog before the agent");
        run.Check("trace", kPass, sinkText + "; no collector serves " + pipeName, details, "", facts);
    }
}

}  // namespace ndctl
