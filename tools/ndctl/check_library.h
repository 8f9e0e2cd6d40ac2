// check_library.h - `ndctl check-library`: qualifies a vendor library on this machine. It finds
// the library as the module does (the locator's InstallDir rule, else Broadcom's fixed path),
// or takes --library maker|broadcom|PATH, loads it and drives its entry points directly, as the
// module's layers do: the maker's through the module's own call layer (one call thread in the
// multithreaded COM apartment, the layer's entry-point list and time limits), Broadcom's
// through the module's binding, on this thread. Each assumption the module makes of the
// library is one check (library_checks.h); read-only unless --arm, whose arming is made while
// registered for events, so that an event it brings is seen.
//
// Decisions: a PATH is Broadcom's library when it exports D3OPSInitialize, else the maker's.
// The list memory check judges a simulator of this repository by its own count of what it
// handed out (its journal grows the heap on every call by design) and any other library by the
// heap, which must not grow by half of what the 200 lists held. A thread is the library's when
// it appeared after the load (the system's thread-pool and loader workers aside) and is still
// there once the unload is a second past. Events come
// from one of this repository's simulators through its control export, from any other library
// only while --seconds N runs; none seen is a warning, as is a support answer other than 0 or
// 1 (the module takes it as support). A callback in flight during the deregistration stays
// 300 ms; whether the deregistration waited for it is reported, not judged.
#ifndef ZORV_TOOLS_NDCTL_CHECK_LIBRARY_H
#define ZORV_TOOLS_NDCTL_CHECK_LIBRARY_H

#include <string>

#include "command_line.h"

namespace ndctl {

class Report;
class Qualification;

// Exit status: 0 nothing failed (warnings allowed), 1 a check failed, 3 no library found or it
// does not load.
int RunCheckLibrary(const Invocation& invocation, Report& report);

// The checks of each library, once found; the exit status as above.
int QualifyMakerLibrary(const std::string& path, const Invocation& invocation, Qualification& checks);
int QualifyBroadcomLibrary(const std::string& path, const Invocation& invocation, Qualification& checks);

}  // namespace ndctl

#endif
