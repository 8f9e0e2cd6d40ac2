// check_broadcom.cpp - the checks of Broadcom's library bcmwlapiu.dll (check_library.h), made
// through the module's binding (brcm_library.h) on this thread, as its backend calls it.
#include <algorithm>
#include <chrono>
#include <optional>
#include <set>
#include <utility>

#include "brcmlib/brcm_entry_points.h"
#include "brcmlib/brcm_library.h"
#include "brcmlib/brcm_records.h"
#include "check_library.h"
#include "commands.h"
#include "console.h"
#include "exit_status.h"
#include "library_checks.h"
#include "netdetect/ELWAWLAN.h"
#include "platform/platform.h"
#include "process_census.h"
#include "vendor_library.h"

namespace ndctl {
namespace {

namespace nd = netDetect;

constexpr const char* kSimulatorPrefix = "BrcmSim";

bool UsableType(uint32_t type) { return type != 0 && type != 2; }

void BroadcomEvent(const nd::BrcmEventData* event, void* context) {
    static_cast<EventWatch*>(context)->OnEvent(event != nullptr ? event->eventCode : 0, context);
}

class BroadcomQualification {
public:
    BroadcomQualification(const std::string& path, const Invocation& invocation, Qualification& checks)
        : path_(path), invocation_(invocation), checks_(checks) {}

    int Run() {
        if (!CheckExports()) return loads_ ? kExitFailed : kExitNoModule;
        threadsBefore_ = ProcessThreads();
        const long bound = library_.Bind(path_.c_str());
        if (bound != 0) {
            checks_.Check("load", kFail, "the module's binding answers " + DescribeCode(bound), {},
                          "Initialize fails with this code and the agent has no Net Detect", {{"result", bound}});
            return kExitNoModule;
        }
        simulator_ = MappedExport(path_, (std::string(kSimulatorPrefix) + "FireEvent").c_str()) != nullptr;
        const long initialized = Guarded("D3OPSInitialize", [&] { return library_.Initialize(); });
        if (initialized != 0) {
            checks_.Check("lifecycle", kFail, "D3OPSInitialize answers " + DescribeCode(initialized), {},
                          "Initialize fails with this code and the agent has no Net Detect",
                          {{"initialize_result", initialized}});
            library_.Unbind();
            return kExitFailed;
        }
        RunChecksInOrder(*this, invocation_.arm);
        return checks_.Failed() ? kExitFailed : kExitOk;
    }

private:
    template <typename Library>
    friend void ndctl::RunChecksInOrder(Library& library, bool arm);

    void CheckBoundary() { JudgeBoundary(checks_, thrown_, calls_, "the binding let it out; ndctl"); }
    // Every call passes here: the binding lets a string exception out as this module's own.
    template <typename Call>
    long Guarded(const char* entryPoint, Call&& call) {
        ++calls_;
        try {
            return call();
        } catch (...) {
            thrown_.insert(entryPoint);
            return ND_E_EXCEPTION;
        }
    }

    bool CheckExports() {
        std::vector<const char*> names;
        for (const nd::BrcmEntryPoint& row : nd::kBrcmEntryPoints) names.push_back(row.name);
        const LibraryProbe probe = ProbeLibrary(path_, names.data(), names.size());
        loads_ = probe.loads;
        if (!probe.loads) {
            checks_.Check("exports", kFail, path_ + " does not load: " + probe.loadError, {},
                          "Initialize fails with 2 (ERROR_FILE_NOT_FOUND): the agent has no Net Detect",
                          {{"path", path_}, {"loads", false}});
            return false;
        }
        Json missing = Json::array();
        std::string list;
        long firstMissing = 0;
        for (unsigned place = 0; place < names.size(); ++place) {
            if (probe.exported[place]) continue;
            if (missing.empty()) firstMissing = ND_E_MISSING_ENTRY_01 + static_cast<long>(place);
            missing.push_back(names[place]);
            list += (list.empty() ? "" : ", ") + std::string(names[place]);
        }
        const Json facts = {{"path", path_}, {"entry_points", names.size()}, {"required", names.size()},
                            {"missing_required", missing}, {"missing_optional", Json::array()}};
        const std::string counted =
            std::to_string(names.size() - missing.size()) + " of " + std::to_string(names.size()) + " entry points";
        if (missing.empty()) {
            checks_.Check("exports", kPass, counted + ", every one exported", {}, "", facts);
            return true;
        }
        checks_.Check("exports", kFail, counted + "; required and missing: " + list, {},
                      "the binding refuses the library: Initialize fails with " + DescribeCode(firstMissing) +
                          " and the agent has no Net Detect",
                      facts);
        checks_.RestNotApplicable(invocation_.arm, "the module does not bind this library");
        return false;
    }

