// ndlog.cpp - the log collector: serves the product's log pipe and prints every line that a
// module sends, with its time stamp, the sending process, thread, level and message.
//
// With --out, each stored record starts with the collector's own stamp, the full local date and
// time at which it received the line (received_stamp.h); the screen shows the line without it.
//
// Start it before the program that loads the module: each module process joins the pipe once,
// at its first trace, and drops all of its trace lines for good when no collector serves the
// pipe at that moment. The module sends only what its settings let through: bit 2 of
// LoggingEnabled (on by default) and levels up to LoggingLevel (default 4, errors and
// warnings; 6 for everything).
//
// "ndlog report" writes the page of collector logs instead (report_command.h).
//
// Exit status: 0 after --seconds or --clients was reached (or never, until it is stopped);
// 2 bad command line; 3 the pipe cannot be served (another collector is running).
#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "log_line.h"
#include "options.h"
#include "pipe_server.h"
#include "received_stamp.h"
#include "report_command.h"

namespace {

int Refuse(const std::string& reason) {
    std::fputs(ndlog::RefusalText(reason).c_str(), stderr);
    return 2;
}

class Collector {
public:
    Collector(const ndlog::Options& options, std::FILE* file) : options_(options), file_(file) {}

    void Data(const ndlog::Client& client, const char* data, std::size_t size) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> lines;
        splitters_[client.number].Feed(data, size, &lines);
        for (const std::string& line : lines) Show(line, client.processId);
    }
    void End(const ndlog::Client& client) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            std::string rest = splitters_[client.number].TakeRest();
            if (!rest.empty()) Show(rest, client.processId);
            splitters_.erase(client.number);
        }
        ++ended_;
    }
    unsigned Ended() const { return ended_; }

private:
    void Show(const std::string& raw, uint32_t processId) {
        ndlog::LogLine line = ndlog::ParseLine(raw);
        if (options_.filter && line.parsed && (line.level < 0 || static_cast<unsigned>(line.level) > options_.level)) return;
        std::string text = ndlog::FormatLine(line, processId);
        std::printf("%s\n", text.c_str());
        std::fflush(stdout);
        if (file_ != nullptr) {
            const std::string stored = ndlog::StoredRecord(ndlog::FormatReceivedStamp(ndlog::ReceivedNow()), text);
            std::fprintf(file_, "%s\n", stored.c_str());
            std::fflush(file_);
        }
    }

    const ndlog::Options& options_;
    std::FILE* file_;
    std::mutex mutex_;
    std::map<unsigned, ndlog::LineSplitter> splitters_;
    std::atomic<unsigned> ended_{0};
};

}  // namespace

int main(int argc, char** argv) {
    // Lines end in a bare line feed, also when a script on the other side of a pipe reads them.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    const ndlog::CommandLine command = ndlog::ParseCommandLine(argc, argv);
    switch (command.action) {
        case ndlog::CommandLine::Action::Help:
            std::fputs(ndlog::HelpText().c_str(), stdout);
            return 0;
        case ndlog::CommandLine::Action::Version:
            std::printf("ndlog %s\n", ZORV_VERSION_STRING);
            return 0;
        case ndlog::CommandLine::Action::Refuse:
            if (command.report) {
                std::fputs(ndlog::ReportRefusalText(command.error).c_str(), stderr);
                return 2;
            }
            return Refuse(command.error);
        case ndlog::CommandLine::Action::ReportHelp:
            std::fputs(ndlog::ReportHelpText().c_str(), stdout);
            return 0;
        case ndlog::CommandLine::Action::Report:
            return ndlog::RunReport(command.options);
        case ndlog::CommandLine::Action::Run:
            break;
    }
    const ndlog::Options& options = command.options;

    std::FILE* file = nullptr;
    errno = 0;
    if (!options.out.empty() && (file = std::fopen(options.out.c_str(), "ab")) == nullptr) {
        std::fprintf(stderr, "ndlog: cannot write %s: %s\n", options.out.c_str(), std::strerror(errno));
        return 2;
    }
    Collector collector(options, file);
    ndlog::PipeServer server(
        [&](const ndlog::Client& client, const char* data, std::size_t size) { collector.Data(client, data, size); },
        [&](const ndlog::Client& client) { collector.End(client); });
    std::string error;
    if (!server.Start(&error)) {
        std::fprintf(stderr, "ndlog: %s\n", error.c_str());
        return 3;
    }
    server.AcceptInBackground();
    std::fprintf(stderr, "ndlog: serving %s\n", ndlog::kPipeName);
    std::fflush(stderr);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.seconds);
    while ((options.seconds == 0 || std::chrono::steady_clock::now() < deadline) &&
           (options.clients == 0 || collector.Ended() < options.clients)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The reader threads may still be inside the collector: the process ends here, without
    // running the destructors that they would race.
    std::fflush(stdout);
    if (file != nullptr) std::fflush(file);
    std::_Exit(0);
}
