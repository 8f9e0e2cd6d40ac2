// check_maker_behaviour.cpp - the maker's library's checks (check_maker.h) of its behaviour:
// the latency of its entry points, its events, the arming, its end, unload and load again.
#include "check_maker.h"

#include <utility>

#include "commands.h"
#include "console.h"
#include "process_census.h"

namespace ndctl {
namespace {

namespace nd = netDetect;
namespace intf = netDetect::BrisenIntf;

void MakerEvent(const nd::WifiEventData* event, void* context) {
    static_cast<EventWatch*>(context)->OnEvent(event != nullptr ? event->EventCode : 0, context);
}

}  // namespace

void MakerQualification::CheckLatency() {
    Qualification::Begin("latency");
    if (!adapter_) {
        checks_.NotApplicable("latency", "no adapter to ask");
        return;
    }
    std::vector<CallTimes> all;
    auto measure = [&](const char* name, auto call) { all.push_back(TimeCalls(name, [&] { return Note(name, call()); })); };
    const uint32_t id = adapterId_;
    measure("WifiGetAdapterList", [&] {
        nd::WifiRecordHeader header = nd::MakeHeader(nd::kNetDetectHeaderVersion, nd::kAdapterListRecordSize);
        nd::WifiAdapterList* list = nullptr;
        const long result = intf::WifiGetAdapterList(&header, &list);
        if (list != nullptr) freeAnswers_.push_back(FreeList(list));
        return result;
    });
    measure("WifiIsNetDetectSupported", [&] { return intf::WifiIsNetDetectSupported(id); });
    measure("WifiIsRemoteWakeSupported", [&] { return intf::WifiIsRemoteWakeSupported(id); });
    measure("GetAdapterFeatures", [&] {
        nd::WifiAdapterFeatures features;
        return intf::GetAdapterFeatures(id, &features);
    });
    measure("WifiQueryWakeData", [&] {
        nd::WifiRecordHeader header = nd::MakeHeader(nd::kNetDetectHeaderVersion, nd::kWakeDataRecordSize);
        nd::WifiWakeData* data = nullptr;
        const long result = intf::WifiQueryWakeData(id, &header, &data);
        if (data != nullptr) FreeList(data);
        return result;
    });
    measure("WifiGetTcpipConfigInfo", [&] {
        nd::WifiRecordHeader header = nd::MakeHeader(nd::kRemoteWakeHeaderVersion, nd::kTcpipConfigRecordSize);
        nd::WifiTcpipConfigInfo info{};
        return intf::WifiGetTcpipConfigInfo(id, &header, &info);
    });
    measure("WifiGetDeviceInfo", [&] {
        nd::WifiRecordHeader header = nd::MakeHeader(nd::kRemoteWakeHeaderVersion, nd::kDeviceInfoRecordSize);
        nd::WifiDeviceInfo info{};
        return intf::WifiGetDeviceInfo(id, &header, &info);
    });
    measure("WifiGetRemoteWakeVersionInfo", [&] {
        nd::WifiRecordHeader header = nd::MakeHeader(nd::kRemoteWakeHeaderVersion, nd::kVersionInfoRecordSize);
        nd::WifiRemoteWakeVersionInfo info{};
        return intf::WifiGetRemoteWakeVersionInfo(id, &header, &info);
    });
    using StateQuery = long (*)(uint32_t, uint32_t*);
    const std::pair<const char*, StateQuery> stateQueries[] = {{"GetAssociationStatus", &intf::GetAssociationStatus},
                                                               {"GetAdapterState", &intf::GetAdapterState},
                                                               {"GetHwRadioState", &intf::GetHwRadioState},
                                                               {"GetRadioState", &intf::GetRadioState}};
    for (const auto& [name, query] : stateQueries) {
        measure(name, [&, query = query] {
            uint32_t value = 0;
            return query(id, &value);
        });
    }
    all.push_back(freeTimes_);   // the list memory check's frees
    JudgeLatency(checks_, all,
                 "the call layer gives up after " + std::to_string(nd::kTarskCallTimeoutMs) +
                     " ms: the agent's operation answers ND_E_TIMEOUT, and the next call waits until the late "
                     "one has returned");
}

void MakerQualification::CheckEvents() {
    Qualification::Begin("events");
    EventWatch watch;
    const long registered =
        Note("RegisterHalvexCallback", intf::RegisterHalvexCallback(&MakerEvent, const_cast<void*>(watch.Context())));
    if (registered != 0) return JudgeRefusedRegistration(checks_, "RegisterHalvexCallback", registered);
    // A request while registered, as the module makes them, and with --arm the arming.
    nd::WifiAdapterList* list = nullptr;
    if (RequestList(nd::kNetDetectHeaderVersion, &list) == 0 && list != nullptr) freeAnswers_.push_back(FreeList(list));
    if (invocation_.arm) Arm();
    const Deregistration deregistration =
        DriveEvents(watch, path_, kSimulatorPrefix, nd::kTarskBindEvent, nd::kTarskUnbindEvent,
                    invocation_.checkSeconds,
                    [&] { return Note("DeregisterHalvexCallback", intf::DeregisterHalvexCallback(&MakerEvent)); });
    JudgeEvents(checks_, watch.Deliveries(), callThread_, "the call thread", deregistration,
                "its callback then runs on the call thread inside that call: the module makes the library calls of "
                "an operation that the agent makes from its bind callback at once, nested inside that call, so the "
                "library is entered again before its own call has returned");
}

void MakerQualification::Arm() {
    if (armed_ || !adapter_) return;
    nd::WifiRecordHeader header = nd::MakeHeader(nd::kNetDetectHeaderVersion, nd::kNetDetectParamsRecordSize);
    nd::WifiNetDetectParams arm{kArmScanInterval, kArmWaitPeriod, 1, 1};
    const long armed = Note("WifiSetNetDetectState", intf::WifiSetNetDetectState(adapterId_, 1, &header, &arm));
    header = nd::MakeHeader(nd::kNetDetectHeaderVersion, nd::kNetDetectParamsRecordSize);
    nd::WifiNetDetectParams clear{kArmScanInterval, kArmWaitPeriod, 0, 0};
    const long cleared = Note("WifiSetNetDetectState", intf::WifiSetNetDetectState(adapterId_, 1, &header, &clear));
    armed_ = {armed, cleared};
}

void MakerQualification::CheckArming() {
    Qualification::Begin("arming");
    Arm();
    JudgeArming(checks_, adapter_, armed_, "the maker's library offers no read-back of Net Detect's state");
}

void MakerQualification::CheckLifecycle() {
    Qualification::Begin("lifecycle");
    nd::StopTarskThread(lock_);
    const bool mappedAfterEnd = FileMapped(path_);
    const long restarted = nd::StartTarskThread();
    long listed = restarted;
    uint32_t count = 0;
    if (restarted == 0) {
        nd::WifiAdapterList* list = nullptr;
        listed = RequestList(nd::kNetDetectHeaderVersion, &list);
        if (list != nullptr) {
            count = list->Count;
            freeAnswers_.push_back(FreeList(list));
        }
    }
    nd::StopTarskThread(lock_);
    JudgeLifecycle(checks_, threadsBefore_, path_, mappedAfterEnd, restarted, listed, count, firstCount_,
                   "UninitializeTarskApi and the unload, then the load again");
}

}  // namespace ndctl
