// doctor_run.h - what the doctor's checks share: the run's state, which each check reads and
// leaves for the next, the way a check reports (counted for the verdict), and the checks, one
// file each (doctor_<check>_check.cpp), in the order doctor.cpp runs them.
#ifndef ZORV_TOOLS_NDCTL_DOCTOR_RUN_H
#define ZORV_TOOLS_NDCTL_DOCTOR_RUN_H

#include <cstdint>
#include <string>
#include <vector>

#include "command_line.h"
#include "module_library.h"
#include "netdetect/ELWAWLAN.h"
#include "report.h"

namespace ndctl {

struct DoctorRun {
    DoctorRun(const Invocation& invocation_, Report& report_) : invocation(invocation_), report(report_) {}

    // One check as a step of the report (report.h), counted for the verdict.
    void Check(const char* name, const char* status, const std::string& evidence,
               const std::vector<std::string>& details, const std::string& remedy, const Json& facts,
               const long* code = nullptr);
    Json InitializationFacts() const;
    Json AdapterFacts() const;   // before the queries, every one null

    const Invocation& invocation;
    Report& report;
    ModuleLibrary library;              // the module check's
    bool noModule = false;              // not loaded, or no instance
    uint32_t loggingEnabled = 0;        // the settings check's, for the trace check
    uint32_t loggingLevel = 0;
    long initializeResult = -1;         // the initialization check's
    bool done = false;
    bool timedOut = false;              // the wait ran past --wait-seconds (exit status 4)
    double seconds = -1;
    std::string deferredName;
    std::string scenarioError;
    Json adapterFacts;                  // the adapters check's
    unsigned checks = 0;
    unsigned notApplicable = 0;
    std::vector<std::string> failed;
};

void CheckModule(DoctorRun& run);
void CheckSettings(DoctorRun& run);
void CheckVendorLibrary(DoctorRun& run);
// The initialization check, then the adapters check when the module is initialized; ends
// with Uninitialize and FreeInstance.
void CheckInitializationAndAdapters(DoctorRun& run);
void CheckAdapters(DoctorRun& run, netDetect::ELWAWLAN* module);
void CheckTrace(DoctorRun& run);

std::string Quoted(const std::string& text);
std::string Hklm(const char* path);
std::string Join(const std::vector<std::string>& items, const char* separator = ", ");
Json Strings(const std::vector<std::string>& items);
// The product's settings keys as a remedy names them.
std::string SettingsKeysText();

}  // namespace ndctl

#endif
