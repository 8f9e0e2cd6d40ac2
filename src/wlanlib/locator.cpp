// Placeholder until the locator lands.
#include "wlanlib/locator.h"
namespace netDetect {
long ReadInstallDir(zorv::platform::RegistryKeyHandle, char**) { return 1011; }
bool IsTarskApiPresent() { return false; }
}  // namespace netDetect
