// check_maker.h - the checks of the maker's library TarskApi.dll (check_library.h), made
// through the module's call layer: every call on its call thread, with its 10000 ms limits. The
// run and the checks of the exports and the records: check_maker.cpp; the checks of timing,
// events, arming and the lifecycle: check_maker_behaviour.cpp.
#ifndef ZORV_TOOLS_NDCTL_CHECK_MAKER_H
#define ZORV_TOOLS_NDCTL_CHECK_MAKER_H

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "command_line.h"
#include "library_checks.h"
#include "netdetect/ELWAWLAN.h"
#include "platform/platform.h"
#include "wlanlib/tarsk_calls.h"
#include "wlanlib/tarsk_records.h"

namespace ndctl {

class MakerQualification {
public:
    MakerQualification(const std::string& path, const Invocation& invocation, Qualification& checks)
        : path_(path), invocation_(invocation), checks_(checks) {}
    int Run();

private:
    template <typename Library>
    friend void RunChecksInOrder(Library& library, bool arm);
    static constexpr const char* kSimulatorPrefix = "TarskSim";

    // Every answer passes here: an exception that the call layer caught is the boundary's.
    long Note(const char* entryPoint, long result) {
        ++calls_;
        if (result == ND_E_EXCEPTION) thrown_.insert(entryPoint);
        return result;
    }
    // One list request with the header the module sends; the list stays with the caller.
    long RequestList(uint32_t version, netDetect::WifiAdapterList** list) {
        netDetect::WifiRecordHeader header = netDetect::MakeHeader(version, netDetect::kAdapterListRecordSize);
        *list = nullptr;
        return Note("WifiGetAdapterList", netDetect::BrisenIntf::WifiGetAdapterList(&header, list));
    }
    long FreeList(void* memory) { return Note("FreeListMemory", netDetect::BrisenIntf::FreeListMemory(memory)); }

    bool CheckExports();
    void CheckAdapterList();
    void CheckListMemory();
    // One list and its free; the list's bytes, as its Count claims them.
    unsigned Cycle(CallTimes* freeTimes);
    void CheckSupport();
    void CheckWakeData();
    void CheckLatency();
    void CheckEvents();
    // Arms and clears Net Detect once (within the events check, so that an event it brings is seen).
    void Arm();
    void CheckArming();
    void CheckLifecycle();
    void CheckBoundary() { JudgeBoundary(checks_, thrown_, calls_, "the call layer"); }

    std::string path_;
    const Invocation& invocation_;
    Qualification& checks_;
    bool loads_ = false;
    bool remoteWakeExported_ = false;
    std::optional<std::pair<long, long>> armed_;   // the arming's and the clearing's answers
    zorv::platform::CriticalSection lock_;
    std::set<uint32_t> threadsBefore_;
    uint32_t callThread_ = 0;
    std::optional<uint32_t> adapter_;
    uint32_t adapterId_ = 0;
    uint32_t firstCount_ = 0;
    std::vector<long> freeAnswers_;
    CallTimes freeTimes_{"FreeListMemory", {}, 0};
    unsigned calls_ = 0;
    std::set<std::string> thrown_;
};

}  // namespace ndctl

#endif
