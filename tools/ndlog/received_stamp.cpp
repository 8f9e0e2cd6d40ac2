// received_stamp.cpp - making and reading the collector's ISO 8601 stamps.
#include "received_stamp.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace ndlog {

// Converts between local calendar fields, the fixed-width stamp text and milliseconds since the
// Unix epoch, and lays out a stored record behind its stamp. DaysFromCivil is the common base:
// ReceivedNow uses it to derive the UTC offset and ParseReceivedStamp to get back to UTC. The
// functions share no state of their own.
int64_t DaysFromCivil(int year, int month, int day) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the year's end.
    const int64_t y = static_cast<int64_t>(year) - (month <= 2 ? 1 : 0);
    // Rounds down for negative years too, which keeps yearOfEra within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yearOfEra = y - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 1970-01-01 gives era 4 and dayOfEra 135080; 584388 + 135080 - 719468 is 0.
    return era * 146097 + dayOfEra - 719468;
}

std::string FormatReceivedStamp(const ReceivedTime& t) {
    // The sign is printed separately: -30 must give "-00:30", and -30 / 60 alone would be 0 and
    // lose it.
    const int offset = t.offsetMinutes < 0 ? -t.offsetMinutes : t.offsetMinutes;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second, t.millisecond, t.offsetMinutes < 0 ? '-' : '+', offset / 60,
                  offset % 60);
    return text;
}

ReceivedTime ReceivedNow() {
    const auto now = std::chrono::system_clock::now();
    const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    ReceivedTime t{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                   local.tm_sec, static_cast<int>(ms % 1000), 0};
    // The offset is what the local fields say beyond the UTC seconds (a whole number of minutes).
    const int64_t localSeconds = DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
    t.offsetMinutes = static_cast<int>((localSeconds - static_cast<int64_t>(seconds)) / 60);
    return t;
}

std::string StoredRecord(const std::string& stamp, const std::string& shown) {
    // Stamp width plus the two separating spaces: 31 columns for a 29-character stamp.
    const std::string indent(stamp.size() + 2, ' ');
    std::string record = stamp + "  ";
    for (char c : shown) {
        record += c;
        if (c == '\n') record += indent;
    }
    return record;
}

namespace {
bool Digits(const std::string& s, std::size_t at, std::size_t count, int* value) {
    // Must precede the indexing below; on failure *value stays unchanged.
    if (at + count > s.size()) return false;
    int v = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    *value = v;
    return true;
}
}  // namespace

bool ParseReceivedStamp(const std::string& s, int64_t* utcMilliseconds, ReceivedTime* time) {
    ReceivedTime t{};
    int offsetHours = 0, offsetMinutes = 0;
    // The length test comes first so that the fixed positions up to 28 exist. Longer text is
    // accepted, as a stored record goes on after its stamp.
    if (s.size() < kReceivedStampLength || !Digits(s, 0, 4, &t.year) || s[4] != '-' || !Digits(s, 5, 2, &t.month) ||
        s[7] != '-' || !Digits(s, 8, 2, &t.day) || s[10] != 'T' || !Digits(s, 11, 2, &t.hour) || s[13] != ':' ||
        !Digits(s, 14, 2, &t.minute) || s[16] != ':' || !Digits(s, 17, 2, &t.second) || s[19] != '.' ||
        !Digits(s, 20, 3, &t.millisecond) || (s[23] != '+' && s[23] != '-') || !Digits(s, 24, 2, &offsetHours) ||
        s[26] != ':' || !Digits(s, 27, 2, &offsetMinutes)) {
        return false;
    }
    // Second 60 is let through for a leap second and counts as the start of the next minute.
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 || t.minute > 59 || t.second > 60 ||
        offsetHours > 23 || offsetMinutes > 59) {
        return false;
    }
    // The sign covers hours and minutes together: "-01:30" is -90.
    t.offsetMinutes = (s[23] == '-' ? -1 : 1) * (offsetHours * 60 + offsetMinutes);
    const int64_t localSeconds = DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
    *utcMilliseconds = (localSeconds - t.offsetMinutes * 60) * 1000 + t.millisecond;
    // The caller may pass null here, but not for utcMilliseconds. Neither is written when the
    // stamp is refused.
    if (time) *time = t;
    return true;
}

}  // namespace ndlog
