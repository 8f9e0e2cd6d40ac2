// doctor_vendor_library_check.cpp - the doctor's vendor library check: "InstallDir" by the
// module's own reader and rule, the library the module would choose, whether it loads and
// exports the entry points of the bindings' lists.
#include <cstddef>
#include <string>
#include <vector>

#include "brcmlib/brcm_entry_points.h"
#include "brcmlib/brcm_library.h"
#include "doctor_run.h"
#include "platform/platform.h"
#include "vendor_library.h"
#include "wlanlib/tarsk_library.h"

namespace ndctl {

namespace zp = zorv::platform;

// Retraces the module's choice between the maker's library and Broadcom's, probes the chosen file
// for loading and for its entry points, and reports one "vendor library" check. All the findings
// and the facts are gathered first; then the cases are tried from the earliest cause to the
// latest, each reporting and returning. They run from a refused InstallDir, through a missing
// maker's library, no library at all, a failed load and missing required entry points, to the
// pass. Later cases rely on the earlier ones having returned.
void CheckVendorLibrary(DoctorRun& run) {
    // "InstallDir" as the module reads it (vendor_library.h), and the module's own rule for it.
    const VendorSearch search = SearchVendorLibraries();
    const bool found = search.installDirFound;
    const std::string& installDir = search.installDir;
    // The rule is asked only when InstallDir was found, so a missing value is told apart from a
    // refused one: `found` without `acceptable` means refused.
    const bool acceptable = found && netDetect::IsAcceptableInstallDir(installDir.c_str());
    // Plain concatenation, so the folder must bring its own trailing backslash: "C:\Vendor" and
    // "lib.dll" would make "C:\Vendorlib.dll".
    const std::string makerPath = installDir + netDetect::kTarskLibraryRelativePath;
    // A refused folder is not looked into here, and so can never become the chosen library, even
    // if the file exists in it.
    const bool makerThere = acceptable && zp::FileExists(makerPath.c_str());
    const std::string broadcomPath = netDetect::kBrcmLibraryPath;
    const bool broadcomThere = zp::FileExists(broadcomPath.c_str());
    // The module's choice (its facade): the maker's library when it is there, else Broadcom's.
    const char* kind = makerThere ? "maker" : broadcomThere ? "broadcom" : "none";

    std::vector<std::string> names, missingRequired, missingOptional;
    // The number of leading entries in `names` that the module cannot do without; the sorting of
    // missing names below depends on it.
    unsigned required = 0;
    if (makerThere) {
        bool isRequired = false;
        // The list has no separate length: the loop ends at the first null name.
        for (unsigned place = 0; const char* name = netDetect::TarskEntryPointAt(place, &isRequired); ++place) {
            names.push_back(name);
            required += isRequired ? 1 : 0;   // the required ones come first
        }
    } else if (broadcomThere) {
        for (const netDetect::BrcmEntryPoint& row : netDetect::kBrcmEntryPoints) names.push_back(row.name);
        required = static_cast<unsigned>(names.size());   // Broadcom's binding needs them all
    }
    const std::string path = makerThere ? makerPath : broadcomThere ? broadcomPath : std::string();
    std::vector<const char*> raw;
    // These pointers lead into the strings of `names`, so `names` must not be changed or go away
    // before the probe has returned.
    for (const std::string& name : names) raw.push_back(name.c_str());
    // With no library chosen nothing is loaded, and the default probe leaves the facts with empty
    // results.
    const LibraryProbe probe = path.empty() ? LibraryProbe{} : ProbeLibrary(path, raw.data(), raw.size());
    // `exported` runs parallel to `names`. With 5 required entries, a missing place 4 goes to the
    // required list and a missing place 5 to the optional one. The loop is bounded by `exported`,
    // so a probe that brought no answers adds no names.
    for (std::size_t place = 0; place < probe.exported.size(); ++place) {
        if (probe.exported[place]) continue;
        (place < required ? missingRequired : missingOptional).push_back(names[place]);
    }
    // Built before the cases part, so that the JSON has the same keys whichever of the reports
    // below is made.
    const Json facts = {{"maker_key", Hklm(netDetect::kMakerKeyPath)},
                        {"install_dir_found", found},
                        {"install_dir", installDir},
                        {"install_dir_acceptable", acceptable},
                        {"library", kind},
                        {"path", path},
                        {"loads", probe.loads},
                        {"load_error", probe.loadError},
                        {"missing_import", probe.missingImport},
                        {"entry_points", names.size()},
                        {"missing_required", Strings(missingRequired)},
                        {"missing_optional", Strings(missingOptional)},
                        {"broadcom_path", broadcomPath},
                        {"broadcom_there", broadcomThere}};

    const std::string installText = found ? "InstallDir " + Quoted(installDir) : "no InstallDir under " + Hklm(netDetect::kMakerKeyPath);
    const std::string broadcomText =
        "Broadcom's library " + broadcomPath + (broadcomThere ? " is there" : " is not there");
    std::vector<std::string> details;
    // Comes first and fails even when Broadcom's library is there and loads: the setting is still
    // not what its writer meant, and the details say which library the module falls back to.
    if (found && !acceptable) {
        // A value whose only fault is its missing trailing backslash is named as such, with the
        // exact value to set.
        const std::string withBackslash = installDir + "\\";
        const bool onlyBackslash = netDetect::LacksOnlyTrailingBackslash(installDir.c_str());
        if (onlyBackslash) {
            // Looks where the repaired value would lead, so that the reader learns whether adding
            // the backslash is enough or the library is missing as well.
            const std::string intended = withBackslash + netDetect::kTarskLibraryRelativePath;
            details.push_back("with its backslash it would name " + intended +
                              (zp::FileExists(intended.c_str()) ? ", which is there" : ", which is not there either"));
        }
        details.push_back("so the module looks for Broadcom's library instead: " + broadcomPath +
                          (broadcomThere ? " is there, and the module takes it" : " is not there either"));
        // The same failure in two wordings: a lacking backslash gets the exact value to set, any
        // other refusal a description of what the rule wants.
        run.Check("vendor library", kFail,
                  onlyBackslash ? installText + " lacks its trailing backslash, so the module loads no library from it"
                                : installText + " is not a folder the module loads a library from (its rule for "
                                                "InstallDir refuses it)",
                  details,
                  onlyBackslash ? "set InstallDir under " + Hklm(netDetect::kMakerKeyPath) + " to " + Quoted(withBackslash)
                                : "set InstallDir under " + Hklm(netDetect::kMakerKeyPath) +
                                      " to the wireless software's absolute folder on this machine, with its trailing "
                                      "backslash (C:\\Program Files\\...\\)",
                  facts);
        return;
    }
    // InstallDir passes the rule but its library is gone. This fails although Broadcom's may stand
    // in for it, because the machine names a library that it does not have.
    if (acceptable && !makerThere) {
        details.push_back(broadcomText + (broadcomThere ? ": the module takes it instead" : ""));
        run.Check("vendor library", kFail, installText + " names " + makerPath + ", which is not there", details,
                  "install the maker's wireless software again, or correct InstallDir (it ends in a backslash)", facts);
        return;
    }
    // Found but refused, and accepted but empty, have both returned by now, so an empty path here
    // means no InstallDir and no Broadcom library. Below this point a library was chosen and
    // probed.
    if (path.empty()) {
        run.Check("vendor library", kFail, "neither library: " + installText + ", and " + broadcomText, {},
                  "install the vendor's wireless software (the maker's, which sets InstallDir, or Broadcom's)", facts);
        return;
    }
    // The sentence for the pass. In Broadcom's case InstallDir cannot have been found, so
    // `installText` reads "no InstallDir under" the key.
    const std::string which = makerThere ? installText + " names " + path : "the maker's library is not installed (" +
                                                                                installText + "); Broadcom's " + path;
    // A failure's sentence names the library first, then where it was found.
    const std::string library = makerThere ? "the maker's library " + path + " (named by " + installText + ")"
                                           : "Broadcom's library " + path + " (the maker's is not installed: " +
                                                 installText + ")";
    if (!probe.loads) {
        // A named missing import changes both the detail and the remedy: the library itself may be
        // whole while something it depends on is absent.
        if (!probe.missingImport.empty())
            details.push_back("it imports " + probe.missingImport +
                              ", which is neither in its folder nor anywhere else the system looks");
        run.Check("vendor library", kFail, library + " does not load: " + probe.loadError, details,
                  probe.missingImport.empty() ? "install the vendor's wireless software again"
                                              : "install what provides " + probe.missingImport +
                                                    " (the vendor's wireless software, again), or put it beside the library",
                  facts);
        return;
    }
    // Can only hold names from the maker's list, since Broadcom's are all counted as required. The
    // line is added before the next test, so it goes with a failure as well as with a pass.
    if (!missingOptional.empty())
        details.push_back("without " + Join(missingOptional) + ": the module offers no Remote Wake");
    if (!missingRequired.empty()) {
        // Only for the wording: "entry point" or "entry points".
        const bool one = missingRequired.size() == 1;
        run.Check("vendor library", kFail,
                  library + " loads but lacks the entry point" + (one ? " " : "s ") + Join(missingRequired) + ", which the module requires",
                  details,
              "install a version of the vendor's wireless software whose library exports every entry point", facts);
        return;
    }
    // No required name is missing here, so taking off the optional ones gives the number exported:
    // 12 names with 2 optional ones missing read "10 of 12 entry points".
    run.Check("vendor library", kPass,
              which + ": loads, " + std::to_string(names.size() - missingOptional.size()) + " of " +
                  std::to_string(names.size()) + " entry points",
              details, "", facts);
}

}  // namespace ndctl
