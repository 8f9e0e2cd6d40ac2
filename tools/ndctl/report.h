// report.h - what ndctl shows: one readable line per step as it happens on standard output,
// and, with --json or --json-out, one JSON object at the end (its schema is in docs/TOOLS.md):
//   {"tool", "version", "command", "power_test", "ok", "exit_status", "failed_step",
//    "interrupted", "seconds", "notes": [...], "steps": [...], "events": [...]}
// Every step has the same keys: {"step", "result", "name", "hex", "ok", "text", "outputs"}:
// "result" is the unsigned 32-bit result code of a call that gives one (else null), "name"
// and "hex" its name and hexadecimal text, and "outputs" an object whose keys and their types
// are fixed for each step. Every event has {"event", "text", "details"}. The doctor's steps
// are its checks, whose outputs are {"status", "evidence", "details", "remedy", "facts"}.
// Events (bind events, power-test calls) arrive on other threads; the report is locked.
#ifndef ZORV_TOOLS_NDCTL_REPORT_H
#define ZORV_TOOLS_NDCTL_REPORT_H

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace ndctl {

using Json = nlohmann::ordered_json;

// A check's status in its step's outputs, for the doctor's checks and check-library's.
inline constexpr const char* kPass = "pass";
inline constexpr const char* kWarn = "warn";
inline constexpr const char* kFail = "fail";
inline constexpr const char* kNotApplicable = "n/a";

class Report {
public:
    // lines: print the readable lines on standard output. json: where the JSON object goes
    // (the real standard output, a file, both, or none).
    Report(bool lines, std::vector<std::FILE*> json);

    void Begin(const std::string& command, const std::string& powerTest);
    // A call with a result code; a nonzero code fails the step. The outputs are shown as
    // key=value after the code; `hidden` goes into the JSON only; `note` ends the line.
    long Result(const std::string& step, long code, const Json& outputs = Json::object(),
                const Json& hidden = Json::object(), const std::string& note = std::string());
    // A step without a result code: its outputs and the text shown for it.
    void Value(const std::string& step, bool ok, const Json& outputs, const std::string& text);
    // Something that happened outside a step: a bind event, a power-test call.
    void Event(const std::string& event, const Json& details, const std::string& text);
    // A line said before the run begins ("note: ..."), and in the JSON's "notes".
    void Note(const std::string& text);
    // One of the doctor's checks as a step: "pass", "fail" or "n/a" with one line of evidence,
    // lines of detail, and the remedy (a failure's only). `code` is the result code the check
    // rests on, if any (Initialize's); facts are the check's own fixed keys.
    void Check(const std::string& check, const std::string& status, const std::string& evidence,
               const std::vector<std::string>& details, const std::string& remedy, const Json& facts,
               const long* code = nullptr);
    // What the closing line says in place of the first failed step (the doctor's verdict).
    void SetVerdict(const std::string& verdict);
    // A progress line on a terminal (never in JSON, never in a pipe or file).
    void Progress(const std::string& text);
    void EndProgress();
    // The interrupt that ended the run early, as console.h names it.
    void SetInterrupted(const char* how);
    double Seconds() const;
    bool Failed();   // a step failed
    // Prints the closing line and the JSON object, and returns the exit status given.
    int Finish(int exitStatus);

private:
    void Line(const std::string& step, const std::string& text);
    // summary: what the closing line says of the step when it is the first that failed.
    void AddStep(Json step, const std::string& summary);

    bool lines_;
    std::vector<std::FILE*> json_;
    bool terminal_;
    bool progressShown_ = false;
    std::string failedStep_;
    std::string failedText_;
    std::string interrupted_;
    std::string verdict_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::mutex mutex_;
    Json document_ = Json::object();
};

// Readable text of a result code: "ND_E_NO_ADAPTER (0x80040300)", or "0x0000001F".
std::string DescribeCode(long code);

}  // namespace ndctl

#endif
