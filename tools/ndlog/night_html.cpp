// night_html.cpp - writing the night's page.
#include "night_html.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "received_stamp.h"

namespace ndlog {

namespace {

// At full slot width the sizes work together like this: a slot is 14 pixels and a pause takes
// three slots, 42 pixels, however long it lasted. The slot width and kMaxWidth are only wishes for
// Axis, which shrinks the slots when a night has too many marks; lane height and axis height stay
// fixed, so the drawing grows by 34 pixels for each process.
constexpr int kSlot = 14;          // the timeline's room for one moment with marks
constexpr int kMaxWidth = 6000;    // its widest
constexpr int kBreakSlots = 3;     // the room of a pause longer than kPauseMs
constexpr int64_t kPauseMs = 60000;
constexpr int kLabelWidth = 170;   // the lanes' names on the left
constexpr int kLaneHeight = 34;
constexpr int kAxisHeight = 28;

// Works for element text and for attribute values in double quotes. The single quote passes
// through unchanged, so markup that takes escaped text must keep its attributes in double quotes,
// as NightHtml and Row do.
std::string Escape(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 16);
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// A JSON string that is safe inside a <script> element ("<" never appears as itself).
void AppendJsonString(std::string& out, const std::string& text) {
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    for (char c : text) {
        // The unsigned copy matters where char is signed: a UTF-8 byte of 0x80 or more would be
        // negative there, pass the test for control characters and be broken up. As it is, such
        // bytes are copied unchanged.
        const unsigned char b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (b < 0x20 || c == '<' || c == '>' || c == '&') {
            out += "\\u00";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

// "2027-01-04 23:41:38" (with the date only when `date`), in the collector's local time.
std::string ShownTime(int64_t ms, const Night& night, bool date, bool milliseconds) {
    const int64_t local = ms + static_cast<int64_t>(night.offsetMinutes) * 60000;
    // Integer division truncates toward zero, so a negative time needs the shift to round down.
    // With local = -1 the day is -1 and inDay is 86399999, shown as 23:59:59.999; without the
    // shift the clock would get a negative figure.
    int64_t days = local >= 0 ? local / 86400000 : (local - 86399999) / 86400000;
    const int64_t inDay = local - days * 86400000;
    char clock[32];
    // The shorter format leaves the last argument unused, which printf allows, so one argument
    // list serves both forms.
    std::snprintf(clock, sizeof clock, milliseconds ? "%02d:%02d:%02d.%03d" : "%02d:%02d:%02d",
                  static_cast<int>(inDay / 3600000), static_cast<int>(inDay / 60000 % 60),
                  static_cast<int>(inDay / 1000 % 60), static_cast<int>(inDay % 1000));
    // One record without a date stamp makes night.dated false, and then no time on the page
    // carries a date, whatever the caller asks for.
    if (!date || !night.dated) return clock;
    // Civil date from days since 1970 (the inverse of DaysFromCivil).
    days += 719468;
    // The shift makes day 0 the first of March of year 0, so a leap day falls at the end of its
    // counted year and needs no special case. An era is 400 years, 146097 days, and is rounded
    // down like the day above. Traced for day 0 of 1970: 719468 gives era 4, dayOfEra 135080,
    // yearOfEra 369, dayOfYear 306, mp 10, so day 1, month 1.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the counted year that began the March before, so they need
    // one more: 369 + 4 * 400 + 1 = 1970.
    const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %s", year, month, day, clock);
    return text;
}

// The timeline's x axis: every moment that has marks gets a slot for each mark that one lane
// has then, in time order, and a pause of more than kPauseMs between two moments is a break;
// so a night's few busy seconds are as readable as its hours of sleep. Past kMaxWidth the
// slots shrink and marks group.
struct Axis {
    std::vector<int64_t> moments;      // every mark's time, sorted, once
    std::vector<int64_t> slotsBefore;  // for each moment, breaks included
    std::vector<int> breaksBefore;     // for each moment
    std::vector<int64_t> clusters;     // the first moment after each break (and the first)
    // Whole sixteenths let a slot be narrower than a pixel while all positions stay in integer
    // arithmetic, so equal inputs give equal x values.
    int64_t slotSixteenths = kSlot * 16;   // a slot's width in 1/16 pixel
    int width = 0;

    // Three passes of thought in one: count the marks per lane and moment, merge the moments of
    // all lanes, then choose the slot width. Take one lane with one mark at 0 s, two at 1 s and
    // one an hour later: slotsBefore becomes 0, 1, 6, breaksBefore 0, 0, 1, and clusters holds the
    // first and third moment. The total is 7 slots, 8 with the spare one, and the width 8 * 14 +
    // 14 = 126.
    explicit Axis(const Night& night) {
        std::vector<std::pair<int64_t, int>> counted;   // (moment, most marks of one lane then)
        for (const Process& p : night.processes) {
            // Marks of one moment are counted as a run of neighbours, which relies on the
            // process's marks being in time order. The loop has no step of its own: i jumps to the
            // end of the run.
            for (std::size_t i = 0; i < p.marks.size();) {
                std::size_t j = i;
                while (j < p.marks.size() && p.marks[j].at == p.marks[i].at) ++j;
                counted.emplace_back(p.marks[i].at, static_cast<int>(j - i));
                i = j;
            }
        }
        std::sort(counted.begin(), counted.end());
        int64_t slots = 0;
        int breaks = 0;
        for (std::size_t i = 0; i < counted.size(); ++i) {
            if (!moments.empty() && moments.back() == counted[i].first) {
                // The same moment in another lane: the most marks of a lane count.
                const int64_t before = slotsBefore.back();
                // The moment's room is measured from its own start, not added to what is there:
                // with two marks in one lane and three in another, slots goes from 2 to 3, not to
                // 5. Adding would leave gaps that no lane fills.
                slots = std::max(slots, before + counted[i].second);
                continue;
            }
            // The gap is taken between moments of all lanes together, so a break appears only
            // where every process is quiet. A gap of exactly 60000 ms is no break.
            if (moments.empty() || counted[i].first - moments.back() > kPauseMs) {
                if (!moments.empty()) {
                    ++breaks;
                    slots += kBreakSlots;
                }
                clusters.push_back(counted[i].first);
            }
            moments.push_back(counted[i].first);
            slotsBefore.push_back(slots);
            breaksBefore.push_back(breaks);
            slots += counted[i].second;
        }
        // The spare slot also keeps the division below from dividing by zero when the night has no
        // marks.
        ++slots;
        // Up to 428 slots keep the full 14 pixels; 1000 slots get 96000 / 1000 = 96 sixteenths, 6
        // pixels each. The lower limit of 1 keeps the width from becoming 0, which would put every
        // mark on the same x.
        slotSixteenths = std::max<int64_t>(1, std::min<int64_t>(kSlot * 16, kMaxWidth * 16 / slots));
        width = static_cast<int>(slots * slotSixteenths / 16) + kSlot;
    }
    // The x of the k-th mark of a lane at moment `at`.
    int X(int64_t at, int k = 0) const {
        // Meant for a moment that is in the list; a time between two moments gets the place of the
        // later one, and a time after the last gets the right edge. Example at full width:
        // slotsBefore 5 and k = 1 give 6 * 14 + 7 = 91.
        const std::size_t i = static_cast<std::size_t>(std::lower_bound(moments.begin(), moments.end(), at) - moments.begin());
        if (i >= moments.size()) return width;
        return static_cast<int>((slotsBefore[i] + k) * slotSixteenths / 16) + kSlot / 2;
    }
};

// These names are a contract with the rest of the page: they are the CSS classes in kStyle, the
// data-kind attributes and the "kind" in the JSON data. They are written without escaping, so a
// new one must be plain letters and hyphens, and needs its colour in kStyle.
const char* KindClass(MarkKind kind) {
    switch (kind) {
        case MarkKind::Initialize: return "initialize";
        case MarkKind::Uninitialize: return "uninitialize";
        case MarkKind::Arming: return "arming";
        case MarkKind::WakeReason: return "wake";
        case MarkKind::Bind: return "bind";
        case MarkKind::Unbind: return "unbind";
        case MarkKind::DeferredStart: return "deferred-start";
        case MarkKind::DeferredRetry: return "deferred-retry";
        case MarkKind::DeferredDone: return "deferred-done";
        case MarkKind::DeferredFailed: return "deferred-failed";
        case MarkKind::Line: return "line";
        case MarkKind::Ended: return "ended";
    }
    return "line";
}

// Returns raw text: the result and detail come from the log, so the caller must escape it, with
// Escape for a tooltip or AppendJsonString for the data. A plain line replaces its kind's name by
// its level, as in "L3".
std::string MarkLabel(const Mark& mark) {
    std::string label = MarkKindName(mark.kind);
    if (mark.kind == MarkKind::WakeReason) label += std::string(": ") + WakeName(mark.wake);
    if (mark.kind == MarkKind::Line) label = "L" + std::to_string(mark.level);
    if (!mark.result.empty()) label += " " + mark.result;
    if (!mark.detail.empty()) label += " (" + mark.detail + ")";
    return label;
}

// The shape of one mark at (x, y), as SVG.
std::string Shape(const Mark& mark, int x, int y) {
    // Only the outline is written here; colour comes from the class on the surrounding g element.
    // Shapes keep apart by position: Initialize extends to the right of x and Uninitialize to its
    // left, lines of levels 1 to 4 sit above the lane's middle, and deferred steps below it.
    const std::string cx = std::to_string(x), cy = std::to_string(y);
    switch (mark.kind) {
        case MarkKind::Initialize:
            return "<path d=\"M" + cx + " " + std::to_string(y - 9) + "l8 9l-8 9z\"/>";
        case MarkKind::Uninitialize:
            return "<rect x=\"" + std::to_string(x - 7) + "\" y=\"" + std::to_string(y - 7) + "\" width=\"7\" height=\"14\"/>";
        case MarkKind::Arming:
            return "<circle cx=\"" + cx + "\" cy=\"" + cy + "\" r=\"6\"/>";
        case MarkKind::WakeReason:
            return "<path d=\"M" + cx + " " + std::to_string(y - 8) + "l7 8l-7 8l-7 -8z\"/>";
        case MarkKind::Bind:
        case MarkKind::Unbind:
            return "<rect x=\"" + std::to_string(x - 2) + "\" y=\"" + std::to_string(y - 10) + "\" width=\"4\" height=\"20\"/>";
        case MarkKind::Ended:
            return "<path d=\"M" + std::to_string(x - 6) + " " + std::to_string(y - 6) + "l12 12m0 -12l-12 12\"/>";
        case MarkKind::DeferredStart:
        case MarkKind::DeferredRetry:
        case MarkKind::DeferredDone:
        case MarkKind::DeferredFailed:
            return "<rect x=\"" + std::to_string(x - 4) + "\" y=\"" + std::to_string(y + 4) + "\" width=\"8\" height=\"6\"/>";
        case MarkKind::Line:
            break;
    }
    return "<rect x=\"" + std::to_string(x - 1) + "\" y=\"" + std::to_string(y - 12) + "\" width=\"3\" height=\"9\"/>";
}

// The cells must stay in the order of the heading row in NightHtml, since nothing else ties a
// figure to its column. The process name goes in unescaped and must be a decimal id or "all",
// which also selects the bold style; span is escaped here, so callers pass it raw.
void Row(std::string& html, const std::string& process, const Summary& s, const std::string& span) {
    auto cell = [&](const char* figure, unsigned value) {
        html += "<td data-figure=\"" + std::string(figure) + "\">" + std::to_string(value) + "</td>";
    };
    html += "<tr data-process=\"" + process + "\"><th>" + (process == "all" ? "whole log" : "p:" + process) + "</th><td>" +
            Escape(span) + "</td>";
    cell("lines", s.lines);
    cell("initialize", s.initializations);
    cell("uninitialize", s.uninitializations);
    // Summary::armings includes the refused ones, so the two cells split it: 4 armings with 1
    // refused show 3 and 1. The count is unsigned and would wrap if refusals were ever counted
    // without their arming.
    cell("armings", s.armings - s.armingsRefused);
    cell("refused", s.armingsRefused);
    cell("wake-net-detect", s.wakes[static_cast<int>(Wake::NetDetect)]);
    cell("wake-packet", s.wakes[static_cast<int>(Wake::Packet)]);
    cell("wake-none", s.wakes[static_cast<int>(Wake::None)]);
    cell("wake-error", s.wakes[static_cast<int>(Wake::Error)]);
    cell("wake-other", s.wakes[static_cast<int>(Wake::Other)]);
    cell("bind", s.binds);
    cell("unbind", s.unbinds);
    cell("ended-without-uninitialize", s.endedWithoutUninitialize);
    html += "<td class=\"failures\">";
    for (const auto& f : s.failures) {
        html += "<span data-failure=\"" + Escape(f.first) + "\">" + Escape(f.first) + " &times; " + std::to_string(f.second) +
                "</span> ";
    }
    html += "</td></tr>\n";
}

// The selectors depend on names written elsewhere: KindClass for the marks, "l" plus the level for
// lines, "failed" and "group" from the lane loop, and data-process from Row. Renaming one side
// alone loses the style without any error.
const char kStyle[] = R"(
body{font:14px/1.4 sans-serif;margin:16px;color:#222}
h1{font-size:20px;margin:0 0 4px}h2{font-size:16px;margin:20px 0 6px}
.note{background:#fff4d6;border:1px solid #e0b84c;padding:6px 10px;margin:8px 0}
table{border-collapse:collapse}td,th{border:1px solid #ccc;padding:2px 6px;text-align:right}
th{background:#f2f2f2}td.failures{text-align:left}tr[data-process=all]{font-weight:bold}
svg{border:1px solid #ccc;background:#fff}.scroll{overflow-x:auto}svg text{font:11px sans-serif}
.lane-label{fill:#222}.lane-line{stroke:#ddd}.tick{stroke:#ccc}.break{stroke:#999;stroke-dasharray:4 3}
g.m{cursor:pointer}g.m:hover{opacity:.6}g.m.selected>*:not(title){stroke:#000;stroke-width:2}
.initialize{fill:#2e8b2e}.uninitialize{fill:#333}.arming{fill:#2a6fdb}.arming.failed{fill:#d33}
.wake{fill:#e08a00}.wake.failed{fill:#d33}.bind,.unbind{fill:#7a4fc4}
.deferred-start,.deferred-done{fill:#999}.deferred-retry{fill:#e0b84c}.deferred-failed{fill:#d33}
.line{fill:#999}.line.l1{fill:#2a6fdb}.line.l3{fill:#d33}.line.l4{fill:#e0b84c}
.ended path{stroke:#d33;stroke-width:3}.group rect{fill:#fff;stroke:#555}.group.failed rect{stroke:#d33;stroke-width:2}
.group text{fill:#222;text-anchor:middle}
#details{border:1px solid #ccc;padding:6px 10px;min-height:40px;margin-top:8px}
#details pre,pre.unrecognised{background:#f7f7f7;padding:4px;margin:2px 0 8px;overflow-x:auto;font-size:12px}
.legend span{margin-right:14px}.legend svg{border:none;vertical-align:middle}
)";

// Runs at once when it is parsed, so it must come after the timeline, the details box and the
// night-data element. Log text is put in through textContent and so is never read as markup. An
// address ending in #marks=3,4 opens the group with exactly those ids, or else lists those marks
// without selecting a shape. The data-ready attribute is set last, so its presence means that the
// script ran to its end.
const char kScript[] = R"(
(function(){
var data=JSON.parse(document.getElementById('night-data').textContent);
var details=document.getElementById('details');
function show(ids,g){
  details.textContent='';
  var was=document.querySelector('g.m.selected');
  if(was)was.classList.remove('selected');
  if(g)g.classList.add('selected');
  var shown=Math.min(ids.length,data.shown);
  for(var i=0;i<shown;i++){
    var m=data.marks[ids[i]];
    var h=document.createElement('div');
    h.className='mark-head';
    h.setAttribute('data-kind',m.kind);
    h.textContent=m.time+'  p:'+m.process+'  '+m.label;
    var pre=document.createElement('pre');
    pre.textContent=m.lines.map(function(l){return data.lines[l];}).join('\n');
    details.appendChild(h);details.appendChild(pre);
  }
  if(ids.length>shown){var more=document.createElement('div');more.textContent='and '+(ids.length-shown)+' more marks';details.appendChild(more);}
}
document.getElementById('timeline').addEventListener('click',function(e){
  var g=e.target.closest('g.m');
  if(!g)return;
  show(g.getAttribute('data-marks').split(',').map(Number),g);
});
var wanted=/^#marks=([0-9,]+)$/.exec(location.hash);
if(wanted){
  var target=document.querySelector('g.m[data-marks="'+wanted[1]+'"]');
  if(target)target.dispatchEvent(new MouseEvent('click',{bubbles:true}));
  else show(wanted[1].split(',').map(Number).filter(function(i){return i<data.marks.length;}));
}
document.body.setAttribute('data-ready',String(data.marks.length));
})();
)";

}  // namespace

// Builds the page front to back in one string. The lane loop does two jobs: it draws the shapes
// into html and collects the same marks as JSON in a second string, which is written out near the
// end, followed by all records and then the script. The link between the two is the mark's running
// number: a shape carries it in data-marks, and the script uses it as an index into the JSON
// array.
std::string NightHtml(const Night& night, const std::string& title) {
    std::string html;
    // Only an estimate to save reallocations; a wrong guess costs time, not correctness.
    html.reserve(night.lines.size() * 120 + 65536);
    html += "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n<title>" + Escape(title) +
            "</title>\n<style>" + kStyle + "</style></head>\n<body>\n";
    // Kept unescaped, because it is used twice: escaped in the paragraph below, and by Row itself
    // in the table's last line.
    const std::string span = night.lines.empty() ? "no lines"
                                                 : ShownTime(night.first, night, true, false) + " to " +
                                                       ShownTime(night.last, night, true, false);
    html += "<h1>" + Escape(title) + "</h1>\n<p data-figure=\"span\">" + Escape(span) + ", " +
            std::to_string(night.lines.size()) + " records, " + std::to_string(night.processes.size()) +
            " module processes</p>\n";
    if (!night.dated && !night.lines.empty()) {
        html += "<p class=\"note\">Some records carry no collector date stamp (an older collector): their times are the "
                "module's time of day.</p>\n";
    }
    if (night.LevelTooLow()) {
        html += "<p class=\"note\" data-figure=\"level-too-low\">No line of this log is above level " +
                std::to_string(night.mostVerboseLevel) + ": armings and wake reasons are traced at level " +
                std::to_string(kLevelForArmings) + ". Set LoggingLevel " + std::to_string(kLevelForArmings) +
                " under HKLM\\Software\\Halvex\\Zorv\\Always Updated (and run ndlog without --level, or with --level " +
                std::to_string(kLevelForArmings) + ") to see them.</p>\n";
    }

    // The timeline.
    const int lanes = static_cast<int>(night.processes.size());
    // A night without processes still gets the height of one lane, so the drawing is never just
    // the axis.
    const int height = kAxisHeight + std::max(lanes, 1) * kLaneHeight + 4;
    // One axis serves all lanes, which is what puts events of the same moment in different
    // processes under each other.
    const Axis axis(night);
    const int total = kLabelWidth + 20 + axis.width;
    auto xOf = [&](int64_t at, int k = 0) { return kLabelWidth + 10 + axis.X(at, k); };
    html += "<h2>Timeline</h2>\n<div class=\"legend\">"
            "<span><svg width=\"14\" height=\"18\"><path class=\"initialize\" d=\"M3 0l8 9l-8 9z\"/></svg>Initialize</span>"
            "<span><svg width=\"10\" height=\"16\"><rect class=\"uninitialize\" x=\"1\" y=\"1\" width=\"7\" height=\"14\"/></svg>Uninitialize</span>"
            "<span><svg width=\"14\" height=\"14\"><circle class=\"arming\" cx=\"7\" cy=\"7\" r=\"6\"/></svg>arming "
            "(<svg width=\"14\" height=\"14\"><circle class=\"arming failed\" cx=\"7\" cy=\"7\" r=\"6\"/></svg>refused)</span>"
            "<span><svg width=\"16\" height=\"18\"><path class=\"wake\" d=\"M8 1l7 8l-7 8l-7 -8z\"/></svg>wake reason</span>"
            "<span><svg width=\"8\" height=\"20\"><rect class=\"bind\" x=\"2\" y=\"0\" width=\"4\" height=\"20\"/></svg>bind / unbind</span>"
            "<span><svg width=\"10\" height=\"8\"><rect class=\"deferred-start\" x=\"1\" y=\"1\" width=\"8\" height=\"6\"/></svg>deferred initialization</span>"
            "<span><svg width=\"6\" height=\"10\"><rect class=\"line l3\" x=\"1\" y=\"0\" width=\"3\" height=\"9\"/></svg>line of level 1 to 4</span>"
            "<span class=\"ended\"><svg width=\"14\" height=\"14\"><path d=\"M1 1l12 12m0 -12l-12 12\"/></svg>trace ends without Uninitialize</span>"
            "<span><svg width=\"22\" height=\"16\"><g class=\"group\"><rect x=\"1\" y=\"1\" width=\"20\" height=\"14\" rx=\"4\"/></g></svg>marks grouped (click)</span>"
            "</div>\n<p>Events run left to right in their order; a dashed line is a pause of more than a minute, "
            "labelled with the time after it.</p>\n<div class=\"scroll\">";
    html += "<svg id=\"timeline\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(total) + "\" height=\"" +
            std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(total) + " " + std::to_string(height) + "\">\n";
    // Starts at 1 because the first cluster has no pause before it. At full slot width the dashed
    // line stands 21 pixels left of the first mark after the pause, inside the room the axis left
    // free.
    for (std::size_t c = 1; c < axis.clusters.size(); ++c) {
        const int x = xOf(axis.clusters[c]) - static_cast<int>(kBreakSlots * axis.slotSixteenths / 16) / 2;
        html += "<line class=\"break\" x1=\"" + std::to_string(x) + "\" y1=\"" + std::to_string(kAxisHeight - 6) +
                "\" x2=\"" + std::to_string(x) + "\" y2=\"" + std::to_string(height) + "\"/>\n";
    }
    // A time under the first moment, after each break, and wherever there is room.
    int lastLabel = -1000;
    // No day has been labelled yet, so the first label carries its date; later ones carry it only
    // when the local day changes.
    int64_t lastDay = -1;
    for (std::size_t i = 0; i < axis.moments.size(); ++i) {
        const int64_t at = axis.moments[i];
        const int x = xOf(at);
        const bool afterBreak = i == 0 || axis.breaksBefore[i] != axis.breaksBefore[i - 1];
        const int64_t day = (at + static_cast<int64_t>(night.offsetMinutes) * 60000) / 86400000;
        const std::string label = ShownTime(at, night, day != lastDay, true);
        // A label after a break needs only 10 free pixels, others 60, so that the time after a
        // pause is rarely lost. The first label starts at 187; with its date it has 23 characters
        // and ends near 325, so the next is drawn from 335 after a break and from 385 otherwise.
        if (x < lastLabel + (afterBreak ? 10 : 60)) continue;
        lastLabel = x + 6 * static_cast<int>(label.size());   // about 6 pixels a character
        html += "<line class=\"tick\" x1=\"" + std::to_string(x) + "\" y1=\"" + std::to_string(kAxisHeight - 6) + "\" x2=\"" +
                std::to_string(x) + "\" y2=\"" + std::to_string(kAxisHeight) + "\"/><text x=\"" + std::to_string(x) +
                "\" y=\"14\">" + label + "</text>\n";
        // Updated only when a label was drawn: if the first label of a new day is skipped for want
        // of room, the next one drawn still shows the date.
        lastDay = day;
    }
    // The marks' data, for the clicks: every mark in lane order, with its lines.
    std::string marks = "[";
    std::size_t markIndex = 0;
    for (int lane = 0; lane < lanes; ++lane) {
        const Process& p = night.processes[static_cast<std::size_t>(lane)];
        const int y = kAxisHeight + lane * kLaneHeight + kLaneHeight / 2;
        html += "<g class=\"lane\" data-process=\"" + std::to_string(p.id) + "\"><line class=\"lane-line\" x1=\"" +
                std::to_string(kLabelWidth) + "\" y1=\"" + std::to_string(y) + "\" x2=\"" + std::to_string(total - 10) +
                "\" y2=\"" + std::to_string(y) + "\"/><text class=\"lane-label\" x=\"6\" y=\"" + std::to_string(y + 4) +
                "\">p:" + std::to_string(p.id) + "  " + ShownTime(p.first, night, false, false) + "</text>\n";
        std::vector<int> xs(p.marks.size());
        for (std::size_t k = 0, same = 0; k < p.marks.size(); ++k) {
            // Numbers the marks of one moment 0, 1, 2 so that each takes its own slot; Axis
            // reserved enough of them by counting the same runs.
            same = k > 0 && p.marks[k].at == p.marks[k - 1].at ? same + 1 : 0;
            xs[k] = xOf(p.marks[k].at, static_cast<int>(same));
        }
        std::size_t i = 0;
        while (i < p.marks.size()) {
            const int x0 = xs[i];
            std::size_t j = i + 1;
            while (j < p.marks.size() && xs[j] - x0 < kGroupPixels) ++j;
            std::string ids, titles;
            bool failed = false;
            for (std::size_t k = i; k < j; ++k) {
                // While a lane is drawn, markIndex still holds the number of its first mark: after
                // a lane of 5 marks, mark 2 of the next lane gets id 7. The JSON loop that
                // advances markIndex must therefore stay behind the drawing loop.
                ids += (k == i ? "" : ",") + std::to_string(markIndex + k);
                // Only the tooltip is cut, at 30 labels; ids goes on to name every mark. A group
                // of 42 shows 30 labels and "and 12 more".
                if (k - i < 30) titles += (k == i ? "" : "\n") + MarkLabel(p.marks[k]);
                failed = failed || p.marks[k].failed;
            }
            if (j - i > 30) titles += "\nand " + std::to_string(j - i - 30) + " more";
            if (j == i + 1) {
                const Mark& m = p.marks[i];
                html += "<g class=\"m " + std::string(KindClass(m.kind)) + (m.failed ? " failed" : "") +
                        (m.kind == MarkKind::Line ? " l" + std::to_string(m.level) : "") + "\" data-kind=\"" +
                        KindClass(m.kind) + "\" data-result=\"" + Escape(m.result) + "\" data-marks=\"" + ids +
                        "\"><title>" + Escape(titles) + "</title>" + Shape(m, x0, y) + "</g>\n";
            } else {
                std::string kinds;
                for (std::size_t k = i; k < j && k - i < 30; ++k) {
                    const std::string kind = KindClass(p.marks[k].kind);
                    // The spaces around each name make whole words match: without them "bind"
                    // would be found inside "unbind" and "initialize" inside "uninitialize", and
                    // would be left out.
                    if (kinds.find(" " + kind + " ") == std::string::npos) kinds += " " + kind + " ";
                }
                // The box reaches 9 pixels beyond the outer marks. With marks at 200 and 206, xEnd
                // is 215, the box starts at 191 with width 24, and the count is centred at 203.
                const int xEnd = std::max(xs[j - 1], x0) + 9;
                html += "<g class=\"m group" + std::string(failed ? " failed" : "") + "\" data-kind=\"group\" data-kinds=\"" +
                        kinds + "\" data-marks=\"" + ids + "\"><title>" + Escape(titles) + "</title><rect x=\"" +
                        std::to_string(x0 - 9) + "\" y=\"" + std::to_string(y - 9) + "\" width=\"" +
                        std::to_string(xEnd - x0 + 9) + "\" height=\"18\" rx=\"4\"/><text x=\"" +
                        std::to_string((x0 - 9 + xEnd) / 2) + "\" y=\"" + std::to_string(y + 4) + "\">" +
                        std::to_string(j - i) + "</text></g>\n";
            }
            i = j;
        }
        for (const Mark& m : p.marks) {
            // Visits marks in the same lane and mark order as the drawing, which keeps array
            // positions equal to the ids. The number runs on across lanes, so only the very first
            // mark goes without a comma.
            marks += markIndex == 0 ? "{" : ",{";
            marks += "\"process\":" + std::to_string(p.id) + ",\"kind\":\"" + KindClass(m.kind) + "\",\"time\":";
            AppendJsonString(marks, ShownTime(m.at, night, true, true));
            marks += ",\"label\":";
            AppendJsonString(marks, MarkLabel(m));
            marks += ",\"lines\":[";
            for (std::size_t l = 0; l < m.lines.size(); ++l) marks += (l ? "," : "") + std::to_string(m.lines[l]);
            marks += "]}";
            ++markIndex;
        }
        html += "</g>\n";
    }
    marks += "]";
    html += "</svg></div>\n<div id=\"details\">Click a mark or a group to see the trace lines that made it.</div>\n";

    // The summary.
    html += "<h2>Summary</h2>\n<table id=\"summary\"><tr><th>process</th><th>from, to</th><th>lines</th><th>Initialize</th>"
            "<th>Uninitialize</th><th>armed</th><th>arming refused</th><th>woke: Net Detect</th><th>packet</th><th>none</th>"
            "<th>wake error</th><th>other</th><th>bind</th><th>unbind</th><th>ends without Uninitialize</th>"
            "<th>failures by result</th></tr>\n";
    for (const Process& p : night.processes) {
        Row(html, std::to_string(p.id), p.summary,
            ShownTime(p.first, night, true, false) + ", " + ShownTime(p.last, night, false, false));
    }
    Row(html, "all", night.whole, span);
    html += "</table>\n<h2>Each process in a sentence</h2>\n<ul id=\"sentences\">\n";
    for (const Process& p : night.processes) {
        html += "<li data-process=\"" + std::to_string(p.id) + "\"><b>p:" + std::to_string(p.id) + "</b> (" +
                ShownTime(p.first, night, true, false) + "): " + Escape(Sentence(p)) + "</li>\n";
    }
    html += "</ul>\n<h2>Unrecognised lines</h2>\n<p data-figure=\"unrecognised\">" + std::to_string(night.unrecognised.size()) +
            (night.unrecognised.size() == 1 ? " line" : " lines") +
            " not of the collector's form (or a module line it could not read)</p>\n";
    if (!night.unrecognised.empty()) {
        html += "<pre class=\"unrecognised\">";
        // Limits only this visible list; the records beyond 1000 are still in the page's data
        // below.
        const std::size_t shown = std::min<std::size_t>(night.unrecognised.size(), 1000);
        for (std::size_t i = 0; i < shown; ++i) html += Escape(night.lines[night.unrecognised[i]]) + "\n";
        if (shown < night.unrecognised.size()) html += "... and " + std::to_string(night.unrecognised.size() - shown) + " more\n";
        html += "</pre>\n";
    }

    // The data behind the clicks.
    html += "<script id=\"night-data\" type=\"application/json\">{\"shown\":" + std::to_string(kShownMarks) +
            ",\"marks\":" + marks + ",\"lines\":[";
    // Every record is written, in order and even if no mark refers to it, because the marks hold
    // indices into Night::lines; leaving one out would shift all that follow.
    for (std::size_t i = 0; i < night.lines.size(); ++i) {
        if (i) html += ',';
        AppendJsonString(html, night.lines[i]);
    }
    html += "]}</script>\n<script>" + std::string(kScript) + "</script>\n</body></html>\n";
    return html;
}

}  // namespace ndlog
