// night_html.h - the night as one self-contained HTML page: an SVG timeline with a lane per
// process, the summary table and sentences, the unrecognised lines, and every record behind the
// marks as data of the page (a click on a mark shows its lines). Nothing is fetched: no script,
// style sheet, font or image comes from outside the file, so it reads the same when mailed.
//
// Decisions:
// - The timeline's axis is the order of events: each moment with a mark gets the same room
//   (as many slots as one lane has marks then),
//   and a pause of more than a minute is a dashed break (the time after it is labelled), so the
//   busy seconds around a sleep are as readable as the hours between. Past a width of 6000
//   pixels the room shrinks; marks of a lane closer than kGroupPixels are then drawn as one
//   group with its count, so a log of 100,000 lines draws at most a few hundred shapes per
//   lane; a click on a group lists its marks with their lines (the first kShownMarks).
// - A page opened as "night.html#marks=3,4" shows those marks' lines at once (a link to a
//   mark): it clicks the mark or group of exactly those marks, else shows them.
// - Times are shown in the collector's local time (the first dated record's UTC offset).
// - Every figure and mark carries a data- attribute ("data-figure", "data-kind", "data-result")
//   so that scripts and tests read the page without depending on its looks.
#ifndef ZORV_TOOLS_NDLOG_NIGHT_HTML_H
#define ZORV_TOOLS_NDLOG_NIGHT_HTML_H

#include <string>

#include "night.h"

namespace ndlog {

inline constexpr int kGroupPixels = 10;
inline constexpr int kShownMarks = 200;

// title: what the page's heading names (the logs' file names).
std::string NightHtml(const Night& night, const std::string& title);

}  // namespace ndlog

#endif
