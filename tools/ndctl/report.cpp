// report.cpp - ndctl's readable and JSON output.
#include "report.h"

#include <cstdio>
#include <io.h>

#include "result_names.h"

namespace ndctl {
namespace {

std::string Hex(long code) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08lX", static_cast<unsigned long>(code));
    return buffer;
}

bool StdoutIsTerminal() { return _isatty(_fileno(stdout)) != 0; }

}  // namespace

std::string DescribeCode(long code) {
    char buffer[64];
    return DescribeResult(code, buffer, sizeof buffer);
}

void Report::Begin(const std::string& command, const std::string& powerTest) {
    document_["command"] = command;
    document_["power_test"] = powerTest;
    document_["steps"] = nlohmann::ordered_json::array();
    document_["events"] = nlohmann::ordered_json::array();
    if (!json_) std::printf("ndctl %s (power test: %s)\n", command.c_str(), powerTest.c_str());
}

long Report::Result(const std::string& step, long code, const nlohmann::ordered_json& outputs) {
    std::lock_guard<std::mutex> lock(mutex_);
    nlohmann::ordered_json entry = {{"step", step}, {"result", code}, {"hex", Hex(code)}};
    const char* name = ResultName(code);
    entry["name"] = name ? nlohmann::ordered_json(name) : nlohmann::ordered_json(nullptr);
    std::string text = DescribeCode(code);
    for (auto it = outputs.begin(); it != outputs.end(); ++it) {
        entry[it.key()] = it.value();
        text += "  " + it.key() + "=" + (it.value().is_string() ? it.value().get<std::string>() : it.value().dump());
    }
    document_["steps"].push_back(entry);
    if (code != 0) failed_ = true;
    Line(step, text);
    return code;
}

void Report::Value(const std::string& step, const nlohmann::ordered_json& value, const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    nlohmann::ordered_json entry = {{"step", step}, {"value", value}, {"text", text}};
    document_["steps"].push_back(entry);
    Line(step, text);
}

void Report::Event(const nlohmann::ordered_json& event, const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    document_["events"].push_back(event);
    if (!json_) {
        if (progressShown_) std::printf("\n");
        progressShown_ = false;
        std::printf("  * %s\n", text.c_str());
        std::fflush(stdout);
    }
}

void Report::Progress(const std::string& text) {
    if (json_ || !StdoutIsTerminal()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    std::printf("\r  %s", text.c_str());
    std::fflush(stdout);
    progressShown_ = true;
}

void Report::EndProgress() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (progressShown_) std::printf("\r%60s\r", "");
    progressShown_ = false;
}

void Report::Line(const std::string& step, const std::string& text) {
    if (json_) return;
    if (progressShown_) std::printf("\r%60s\r", "");
    progressShown_ = false;
    std::printf("  %-28s %s\n", step.c_str(), text.c_str());
    std::fflush(stdout);
}

int Report::Finish(int exitStatus) {
    std::lock_guard<std::mutex> lock(mutex_);
    document_["ok"] = exitStatus == 0;
    document_["exit_status"] = exitStatus;
    if (json_) {
        std::printf("%s\n", document_.dump(2).c_str());
    } else {
        std::printf("%s (exit status %d)\n", exitStatus == 0 ? "ok" : "FAILED", exitStatus);
    }
    std::fflush(stdout);
    return exitStatus;
}

}  // namespace ndctl
