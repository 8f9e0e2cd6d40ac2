// received_stamp.h - the collector's own stamp on each stored record: the full local date and
// time at which it received the line, ISO 8601 with milliseconds and the UTC offset
// ("2027-01-04T23:40:00.123+01:00"), so that a log of several nights and time zones sorts and
// reads without guessing. The module's stamp (time of day only) stays in the record as sent.
#ifndef ZORV_TOOLS_NDLOG_RECEIVED_STAMP_H
#define ZORV_TOOLS_NDLOG_RECEIVED_STAMP_H

#include <cstdint>
#include <string>

namespace ndlog {

// The length of every stamp FormatReceivedStamp makes.
inline constexpr std::size_t kReceivedStampLength = 29;

// A local calendar time with its offset east of UTC, in minutes.
struct ReceivedTime {
    int year, month, day, hour, minute, second, millisecond;
    int offsetMinutes;
};

std::string FormatReceivedStamp(const ReceivedTime& time);

// The time now, from the C runtime's clock and local time zone.
ReceivedTime ReceivedNow();

// The stamp's time as milliseconds since 1970-01-01T00:00:00Z; false when text does not start
// with a stamp of this form.
bool ParseReceivedStamp(const std::string& text, int64_t* utcMilliseconds, ReceivedTime* time);

// The record that --out stores: "<stamp>  <shown line>", a continuation of the shown line
// indented under its text as on the screen, plus the stamp's width.
std::string StoredRecord(const std::string& stamp, const std::string& shown);

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int year, int month, int day);

}  // namespace ndlog

#endif
