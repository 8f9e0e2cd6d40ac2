// doctor.cpp - `ndctl doctor` (doctor.h): its checks in order, then the verdict.
#include "doctor.h"

#include <string>

#include "console.h"
#include "doctor_run.h"
#include "exit_status.h"

namespace ndctl {
namespace {

// Runs the checks on one shared DoctorRun, then turns what they left in it into a verdict text and
// an exit status. CheckModule goes first because it fills run.library and may set noModule, which
// CheckInitializationAndAdapters reads before it calls into the module.
int Verdict(DoctorRun& run) {
    // With 6 checks, none failed and 2 not applicable, the text reads "4 of 6 checks passed, 2 not
    // applicable".
    const unsigned passed = run.checks - static_cast<unsigned>(run.failed.size()) - run.notApplicable;
    std::string verdict;
    if (run.failed.empty()) {
        verdict = std::to_string(passed) + " of " + std::to_string(run.checks) + " checks passed";
        if (run.notApplicable != 0) verdict += ", " + std::to_string(run.notApplicable) + " not applicable";
    } else {
        verdict = Join(run.failed) + " (" + std::to_string(run.failed.size()) + " of " + std::to_string(run.checks) +
                  " checks failed)";
    }
    run.report.SetVerdict(verdict);
    if (Interruption() != nullptr) {
        run.report.SetInterrupted(Interruption());
        return kExitInterrupted;
    }
    // noModule and timedOut are tested before the failed list, since those runs hold a failed
    // check too.
    if (run.noModule) return kExitNoModule;
    if (run.timedOut) return kExitInitTimeout;
    return run.failed.empty() ? kExitOk : kExitFailed;
}

}  // namespace

int RunDoctor(const Invocation& invocation, Report& report) {
    DoctorRun run(invocation, report);
    CheckModule(run);
    CheckSettings(run);
    CheckVendorLibrary(run);
    CheckInitializationAndAdapters(run);
    CheckTrace(run);
    return Verdict(run);
}

}  // namespace ndctl
