// report.h - what ndctl shows: one readable line per step as it happens, or, with --json, one
// JSON object at the end:
//   {"command": "...", "power_test": "...", "steps": [...], "events": [...], "ok": bool,
//    "exit_status": N}
// A step is {"step": NAME, "result": CODE, "name": "ND_E_..." or null, "hex": "0x8004....", and
// the call's outputs by name} for a call with a result code, or {"step": NAME, "value": ...,
// "text": ...} for a call that answers a value.
// Events (bind events, power-test calls) may arrive on other threads; the report is locked.
#ifndef ZORV_TOOLS_NDCTL_REPORT_H
#define ZORV_TOOLS_NDCTL_REPORT_H

#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace ndctl {

class Report {
public:
    explicit Report(bool json) : json_(json) {}

    void Begin(const std::string& command, const std::string& powerTest);
    // A result code with the outputs the call gave (an object, shown as key=value); a nonzero
    // code marks the run as failed.
    long Result(const std::string& step, long code, const nlohmann::ordered_json& outputs = nlohmann::ordered_json::object());
    // A plain value with the text shown for it.
    void Value(const std::string& step, const nlohmann::ordered_json& value, const std::string& text);
    void Fail() { failed_ = true; }
    bool Failed() const { return failed_; }
    // Something that happened outside a step: a bind event, a power-test call.
    void Event(const nlohmann::ordered_json& event, const std::string& text);
    // A progress line on a terminal (never in JSON, never in a pipe).
    void Progress(const std::string& text);
    void EndProgress();
    // Prints the JSON object (with --json) and returns the exit status given.
    int Finish(int exitStatus);

private:
    void Line(const std::string& step, const std::string& text);

    bool json_;
    bool failed_ = false;
    bool progressShown_ = false;
    std::mutex mutex_;
    nlohmann::ordered_json document_ = nlohmann::ordered_json::object();
};

// Readable text of a result code: "ND_E_NO_ADAPTER (0x80040300)", or "0x0000001F".
std::string DescribeCode(long code);

}  // namespace ndctl

#endif
