// tarsk_entry_points.h - the entry points of the maker's wireless library TarskApi.dll: their call
// IDs and signatures, and the one list of what is said once about each.
//
// kTarskEntryPoints has a row per entry point, in the order in which the loader resolves them:
// its call ID, exported name, whether the library may lack it (the four Remote Wake ones), and
// its arguments in order, each naming the TarskCallRequest field that carries it and how the
// call layer copies what it points at. The names by call ID, the resolve order, the required
// count and the call blocks' copies are made from it; the typed calls (typed_calls.cpp) and the
// dispatch (dispatch.cpp) are written out and compile only while they pass the fields of the
// row, in its order. The simulator (sim/tarsk) keeps definitions of its own, by byte offset, so
// that a fault here is not copied into the library the tests run against.
#ifndef ZORV_WLANLIB_TARSK_ENTRY_POINTS_H
#define ZORV_WLANLIB_TARSK_ENTRY_POINTS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "wlanlib/tarsk_records.h"
#include "wlanlib/tarsk_request.h"

namespace netDetect {

// IDs 0 to 20 are the entry points; each also indexes TarskEntryTable.
enum TarskCallId : uint32_t {
    kCallWifiSetNetDetectState = 0,
    kCallGetAdapterFeaturesEx = 1,
    kCallGetAdapterFeatures = 2,
    kCallWifiGetAdapterList = 3,
    kCallFreeListMemory = 4,
    kCallUninitializeTarskApi = 5,
    kCallWifiIsNetDetectSupported = 6,
    kCallWifiQueryWakeData = 7,
    kCallRegisterHalvexCallback = 8,
    kCallDeregisterHalvexCallback = 9,
    kCallWifiGetDeviceInfo = 10,
    kCallWifiGetTcpipConfigInfo = 11,
    kCallWifiSetRemoteWakeConfiguration = 12,
    kCallWifiIsRemoteWakeSupported = 13,
    kCallWifiSetRemoteWakeArpOffload = 14,
    kCallWifiGetRemoteWakeVersionInfo = 15,
    kCallGetAssociationStatus = 16,
    kCallGetAdapterHWStatus = 17,
    kCallGetAdapterState = 18,
    kCallGetHwRadioState = 19,
    kCallGetRadioState = 20,
    kCallLoadTarskApi = 21,   // not an entry point: the request that loads the library
};
inline constexpr unsigned kTarskEntryPointCount = kCallLoadTarskApi;
inline constexpr unsigned kTarskMaxArguments = 4;

// The library's signatures. Every entry point returns a 32-bit result.
namespace tarsk {
using WifiSetNetDetectState = long (*)(uint32_t adapterId, uint32_t state, WifiRecordHeader* header,
                                       WifiNetDetectParams* params);
using GetAdapterFeaturesEx = long (*)(uint32_t adapterId, void* features);
using GetAdapterFeatures = long (*)(uint32_t adapterId, WifiAdapterFeatures* features);
using WifiGetAdapterList = long (*)(WifiRecordHeader* header, WifiAdapterList** list);
using FreeListMemory = long (*)(void* memory);
using UninitializeTarskApi = long (*)();
using WifiIsNetDetectSupported = long (*)(uint32_t adapterId);
using WifiQueryWakeData = long (*)(uint32_t adapterId, WifiRecordHeader* header, WifiWakeData** wakeData);
using RegisterHalvexCallback = long (*)(WifiCallbackRegistration* registration);
using DeregisterHalvexCallback = long (*)(TarskEventCallback callback);
using WifiGetDeviceInfo = long (*)(uint32_t adapterId, WifiRecordHeader* header, WifiDeviceInfo* info);
using WifiGetTcpipConfigInfo = long (*)(uint32_t adapterId, WifiRecordHeader* header, WifiTcpipConfigInfo* info);
using WifiSetRemoteWakeConfiguration = long (*)(uint32_t adapterId, WifiRecordHeader* header, void* block);
using WifiIsRemoteWakeSupported = long (*)(uint32_t adapterId);
using WifiSetRemoteWakeArpOffload = long (*)(uint32_t adapterId, WifiRecordHeader* header, WifiArpOffloadInfo* info);
using WifiGetRemoteWakeVersionInfo = long (*)(uint32_t adapterId, WifiRecordHeader* header,
                                              WifiRemoteWakeVersionInfo* info);
using GetAssociationStatus = long (*)(uint32_t adapterId, uint32_t* status);
using GetAdapterHWStatus = long (*)(uint64_t* status);
using GetAdapterState = long (*)(uint32_t adapterId, uint32_t* state);
using GetHwRadioState = long (*)(uint32_t adapterId, uint32_t* state);
using GetRadioState = long (*)(uint32_t adapterId, uint32_t* state);
}  // namespace tarsk

enum class TarskNeed : bool { Optional, Required };

// How the call layer treats what an argument points at.
enum class TarskCopy : uint8_t {
    Value,       // handed over as it is: a number, a callback, a pointer the call layer does not
                 // follow (GetAdapterFeaturesEx's record has no known size)
    In,          // a record the library only reads: copied into the call block and never written
                 // back, so the caller's memory for it may be read-only
    Out,         // a record or value the library fills: copied in, and back to the caller after
                 // an answer in time
    Allocated,   // an out slot where the library stores a pointer to memory of its own: copied in
                 // and back, and a late call's value goes to FreeListMemory
    Own,         // the address of the block's own copy of the field: nothing of the caller's is
                 // written
};

// One argument: the request field that carries it (its address in kTarskRequestFields), the
// bytes it points at (In, Out: the record; Allocated: the pointer slot) and its copy.
struct TarskArgument {
    const void* field = nullptr;
    uint32_t bytes = 0;
    TarskCopy copy = TarskCopy::Value;
};

struct TarskEntryPoint {
    TarskCallId id;
    const char* name;
    TarskNeed need;
    TarskArgument arguments[kTarskMaxArguments];   // in the entry point's order; the rest empty
};

// Names a request field by its address in here: &(kTarskRequestFields.*field).
inline constexpr TarskCallRequest kTarskRequestFields{};

namespace tarsk_list {
using R = TarskCallRequest;
inline constexpr TarskNeed Required = TarskNeed::Required;
inline constexpr TarskNeed Optional = TarskNeed::Optional;

template <typename Field>
constexpr TarskArgument Value(Field R::*field) {
    return {&(kTarskRequestFields.*field), 0, TarskCopy::Value};
}
// In and Out take the record from the field's type; a void* field names it: In<Record>(field).
template <typename Record, typename Field>
constexpr TarskArgument Copied(Field R::*field, TarskCopy copy) {
    static_assert(!std::is_void_v<Record>, "name the record a void* field points at: In<Record>(field)");
    return {&(kTarskRequestFields.*field), sizeof(Record), copy};
}
template <typename Record>
constexpr TarskArgument In(Record* R::*field) { return Copied<Record>(field, TarskCopy::In); }
template <typename Record>
constexpr TarskArgument In(void* R::*field) { return Copied<Record>(field, TarskCopy::In); }
template <typename Record>
constexpr TarskArgument Out(Record* R::*field) { return Copied<Record>(field, TarskCopy::Out); }
template <typename Pointer>
constexpr TarskArgument Allocated(Pointer* R::*field) {
    static_assert(std::is_pointer_v<Pointer>, "an allocation slot holds a pointer");
    return {&(kTarskRequestFields.*field), sizeof(Pointer), TarskCopy::Allocated};
}
template <typename Field>
constexpr TarskArgument Own(Field R::*field) {
    return {&(kTarskRequestFields.*field), 0, TarskCopy::Own};
}

// clang-format off
inline constexpr TarskEntryPoint kRows[] = {
    // call ID                             exported name                     need      arguments
    {kCallWifiSetNetDetectState,          "WifiSetNetDetectState",          Required, {Value(&R::AdapterId), Value(&R::StateArg), In(&R::Header), In(&R::NetDetectParams)}},
    {kCallGetAdapterFeaturesEx,           "GetAdapterFeaturesEx",           Required, {Value(&R::AdapterId), Value(&R::FeaturesEx)}},
    {kCallGetAdapterFeatures,             "GetAdapterFeatures",             Required, {Value(&R::AdapterId), Out(&R::Features)}},
    {kCallWifiGetAdapterList,             "WifiGetAdapterList",             Required, {In(&R::Header), Allocated(&R::AdapterListOut)}},
    {kCallFreeListMemory,                 "FreeListMemory",                 Required, {Value(&R::FreeTarget)}},
    {kCallUninitializeTarskApi,           "UninitializeTarskApi",           Required, {}},
    {kCallWifiIsNetDetectSupported,       "WifiIsNetDetectSupported",       Required, {Value(&R::AdapterId)}},
    {kCallWifiQueryWakeData,              "WifiQueryWakeData",              Required, {Value(&R::AdapterId), In(&R::Header), Allocated(&R::WakeDataOut)}},
    {kCallRegisterHalvexCallback,         "RegisterHalvexCallback",         Required, {In(&R::Registration)}},
    {kCallDeregisterHalvexCallback,       "DeregisterHalvexCallback",       Required, {Value(&R::CallbackFunction)}},
    {kCallWifiGetTcpipConfigInfo,         "WifiGetTcpipConfigInfo",         Required, {Value(&R::AdapterId), In(&R::Header), Out(&R::TcpipInfo)}},
    {kCallWifiGetDeviceInfo,              "WifiGetDeviceInfo",              Required, {Value(&R::AdapterId), In(&R::Header), Out(&R::DeviceInfo)}},
    {kCallGetAssociationStatus,           "GetAssociationStatus",           Required, {Value(&R::AdapterId), Out(&R::AssociationOut)}},
    {kCallGetAdapterHWStatus,             "GetAdapterHWStatus",             Required, {Own(&R::HwStatus)}},
    {kCallGetAdapterState,                "GetAdapterState",                Required, {Value(&R::AdapterId), Out(&R::StateOut)}},
    {kCallGetHwRadioState,                "GetHwRadioState",                Required, {Value(&R::AdapterId), Out(&R::StateOut)}},
    {kCallGetRadioState,                  "GetRadioState",                  Required, {Value(&R::AdapterId), Out(&R::StateOut)}},
    {kCallWifiIsRemoteWakeSupported,      "WifiIsRemoteWakeSupported",      Optional, {Value(&R::AdapterId)}},
    {kCallWifiGetRemoteWakeVersionInfo,   "WifiGetRemoteWakeVersionInfo",   Optional, {Value(&R::AdapterId), In(&R::Header), Out(&R::VersionInfo)}},
    {kCallWifiSetRemoteWakeConfiguration, "WifiSetRemoteWakeConfiguration", Optional, {Value(&R::AdapterId), In(&R::Header), In<WifiRemoteWakeConfig>(&R::RemoteWakeConfig)}},
    {kCallWifiSetRemoteWakeArpOffload,    "WifiSetRemoteWakeArpOffload",    Optional, {Value(&R::AdapterId), In(&R::Header), In(&R::ArpOffload)}},
};
// clang-format on
}  // namespace tarsk_list

// The list, in resolve order.
inline constexpr const auto& kTarskEntryPoints = tarsk_list::kRows;
static_assert(std::size(kTarskEntryPoints) == kTarskEntryPointCount, "a row per entry point");

// The row of entry point `id`; the load, and any other ID, gets a row without arguments.
inline constexpr TarskEntryPoint kTarskNoEntryPoint{kCallLoadTarskApi, "", TarskNeed::Optional, {}};
constexpr const TarskEntryPoint& TarskEntryPointOf(uint32_t id) {
    for (const TarskEntryPoint& row : kTarskEntryPoints) {
        if (row.id == id) return row;
    }
    return kTarskNoEntryPoint;
}

namespace tarsk_list {
// True when the IDs are 0 to kTarskEntryPointCount - 1, each once.
constexpr bool CallIdsAreDense() {
    bool seen[kTarskEntryPointCount] = {};
    for (const TarskEntryPoint& row : kTarskEntryPoints) {
        if (row.id >= kTarskEntryPointCount || seen[row.id]) return false;
        seen[row.id] = true;
    }
    return true;
}
static_assert(CallIdsAreDense(), "every call ID from 0 is one entry point's");

// The required rows, which come first: a required entry point missing at place n (1-based)
// fails the load with 0x80040777 + n - 1.
constexpr unsigned CountRequired() {
    unsigned count = 0;
    while (count < kTarskEntryPointCount && kTarskEntryPoints[count].need == Required) ++count;
    for (unsigned place = count; place < kTarskEntryPointCount; ++place) {
        if (kTarskEntryPoints[place].need == Required) return kTarskEntryPointCount + 1;
    }
    return count;
}
static_assert(CountRequired() <= kTarskEntryPointCount, "the required entry points are resolved first");

constexpr std::array<const char*, kTarskEntryPointCount> NamesByCallId() {
    std::array<const char*, kTarskEntryPointCount> names{};
    for (const TarskEntryPoint& row : kTarskEntryPoints) names[row.id] = row.name;
    return names;
}
constexpr std::array<TarskCallId, kTarskEntryPointCount> ResolveOrder() {
    std::array<TarskCallId, kTarskEntryPointCount> order{};
    for (unsigned place = 0; place < kTarskEntryPointCount; ++place) order[place] = kTarskEntryPoints[place].id;
    return order;
}
}  // namespace tarsk_list

// The exported name of each entry point, by call ID.
inline constexpr std::array<const char*, kTarskEntryPointCount> kTarskEntryPointNames = tarsk_list::NamesByCallId();
// The IDs in the order in which the loader resolves them, and how many of them are required.
inline constexpr std::array<TarskCallId, kTarskEntryPointCount> kTarskResolveOrder = tarsk_list::ResolveOrder();
inline constexpr unsigned kTarskRequiredEntryPointCount = tarsk_list::CountRequired();

// Whether Fields, request fields given as member pointers, are the arguments of entry point
// `id`'s row, in its order: what the written-out typed calls and dispatch check of themselves.
template <auto... Fields>
constexpr bool TarskArgumentsAre(TarskCallId id) {
    static_assert(sizeof...(Fields) <= kTarskMaxArguments);
    const void* fields[kTarskMaxArguments] = {&(kTarskRequestFields.*Fields)...};
    const TarskEntryPoint& row = TarskEntryPointOf(id);
    for (unsigned i = 0; i < kTarskMaxArguments; ++i) {
        if (row.arguments[i].field != fields[i]) return false;
    }
    return true;
}
// How entry point `id`'s row copies the argument in Field.
template <auto Field>
constexpr TarskCopy TarskCopyOf(TarskCallId id) {
    for (const TarskArgument& argument : TarskEntryPointOf(id).arguments) {
        if (argument.field == &(kTarskRequestFields.*Field)) return argument.copy;
    }
    return TarskCopy::Value;
}
// Where an argument's field lies in a request.
inline std::size_t TarskFieldOffset(const TarskArgument& argument) {
    return static_cast<std::size_t>(static_cast<const unsigned char*>(argument.field) -
                                    reinterpret_cast<const unsigned char*>(&kTarskRequestFields));
}

// One slot per entry point, by call ID; all null while the library is not loaded.
struct TarskEntryTable {
    void* Slots[kTarskEntryPointCount];
};

}  // namespace netDetect

#endif
