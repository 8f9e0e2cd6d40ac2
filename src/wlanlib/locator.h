// locator.h - finds the maker's wireless software through the registry and loads its library.
//
// "SOFTWARE\Halvex\Wireless" value "InstallDir" + "bin\TarskApi.dll" is the library's path.
// IsTarskApiPresent runs on the facade's thread; LoadTarskApi and UnloadTarskApi run only on
// the call thread (wlanlib/call_thread.h). Callers: the facade, the call thread.
#ifndef ZORV_WLANLIB_LOCATOR_H
#define ZORV_WLANLIB_LOCATOR_H

#include "platform/platform.h"

namespace netDetect {

// Reads "InstallDir" of an open key into a buffer from platform::Allocate that the caller
// releases with platform::Free. 0 with *text set; 1011 unreadable; 8 out of memory.
long ReadInstallDir(zorv::platform::RegistryKeyHandle key, char** text);

// True when a file exists at the library's path. Loads nothing.
bool IsTarskApiPresent();

}  // namespace netDetect

#endif
