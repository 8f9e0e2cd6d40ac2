// doctor_adapters_check.cpp - the doctor's adapters check: the module's answers on Net Detect and
// Remote Wake support, the radio, the association and the addresses.
#include <string>
#include <vector>

#include "agent_steps.h"
#include "console.h"
#include "doctor_run.h"
#include "report.h"

namespace ndctl {

// Asks an initialized module about its adapters in one pass, then builds the facts, the evidence
// line and the pass or fail with its remedy from the same answers. The facts go into
// run.adapterFacts before the step is reported, because run.AdapterFacts() gives nulls until then.
// The caller runs this only after the initialization check passed, and uninitializes the module
// afterwards.
void CheckAdapters(DoctorRun& run, netDetect::ELWAWLAN* module) {
    SetPhase("the adapters' queries");
    const int netDetect = module->NetDetectSupported();
    const int netDetectWoWLAN = module->IsNDWoWLANSupported();
    const int remoteWake = module->IsRemoteWakeSupported();
    const int remoteWakeWoWLAN = module->IsRWWoWLANSupported();
    int enabled = 0, associated = 0, ipInfo = 0;
    unsigned char address[4] = {}, gateway[4] = {}, mac[6] = {};
    const long enabledResult = module->IsAdapterEnabled(enabled);
    const long associatedResult = module->IsAdapterAssociated(associated);
    const long ipResult = module->GetIPInfo(address, gateway, ipInfo);
    const long macResult = module->GetMACInfo(mac);
    const bool offered = enabledResult != ND_E_NOT_SUPPORTED;   // Broadcom's backend has no Remote Wake
    // A flag or address counts only when its own call returned 0. A failed query becomes null or
    // an empty text, so "not answered" can be told from "radio off".
    run.adapterFacts = {{"net_detect", netDetect},
                     {"net_detect_wowlan", netDetectWoWLAN},
                     {"remote_wake", remoteWake},
                     {"remote_wake_wowlan", remoteWakeWoWLAN},
                     {"remote_wake_offered", offered},
                     {"radio_on", enabledResult == 0 ? Json(enabled) : Json(nullptr)},
                     {"associated", associatedResult == 0 ? Json(associated) : Json(nullptr)},
                     {"address", ipResult == 0 ? HostOrderDotted(address) : std::string()},
                     {"gateway", ipResult == 0 ? HostOrderDotted(gateway) : std::string()},
                     {"mac", macResult == 0 ? MacText(mac) : std::string()}};

    std::vector<std::string> parts;
    parts.push_back(netDetect ? "Net Detect supported" : "no Net Detect adapter");
    // offered is tested first: a library without Remote Wake would otherwise read as a machine
    // without a suitable adapter.
    parts.push_back(!offered ? "Remote Wake not offered by this library" : remoteWake ? "Remote Wake supported" : "no Remote Wake adapter");
    if (enabledResult == 0) parts.push_back(enabled ? "radio on" : "radio off");
    if (associatedResult == 0) parts.push_back(associated ? "associated" : "not associated");
    if (ipResult == 0) parts.push_back(HostOrderDotted(address) + " (gateway " + HostOrderDotted(gateway) + ")");
    if (macResult == 0) parts.push_back(MacText(mac));
    const std::string evidence = Join(parts);
    std::vector<std::string> details;
    // A failed radio query only adds this detail. It is left out when Remote Wake is not offered
    // or no adapter has it.
    if (offered && remoteWake && enabledResult != 0)
        details.push_back("IsAdapterEnabled answered " + DescribeCode(enabledResult));
    // The first matching case picks the remedy, so the order matters. With netDetect 0, remoteWake
    // 1 and the radio off, the step fails with the Net Detect remedy, and "radio off" shows only
    // in the evidence.
    if (!netDetect && !remoteWake) {
        details.push_back("the module knows of adapters only by these features: an adapter with neither looks like none");
        run.Check("adapters", kFail, "no adapter that the module can use: " + evidence, details,
                  "check that the Wi-Fi adapter is there and its driver installed (the vendor's tools list it); an adapter "
                  "with neither Net Detect nor Remote Wake cannot wake the machine",
                  run.AdapterFacts());
    } else if (!netDetect) {
        run.Check("adapters", kFail, evidence, details,
                  "Net Detect needs an adapter and driver that support it: update the driver, or rely on Remote Wake",
                  run.AdapterFacts());
    } else if (enabledResult == 0 && !enabled) {
        run.Check("adapters", kFail, evidence, details, "switch the Wi-Fi radio on (its switch, or airplane mode off)",
                  run.AdapterFacts());
    } else {
        run.Check("adapters", kPass, evidence, details, "", run.AdapterFacts());
    }
}

}  // namespace ndctl
