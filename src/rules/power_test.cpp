// power_test.cpp - the agent's power test after arming (power_test.h).
#include "rules/power_test.h"

#include "log/trace.h"
#include "rules/exception_guard.h"

namespace netDetect {

long RunPowerTest(PowerTestCallback callback, unsigned int argument, const char* function, const char* prefix) {
    if (callback == nullptr) return 0;
    unsigned int powerEnabled = 0;
    if (CallForeign([&] { return callback(argument, &powerEnabled); }) != 0) {
        TraceLog(3, function, "%sError in call to power test function, powerEnabled=%d.\n", prefix,
                 static_cast<int>(powerEnabled));
        return ND_E_POWER_TEST_FAILED;
    }
    if (powerEnabled != 1) {
        TraceLog(6, function, "%sDevice power not enabled \n", prefix);
        return ND_E_DEVICE_POWER_OFF;
    }
    return 0;
}

}  // namespace netDetect
