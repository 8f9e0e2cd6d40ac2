// doctor.cpp - the checks of `ndctl doctor` (doctor.h).
#include "doctor.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <iterator>
#include <vector>

#include "brcmlib/brcm_entry_points.h"
#include "brcmlib/brcm_library.h"
#include "commands.h"
#include "config/product_keys.h"
#include "config/settings_reader.h"
#include "console.h"
#include "log/log_pipe.h"
#include "module_library.h"
#include "netdetect/ELWAWLAN.h"
#include "platform/platform.h"
#include "report.h"
#include "settings/settings.h"
#include "vendor_library.h"
#include "wlanlib/locator.h"

namespace ndctl {
namespace {

namespace zp = zorv::platform;
using netDetect::ELWAWLAN;
using netDetect::SettingFinding;
using netDetect::SettingOrigin;

constexpr const char* kPass = "pass";
constexpr const char* kFail = "fail";
constexpr const char* kNotApplicable = "n/a";
const std::string kSettingsKeys = std::string("HKLM\\") + netDetect::settings::kPrimaryKeyPath + " (or its sibling OEM)";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }
std::string Hklm(const char* path) { return std::string("HKLM\\") + path; }

std::string Join(const std::vector<std::string>& items, const char* separator = ", ") {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : separator) + item;
    return text;
}

Json Strings(const std::vector<std::string>& items) {
    Json array = Json::array();
    for (const std::string& item : items) array.push_back(item);
    return array;
}

// ---- settings -------------------------------------------------------------------------------

const char* OriginName(SettingOrigin origin) {
    switch (origin) {
        case SettingOrigin::PrimaryKey: return "primary";
        case SettingOrigin::OemKey: return "oem";
        case SettingOrigin::Preference: return "preference";
        case SettingOrigin::Default: break;
    }
    return "default";
}

const char* OriginText(SettingOrigin origin) {
    switch (origin) {
        case SettingOrigin::PrimaryKey: return "primary key";
        case SettingOrigin::OemKey: return "OEM key";
        case SettingOrigin::Preference: return "set by its OEM preference";
        case SettingOrigin::Default: break;
    }
    return "no key holds it";
}

// What the reader found, kept as the check shows it: the values that are not at their default,
// were changed by their rule or were refused.
class SettingsView : public netDetect::SettingsExplanation {
public:
    void Keys(bool primaryExists, bool oemExists) override {
        primary = primaryExists;
        oem = oemExists;
    }
    void Finding(const SettingFinding& f) override {
        if (std::string(f.name) == "LoggingEnabled") loggingEnabled = f.value;
        if (std::string(f.name) == "LoggingLevel") loggingLevel = f.value;
        if (std::string(f.name) == "DebugEnabled") debugEnabled = f.value;
        const char* keyNames[2] = {"primary key", "OEM key"};
        bool shown = false;
        for (int key = 0; key < 2; ++key) {
            if (f.refused[key] == nullptr) continue;
            details.push_back(std::string(f.valueName) + " in the " + keyNames[key] + ": " + f.refused[key] + ", so not taken");
            ++refused;
            shown = true;
        }
        const std::string taken = f.isText ? Quoted(f.takenText) : std::to_string(f.taken);
        const std::string value = f.isText ? Quoted(f.text) : std::to_string(f.value);
        const std::string byDefault = f.isText ? std::string("empty") : std::to_string(f.defaultValue);
        const std::string from = std::string(f.valueName) != f.name
                                     ? std::string("from ") + f.valueName + " " + taken + ", " + OriginText(f.origin)
                                     : OriginText(f.origin);
        if (f.rule != nullptr) {
            details.push_back(std::string(f.name) + " " + taken + " (" + from + ") is changed by its rule (" + f.rule +
                              "): " + value + " in force");
            ++ruled;
            shown = true;
        } else if (f.isText ? f.text[0] != '\0' : f.value != f.defaultValue) {
            details.push_back(std::string(f.name) + " " + value + " (" + from + "; default " + byDefault + ")");
            ++changed;
            shown = true;
        }
        if (!shown) return;
        auto number = [&](uint32_t n, const char* text) { return f.isText ? Json(text) : Json(n); };
        values.push_back({{"name", f.name},
                          {"value_name", f.valueName},
                          {"origin", OriginName(f.origin)},
                          {"value", number(f.value, f.text)},
                          {"default", f.isText ? Json("") : Json(f.defaultValue)},
                          {"taken", f.origin == SettingOrigin::PrimaryKey || f.origin == SettingOrigin::OemKey
                                        ? number(f.taken, f.takenText) : Json(nullptr)},
                          {"refused_primary", f.refused[0] ? Json(f.refused[0]) : Json(nullptr)},
                          {"refused_oem", f.refused[1] ? Json(f.refused[1]) : Json(nullptr)},
                          {"rule", f.rule ? Json(f.rule) : Json(nullptr)}});
    }

