// doctor_initialization_check.cpp - the doctor's initialization check (Initialize, the wait for
// the deferred initialization, its outcome), which the adapters check follows when it passed.
#include <string>
#include <vector>

#include "agent_steps.h"
#include "console.h"
#include "doctor_run.h"
#include "module_library.h"
#include "report.h"
#include "vendor_library.h"

namespace ndctl {
namespace {

using netDetect::ELWAWLAN;

// True when the module is initialized and the adapters can be asked.
bool CheckInitialization(DoctorRun& run, ELWAWLAN* module) {
    SetPhase("Initialize");
    // With PowerTest::kNone Initialize gets a null callback, and InitializationFacts reports it as
    // "none".
    const bool withCallback = run.invocation.powerTest != PowerTest::kNone;
    run.initializeResult = run.library.initialize(module, withCallback ? &PowerTestAnswer : nullptr);
    const LoadedLibrary loaded = FindVendorLibrary();
    // Read before the result of Initialize is judged, because both the failure of Initialize and
    // that of the deferred initialization put a scenario error ahead of their other remedies.
    if (loaded.simulator) run.scenarioError = loaded.scenarioError;
    std::vector<std::string> details;
    if (!run.scenarioError.empty())
        details.push_back("the vendor library (this repository's simulator) cannot use its scenario: " + run.scenarioError);
    const std::string initialize = "Initialize " + DescribeCode(run.initializeResult);
    if (run.initializeResult != 0) {
        // The most specific cause wins: a scenario error hides whatever code Initialize gave, then
        // comes the missing adapter, then the range of missing entry codes with both ends
        // included, and last the advice to read the trace.
        const std::string remedy =
            !run.scenarioError.empty()                      ? "give the simulator a scenario it can use"
            : run.initializeResult == ND_E_NO_ADAPTER       ? "the module found neither vendor library: see the vendor library check"
            : (run.initializeResult >= ND_E_MISSING_ENTRY_01 && run.initializeResult <= ND_E_MISSING_ENTRY_17) ||
                    run.initializeResult == 2
                ? "the vendor library did not load whole: see the vendor library check"
                : "set LoggingLevel 6 and read the module's trace (ndlog) for why the vendor library refused its start";
        run.Check("initialization", kFail, initialize, details, remedy, run.InitializationFacts(), &run.initializeResult);
        // initializeResult stays nonzero on this path, which is how the caller knows to skip
        // Uninitialize.
        return false;
    }
    // A result of 0 from Initialize does not yet mean that the adapters can be asked: the deferred
    // part may still be running. From here on initializeResult is 0, so even a false return leads
    // to Uninitialize in the caller.
    const InitializationWait wait = WaitForDeferredInitialization(module, run.report, run.invocation.waitSeconds);
    // Stored before the outcomes are told apart, so that InitializationFacts carries the wait's
    // result in every step reported below.
    run.done = wait.done;
    run.seconds = Rounded(wait.seconds);
    const std::string waited = Seconds(wait.seconds);
    // Tested before done, so that a wait cut short by the user is not recorded as a timeout.
    if (wait.interrupted) {
        run.report.SetInterrupted(Interruption());
        // A check cut short has not passed.
        run.Check("initialization", kFail,
                  initialize + "; the wait for NetDetectInitializationDone ended by " + Interruption() + " after " + waited,
                  details, "let the doctor run to its end", run.InitializationFacts(), &run.initializeResult);
        return false;
    }
    if (!wait.done) {
        // Makes Verdict return kExitInitTimeout instead of the general kExitFailed.
        run.timedOut = true;
        run.Check("initialization", kFail,
                  initialize + "; NetDetectInitializationDone still 0 after the limit of " +
                      std::to_string(run.invocation.waitSeconds) + " s",
                  details,
                  "the vendor library did not give the module an adapter list in time: check the adapter and its "
                  "driver, then run again (--wait-seconds N waits longer)",
                  run.InitializationFacts(), &run.initializeResult);
        return false;
    }
    // Every operation checks the backend's state first; GetMACInfo answers it and changes
    // nothing (ND_E_NOT_SUPPORTED from Broadcom's backend, initialized inside Initialize).
    unsigned char mac[6] = {};
    const long state = module->GetMACInfo(mac);
    // The end of the wait says that the deferred initialization finished, not that it succeeded.
    // Only these three states fail the check; another error from GetMACInfo, such as
    // ND_E_NOT_SUPPORTED, still lets the adapters be queried.
    if (state == ND_E_DEFERRED_INIT_FAILED || state == ND_E_INIT_PENDING || state == ND_E_NOT_INITIALIZED) {
        run.deferredName = DescribeCode(state);
        run.Check("initialization", kFail,
                  initialize + "; the deferred initialization ended after " + waited + " and failed: " + run.deferredName,
                  details,
                  !run.scenarioError.empty() ? "give the simulator a scenario it can use"
                                          : "the vendor library gave no adapter list in the module's five attempts: check "
                                            "the adapter, its driver and the vendor's wireless service",
                  run.InitializationFacts(), &run.initializeResult);
        return false;
    }
    run.Check("initialization", kPass, initialize + "; NetDetectInitializationDone after " + waited, details, "",
              run.InitializationFacts(), &run.initializeResult);
    return true;
}

}  // namespace

// Holds the instance's whole life: GetInstance, Initialize, the queries, Uninitialize,
// FreeInstance. Each path reports exactly two steps, "initialization" and "adapters", so the
// verdict's total does not depend on where the run stopped.
void CheckInitializationAndAdapters(DoctorRun& run) {
    if (run.noModule) {
        run.Check("initialization", kNotApplicable, "the module is not loaded", {}, "", run.InitializationFacts());
        run.Check("adapters", kNotApplicable, "the module is not loaded", {}, "", run.AdapterFacts());
        return;
    }
    SetPhase("GetInstance");
    ELWAWLAN* module = run.library.getInstance();
    if (module == nullptr) {
        // Set although the DLL did load, so that Verdict returns kExitNoModule for this case too.
        // There is no instance to free, hence the return before FreeInstance.
        run.noModule = true;
        run.Check("initialization", kFail, "GetInstance gave no instance", {},
                  "the DLL is not this module, or is broken: install this version's ZorvNetDetect.dll", run.InitializationFacts());
        run.Check("adapters", kNotApplicable, "the module gave no instance", {}, "", run.AdapterFacts());
        return;
    }
    const bool initialized = CheckInitialization(run, module);
    if (initialized) {
        CheckAdapters(run, module);
    } else {
        run.Check("adapters", kNotApplicable,
                  Interruption() != nullptr ? std::string("skipped: ") + Interruption() : "the module is not initialized", {},
                  "", run.AdapterFacts());
    }
    // Depends on the result of Initialize, not on initialized: after a timeout initializeResult is
    // 0 while initialized is false, and the module still has to be uninitialized before its
    // instance is freed.
    if (run.initializeResult == 0) UninitializeShowingProgress(module, run.report);
    SetPhase("FreeInstance");
    run.library.freeInstance();
}

}  // namespace ndctl
