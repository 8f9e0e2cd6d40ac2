// ndlog.cpp - the log collector: serves the product's log pipe and prints every line that a
// module sends, with its time stamp, thread, level and message.
//
// Start it before the program that loads the module: each module process joins the pipe once,
// at its first trace, and drops all of its trace lines for good when no collector serves the
// pipe at that moment. The module sends only what its settings let through: bit 2 of
// LoggingEnabled (on by default) and levels up to LoggingLevel (default 4, errors and
// warnings; 6 for everything).
//
// Exit status: 0 after --seconds or --clients was reached (or never, until it is stopped);
// 2 bad command line; 3 the pipe cannot be served (another collector is running).
#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "log_line.h"
#include "pipe_server.h"

namespace {

const char* const kUsage =
    "usage: ndlog [--level N] [--out FILE] [--seconds N] [--clients N]\n"
    "\n"
    "Serves \\\\.\\pipe\\DWLP_ZORV_IP1 as the product's log collector and prints each line a\n"
    "module sends as: time stamp, thread, level, message. Start it before the program that\n"
    "loads the module: a module process joins the pipe once, at its first trace, and loses its\n"
    "trace for good when no collector is serving then.\n"
    "\n"
    "  --level N    show only lines of level N or more severe (a smaller number; 3 errors,\n"
    "               4 warnings, 6 information)\n"
    "  --out FILE   also append the lines to FILE\n"
    "  --seconds N  stop after N seconds (default: run until stopped)\n"
    "  --clients N  stop when N module processes have come and gone\n"
    "\n"
    "exit status: 0 stopped as asked; 2 bad command line; 3 the pipe cannot be served\n";

struct Options {
    bool filter = false;
    int level = 0;
    std::string out;
    unsigned seconds = 0;
    unsigned clients = 0;
};

bool ParseNumber(const char* text, unsigned* value) {
    if (text == nullptr || *text == '\0' || std::strlen(text) > 9) return false;
    unsigned parsed = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return false;
        parsed = parsed * 10 + static_cast<unsigned>(*c - '0');
    }
    *value = parsed;
    return true;
}

int Usage(const char* message) {
    std::fprintf(stderr, "ndlog: %s\n%s", message, kUsage);
    return 2;
}

class Collector {
public:
    Collector(const Options& options, std::FILE* file) : options_(options), file_(file) {}

    void Data(unsigned client, const char* data, std::size_t size) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> lines;
        splitters_[client].Feed(data, size, &lines);
        for (const std::string& line : lines) Show(line);
    }
    void End(unsigned client) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            std::string rest = splitters_[client].TakeRest();
            if (!rest.empty()) Show(rest);
            splitters_.erase(client);
        }
        ++ended_;
    }
    unsigned Ended() const { return ended_; }

private:
    void Show(const std::string& raw) {
        ndlog::LogLine line = ndlog::ParseLine(raw);
        if (options_.filter && line.parsed && line.level > options_.level) return;
        std::string text = ndlog::FormatLine(line);
        std::printf("%s\n", text.c_str());
        std::fflush(stdout);
        if (file_ != nullptr) {
            std::fprintf(file_, "%s\n", text.c_str());
            std::fflush(file_);
        }
    }

    const Options& options_;
    std::FILE* file_;
    std::mutex mutex_;
    std::map<unsigned, ndlog::LineSplitter> splitters_;
    std::atomic<unsigned> ended_{0};
};

}  // namespace

int main(int argc, char** argv) {
    // Lines end in a bare line feed, also when a script on the other side of a pipe reads them.
    _setmode(_fileno(stdout), _O_BINARY);
    Options options;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        unsigned number = 0;
        if (std::strcmp(arg, "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (std::strcmp(arg, "--level") == 0) {
            if (!ParseNumber(value, &number)) return Usage("--level needs a whole number");
            options.filter = true;
            options.level = static_cast<int>(number);
        } else if (std::strcmp(arg, "--out") == 0) {
            if (value == nullptr || *value == '\0') return Usage("--out needs a file name");
            options.out = value;
        } else if (std::strcmp(arg, "--seconds") == 0) {
            if (!ParseNumber(value, &options.seconds)) return Usage("--seconds needs a whole number");
        } else if (std::strcmp(arg, "--clients") == 0) {
            if (!ParseNumber(value, &options.clients)) return Usage("--clients needs a whole number");
        } else {
            return Usage((std::string("unknown argument ") + arg).c_str());
        }
        ++i;
    }

    std::FILE* file = nullptr;
    if (!options.out.empty() && (file = std::fopen(options.out.c_str(), "ab")) == nullptr) {
        std::fprintf(stderr, "ndlog: cannot write %s\n", options.out.c_str());
        return 2;
    }
    Collector collector(options, file);
    ndlog::PipeServer server([&](unsigned client, const char* data, std::size_t size) { collector.Data(client, data, size); },
                             [&](unsigned client) { collector.End(client); });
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
    std::fflush(stdout);
    if (file != nullptr) std::fflush(file);
    return 0;
}
