// brcm_sim_install.cpp - copies the Broadcom library simulator to Broadcom's fixed path.
#include "support/brcm_sim_install.h"

#include <string>

#include "platform/fault_injection.h"
#include "platform/platform.h"

namespace zorv::test {

namespace zt = zorv::platform::testing;

namespace {
// Where the maker's wireless software is registered; absent means "not installed".
constexpr const char* kMakersSoftwareKey = "SOFTWARE\\Halvex\\Wireless";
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
    return zt::CopyFileTo(source.c_str(), kBroadcomLibraryPath);
}

bool RemoveBroadcomSimulator() {
    return zt::DeleteFileAt(kBroadcomLibraryPath) && !zorv::platform::FileExists(kBroadcomLibraryPath);
}

}  // namespace zorv::test
