// check_maker.cpp - the run of the maker's library's checks (check_maker.h) and its checks of
// the exports and the records: the adapter list, the memory of the lists, the support
// answers, the wake data.
#include "check_maker.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "check_library.h"
#include "commands.h"
#include "exit_status.h"
#include "process_census.h"
#include "vendor_library.h"
#include "wlanlib/tarsk_library.h"

namespace ndctl {
namespace {

namespace nd = netDetect;
namespace intf = netDetect::BrisenIntf;

bool UsableType(uint32_t type) { return type != nd::kAdapterTypeUnknown && type != nd::kAdapterTypeIpan; }

std::string Names(const Json& names) {
    std::string text;
    for (const Json& name : names) text += (text.empty() ? "" : ", ") + name.get<std::string>();
    return text;
}

// A support answer: the number, or the name of a code of the call path.
std::string SupportText(long answer) {
    return answer >= 0 && answer < 0x10000 ? std::to_string(answer) : DescribeCode(answer);
}

}  // namespace

int MakerQualification::Run() {
    if (!CheckExports()) return loads_ ? kExitFailed : kExitNoModule;
    threadsBefore_ = ProcessThreads();
    if (!nd::SetTarskLibraryPath(path_.c_str())) {
        checks_.Check("load", kFail, "the path is too long for the module's loader: " + path_, {},
                      "it cannot load a library from there", {{"result", nullptr}});
        return kExitNoModule;
    }
    const long started = nd::StartTarskThread();
    if (started != 0) {
        nd::StopTarskThread(lock_);
        checks_.Check("load", kFail, "the module's loader answers " + DescribeCode(started), {},
                      "Initialize fails with this code and the agent has neither feature", {{"result", started}});
        return kExitNoModule;
    }
    callThread_ = nd::TarskCallThreadId();
    RunChecksInOrder(*this, invocation_.arm);
    nd::SetTarskLibraryPath(nullptr);
    return checks_.Failed() ? kExitFailed : kExitOk;
}

bool MakerQualification::CheckExports() {
    std::vector<const char*> names;
    unsigned required = 0;
    bool isRequired = false;
    for (unsigned place = 0; const char* name = nd::TarskEntryPointAt(place, &isRequired); ++place) {
        names.push_back(name);
        required += isRequired ? 1 : 0;
    }
    const LibraryProbe probe = ProbeLibrary(path_, names.data(), names.size());
    loads_ = probe.loads;
    if (!probe.loads) {
        checks_.Check("exports", kFail, path_ + " does not load: " + probe.loadError,
                      probe.missingImport.empty() ? std::vector<std::string>{}
                                                  : std::vector<std::string>{"it imports " + probe.missingImport +
                                                                             ", which is found nowhere"},
                      "Initialize fails with 2 (ERROR_FILE_NOT_FOUND): the agent has neither feature",
                      {{"path", path_}, {"loads", false}});
        return false;
    }
    Json missingRequired = Json::array(), missingOptional = Json::array();
    long firstMissing = 0;
    for (unsigned place = 0; place < names.size(); ++place) {
        if (probe.exported[place]) continue;
        if (place < required) {
            if (missingRequired.empty()) firstMissing = ND_E_MISSING_ENTRY_01 + static_cast<long>(place);
            missingRequired.push_back(names[place]);
        } else {
            missingOptional.push_back(names[place]);
        }
    }
    const Json facts = {{"path", path_},
                        {"entry_points", names.size()},
                        {"required", required},
                        {"missing_required", missingRequired},
                        {"missing_optional", missingOptional}};
    const std::string counted = std::to_string(names.size() - missingRequired.size() - missingOptional.size()) +
                                " of " + std::to_string(names.size()) + " entry points";
    if (!missingRequired.empty()) {
        checks_.Check("exports", kFail, counted + "; required and missing: " + Names(missingRequired), {},
                      "the loader refuses the library: Initialize fails with " + DescribeCode(firstMissing) +
                          " and the agent has neither feature",
                      facts);
        checks_.RestNotApplicable(invocation_.arm, "the module does not load this library");
        return false;
    }
    remoteWakeExported_ = missingOptional.empty();
    if (!missingOptional.empty()) {
        checks_.Check("exports", kWarn, counted + "; optional and missing: " + Names(missingOptional),
                      {"the module loads it; its Remote Wake calls answer ND_E_NO_ENTRY_POINT"}, "", facts);
        return true;
    }
    checks_.Check("exports", kPass, counted + ", every one exported", {}, "", facts);
    return true;
}

void MakerQualification::CheckAdapterList() {
    Qualification::Begin("adapter list");
    nd::WifiAdapterList* list = nullptr;
    const long result = RequestList(nd::kNetDetectHeaderVersion, &list);
    nd::WifiAdapterList* remoteWakeList = nullptr;
    const long remoteWakeResult = RequestList(nd::kRemoteWakeHeaderVersion, &remoteWakeList);
    Json facts = {{"result", result},
                  {"remote_wake_result", remoteWakeResult},
                  {"count", nullptr},
                  {"bound", nd::kMaxAdapterListEntries},
                  {"types", Json::array()},
                  {"adapter", nullptr}};
    const std::string headers = "headers " + std::to_string(nd::kNetDetectHeaderVersion) + "/" +
                                std::to_string(nd::kAdapterListRecordSize) + " and " +
                                std::to_string(nd::kRemoteWakeHeaderVersion) + "/" +
                                std::to_string(nd::kAdapterListRecordSize);
    if (result != 0 || list == nullptr) {
        checks_.Check("adapter list", kFail,
                      "WifiGetAdapterList with header " + std::to_string(nd::kNetDetectHeaderVersion) + "/" +
                          std::to_string(nd::kAdapterListRecordSize) + " answers " + DescribeCode(result) +
                          (result == 0 ? " and no list" : ""),
                      {}, "its deferred initialization asks five times and gives up: ND_E_DEFERRED_INIT_FAILED, the agent sees no adapter",
                      facts);
    } else {
        const uint32_t count = list->Count;
        facts["count"] = count;
        std::vector<std::string> types;
        // A list above the bound is given back unread, as the module does.
        const uint32_t readable = count > nd::kMaxAdapterListEntries ? 0 : count;
        for (uint32_t i = 0; i < readable; ++i) {
            const nd::WifiAdapterEntry* entry = &list->Entries[0] + i;
            facts["types"].push_back(entry->AdapterType);
            types.push_back(std::to_string(entry->AdapterId) + ":" + std::to_string(entry->AdapterType));
            if (!adapter_ && UsableType(entry->AdapterType)) adapter_ = entry->AdapterId;
        }
        adapterId_ = adapter_ ? *adapter_ : 0;
        facts["adapter"] = adapter_ ? Json(*adapter_) : Json(nullptr);
        firstCount_ = count;
        std::string entries;
        for (const std::string& text : types) entries += (entries.empty() ? "" : ", ") + text;
        const std::string evidence = "Count " + std::to_string(count) + " (bound " +
                                     std::to_string(nd::kMaxAdapterListEntries) + ")" +
                                     (entries.empty() ? "" : ", entries id:type " + entries) + "; " + headers;
        if (count > nd::kMaxAdapterListEntries) {
            checks_.Check("adapter list", kFail, evidence, {},
                          "it refuses such a list: ND_E_BAD_DATA, the agent sees no adapter", facts);
        } else if ((remoteWakeResult != 0 || remoteWakeList == nullptr) && !remoteWakeExported_) {
            checks_.Check("adapter list", kWarn,
                          evidence + "; with header " + std::to_string(nd::kRemoteWakeHeaderVersion) + " it answers " +
                              DescribeCode(remoteWakeResult),
                          {"the library exports no Remote Wake entry points: the agent gets no Remote Wake reason"}, "",
                          facts);
        } else if (remoteWakeResult != 0 || remoteWakeList == nullptr) {
            checks_.Check("adapter list", kFail,
                          evidence + "; with header " + std::to_string(nd::kRemoteWakeHeaderVersion) + " it answers " +
                              DescribeCode(remoteWakeResult),
                          {}, "GetRemoteWakeReason gets no list: the agent gets no Remote Wake reason", facts);
        } else if (!adapter_) {
            checks_.Check("adapter list", kWarn, evidence + "; accepted",
                          {"no entry of a type the module uses (0 unknown and 11 are skipped): the agent sees no adapter"},
                          "", facts);
        } else {
            checks_.Check("adapter list", kPass, evidence + "; accepted", {}, "", facts);
        }
    }
    freeAnswers_.push_back(list != nullptr ? FreeList(list) : 0);
    freeAnswers_.push_back(remoteWakeList != nullptr ? FreeList(remoteWakeList) : 0);
}

void MakerQualification::CheckListMemory() {
    Qualification::Begin("list memory");
    // A few cycles first, so that what the library keeps for good is there before the count.
    for (unsigned i = 0; i < 5; ++i) Cycle(nullptr);
    const long long outstandingBefore = SimulatorOutstanding(path_, kSimulatorPrefix);
    const long long heapBefore = HeapBytesInUse();
    unsigned listBytes = 0;
    for (unsigned i = 0; i < kListCycles; ++i) listBytes = std::max(listBytes, Cycle(&freeTimes_));
    const long long heapAfter = HeapBytesInUse();
    const long long outstandingAfter = SimulatorOutstanding(path_, kSimulatorPrefix);
    unsigned refused = 0;
    long refusal = 0;
    for (long answer : freeAnswers_)
        if (answer != 0) {
            ++refused;
            refusal = answer;
        }
    const bool walked = heapBefore >= 0 && heapAfter >= 0;
    const long long growth = walked ? heapAfter - heapBefore : 0;
    const bool simulator = outstandingBefore >= 0;
    const long long kept = simulator ? outstandingAfter - outstandingBefore : -1;
    const Json facts = {{"cycles", kListCycles},
                        {"list_bytes", listBytes},
                        {"free_refused", refused},
                        {"heap_before", heapBefore},
                        {"heap_after", heapAfter},
                        {"heap_growth", growth},
                        {"simulator_outstanding_growth", simulator ? Json(kept) : Json(nullptr)},
                        {"judged_by", simulator ? "simulator" : walked ? "heap" : "nothing"}};
    std::string evidence = std::to_string(kListCycles) + " list/free cycles: heap " +
                           (walked ? std::to_string(growth) + " bytes" : std::string("not walkable"));
    if (simulator) evidence += ", the simulator's lists outstanding " + std::to_string(kept);
    evidence += "; FreeListMemory refused " + std::to_string(refused) + " of " + std::to_string(freeAnswers_.size());
    const std::string keeps =
        "the module gives back every list it gets (each discovery, wake reason and bind event): the agent's "
        "process grows by what the library keeps for as long as it runs";
    if (refused != 0) {
        checks_.Check("list memory", kFail, evidence + " (last answer " + DescribeCode(refusal) + ")", {},
                      "it logs the refusal and forgets the list: " + keeps, facts);
    } else if (simulator ? kept > 0 : walked && growth >= static_cast<long long>(kListCycles / 2) * std::max(listBytes, 4u)) {
        checks_.Check("list memory", kFail, evidence + ": the lists are not given back", {}, keeps, facts);
    } else {
        checks_.Check("list memory", kPass, evidence + ": every list came back", {}, "", facts);
    }
}

unsigned MakerQualification::Cycle(CallTimes* freeTimes) {
    nd::WifiAdapterList* list = nullptr;
    if (RequestList(nd::kNetDetectHeaderVersion, &list) != 0 || list == nullptr) return 0;
    const unsigned bytes = static_cast<unsigned>(offsetof(nd::WifiAdapterList, Entries) +
                                                 std::min(list->Count, nd::kMaxAdapterListEntries) *
                                                     sizeof(nd::WifiAdapterEntry));
    CallTimes ignored;
    freeAnswers_.push_back(Timed(freeTimes != nullptr ? *freeTimes : ignored, [&] { return FreeList(list); }));
    return bytes;
}

void MakerQualification::CheckSupport() {
    Qualification::Begin("support");
    if (!adapter_) {
        checks_.NotApplicable("support", "no adapter to ask");
        return;
    }
    const long netDetect = Note("WifiIsNetDetectSupported", intf::WifiIsNetDetectSupported(adapterId_));
    const long remoteWake = Note("WifiIsRemoteWakeSupported", intf::WifiIsRemoteWakeSupported(adapterId_));
    nd::WifiAdapterFeatures features;
    std::memset(&features, 0, sizeof features);
    const long featuresResult = Note("GetAdapterFeatures", intf::GetAdapterFeatures(adapterId_, &features));
    const bool remoteWakeOffered = remoteWake != ND_E_NO_ENTRY_POINT;
    const Json facts = {{"adapter", adapterId_},
                        {"net_detect", netDetect},
                        {"remote_wake", remoteWakeOffered ? Json(remoteWake) : Json(nullptr)},
                        {"features_result", featuresResult},
                        {"wowlan", featuresResult == 0 ? Json(features.WoWLANCapable) : Json(nullptr)}};
    std::string evidence = "adapter " + std::to_string(adapterId_) + ": WifiIsNetDetectSupported " +
                           SupportText(netDetect) + ", WifiIsRemoteWakeSupported " +
                           (remoteWakeOffered ? SupportText(remoteWake) : std::string("not exported"));
    if (featuresResult == 0) evidence += ", WoWLANCapable " + std::to_string(features.WoWLANCapable);
    std::vector<std::string> odd;
    if (netDetect != 0 && netDetect != 1) odd.push_back("WifiIsNetDetectSupported");
    if (remoteWakeOffered && remoteWake != 0 && remoteWake != 1) odd.push_back("WifiIsRemoteWakeSupported");
    if (!odd.empty()) {
        std::string which;
        for (const std::string& name : odd) which += (which.empty() ? "" : " and ") + name;
        checks_.Check("support", kWarn, evidence,
                      {which + " answered neither 0 nor 1: the module takes any other nonzero answer as support"}, "",
                      facts);
    } else {
        checks_.Check("support", kPass, evidence, {}, "", facts);
    }
}

void MakerQualification::CheckWakeData() {
    Qualification::Begin("wake data");
    if (!adapter_) {
        checks_.NotApplicable("wake data", "no adapter to ask");
        return;
    }
    Json facts = Json::object();
    std::string evidence;
    bool tooLong = false, refused = false;
    for (uint32_t version : {nd::kNetDetectHeaderVersion, nd::kRemoteWakeHeaderVersion}) {
        nd::WifiRecordHeader header = nd::MakeHeader(version, nd::kWakeDataRecordSize);
        nd::WifiWakeData* data = nullptr;
        const long result = Note("WifiQueryWakeData", intf::WifiQueryWakeData(adapterId_, &header, &data));
        const std::string key = "header_" + std::to_string(version);
        Json seen = {{"result", result}, {"wake_code", nullptr}, {"packet_length", nullptr}};
        std::string text = "header " + std::to_string(version) + "/" + std::to_string(nd::kWakeDataRecordSize) + ": ";
        if (result != 0 || data == nullptr) {
            refused = true;
            text += DescribeCode(result) + (result == 0 ? " and no record" : "");
        } else {
            seen["wake_code"] = data->WakeCode;
            text += "WakeCode " + std::to_string(data->WakeCode);
            if (data->WakeCode == nd::kTarskPacketWakeCode) {
                seen["packet_length"] = data->PacketLength;
                text += ", PacketLength " + std::to_string(data->PacketLength) + " (bound " +
                        std::to_string(nd::kMaxWakePacketLength) + ")";
                tooLong = tooLong || data->PacketLength > nd::kMaxWakePacketLength;
            }
            seen["free_result"] = FreeList(data);
        }
        facts[key] = seen;
        evidence += (evidence.empty() ? "" : "; ") + text;
    }
    if (tooLong) {
        checks_.Check("wake data", kFail, evidence, {},
                      "the module refuses such a record: GetRemoteWakeReason answers ND_E_BAD_DATA and the agent gets "
                      "no wake packet",
                      facts);
    } else if (refused) {
        checks_.Check("wake data", kWarn, evidence,
                      {"the module then reports ELWA_WAKE_ERROR as the wake reason (a library may have no record "
                       "before the first sleep)"},
                      "", facts);
    } else {
        checks_.Check("wake data", kPass, evidence, {}, "", facts);
    }
}

int QualifyMakerLibrary(const std::string& path, const Invocation& invocation, Qualification& checks) {
    return MakerQualification(path, invocation, checks).Run();
}

}  // namespace ndctl
