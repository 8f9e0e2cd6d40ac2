// power_test.h - the agent's power test that ends arming Net Detect and configuring Remote
// Wake in both backends: one routine, so that its answers and lines are the same everywhere.
#ifndef ZORV_RULES_POWER_TEST_H
#define ZORV_RULES_POWER_TEST_H

#include "netdetect/ELWAWLAN.h"

namespace netDetect {

// Calls callback(argument, &powerEnabled) when a callback is set: 0 when none is set or it
// reports power enabled (1); ND_E_POWER_TEST_FAILED when it fails (level 3) and
// ND_E_DEVICE_POWER_OFF when it reports anything else (level 6), logged under `function` with
// the caller's line prefix. A string exception out of the callback leaves as this module's own.
long RunPowerTest(PowerTestCallback callback, unsigned int argument, const char* function, const char* prefix);

}  // namespace netDetect

#endif
