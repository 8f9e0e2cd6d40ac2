// doctor.h - `ndctl doctor`: what the module needs, checked in order (module, settings, vendor
// library, initialization, adapters, trace), each check a step of the report with pass, fail
// or n/a (not applicable), one line of evidence, lines of detail and, for a failure, the
// remedy; then the verdict.
//
// The doctor asks what the module itself would answer, with the module's own code where the
// answer is a rule: the settings through the configuration layer's reader and table
// (ExplainSettings, linked into ndctl), the "InstallDir" value through the locator's reader
// and IsAcceptableInstallDir, the entry points by the call layer's and the Broadcom binding's
// lists, the collector by the log layer's identity rule. The vendor library's answers come
// through the module, as the agent gets them: the doctor never calls a library's entry points.
// Those linked layers keep ndctl's own copy of the settings record, which the doctor turns
// silent (LoggingEnabled 0) once it has read it, so nothing in ndctl's process traces but the
// DLL.
#ifndef ZORV_TOOLS_NDCTL_DOCTOR_H
#define ZORV_TOOLS_NDCTL_DOCTOR_H

#include "command_line.h"

namespace ndctl {

class Report;

// Runs the checks into the report and returns the exit status: 0 every check passed (or was
// not applicable), 1 one failed, 3 ZorvNetDetect.dll could not be loaded or gave no instance
// (the checks that need no module still run), 4 the deferred initialization did not finish
// within --wait-seconds (as for every command), 130 interrupted; the first that applies.
int RunDoctor(const Invocation& invocation, Report& report);

}  // namespace ndctl

#endif
