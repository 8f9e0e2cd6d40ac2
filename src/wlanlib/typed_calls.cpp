// typed_calls.cpp - netDetect::BrisenIntf: one typed function per library call.
//
// Each fills a request with its arguments, in the fields of its entry point's row in the list
// (tarsk_entry_points.h: Perform compiles only while they are that row's, in its order), and
// runs the one shared path: the call-slot prologue, ExecuteTarskCall, the log line "Net
// BrisenIntf:  <name> returning 0x%x\n" under "netDetect::BrisenIntf::<name>" for a non-zero
// result (for every result of the two support queries), and the result, unchanged.
#include <array>
#include <atomic>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "log/trace.h"
#include "netdetect/ELWAWLAN.h"
#include "platform/platform.h"
#include "wlanlib/call_hooks.h"
#include "wlanlib/call_thread.h"
#include "wlanlib/tarsk_calls.h"
#include "wlanlib/tarsk_entry_points.h"

namespace netDetect {

namespace {

using R = TarskCallRequest;

enum class Logged { NonZero, Every };

// "netDetect::BrisenIntf::<name>" of every entry point, by call ID, made at compile time.
constexpr char kFunctionPrefix[] = "netDetect::BrisenIntf::";
constexpr std::size_t kFunctionBytes = 64;
constexpr std::size_t LongestName() {
    std::size_t longest = 0;
    for (const char* name : kTarskEntryPointNames) {
        std::size_t length = 0;
        while (name[length] != '\0') ++length;
        if (length > longest) longest = length;
    }
    return longest;
}
static_assert(sizeof kFunctionPrefix + LongestName() <= kFunctionBytes, "every function name fits");
constexpr std::array<std::array<char, kFunctionBytes>, kTarskEntryPointCount> FunctionNames() {
    std::array<std::array<char, kFunctionBytes>, kTarskEntryPointCount> names{};
    for (unsigned id = 0; id < kTarskEntryPointCount; ++id) {
        std::size_t length = 0;
        for (const char* c = kFunctionPrefix; *c != '\0'; ++c) names[id][length++] = *c;
        for (const char* c = kTarskEntryPointNames[id]; *c != '\0'; ++c) names[id][length++] = *c;
    }
    return names;
}
constexpr auto kFunctionNames = FunctionNames();

std::atomic<uint32_t> g_withdrawnThread{0};

long PerformTypedCall(TarskCallId id, Logged logged, const TarskCallRequest& request) {
    if (g_withdrawnThread.load() != 0 && g_withdrawnThread.load() == hooks::CallerThreadId()) {
        if (id != kCallFreeListMemory) return ND_E_CALL_CANCELLED;
        if (GiveBackOnCallThread(request.FreeTarget)) return 0;   // else given back as ever
    }
    TarskCallSlot slot;
    long result = AcquireTarskCallSlot(slot);
    if (result == ND_E_NOT_INITIALIZED) return result;   // the thread is not running: no line
    if (result == 0) result = ExecuteTarskCall(slot, &request, id);
    if (result != 0 || logged == Logged::Every) {
        TraceLog(6, kFunctionNames[id].data(), "Net BrisenIntf:  %s returning 0x%x\n", kTarskEntryPointNames[id],
                 static_cast<unsigned>(result));
    }
    return result;
}

template <auto Field>
using FieldType = std::remove_reference_t<decltype(std::declval<R&>().*Field)>;

// A request of entry point Id with `arguments` in Fields, run and logged.
template <TarskCallId Id, auto... Fields>
long Perform(Logged logged, FieldType<Fields>... arguments) {
    static_assert(TarskArgumentsAre<Fields...>(Id), "the fields of the entry point's row, in its order");
    TarskCallRequest request{};
    ((request.*Fields = arguments), ...);
    return PerformTypedCall(Id, logged, request);
}

}  // namespace

void WithdrawTarskCalls(uint32_t thread) { g_withdrawnThread.store(thread); }

#if defined(ZORV_TESTING)
uint32_t testing::WithdrawnTarskThread() { return g_withdrawnThread.load(); }
#endif

long BrisenIntf::WifiSetNetDetectState(uint32_t adapterId, uint32_t stateArg, WifiRecordHeader* header,
                                       WifiNetDetectParams* params) {
    return Perform<kCallWifiSetNetDetectState, &R::AdapterId, &R::StateArg, &R::Header, &R::NetDetectParams>(
        Logged::NonZero, adapterId, stateArg, header, params);
}

long BrisenIntf::GetAdapterFeatures(uint32_t adapterId, WifiAdapterFeatures* features) {
    return Perform<kCallGetAdapterFeatures, &R::AdapterId, &R::Features>(Logged::NonZero, adapterId, features);
}

long BrisenIntf::WifiGetAdapterList(WifiRecordHeader* header, WifiAdapterList** list) {
    return Perform<kCallWifiGetAdapterList, &R::Header, &R::AdapterListOut>(Logged::NonZero, header, list);
}

long BrisenIntf::FreeListMemory(void* memory) {
    return Perform<kCallFreeListMemory, &R::FreeTarget>(Logged::NonZero, memory);
}

long BrisenIntf::WifiIsNetDetectSupported(uint32_t adapterId) {
    return Perform<kCallWifiIsNetDetectSupported, &R::AdapterId>(Logged::Every, adapterId);
}

long BrisenIntf::WifiQueryWakeData(uint32_t adapterId, WifiRecordHeader* header, WifiWakeData** wakeData) {
    return Perform<kCallWifiQueryWakeData, &R::AdapterId, &R::Header, &R::WakeDataOut>(Logged::NonZero, adapterId,
                                                                                      header, wakeData);
}

// The registration record lives for the call; the call block holds the library's copy of it.
long BrisenIntf::RegisterHalvexCallback(TarskEventCallback callback, void* context) {
    WifiCallbackRegistration registration{callback, context};
    return Perform<kCallRegisterHalvexCallback, &R::Registration>(Logged::NonZero, &registration);
}

long BrisenIntf::DeregisterHalvexCallback(TarskEventCallback callback) {
    return Perform<kCallDeregisterHalvexCallback, &R::CallbackFunction>(Logged::NonZero, callback);
}

long BrisenIntf::WifiGetDeviceInfo(uint32_t adapterId, WifiRecordHeader* header, WifiDeviceInfo* info) {
    return Perform<kCallWifiGetDeviceInfo, &R::AdapterId, &R::Header, &R::DeviceInfo>(Logged::NonZero, adapterId,
                                                                                     header, info);
}

long BrisenIntf::WifiGetTcpipConfigInfo(uint32_t adapterId, WifiRecordHeader* header, WifiTcpipConfigInfo* info) {
    return Perform<kCallWifiGetTcpipConfigInfo, &R::AdapterId, &R::Header, &R::TcpipInfo>(Logged::NonZero, adapterId,
                                                                                         header, info);
}

long BrisenIntf::WifiSetRemoteWakeConfiguration(uint32_t adapterId, WifiRecordHeader* header, void* block) {
    return Perform<kCallWifiSetRemoteWakeConfiguration, &R::AdapterId, &R::Header, &R::RemoteWakeConfig>(
        Logged::NonZero, adapterId, header, block);
}

long BrisenIntf::WifiIsRemoteWakeSupported(uint32_t adapterId) {
    return Perform<kCallWifiIsRemoteWakeSupported, &R::AdapterId>(Logged::Every, adapterId);
}

long BrisenIntf::WifiSetRemoteWakeArpOffload(uint32_t adapterId, WifiRecordHeader* header, WifiArpOffloadInfo* info) {
    return Perform<kCallWifiSetRemoteWakeArpOffload, &R::AdapterId, &R::Header, &R::ArpOffload>(Logged::NonZero,
                                                                                               adapterId, header, info);
}

long BrisenIntf::WifiGetRemoteWakeVersionInfo(uint32_t adapterId, WifiRecordHeader* header,
                                              WifiRemoteWakeVersionInfo* info) {
    return Perform<kCallWifiGetRemoteWakeVersionInfo, &R::AdapterId, &R::Header, &R::VersionInfo>(
        Logged::NonZero, adapterId, header, info);
}

long BrisenIntf::GetAssociationStatus(uint32_t adapterId, uint32_t* status) {
    return Perform<kCallGetAssociationStatus, &R::AdapterId, &R::AssociationOut>(Logged::NonZero, adapterId, status);
}

long BrisenIntf::GetAdapterState(uint32_t adapterId, uint32_t* state) {
    return Perform<kCallGetAdapterState, &R::AdapterId, &R::StateOut>(Logged::NonZero, adapterId, state);
}

long BrisenIntf::GetHwRadioState(uint32_t adapterId, uint32_t* state) {
    return Perform<kCallGetHwRadioState, &R::AdapterId, &R::StateOut>(Logged::NonZero, adapterId, state);
}

long BrisenIntf::GetRadioState(uint32_t adapterId, uint32_t* state) {
    return Perform<kCallGetRadioState, &R::AdapterId, &R::StateOut>(Logged::NonZero, adapterId, state);
}

}  // namespace netDetect
