// vendor_library.h - what ndctl can see of the vendor library that the module loaded into its
// process: which one it is and from where (for `status`), and, when it is one of this
// repository's simulators, its control export that fires an adapter event (`watch
// --simulate`, for the demo and the tests).
//
// Apart from check-library (check_library.h), ndctl never calls a vendor library's own entry
// points: the module does that. Here it only asks
// the system which of the two libraries is loaded, by their file names, and looks up the
// simulators' control exports "<prefix>FireEvent" and "<prefix>ReadLastError"
// (sim/common/README.md). When the module found neither library, it retraces the module's
// search (the maker's registry value and the file it names, Broadcom's fixed path) to say
// what was not there.
#ifndef ZORV_TOOLS_NDCTL_VENDOR_LIBRARY_H
#define ZORV_TOOLS_NDCTL_VENDOR_LIBRARY_H

#include <cstddef>
#include <string>
#include <vector>

#include "command_line.h"

namespace ndctl {

enum class VendorLibrary { kNone, kMaker, kBroadcom };

struct LoadedLibrary {
    VendorLibrary which = VendorLibrary::kNone;
    std::string path;           // full path of the file; empty when there is none
    bool loaded = false;        // in the process now (else the file the module would load)
    bool simulator = false;     // one of this repository's simulators (it has their control exports)
    std::string scenarioError;  // a simulator's answer: why it cannot use its scenario; empty: it can
};

// The vendor library loaded in this process; when none is (the module unloads the maker's
// library when its deferred initialization gives up), the file the module chooses, loaded
// here for a moment to ask whether it is a simulator and what its scenario error is.
LoadedLibrary FindVendorLibrary();
const char* VendorLibraryName(VendorLibrary which);
const char* VendorLibraryKind(VendorLibrary which);   // "maker", "broadcom", "none"

// What the module looks for when it chooses its backend, and what is there; "InstallDir" read by
// the module's own reader (wlanlib/tarsk_library.h).
struct VendorSearch {
    std::string makerKey;        // "HKLM\SOFTWARE\Halvex\Wireless"
    bool installDirFound = false;
    std::string installDir;      // the value "InstallDir" as it stands
    std::string makerPath;       // InstallDir + "bin\TarskApi.dll", as the module builds it
    bool makerFound = false;
    bool makerTaken = false;     // found, and InstallDir passes the module's rule: the module loads it
    bool installDirBackslash = true;   // InstallDir ends in a backslash
    std::string intendedPath;    // InstallDir + "\bin\TarskApi.dll" when the backslash is missing
    bool intendedFound = false;
    std::string broadcomPath;
    bool broadcomFound = false;
};

VendorSearch SearchVendorLibraries();

// A library file as the module's loader meets it, for the doctor: there (the module's presence
// test), loads (as the module loads it: what it imports is looked for in its own folder first),
// and which of the given entry points it exports. It is loaded for a moment and let go.
struct LibraryProbe {
    bool there = false;
    bool loads = false;
    std::string loadError;       // the system's reason when it does not load
    std::string missingImport;   // a DLL it imports that is found nowhere the loader looks
    std::vector<bool> exported;  // by the names given
};
LibraryProbe ProbeLibrary(const std::string& path, const char* const* names, std::size_t count);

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
