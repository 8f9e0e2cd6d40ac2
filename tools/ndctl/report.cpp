// report.cpp - ndctl's readable and JSON output.
#include "report.h"

#include <cstdio>

#include "console.h"
#include "result_names.h"

namespace ndctl {
namespace {

// Width of the step name. With the two leading blanks and the one after it, the text starts 31
// characters in; a longer name is not cut but pushes its text to the right.
constexpr int kStepColumn = 28;

// Failure codes such as 0x80040300 are negative as a long; the cast prints their 32 bits as they
// are.
std::string Hex(long code) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08lX", static_cast<unsigned long>(code));
    return buffer;
}

// Strings appear without the quotes that dump() would put around them; other values appear as
// their JSON text.
std::string Shown(const Json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

}  // namespace

std::string DescribeCode(long code) {
    char buffer[64];
    return DescribeResult(code, buffer, sizeof buffer);
}

Report::Report(bool lines, std::vector<std::FILE*> json)
    : lines_(lines), json_(std::move(json)), terminal_(lines && IsTerminal(stdout)) {}

void Report::Begin(const std::string& command, const std::string& powerTest) {
    document_["tool"] = "ndctl";
    document_["version"] = ZORV_VERSION_STRING;
    document_["command"] = command;
    document_["power_test"] = powerTest;
    document_["ok"] = false;
    document_["exit_status"] = 0;
    document_["failed_step"] = nullptr;
    document_["interrupted"] = nullptr;
    document_["seconds"] = 0.0;
    document_["notes"] = Json::array();
    document_["steps"] = Json::array();
    document_["events"] = Json::array();
    if (lines_) std::printf("ndctl %s (power test: %s)\n", command.c_str(), powerTest.c_str());
}

void Report::AddStep(Json step, const std::string& summary) {
    if (!step["ok"].get<bool>() && failedStep_.empty()) {
        failedStep_ = step["step"].get<std::string>();
        // The closing line says FAILED itself: "FAILED at <step>: <what it answered>".
        const std::string marker = "FAILED: ";
        const std::size_t from = summary.compare(0, marker.size(), marker) == 0 ? marker.size() : 0;
        failedText_ = summary.substr(from, summary.find('\n') - from);
    }
    Line(step["step"].get<std::string>(), step["text"].get<std::string>());
    document_["steps"].push_back(std::move(step));
}

// Builds the shown text and the JSON step from the same data: code 0 with the output count=2 reads
// "S_OK (0x00000000)  count=2". Hidden outputs are merged last, so a key present in both takes the
// hidden value in the JSON. The code is handed back unchanged for the caller to act on.
long Report::Result(const std::string& step, long code, const Json& outputs, const Json& hidden,
                    const std::string& note) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string text = DescribeCode(code);
    Json all = Json::object();
    for (auto it = outputs.begin(); it != outputs.end(); ++it) {
        all[it.key()] = it.value();
        text += "  " + it.key() + "=" + Shown(it.value());
    }
    for (auto it = hidden.begin(); it != hidden.end(); ++it) all[it.key()] = it.value();
    if (!note.empty()) text += "  " + note;
    const char* name = ResultName(code);
    AddStep({{"step", step},
             {"result", static_cast<unsigned long>(code) & 0xFFFFFFFFul},
             {"name", name ? Json(name) : Json(nullptr)},
             {"hex", Hex(code)},
             {"ok", code == 0},
             {"text", text},
             {"outputs", all}},
            DescribeCode(code));
    return code;
}

// The three code keys are null rather than absent, so that every step keeps the same set of keys.
void Report::Value(const std::string& step, bool ok, const Json& outputs, const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    AddStep({{"step", step},
             {"result", nullptr},
             {"name", nullptr},
             {"hex", nullptr},
             {"ok", ok},
             {"text", text},
             {"outputs", outputs}},
            text);
}

void Report::Event(const std::string& event, const Json& details, const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    document_["events"].push_back({{"event", event}, {"text", text}, {"details", details}});
    // The event is already in the document at this point, so a run without readable lines still
    // reports it in the JSON.
    if (!lines_) return;
    // A progress line has no line break of its own; this ends it and leaves it visible, where Line
    // wipes it instead.
    if (progressShown_) std::printf("\n");
    progressShown_ = false;
    std::printf("  * %s\n", text.c_str());
    std::fflush(stdout);
}

void Report::Note(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    document_["notes"].push_back(text);
    if (!lines_) return;
    std::printf("note: %s\n", text.c_str());
    std::fflush(stdout);
}

