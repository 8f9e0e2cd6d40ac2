// scan_interval.h - the scan-interval rule that both backends apply before arming Net Detect.
//
// The adapter scans for known networks every `seconds`; an interval is accepted when it lies
// between 10 and 1800 seconds inclusive and is a multiple of 5. The wait period is never
// checked. A rejected interval makes the backend answer ERROR_INVALID_PARAMETER.
#ifndef ZORV_RULES_SCAN_INTERVAL_H
#define ZORV_RULES_SCAN_INTERVAL_H

namespace netDetect {

inline constexpr unsigned kMinScanIntervalSeconds = 10;
inline constexpr unsigned kMaxScanIntervalSeconds = 1800;
inline constexpr unsigned kScanIntervalStepSeconds = 5;

inline constexpr bool IsValidScanInterval(unsigned int seconds) {
    return seconds >= kMinScanIntervalSeconds && seconds <= kMaxScanIntervalSeconds &&
           seconds % kScanIntervalStepSeconds == 0;
}

}  // namespace netDetect

#endif
