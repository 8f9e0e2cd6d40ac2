// host_paths.h - how the host build (Linux) places the Windows paths that the module and the
// simulators use. Private to src/platform/ and sim/common (which compile host_paths_posix.cpp).
//
// Every backslash becomes a slash. A drive path "C:\dir\file" lives under the host root, as
// "<root>/C/dir/file" (except Z:, which is the host's own "/", as Wine has it), and the named
// pipe "\\.\pipe\NAME" is the Unix socket "<root>/pipe/<process id>/NAME". Pipes are the
// process's own: in the host build the module and the test serving its pipe always share one
// process, and a name shared by every test of a build directory let the modules of tests
// running beside it join one test's collector (and hold its reader threads). A drive with no separator after
// its colon ("Z:bin\file") is relative to that drive's current directory, as on Windows: the
// process's current directory when it lies on that drive (under "<root>/C" for C:, anywhere
// outside the root's drives for Z:), else the drive's root. The root is the environment
// variable ZORV_HOST_ROOT, else "host-root" beside the running executable (so each build
// directory has its own "C:" and pipes). "\\?\C:\dir\file" is placed as "C:\dir\file". Other
// paths (relative or already absolute) keep their place. File names stay as they are: the
// simulators are built as shared objects named TarskApi.dll and bcmwlapiu.dll, so the module's
// paths need no renaming.
#ifndef ZORV_PLATFORM_HOST_PATHS_H
#define ZORV_PLATFORM_HOST_PATHS_H

#include <cstddef>

namespace zorv::platform::host {

// Writes the host path of `path` to out (size bytes). False, and out empty, when it does not fit.
bool MapPath(const char* path, char* out, std::size_t size);
// The Unix socket path of a named pipe "\\.\pipe\NAME"; false for any other name or when too long.
// Its directory is the last path component's parent, which the server creates.
bool MapPipeName(const char* pipeName, char* out, std::size_t size);
// The host root, without a trailing slash.
const char* Root();

}  // namespace zorv::platform::host

#endif
