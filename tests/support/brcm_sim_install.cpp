// brcm_sim_install.cpp - copies the Broadcom library simulator to Broadcom's fixed path.
#include "support/brcm_sim_install.h"

#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "platform/testing/test_helpers.h"

namespace zorv::test {

namespace zt = zorv::platform::testing;

namespace {
// Where the maker's wireless software is registered; absent means "not installed".
constexpr const char* kMakersSoftwareKey = "SOFTWARE\\Halvex\\Wireless";

// Under heavy parallel load the file has been seen to refuse replacement or deletion for a
// moment (a process that had it loaded may still be ending). Retry for up to two seconds, then
// report the error code, so that a lasting failure says what it was.
template <typename Step>
bool WithRetries(const char* what, Step step) {
    for (int attempt = 0; attempt < 40; ++attempt) {
        if (step()) return true;
        zorv::platform::Sleep(50);
    }
    std::fprintf(stderr, "%s %s failed, error %u\n", what, kBroadcomLibraryPath,
                 static_cast<unsigned>(zorv::platform::GetLastError()));
    return false;
}
}  // namespace

bool InstallBroadcomSimulator(const char* omittedEntryPoint) {
    std::string source = zt::ExecutableDirectory();
    source += "bcmwlapiu";
    if (omittedEntryPoint != nullptr && *omittedEntryPoint != '\0') {
        source += "_without_";
        source += omittedEntryPoint;
    }
    source += ".dll";
    if (!zorv::platform::FileExists(source.c_str())) return false;
    if (!zt::RegistryDeleteTree(kMakersSoftwareKey)) return false;
    if (!zt::CreateDirectories(kBroadcomLibraryDirectory)) return false;
    return WithRetries("copying to", [&] { return zt::CopyFileTo(source.c_str(), kBroadcomLibraryPath); });
}

bool RemoveBroadcomSimulator() {
    return WithRetries("deleting", [] {
        return zt::DeleteFileAt(kBroadcomLibraryPath) && !zorv::platform::FileExists(kBroadcomLibraryPath);
    });
}

}  // namespace zorv::test