void Report::Check(const std::string& check, const std::string& status, const std::string& evidence,
                   const std::vector<std::string>& details, const std::string& remedy, const Json& facts,
                   const long* code) {
    std::lock_guard<std::mutex> lock(mutex_);
    const bool failed = status == "fail";
    char shown[8];
    std::snprintf(shown, sizeof shown, "%-4s  ", failed ? "FAIL" : status.c_str());
    std::string text = shown + evidence;
    for (const std::string& detail : details) text += "\n      " + detail;
    if (failed) text += "\n      remedy: " + remedy;
    const char* name = code != nullptr ? ResultName(*code) : nullptr;
    AddStep({{"step", check},
             {"result", code != nullptr ? Json(static_cast<unsigned long>(*code) & 0xFFFFFFFFul) : Json(nullptr)},
             {"name", name != nullptr ? Json(name) : Json(nullptr)},
             {"hex", code != nullptr ? Json(Hex(*code)) : Json(nullptr)},
             {"ok", !failed},
             {"text", text},
             {"outputs",
              {{"status", status},
               {"evidence", evidence},
               {"details", details},
               {"remedy", failed ? Json(remedy) : Json(nullptr)},
               {"facts", facts}}}},
            evidence);
}

void Report::SetVerdict(const std::string& verdict) {
    std::lock_guard<std::mutex> lock(mutex_);
    verdict_ = verdict;
}

void Report::Progress(const std::string& text) {
    if (!terminal_) return;
    std::lock_guard<std::mutex> lock(mutex_);
    // The carriage return rewrites the same line, and the padding to 70 covers what is left of a
    // longer earlier text. With the two blanks that makes the 72 columns that EndProgress and Line
    // blank out.
    std::printf("\r  %-70s", text.c_str());
    std::fflush(stdout);
    progressShown_ = true;
}

void Report::EndProgress() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (progressShown_) std::printf("\r%72s\r", "");
    progressShown_ = false;
}

void Report::SetInterrupted(const char* how) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Null is accepted and ignored, and the first reason given stays.
    if (how != nullptr && interrupted_.empty()) interrupted_ = how;
}

bool Report::Failed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return !failedStep_.empty();
}

// Needs no lock, as start_ does not change after construction; Finish relies on that, since it
// calls this with mutex_ held.
double Report::Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

// Continuation lines of a text (after a line break) line up under its first line.
void Report::Line(const std::string& step, const std::string& text) {
    if (!lines_) return;
    if (progressShown_) std::printf("\r%72s\r", "");
    progressShown_ = false;
    std::size_t start = 0;
    bool first = true;
    // With <=, an empty text still prints one line carrying the step name. For "a\nb" the passes
    // start at 0 and 2, and the next start, 4, is past the size of 3.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::printf("  %-*s %s\n", kStepColumn, first ? step.c_str() : "", text.substr(start, end - start).c_str());
        first = false;
        start = end + 1;
    }
    std::fflush(stdout);
}

int Report::Finish(int exitStatus) {
    std::lock_guard<std::mutex> lock(mutex_);
    const double seconds = Seconds();
    const bool ok = exitStatus == 0;
    document_["ok"] = ok;
    document_["exit_status"] = exitStatus;
    document_["failed_step"] = ok ? Json(nullptr) : Json(failedStep_);
    document_["interrupted"] = interrupted_.empty() ? Json(nullptr) : Json(interrupted_);
    document_["seconds"] = static_cast<double>(static_cast<long long>(seconds * 1000 + 0.5)) / 1000;
    if (lines_) {
        if (ok) {
            std::printf("ok%s%s (exit status 0, %.1f s)\n", verdict_.empty() ? "" : ": ", verdict_.c_str(), seconds);
        } else if (!interrupted_.empty()) {
            std::printf("INTERRUPTED by %s (exit status %d, %.1f s)\n", interrupted_.c_str(), exitStatus, seconds);
        } else if (!verdict_.empty()) {
            std::printf("FAILED: %s (exit status %d, %.1f s)\n", verdict_.c_str(), exitStatus, seconds);
        } else {
            std::printf("FAILED at %s: %s (exit status %d, %.1f s)\n", failedStep_.c_str(), failedText_.c_str(),
                        exitStatus, seconds);
        }
        std::fflush(stdout);
    }
    const std::string text = document_.dump(2) + "\n";
    for (std::FILE* stream : json_) {
        std::fputs(text.c_str(), stream);
        std::fflush(stream);
    }
    return exitStatus;
}

}  // namespace ndctl
