// Placeholder until the settings reader lands.
#include "config/settings.h"
namespace netDetect {
ProductSettingsRecord ProductSettings;
void RegInit() {}
}  // namespace netDetect
