// report_command.cpp - the report command's files.
#include "report_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "night.h"
#include "night_html.h"

namespace ndlog {

namespace {

// Reads each log whole, feeds them in command-line order to one NightReader, and writes the
// finished night as a page. RunReport returns 0, or 2 at the first file that fails. The page is
// opened only after all logs were read, so an unreadable log leaves an existing page as it was.
bool ReadWhole(const std::string& path, std::string* text) {
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text->append(buffer, got);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

// Accepts both separators; a path without either is returned whole.
std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int RunReport(const Options& options) {
    NightReader reader;
    std::string title = "Night report:";
    for (const std::string& log : options.logs) {
        // Fresh for each log, because ReadWhole appends.
        std::string text;
        if (!ReadWhole(log, &text)) {
            std::fprintf(stderr, "ndlog report: cannot read %s: %s\n", log.c_str(), std::strerror(errno));
            return 2;
        }
        reader.Read(text);
        title += " " + BaseName(log);
    }
    const Night night = reader.Finish();
    const std::string page = NightHtml(night, title);
    errno = 0;
    std::FILE* out = std::fopen(options.out.c_str(), "wb");
    const bool written = out != nullptr && std::fwrite(page.data(), 1, page.size(), out) == page.size();
    // Closes even after a short write. Buffered bytes may reach the file only now, so a failed
    // close counts as a failed write.
    const bool closed = out != nullptr && std::fclose(out) == 0;
    if (!written || !closed) {
        std::fprintf(stderr, "ndlog report: cannot write %s: %s\n", options.out.c_str(), std::strerror(errno));
        return 2;
    }
    std::printf("ndlog report: %s: %zu records, %zu processes, %zu unrecognised\n", options.out.c_str(),
                night.lines.size(), night.processes.size(), night.unrecognised.size());
    return 0;
}

}  // namespace ndlog
