// settings.cpp - the one process-wide settings record, constant-initialized.
#include "settings/settings.h"

#include <new>

#include "platform/portability.h"

namespace netDetect {

ZORV_CONSTINIT ProductSettingsRecord ProductSettings;

#if defined(ZORV_TESTING)
void testing::ResetProductSettings() {
    // The record is trivially destructible: building it afresh in place restores every
    // initial value, the atomics included.
    new (&ProductSettings) ProductSettingsRecord();
}
#endif

}  // namespace netDetect