    bool primary = false, oem = false;
    uint32_t loggingEnabled = 0, loggingLevel = 0, debugEnabled = 0;
    unsigned refused = 0, ruled = 0, changed = 0;
    std::vector<std::string> details;
    Json values = Json::array();
};

// ---- the doctor -----------------------------------------------------------------------------

class Doctor {
public:
    Doctor(const Invocation& invocation, Report& report) : invocation_(invocation), report_(report) {}

    int Run() {
        CheckModule();
        CheckSettings();
        CheckVendorLibrary();
        CheckInitializationAndAdapters();
        CheckTrace();
        return Verdict();
    }

private:
    void Check(const char* name, const char* status, const std::string& evidence,
               const std::vector<std::string>& details, const std::string& remedy, const Json& facts,
               const long* code = nullptr) {
        ++checks_;
        if (std::string(status) == kFail) failed_.push_back(name);
        if (std::string(status) == kNotApplicable) ++notApplicable_;
        report_.Check(name, status, evidence, details, remedy, facts, code);
    }

    void CheckModule() {
        SetPhase("the load of ZorvNetDetect.dll");
        library_ = LoadModuleLibrary();
        const std::string version = library_.loaded ? FileVersion(library_.path) : std::string();
        const Json facts = {{"path", library_.path}, {"version", version}, {"error", library_.error}};
        if (!library_.loaded) {
            noModule_ = true;
            Check("module", kFail, library_.error, {},
                  std::string("put this version's ") + kModuleFileName + " (64-bit) beside ndctl.exe or in a folder on PATH",
                  facts);
            return;
        }
        std::vector<std::string> details;
        if (version.compare(0, std::string(ZORV_VERSION_STRING).size(), ZORV_VERSION_STRING) != 0)
            details.push_back(std::string("ndctl is version ") + ZORV_VERSION_STRING + ": the DLL is another version");
        Check("module", kPass,
              std::string(kModuleFileName) + " " + (version.empty() ? "(no version resource)" : version) + " loaded from " +
                  library_.path,
              details, "", facts);
    }

    void CheckSettings() {
        netDetect::ExplainSettings(settings_);
        // ndctl's own copy of the module's layers traces nothing (doctor.h).
        netDetect::ProductSettings.LoggingEnabled.store(0, std::memory_order_relaxed);
        std::string evidence = std::string("primary key ") + (settings_.primary ? "there" : "not there (the module creates it)") +
                               ", OEM key " + (settings_.oem ? "there" : "not there") + ": ";
        if (settings_.refused + settings_.ruled + settings_.changed == 0) {
            evidence += "every setting at its default";
        } else {
            std::vector<std::string> counts;
            if (settings_.changed) counts.push_back(std::to_string(settings_.changed) + " not at its default");
            if (settings_.ruled) counts.push_back(std::to_string(settings_.ruled) + " changed by its rule");
            if (settings_.refused) counts.push_back(std::to_string(settings_.refused) + " refused");
            evidence += Join(counts);
        }
        std::vector<std::string> details = settings_.details;
        if (settings_.debugEnabled != 0)
            details.push_back("DebugEnabled " + std::to_string(settings_.debugEnabled) + ": the range checks are off");
        const bool bad = settings_.refused + settings_.ruled != 0;
        Check("settings", bad ? kFail : kPass, evidence, details,
              std::string("correct or delete the values named above under ") + kSettingsKeys +
                  ": a number is a REG_DWORD within its rule's range, a text a REG_SZ that fits",
              {{"primary_key", settings_.primary}, {"oem_key", settings_.oem}, {"values", settings_.values}});
    }

