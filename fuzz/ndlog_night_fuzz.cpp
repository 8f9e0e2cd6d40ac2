// ndlog_night_fuzz.cpp - the report's reading of a collector log and its page: logs made of the
// collector's records (stamps, process and thread fields, the module's texts that make marks)
// mixed with damaged ones, continuations and bytes of any kind. Every mark's lines are records
// of the log, the figures agree with each other, and nothing a line carries closes the page's
// data or script early.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "night.h"
#include "night_html.h"

namespace {

const char* const kPieces[] = {
    "2027-01-05T03:00:07.042+01:00  ", "2027-13-45T99:99:99.999-23:59  ", "03:00:07:041  ", "p:2080  ", "p:4294967296  ",
    "t:0x1A4  ", "L6  ", "L3  ", "L99999999  ", "?  ", "\n", "\r\n", "                               ",
    "Net Detect ELWAWLAN:  Performing Library Initialize", "Net Detect:  return value from Network impl = 80040302",
    "Net Detect:  Before Wait Period=30seconds, Scan Interval = 60seconds", "Net Detect:  After SetNetDetectState",
    "Net Detect:  Device power not enabled", "Net Detect:  Invalid Scan Time", "Net Detect BRCM:  In ConfigNetDetectFeature",
    "Net Detect BRCM:  Leaving ConfigNetDetectFeature", "Net Detect:  Tarsk Wake Reason code=0x", "Sizes are 1 2 3",
    "Net Detect:  Received BIND event", "Net Detect:  Received UNBIND event", "Net Detect:  Entering Defered Initialization",
    "</script><script>", "<!--", "\\u2028", "\xe2\x80\xa8", "&amp;",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    std::string log;
    while (input.remaining_bytes() > 0 && log.size() < 200000) {
        if (input.ConsumeBool()) {
            log += kPieces[input.ConsumeIntegralInRange<std::size_t>(0, sizeof kPieces / sizeof kPieces[0] - 1)];
        } else {
            log += input.ConsumeRandomLengthString(64);
        }
    }
    ndlog::NightReader reader;
    reader.Read(log);
    const ndlog::Night night = reader.Finish();
    unsigned armings = 0;
    for (const ndlog::Process& p : night.processes) {
        for (const ndlog::Mark& m : p.marks) {
            for (std::size_t line : m.lines) {
                if (line >= night.lines.size()) __builtin_trap();
            }
            if (m.kind == ndlog::MarkKind::Arming) ++armings;
        }
    }
    if (armings != night.whole.armings || night.whole.armingsRefused > night.whole.armings) __builtin_trap();
    const std::string page = ndlog::NightHtml(night, "fuzz");
    std::size_t scripts = 0;
    for (std::size_t at = page.find("</script"); at != std::string::npos; at = page.find("</script", at + 1)) ++scripts;
    if (scripts != 2 || page.find("<!--") != std::string::npos) __builtin_trap();
    return 0;
}