    // The list as the backend asks for it: version, count 1, the buffer's size.
    long RequestList(nd::BrcmAdapterList* list) {
        *list = nd::BrcmAdapterList{};
        list->version = nd::kBrcmRecordVersion;
        list->count = 1;
        uint32_t bytes = sizeof *list;
        return Guarded("D3OPSGetAdapterList", [&] { return library_.GetAdapterList(list, &bytes); });
    }

    void CheckAdapterList() {
        Qualification::Begin("adapter list");
        nd::BrcmAdapterList list;
        const long result = RequestList(&list);
        Json facts = {{"result", result}, {"count", nullptr}, {"bound", nd::kBrcmListEntries},
                      {"types", Json::array()}, {"adapter", nullptr}};
        if (result != 0 && result != 1) {
            checks_.Check("adapter list", kFail, "D3OPSGetAdapterList answers " + DescribeCode(result), {},
                          "it finds no adapter: the agent has no Net Detect", facts);
            return;
        }
        if (result == 1) {
            checks_.Check("adapter list", kWarn, "D3OPSGetAdapterList answers 1: no adapters",
                          {"the module takes this as a machine without an adapter"}, "", facts);
            return;
        }
        facts["count"] = list.count;
        firstCount_ = list.count;
        std::string entries;
        for (unsigned i = 0; i < list.count && i < nd::kBrcmListEntries; ++i) {
            facts["types"].push_back(list.entries[i].type);
            entries += (entries.empty() ? "" : ", ") + Hex32(list.entries[i].handle) + ":" +
                       std::to_string(list.entries[i].type);
            if (!handle_ && UsableType(list.entries[i].type)) handle_ = list.entries[i].handle;
        }
        facts["adapter"] = handle_ ? Json(*handle_) : Json(nullptr);
        const std::string evidence = "count " + std::to_string(list.count) + " (the buffer holds " +
                                     std::to_string(nd::kBrcmListEntries) + ")" +
                                     (entries.empty() ? "" : ", entries handle:type " + entries) + "; version " +
                                     Hex32(nd::kBrcmRecordVersion) + ", " + std::to_string(sizeof list) + " bytes accepted";
        if (list.count > nd::kBrcmListEntries) {
            checks_.Check("adapter list", kWarn, evidence,
                          {"the module reads only the first " + std::to_string(nd::kBrcmListEntries) + " entries"}, "",
                          facts);
        } else if (!handle_) {
            checks_.Check("adapter list", kWarn, evidence,
                          {"no entry of a type the module uses (0 and 2 are skipped): the agent sees no adapter"}, "",
                          facts);
        } else {
            checks_.Check("adapter list", kPass, evidence, {}, "", facts);
        }
    }