    void CheckVendorLibrary() {
        // "InstallDir" as the module reads it, and the module's own rule for it.
        bool found = false;
        std::string installDir;
        {
            zp::RegistryKey key;
            char* text = nullptr;
            if (zp::RegistryOpenKeyEx(netDetect::kMakerKeyPath, zp::kKeyRead, &key) == 0 && netDetect::ReadInstallDir(key.Get(), &text) == 0) {
                found = true;
                installDir = text;
                zp::Free(text);
            }
        }
        const bool acceptable = found && netDetect::IsAcceptableInstallDir(installDir.c_str());
        const std::string makerPath = installDir + netDetect::kTarskLibraryRelativePath;
        const bool makerThere = acceptable && zp::FileExists(makerPath.c_str());
        const std::string broadcomPath = netDetect::kBrcmLibraryPath;
        const bool broadcomThere = zp::FileExists(broadcomPath.c_str());
        // The module's choice (its facade): the maker's library when it is there, else Broadcom's.
        const char* kind = makerThere ? "maker" : broadcomThere ? "broadcom" : "none";

        std::vector<std::string> names, missingRequired, missingOptional;
        unsigned required = 0;
        if (makerThere) {
            bool isRequired = false;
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
        for (const std::string& name : names) raw.push_back(name.c_str());
        const LibraryProbe probe = path.empty() ? LibraryProbe{} : ProbeLibrary(path, raw.data(), raw.size());
        for (std::size_t place = 0; place < probe.exported.size(); ++place) {
            if (probe.exported[place]) continue;
            (place < required ? missingRequired : missingOptional).push_back(names[place]);
        }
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
        if (found && !acceptable) {
            details.push_back("so the module looks for Broadcom's library instead: " + broadcomPath +
                              (broadcomThere ? " is there, and the module takes it" : " is not there either"));
            Check("vendor library", kFail,
                  installText + " is not a folder the module loads a library from (its rule for InstallDir refuses it)", details,
                  "set InstallDir under " + Hklm(netDetect::kMakerKeyPath) +
                      " to the wireless software's absolute folder on this machine, with its trailing backslash "
                      "(C:\\Program Files\\...\\)",
                  facts);
            return;
        }
        if (acceptable && !makerThere) {
            bool intendedThere = false;
            if (!installDir.empty() && installDir.back() != '\\') {
                const std::string intended = installDir + "\\" + netDetect::kTarskLibraryRelativePath;
                intendedThere = zp::FileExists(intended.c_str());
                details.push_back("InstallDir does not end in a backslash: the module appends bin\\TarskApi.dll to it as it "
                                  "stands; " + intended + (intendedThere ? " is there" : " is not there either"));
            }
            details.push_back(broadcomText + (broadcomThere ? ": the module takes it instead" : ""));
            Check("vendor library", kFail, installText + " names " + makerPath + ", which is not there", details,
                  intendedThere ? "set InstallDir to " + Quoted(installDir + "\\") + ", with its trailing backslash"
                                : "install the maker's wireless software again, or correct InstallDir (it ends in a backslash)",
                  facts);
            return;
        }
        if (path.empty()) {
            Check("vendor library", kFail, "neither library: " + installText + ", and " + broadcomText, {},
                  "install the vendor's wireless software (the maker's, which sets InstallDir, or Broadcom's)", facts);
            return;
        }
        const std::string which = makerThere ? installText + " names " + path : "the maker's library is not installed (" +
                                                                                    installText + "); Broadcom's " + path;
        if (!probe.loads) {
            if (!probe.missingImport.empty())
                details.push_back("it imports " + probe.missingImport +
                                  ", which is neither in its folder nor anywhere else the system looks");
            Check("vendor library", kFail, which + " does not load: " + probe.loadError, details,
                  probe.missingImport.empty() ? "install the vendor's wireless software again"
                                              : "install what provides " + probe.missingImport +
                                                    " (the vendor's wireless software, again), or put it beside the library",
                  facts);
            return;
        }
        if (!missingOptional.empty())
            details.push_back("without " + Join(missingOptional) + ": the module offers no Remote Wake");
        if (!missingRequired.empty()) {
            Check("vendor library", kFail,
                  which + " loads but lacks " + Join(missingRequired) + ", which the module requires", details,
                  "install a version of the vendor's wireless software whose library exports every entry point", facts);
            return;
        }
        Check("vendor library", kPass,
              which + ": loads, " + std::to_string(names.size() - missingOptional.size()) + " of " +
                  std::to_string(names.size()) + " entry points",
              details, "", facts);
    }

    void CheckInitializationAndAdapters() {
        if (noModule_) {
            Check("initialization", kNotApplicable, "the module is not loaded", {}, "", InitializationFacts());
            Check("adapters", kNotApplicable, "the module is not loaded", {}, "", AdapterFacts());
            return;
        }
        SetPhase("GetInstance");
        ELWAWLAN* module = library_.getInstance();
        if (module == nullptr) {
            noModule_ = true;
            Check("initialization", kFail, "GetInstance gave no instance", {},
                  "the DLL is not this module, or is broken: install this version's ZorvNetDetect.dll", InitializationFacts());
            Check("adapters", kNotApplicable, "the module gave no instance", {}, "", AdapterFacts());
            return;
        }
        const bool initialized = CheckInitialization(module);
        if (initialized) {
            CheckAdapters(module);
        } else {
            Check("adapters", kNotApplicable,
                  Interruption() != nullptr ? std::string("skipped: ") + Interruption() : "the module is not initialized", {},
                  "", AdapterFacts());
        }
        if (initializeResult_ == 0) UninitializeShowingProgress(module, report_);
        SetPhase("FreeInstance");
        library_.freeInstance();
    }

    Json InitializationFacts() const {
        return {{"callback", invocation_.powerTest != PowerTest::kNone ? "PowerTestCallback" : "none"},
                {"done", done_},
                {"seconds", seconds_ >= 0 ? Json(seconds_) : Json(nullptr)},
                {"deferred", deferredName_},
                {"scenario_error", scenarioError_}};
    }

    // True when the module is initialized and the adapters can be asked.
    bool CheckInitialization(ELWAWLAN* module) {
        SetPhase("Initialize");
        const bool withCallback = invocation_.powerTest != PowerTest::kNone;
        initializeResult_ = library_.initialize(module, withCallback ? &PowerTestAnswer : nullptr);
        const LoadedLibrary loaded = FindVendorLibrary();
        if (loaded.simulator) scenarioError_ = loaded.scenarioError;
        std::vector<std::string> details;
        if (!scenarioError_.empty())
            details.push_back("the vendor library (this repository's simulator) cannot use its scenario: " + scenarioError_);
        const std::string initialize = "Initialize " + DescribeCode(initializeResult_);
        if (initializeResult_ != 0) {
            const std::string remedy =
                !scenarioError_.empty()                      ? "give the simulator a scenario it can use"
                : initializeResult_ == ND_E_NO_ADAPTER       ? "the module found neither vendor library: see the vendor library check"
                : (initializeResult_ >= ND_E_MISSING_ENTRY_01 && initializeResult_ <= ND_E_MISSING_ENTRY_17) ||
                        initializeResult_ == 2
                    ? "the vendor library did not load whole: see the vendor library check"
                    : "set LoggingLevel 6 and read the module's trace (ndlog) for why the vendor library refused its start";
            Check("initialization", kFail, initialize, details, remedy, InitializationFacts(), &initializeResult_);
            return false;
        }
        const InitializationWait wait = WaitForDeferredInitialization(module, report_, invocation_.waitSeconds);
        done_ = wait.done;
        seconds_ = static_cast<double>(static_cast<long long>(wait.seconds * 1000 + 0.5)) / 1000;
        char waited[32];
        std::snprintf(waited, sizeof waited, "%.1f s", wait.seconds);
        if (wait.interrupted) {
            report_.SetInterrupted(Interruption());
            // A check cut short has not passed.
            Check("initialization", kFail,
                  initialize + "; the wait for NetDetectInitializationDone ended by " + Interruption() + " after " + waited,
                  details, "let the doctor run to its end", InitializationFacts(), &initializeResult_);
            return false;
        }
        if (!wait.done) {
            Check("initialization", kFail,
                  initialize + "; NetDetectInitializationDone still 0 after the limit of " +
                      std::to_string(invocation_.waitSeconds) + " s",
                  details,
                  "the vendor library did not give the module an adapter list in time: check the adapter and its "
                  "driver, then run again (--wait-seconds N waits longer)",
                  InitializationFacts(), &initializeResult_);
            return false;
        }
        // Every operation checks the backend's state first; GetMACInfo answers it and changes
        // nothing (ND_E_NOT_SUPPORTED from Broadcom's backend, initialized inside Initialize).
        unsigned char mac[6] = {};
        const long state = module->GetMACInfo(mac);
        if (state == ND_E_DEFERRED_INIT_FAILED || state == ND_E_INIT_PENDING || state == ND_E_NOT_INITIALIZED) {
            deferredName_ = DescribeCode(state);
            Check("initialization", kFail,
                  initialize + "; the deferred initialization ended after " + waited + " and failed: " + deferredName_,
                  details,
                  !scenarioError_.empty() ? "give the simulator a scenario it can use"
                                          : "the vendor library gave no adapter list in the module's five attempts: check "
                                            "the adapter, its driver and the vendor's wireless service",
                  InitializationFacts(), &initializeResult_);
            return false;
        }
        Check("initialization", kPass, initialize + "; NetDetectInitializationDone after " + waited, details, "",
              InitializationFacts(), &initializeResult_);
        return true;
    }

    // The adapters' facts; before the queries, every one null.
    Json AdapterFacts() const {
        if (!adapterFacts_.is_null()) return adapterFacts_;
        Json facts = Json::object();
        for (const char* key : {"net_detect", "net_detect_wowlan", "remote_wake", "remote_wake_wowlan", "remote_wake_offered",
                                "radio_on", "associated", "address", "gateway", "mac"})
            facts[key] = nullptr;
        return facts;
    }

    void CheckAdapters(ELWAWLAN* module) {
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
        adapterFacts_ = {{"net_detect", netDetect},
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
        parts.push_back(!offered ? "Remote Wake not offered by this library" : remoteWake ? "Remote Wake supported" : "no Remote Wake adapter");
        if (enabledResult == 0) parts.push_back(enabled ? "radio on" : "radio off");
        if (associatedResult == 0) parts.push_back(associated ? "associated" : "not associated");
        if (ipResult == 0) parts.push_back(HostOrderDotted(address) + " (gateway " + HostOrderDotted(gateway) + ")");
        if (macResult == 0) parts.push_back(MacText(mac));
        const std::string evidence = Join(parts);
        std::vector<std::string> details;
        if (offered && remoteWake && enabledResult != 0)
            details.push_back("IsAdapterEnabled answered " + DescribeCode(enabledResult));
        if (!netDetect && !remoteWake) {
            details.push_back("the module knows of adapters only by these features: an adapter with neither looks like none");
            Check("adapters", kFail, "no adapter that the module can use: " + evidence, details,
                  "check that the Wi-Fi adapter is there and its driver installed (the vendor's tools list it); an adapter "
                  "with neither Net Detect nor Remote Wake cannot wake the machine",
                  AdapterFacts());
        } else if (!netDetect) {
            Check("adapters", kFail, evidence, details,
                  "Net Detect needs an adapter and driver that support it: update the driver, or rely on Remote Wake",
                  AdapterFacts());
        } else if (enabledResult == 0 && !enabled) {
            Check("adapters", kFail, evidence, details, "switch the Wi-Fi radio on (its switch, or airplane mode off)",
                  AdapterFacts());
        } else {
            Check("adapters", kPass, evidence, details, "", AdapterFacts());
        }
    }

    void CheckTrace() {
        const uint32_t sinks = settings_.loggingEnabled;
        Json facts = {{"logging_enabled", sinks}, {"logging_level", settings_.loggingLevel}};
        if (Interruption() != nullptr) {
            facts["sinks"] = Json::array();
            facts["collector"] = "";
            facts["collector_process"] = 0;
            Check("trace", kNotApplicable, std::string("skipped: ") + Interruption(), {}, "", facts);
            return;
        }
        std::vector<std::string> on;
        if (sinks != 0) {
            std::vector<std::string> levels;
            for (uint32_t level : {1u, 3u, 4u})
                if (level <= settings_.loggingLevel) levels.push_back(std::to_string(level));
            if (!levels.empty()) on.push_back("event log (levels " + Join(levels) + ")");
            if (sinks & 2) on.push_back("log pipe");
            if (sinks & 4) on.push_back("debugger output");
            if (sinks & 8) on.push_back("standard output");
        }
        facts["sinks"] = Strings(on);
        // Joined as the module joins it, and judged by the module's own rule.
        SetPhase("the look at the log pipe");
        zp::PipeClient pipe;
        uint32_t server = 0;
        const char* collector = "none";
        std::string account;
        if (pipe.Open(netDetect::kLogPipeName, netDetect::kLogPipeWaitMs)) {
            const netDetect::CollectorJudgement judgement = netDetect::JudgeLogCollector(pipe, &server);
            collector = judgement == netDetect::CollectorJudgement::Trusted ? "trusted" : "refused";
            const zp::PipeServerAccount who = pipe.IdentifyServer(&server);
            account = who == zp::PipeServerAccount::SameUser        ? "the module's own user"
                      : who == zp::PipeServerAccount::LocalSystem   ? "LocalSystem"
                      : who == zp::PipeServerAccount::Administrator ? "an administrator"
                      : who == zp::PipeServerAccount::Other         ? "another user"
                                                                    : "an account that cannot be told";
            if (judgement == netDetect::CollectorJudgement::OwnerRefused)
                account += ", through a pipe whose owner the module does not trust";
            pipe.Close();
        }
        facts["collector"] = collector;
        facts["collector_process"] = server;
        const std::string sinkText = sinks == 0 ? "the trace is off (LoggingEnabled 0)"
                                                : "LoggingEnabled " + std::to_string(sinks) + ", LoggingLevel " +
                                                      std::to_string(settings_.loggingLevel) + ": " +
                                                      (on.empty() ? std::string("no sink") : Join(on));
        const std::string pipeName = netDetect::kLogPipeName;
        const std::string served = "a collector (process " + std::to_string(server) + ", " + account + ") serves " + pipeName;
        std::vector<std::string> details;
        if (std::string(collector) == "refused") {
            Check("trace", kFail, sinkText + "; " + served + ", which the module does not trust: it sends it nothing",
                  details,
                  "run the collector as the module process's user, as LocalSystem or from an elevated administrator's "
                  "prompt",
                  facts);
        } else if (std::string(collector) == "trusted" && !(sinks & 2)) {
            Check("trace", kFail, sinkText + "; " + served + ", but the settings send it nothing", details,
                  std::string("set bit 2 of LoggingEnabled under ") + kSettingsKeys + " (3, the default, has it)", facts);
        } else if (std::string(collector) == "trusted") {
            Check("trace", kPass, sinkText + "; " + served + ": the module writes to it", details, "", facts);
        } else {
            if (sinks & 2)
                details.push_back("a module process joins the pipe once, at its first trace: start ndlog before the agent");
            Check("trace", kPass, sinkText + "; no collector serves " + pipeName, details, "", facts);
        }
    }

    int Verdict() {
        const unsigned passed = checks_ - static_cast<unsigned>(failed_.size()) - notApplicable_;
        std::string verdict;
        if (failed_.empty()) {
            verdict = std::to_string(passed) + " of " + std::to_string(checks_) + " checks passed";
            if (notApplicable_ != 0) verdict += ", " + std::to_string(notApplicable_) + " not applicable";
        } else {
            verdict = Join(failed_) + " (" + std::to_string(failed_.size()) + " of " + std::to_string(checks_) +
                      " checks failed)";
        }
        report_.SetVerdict(verdict);
        if (Interruption() != nullptr) {
            report_.SetInterrupted(Interruption());
            return kExitInterrupted;
        }
        if (noModule_) return kExitNoModule;
        return failed_.empty() ? kExitOk : kExitFailed;
    }

    const Invocation& invocation_;
    Report& report_;
    ModuleLibrary library_;
    SettingsView settings_;
    bool noModule_ = false;
    long initializeResult_ = -1;
    bool done_ = false;
    double seconds_ = -1;
    std::string deferredName_;
    std::string scenarioError_;
    Json adapterFacts_;
    unsigned checks_ = 0;
    unsigned notApplicable_ = 0;
    std::vector<std::string> failed_;
};

}  // namespace

int RunDoctor(const Invocation& invocation, Report& report) { return Doctor(invocation, report).Run(); }

}  // namespace ndctl
