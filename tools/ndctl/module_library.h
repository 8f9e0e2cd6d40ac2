// module_library.h - ZorvNetDetect.dll, loaded when a run needs it.
//
// ndctl does not import the DLL: a missing or foreign DLL would stop the process before main
// with the system's own message, and --help would not work without it. The run loads it
// with the usual search order (ndctl's own folder first, then the system's folders and PATH)
// and looks up the three exports it calls by name: GetInstance, FreeInstance and Initialize
// (the virtual operations are reached through the instance). The DLL stays loaded for the rest
// of the process.
#ifndef ZORV_TOOLS_NDCTL_MODULE_LIBRARY_H
#define ZORV_TOOLS_NDCTL_MODULE_LIBRARY_H

#include <string>

#include "netdetect/ELWAWLAN.h"

namespace ndctl {

inline constexpr const char* kModuleFileName = "ZorvNetDetect.dll";

struct ModuleLibrary {
    bool loaded = false;
    std::string path;      // where it was found
    std::string error;     // why it could not be used, naming the file
    netDetect::ELWAWLAN* (*getInstance)() = nullptr;
    void (*freeInstance)() = nullptr;
    // ELWAWLAN::Initialize: a member function, called with the instance as its first argument.
    long (*initialize)(netDetect::ELWAWLAN* self, netDetect::PowerTestCallback callback) = nullptr;
};

ModuleLibrary LoadModuleLibrary();

// The system's text for a Windows error code, with the code: "Access denied (Windows error 5)".
// A text with an insert ("Bad EXE format for %1") has each "%1" replaced by `subject` (the
// file the error is about); the text is read without its inserts, so nothing else is expanded.
std::string SystemErrorText(unsigned long error, const std::string& subject = std::string());

// The file version of a DLL or program from its version resource ("1.0.0.0"); empty when it
// has none.
std::string FileVersion(const std::string& path);

}  // namespace ndctl

#endif
