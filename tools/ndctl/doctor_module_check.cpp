// doctor_module_check.cpp - the doctor's first check: ZorvNetDetect.dll found, loaded, of this version.
#include <string>
#include <vector>

#include "console.h"
#include "doctor_run.h"
#include "module_library.h"

namespace ndctl {

// Loads the module into run.library, where the later checks find it, and reports its path and
// version. A failed load fails the step and sets run.noModule, while a differing version only adds
// a detail to a pass.
void CheckModule(DoctorRun& run) {
    SetPhase("the load of ZorvNetDetect.dll");
    run.library = LoadModuleLibrary();
    const std::string version = run.library.loaded ? FileVersion(run.library.path) : std::string();
    const Json facts = {{"path", run.library.path}, {"version", version}, {"error", run.library.error}};
    if (!run.library.loaded) {
        run.noModule = true;
        run.Check("module", kFail, run.library.error, {},
                  std::string("put this version's ") + kModuleFileName + " (64-bit) beside ndctl.exe or in a folder on PATH",
                  facts);
        return;
    }
    std::vector<std::string> details;
    if (version.compare(0, std::string(ZORV_VERSION_STRING).size(), ZORV_VERSION_STRING) != 0)
        details.push_back(std::string("ndctl is version ") + ZORV_VERSION_STRING + ": the DLL is another version");
    run.Check("module", kPass,
              std::string(kModuleFileName) + " " + (version.empty() ? "(no version resource)" : version) + " loaded from " +
                  run.library.path,
              details, "", facts);
}

}  // namespace ndctl
