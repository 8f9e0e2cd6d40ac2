// check_library.cpp - ndctl check-library: which library, the notes said first, the verdict.
#include "check_library.h"

#include "brcmlib/brcm_library.h"
#include "commands.h"
#include "console.h"
#include "exit_status.h"
#include "escaped_exception.h"
#include "library_checks.h"
#include "platform/platform.h"
#include "report.h"
#include "settings/settings.h"
#include "vendor_library.h"
#include "wlanlib/tarsk_library.h"

namespace ndctl {
namespace {

namespace zp = zorv::platform;

// The maker's library as the module's locator finds it: "InstallDir" by its reader and rule.
std::string MakerPath(std::string* why) {
    zp::RegistryKey key;
    char* text = nullptr;
    if (zp::RegistryOpenKeyEx(netDetect::kMakerKeyPath, zp::kKeyRead, &key) != 0 || netDetect::ReadInstallDir(key.Get(), &text) != 0) {
        *why = std::string("no InstallDir under HKLM\\") + netDetect::kMakerKeyPath;
        return std::string();
    }
    const std::string installDir = text;
    zp::Free(text);
    if (!netDetect::IsAcceptableInstallDir(installDir.c_str())) {
        *why = "InstallDir \"" + installDir + "\" is not a folder the module loads a library from";
        return std::string();
    }
    const std::string path = installDir + "bin\\TarskApi.dll";
    if (!zp::FileExists(path.c_str())) {
        *why = path + " is not there";
        return std::string();
    }
    return path;
}

bool ExportsBroadcomEntryPoints(const std::string& path) {
    const char* name = netDetect::kBrcmEntryPoints[netDetect::kBrcmInitialize].name;
    const LibraryProbe probe = ProbeLibrary(path, &name, 1);
    return probe.loads && probe.exported[0];
}

}  // namespace

int RunCheckLibrary(const Invocation& invocation, Report& report) {
    // The module's layers linked into ndctl keep their own settings record: they trace nothing.
    netDetect::ProductSettings.LoggingEnabled.store(0, std::memory_order_relaxed);
    std::string makerWhy;
    std::string path;
    VendorLibrary which = VendorLibrary::kNone;
    const std::string& asked = invocation.library;
    if (asked.empty() || asked == "maker") {
        // The facade's own question decides; the path and the reason are told as the doctor tells them.
        path = MakerPath(&makerWhy);
        if (!netDetect::IsTarskApiPresent()) {
            if (!path.empty()) makerWhy = path + " is not one the module loads";
            path.clear();
        }
        if (!path.empty()) which = VendorLibrary::kMaker;
    }
    if ((asked.empty() && path.empty()) || asked == "broadcom") {
        path = netDetect::kBrcmLibraryPath;
        if (zp::FileExists(path.c_str())) which = VendorLibrary::kBroadcom;
        else path.clear();
    }
    if (!asked.empty() && asked != "maker" && asked != "broadcom") {
        path = asked;
        if (zp::FileExists(path.c_str()))
            which = ExportsBroadcomEntryPoints(path) ? VendorLibrary::kBroadcom : VendorLibrary::kMaker;
    }
    Qualification checks(report);
    if (which == VendorLibrary::kNone) {
        const std::string evidence =
            !asked.empty() && asked != "maker" && asked != "broadcom" ? asked + " is not there"
            : asked == "maker"                                       ? "no maker's library: " + makerWhy
            : asked == "broadcom" ? std::string("no Broadcom library at ") + netDetect::kBrcmLibraryPath
                                  : "neither library: " + makerWhy + ", and no Broadcom library at " +
                                        netDetect::kBrcmLibraryPath;
        checks.Check("library", kFail, evidence, {}, "Initialize answers ND_E_NO_ADAPTER", {{"path", path}});
        checks.SetVerdict();
        return kExitNoModule;
    }
    report.Note(std::string("the ") + VendorLibraryName(which) + " " + path +
                ", driven directly through the module's own layers linked into ndctl (ZorvNetDetect.dll is not loaded)");
    if (invocation.arm)
        report.Note("--arm: this run arms Net Detect on the first adapter (wait period " + std::to_string(kArmWaitPeriod) +
                    " s, scan interval " + std::to_string(kArmScanInterval) + " s) and clears it again");
    TrapEscapedExceptions([&](const std::string& what, const char* during) {
        checks.Check("boundary", kFail,
                     what + " came out of the library during the " + during + " check, and nothing caught it", {},
                     "it catches only a string exception at a library call: the agent's process ends",
                     {{"exception", what}, {"during", during}});
        checks.SetVerdict();
        report.Finish(kExitFailed);
    });
    const int status = which == VendorLibrary::kMaker ? QualifyMakerLibrary(path, invocation, checks)
                                                      : QualifyBroadcomLibrary(path, invocation, checks);
    ReleaseEscapedExceptions();
    checks.SetVerdict();
    if (const char* how = Interruption()) {
        report.SetInterrupted(how);
        return kExitInterrupted;
    }
    return status;
}

}  // namespace ndctl