    void CheckListMemory() {
        Qualification::Begin("list memory");
        nd::BrcmAdapterList list;
        for (unsigned i = 0; i < 5; ++i) RequestList(&list);
        const long long before = HeapBytesInUse();
        for (unsigned i = 0; i < kListCycles; ++i) RequestList(&list);
        const long long after = HeapBytesInUse();
        const bool walked = before >= 0 && after >= 0;
        const long long growth = walked ? after - before : 0;
        const Json facts = {{"cycles", kListCycles}, {"list_bytes", sizeof list}, {"heap_growth", growth},
                            {"judged_by", simulator_ || !walked ? "nothing" : "heap"}};
        const std::string evidence = std::to_string(kListCycles) + " list calls into the caller's buffer: heap " +
                                     std::to_string(growth) + " bytes";
        if (simulator_) {
            checks_.Check("list memory", kPass, evidence,
                          {"this repository's simulator journals every call, so its heap is not judged"}, "", facts);
        } else if (walked && growth >= static_cast<long long>(kListCycles / 2) * static_cast<long long>(sizeof list)) {
            checks_.Check("list memory", kFail, evidence + ": the library keeps memory for each list", {},
                          "the backend asks for a list at every discovery: the agent's process grows for as long as it runs",
                          facts);
        } else {
            checks_.Check("list memory", kPass, evidence, {}, "", facts);
        }
    }

    void CheckSupport() {
        Qualification::Begin("support");
        if (!handle_) {
            checks_.NotApplicable("support", "no adapter to ask");
            return;
        }
        nd::BrcmAdapterFeatures features{};
        features.version = nd::kBrcmRecordVersion;
        const long result = Guarded("D3OPSGetAdapterFeaturesEx", [&] { return library_.GetAdapterFeaturesEx(*handle_, &features); });
        const Json facts = {{"adapter", *handle_}, {"result", result}, {"net_detect", features.netDetect}};
        const std::string evidence = "adapter " + Hex32(*handle_) + ": D3OPSGetAdapterFeaturesEx " + AnswerText(result) +
                                     ", Net Detect flag " + std::to_string(features.netDetect);
        if (features.netDetect != 0 && features.netDetect != 1) {
            checks_.Check("support", kWarn, evidence,
                          {"the flag is neither 0 nor 1: the module takes any other nonzero value as support"}, "", facts);
        } else {
            checks_.Check("support", kPass, evidence, {}, "", facts);
        }
    }

    void CheckWakeData() {
        Qualification::Begin("wake data");
        if (!handle_) {
            checks_.NotApplicable("wake data", "no adapter to ask");
            return;
        }
        nd::BrcmWakeData data{};
        data.version = nd::kBrcmRecordVersion;
        const long result = Guarded("D3OPSWifiQueryWakeData", [&] { return library_.WifiQueryWakeData(*handle_, &data); });
        const Json facts = {{"result", result}, {"wake_code", data.wakeCode}};
        const std::string evidence = "D3OPSWifiQueryWakeData " + AnswerText(result) + ", wake code " +
                                     std::to_string(data.wakeCode) + " in the " + std::to_string(sizeof data) +
                                     "-byte record";
        if (result != 0) {
            checks_.Check("wake data", kWarn, evidence, {"the module then reports ELWA_WAKE_ERROR as the wake reason"}, "",
                          facts);
        } else {
            checks_.Check("wake data", kPass, evidence, {}, "", facts);
        }
    }

    void CheckLatency() {
        Qualification::Begin("latency");
        if (!handle_) {
            checks_.NotApplicable("latency", "no adapter to ask");
            return;
        }
        std::vector<CallTimes> all;
        auto measure = [&](const char* name, auto call) { all.push_back(TimeCalls(name, [&] { return Guarded(name, call); })); };
        const uint32_t handle = *handle_;
        measure("D3OPSGetAdapterList", [&] {
            nd::BrcmAdapterList list{};
            list.version = nd::kBrcmRecordVersion;
            list.count = 1;
            uint32_t bytes = sizeof list;
            return library_.GetAdapterList(&list, &bytes);
        });
        measure("D3OPSGetAdapterFeaturesEx", [&] {
            nd::BrcmAdapterFeatures features{};
            features.version = nd::kBrcmRecordVersion;
            return library_.GetAdapterFeaturesEx(handle, &features);
        });
        measure("D3OPSWifiQueryWakeData", [&] {
            nd::BrcmWakeData data{};
            data.version = nd::kBrcmRecordVersion;
            return library_.WifiQueryWakeData(handle, &data);
        });
        JudgeLatency(checks_, all,
                     "the backend calls the library on the agent's thread and waits for as long as it takes: the "
                     "agent's operation blocks all that time");
    }

