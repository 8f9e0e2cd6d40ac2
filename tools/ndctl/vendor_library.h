// vendor_library.h - what ndctl can see of the vendor library that the module loaded into its
// process: which one it is and from where (for `status`), and, when it is one of this
// repository's simulators, its control export that fires an adapter event (`watch
// --simulate`, for the demo and the tests).
//
// ndctl never calls a vendor library's own entry points: the module does that. It only asks
// the system which of the two libraries is loaded, by their file names, and looks up the
// simulator's "<prefix>FireEvent" control export (sim/common/README.md). This file is ndctl's
// one contact with the Windows API.
#ifndef ZORV_TOOLS_NDCTL_VENDOR_LIBRARY_H
#define ZORV_TOOLS_NDCTL_VENDOR_LIBRARY_H

#include <string>

#include "command_line.h"

namespace ndctl {

enum class VendorLibrary { kNone, kMaker, kBroadcom };

struct LoadedLibrary {
    VendorLibrary which = VendorLibrary::kNone;
    std::string path;      // full path of the loaded file; empty when none is loaded
};

LoadedLibrary FindLoadedVendorLibrary();
const char* VendorLibraryName(VendorLibrary which);

// Fires the event into the loaded simulator, on the simulator's own event thread, and waits
// for its delivery. 0 delivered; 1 the module registered no event callback; -1 no simulator
// with a control export is loaded (a real vendor library, or none).
int FireSimulatedEvent(SimulatedEvent event);

// Frees GetRemoteWakeReason's packet as the module's agent section asks of a GCC-built agent:
// with ucrtbase.dll's free (the module allocates it there), or msvcrt.dll's free when that
// runtime is not loaded in the process.
void FreeWakePacket(void* packet);

}  // namespace ndctl

#endif
