// fuzz_support.h - what the fuzz targets share: a quiet process (standard output, where the
// settings may send every traced line, goes to /dev/null) and the installs of the simulated
// libraries where the module looks for them. Host build only (fuzz/CMakeLists.txt).
#ifndef ZORV_FUZZ_FUZZ_SUPPORT_H
#define ZORV_FUZZ_FUZZ_SUPPORT_H

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/fault_injection.h"
#include "platform/platform.h"

namespace zorv::fuzz {

namespace zt = zorv::platform::testing;

inline void QuietStandardOutput() {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
}

inline void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz set-up failed: %s\n", what);
        std::abort();
    }
}

// Registers the build's bin/TarskApi.dll as the maker's installed library (InstallDir is the
// build directory, spelled whole as the module requires; the module appends "bin\TarskApi.dll");
// returns the library's path.
inline std::string InstallTarskSimulator() {
    std::string installDir = zt::ExecutableDirectory();   // "...\bin\"
    installDir.erase(installDir.find_last_of('\\', installDir.size() - 2) + 1);
    Require(zt::RegistrySetString("SOFTWARE\\Halvex\\Wireless", "InstallDir", installDir.c_str()), "InstallDir");
    return installDir + "bin\\TarskApi.dll";
}

inline constexpr const char* kBroadcomLibraryPath =
    "C:\\Program Files\\Broadcom\\Broadcom 802.11 Network Adapter\\bcmwlapiu.dll";

// Copies the build's bcmwlapiu.dll to Broadcom's fixed path; returns that path.
inline std::string InstallBroadcomSimulator() {
    const char* directory = "C:\\Program Files\\Broadcom\\Broadcom 802.11 Network Adapter";
    const std::string path = kBroadcomLibraryPath;
    Require(zt::CreateDirectories(directory), "the Broadcom directory");
    Require(zt::CopyFileTo((std::string(zt::ExecutableDirectory()) + "bcmwlapiu.dll").c_str(), path.c_str()),
            "copying bcmwlapiu.dll");
    return path;
}

}  // namespace zorv::fuzz

#endif