    void CheckEvents() {
        Qualification::Begin("events");
        EventWatch watch;
        nd::BrcmCallbackRegistration registration{nd::kBrcmRecordVersion, 0, &BroadcomEvent,
                                                  const_cast<void*>(watch.Context())};
        const long registered = Guarded("D3OPSRegisterCallback", [&] { return library_.RegisterCallback(&registration); });
        if (registered != 0) return JudgeRefusedRegistration(checks_, "D3OPSRegisterCallback", registered);
        if (invocation_.arm) Arm();   // while registered, so that an event it brings is seen
        const Deregistration deregistration = DriveEvents(
            watch, path_, kSimulatorPrefix, nd::kBrcmEventBind, nd::kBrcmEventUnbind, invocation_.checkSeconds, [&] {
                return Guarded("D3OPSDeregisterCallback", [&] { return library_.DeregisterCallback(&BroadcomEvent); });
            });
        JudgeEvents(checks_, watch.Deliveries(), zorv::platform::CurrentThreadId(), "the calling thread", deregistration,
                    "its callback then runs on the agent's own thread inside that library call (the registration runs "
                    "inside Initialize, under the backend's initialization lock)");
    }

    // Arms and clears Net Detect once (within the events check, so that an event it brings is seen).
    void Arm() {
        if (armed_ || !handle_) return;
        nd::BrcmNetDetectParams arm{nd::kBrcmRecordVersion, kArmScanInterval, kArmWaitPeriod, 0, 1};
        const long armed = Guarded("D3OPSWifiSetNetDetectState", [&] { return library_.WifiSetNetDetectState(*handle_, 1, &arm); });
        nd::BrcmNetDetectParams clear{nd::kBrcmRecordVersion, 0, kArmWaitPeriod, 0, 0};
        const long cleared = Guarded("D3OPSWifiSetNetDetectState", [&] { return library_.WifiSetNetDetectState(*handle_, 0, &clear); });
        armed_ = {armed, cleared};
    }

    void CheckArming() {
        Qualification::Begin("arming");
        Arm();
        JudgeArming(checks_, handle_, armed_, "Broadcom's library offers no read-back of Net Detect's state");
    }

    void CheckLifecycle() {
        Qualification::Begin("lifecycle");
        const long ended = Guarded("D3OPSUninitialize", [&] { return library_.Uninitialize(); });
        library_.Unbind();
        const bool mappedAfterEnd = FileMapped(path_);
        long restarted = ended != 0 ? ended : library_.Bind(path_.c_str());
        if (restarted == 0) restarted = Guarded("D3OPSInitialize", [&] { return library_.Initialize(); });
        long listed = restarted;
        uint32_t count = 0;
        if (restarted == 0) {
            nd::BrcmAdapterList list;
            listed = RequestList(&list);
            count = listed == 0 ? list.count : 0;
            if (listed == 1) listed = 0;   // no adapters is an answer
            Guarded("D3OPSUninitialize", [&] { return library_.Uninitialize(); });
        }
        library_.Unbind();
        JudgeLifecycle(checks_, threadsBefore_, path_, mappedAfterEnd, restarted, listed, count, firstCount_,
                       "D3OPSUninitialize and the unload, then the load and D3OPSInitialize again");
    }

    std::string path_;
    const Invocation& invocation_;
    Qualification& checks_;
    nd::BrcmLibrary library_;
    bool loads_ = false;
    bool simulator_ = false;
    std::set<uint32_t> threadsBefore_;
    std::optional<uint32_t> handle_;
    std::optional<std::pair<long, long>> armed_;   // the arming's and the clearing's answers
    uint32_t firstCount_ = 0;
    unsigned calls_ = 0;
    std::set<std::string> thrown_;
};

}  // namespace

int QualifyBroadcomLibrary(const std::string& path, const Invocation& invocation, Qualification& checks) {
    return BroadcomQualification(path, invocation, checks).Run();
}

}  // namespace ndctl
