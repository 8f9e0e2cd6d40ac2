// wake_by_net_detect.h - the one WakeByNetDetect routine that both backends use for slot 8.
//
// It asks the backend's GetWakeReason through the table of operations, so every call makes a
// full wake-reason query with all its library calls and log lines, and answers 1 exactly
// when the reason is ELWA_WAKE_NET_DETECT.
#ifndef ZORV_RULES_WAKE_BY_NET_DETECT_H
#define ZORV_RULES_WAKE_BY_NET_DETECT_H

#include "netdetect/ELWAWLAN.h"

namespace netDetect {

inline int WakeByNetDetectOf(ELWAWLAN& backend) {
    return backend.GetWakeReason() == ELWA_WAKE_NET_DETECT ? 1 : 0;
}

}  // namespace netDetect

#endif
