// tarsk_entry_points.h - the entry points of the maker's wireless library TarskApi.dll: the one
// list of them, the call IDs, names and resolve order made from it, and the table of the
// loaded library's entry points.
//
// ZORV_TARSK_ENTRY_POINTS holds one row per entry point, in the order in which the loader
// resolves them:
//     X(Name, Id, Need, TypedCall, (Argument, ...))
// - Name: the exported name. kCall<Name> is its call ID, tarsk::<Name> its signature
//   (tarsk_request.h).
// - Id: the call ID, which also indexes TarskEntryTable. IDs 0 to 20 are the 21 entry points,
//   21 is the load of the library itself.
// - Need: Required, or Optional (the library may lack it: the four Remote Wake entry points).
//   A required entry point missing at place n (1-based) of the list fails the load with
//   0x80040777 + n - 1, so every required row comes before the optional ones.
// - TypedCall: Typed, a netDetect::BrisenIntf::<Name> (tarsk_calls.h) whose parameters are the
//   arguments, logging a non-zero result; TypedLogAll, the same logging every result;
//   TypedByHand, a typed function written out in typed_calls.cpp because the call layer fills
//   its arguments itself; Untyped, reached through ExecuteTarskCall only.
// - The arguments, in the entry point's order (at most four), each naming the
//   TarskCallRequest field (tarsk_request.h) that carries it (the field's type is the
//   parameter's type) and how the call layer treats what it points at:
//     Value(F)           handed over as it is: a number, a callback, a pointer the call layer
//                        does not follow (GetAdapterFeaturesEx's record has no known size)
//     In(F, Record)      a record the library only reads: copied into the call block and never
//                        written back, so the caller's memory for it may be read-only
//     Out(F, Record)     a record or value the library fills: copied in, and back to the
//                        caller after an answer in time
//     Allocated(F)       an out slot where the library stores a pointer to memory of its own;
//                        copied in and back, and a late call's value goes to FreeListMemory
//     Own(F)             the address of the block's own copy of the field: nothing of the
//                        caller's is written
//
// The list is an X-macro, not a constexpr table, because its rows give names to code: the
// enum's constants, the signatures, the typed functions with their parameter lists. Only the
// preprocessor turns one spelling of a name into identifiers and into the exported text; a
// table could give the copy layout but not those. ZORV_TARSK_EACH applies one of a few small
// macros to every argument of a row (what each expands to is chosen by the argument's kind),
// and the rest is plain code over the expansions.
// Expanded by: this header (call IDs, names, resolve order), tarsk_request.h (the signatures),
// call_block.cpp (the copy layout), call_thread.cpp (the dispatch) and typed_calls.cpp (the
// typed calls). The simulator (sim/tarsk) keeps definitions of its own, by byte offset, so
// that a fault in this list is not copied into the library the tests run against.
#ifndef ZORV_WLANLIB_TARSK_ENTRY_POINTS_H
#define ZORV_WLANLIB_TARSK_ENTRY_POINTS_H

#include <array>
#include <cstdint>

#include "wlanlib/tarsk_records.h"

// clang-format off
#define ZORV_TARSK_ENTRY_POINTS(X)                                                                 \
    X(WifiSetNetDetectState, 0, Required, Typed,                                                   \
      (Value(AdapterId), Value(StateArg), In(Header, WifiRecordHeader),                            \
       In(NetDetectParams, WifiNetDetectParams)))                                                  \
    X(GetAdapterFeaturesEx, 1, Required, Untyped, (Value(AdapterId), Value(FeaturesEx)))           \
    X(GetAdapterFeatures, 2, Required, Typed, (Value(AdapterId), Out(Features, WifiAdapterFeatures))) \
    X(WifiGetAdapterList, 3, Required, Typed, (In(Header, WifiRecordHeader), Allocated(AdapterListOut))) \
    X(FreeListMemory, 4, Required, Typed, (Value(FreeTarget)))                                     \
    X(UninitializeTarskApi, 5, Required, Untyped, ())                                              \
    X(WifiIsNetDetectSupported, 6, Required, TypedLogAll, (Value(AdapterId)))                      \
    X(WifiQueryWakeData, 7, Required, Typed,                                                       \
      (Value(AdapterId), In(Header, WifiRecordHeader), Allocated(WakeDataOut)))                    \
    X(RegisterHalvexCallback, 8, Required, TypedByHand, (In(Registration, WifiCallbackRegistration))) \
    X(DeregisterHalvexCallback, 9, Required, TypedByHand, (Value(CallbackFunction)))               \
    X(WifiGetTcpipConfigInfo, 11, Required, Typed,                                                 \
      (Value(AdapterId), In(Header, WifiRecordHeader), Out(TcpipInfo, WifiTcpipConfigInfo)))       \
    X(WifiGetDeviceInfo, 10, Required, Typed,                                                      \
      (Value(AdapterId), In(Header, WifiRecordHeader), Out(DeviceInfo, WifiDeviceInfo)))           \
    X(GetAssociationStatus, 16, Required, Typed, (Value(AdapterId), Out(AssociationOut, uint32_t))) \
    X(GetAdapterHWStatus, 17, Required, Untyped, (Own(HwStatus)))                                  \
    X(GetAdapterState, 18, Required, Typed, (Value(AdapterId), Out(StateOut, uint32_t)))           \
    X(GetHwRadioState, 19, Required, Typed, (Value(AdapterId), Out(StateOut, uint32_t)))           \
    X(GetRadioState, 20, Required, Typed, (Value(AdapterId), Out(StateOut, uint32_t)))             \
    X(WifiIsRemoteWakeSupported, 13, Optional, TypedLogAll, (Value(AdapterId)))                    \
    X(WifiGetRemoteWakeVersionInfo, 15, Optional, Typed,                                           \
      (Value(AdapterId), In(Header, WifiRecordHeader), Out(VersionInfo, WifiRemoteWakeVersionInfo))) \
    X(WifiSetRemoteWakeConfiguration, 12, Optional, Typed,                                         \
      (Value(AdapterId), In(Header, WifiRecordHeader), In(RemoteWakeConfig, WifiRemoteWakeConfig))) \
    X(WifiSetRemoteWakeArpOffload, 14, Optional, Typed,                                            \
      (Value(AdapterId), In(Header, WifiRecordHeader), In(ArpOffload, WifiArpOffloadInfo)))
// clang-format on

// ZORV_TARSK_EACH(ROLE, (Argument, ...)) expands to ROLE_<kind>(<its fields>) for each argument,
// separated by commas: ROLE_Value(AdapterId), ROLE_In(Header, WifiRecordHeader), ... An empty
// list expands to ROLE_, which each role defines as nothing. ROLE itself must not be a macro.
#define ZORV_TARSK_UNPAREN(...) __VA_ARGS__
#define ZORV_TARSK_APPLY(role, argument) role##_##argument
#define ZORV_TARSK_EACH1(role, a) ZORV_TARSK_APPLY(role, a)
#define ZORV_TARSK_EACH2(role, a, b) ZORV_TARSK_APPLY(role, a), ZORV_TARSK_APPLY(role, b)
#define ZORV_TARSK_EACH3(role, a, b, c) ZORV_TARSK_EACH2(role, a, b), ZORV_TARSK_APPLY(role, c)
#define ZORV_TARSK_EACH4(role, a, b, c, d) ZORV_TARSK_EACH3(role, a, b, c), ZORV_TARSK_APPLY(role, d)
#define ZORV_TARSK_PICK(a, b, c, d, chosen, ...) chosen
#define ZORV_TARSK_EACH_(role, ...) \
    ZORV_TARSK_PICK(__VA_ARGS__, ZORV_TARSK_EACH4, ZORV_TARSK_EACH3, ZORV_TARSK_EACH2, ZORV_TARSK_EACH1, )(role, __VA_ARGS__)
#define ZORV_TARSK_EACH(role, arguments) ZORV_TARSK_EACH_(role, ZORV_TARSK_UNPAREN arguments)

namespace netDetect {

enum TarskCallId : uint32_t {
#define ZORV_TARSK_CALL_ID(Name, Id, ...) kCall##Name = Id,
    ZORV_TARSK_ENTRY_POINTS(ZORV_TARSK_CALL_ID)
#undef ZORV_TARSK_CALL_ID
#define ZORV_TARSK_ONE(...) +1
    // Not an entry point: the request that loads the library; the ID after the last one.
    kCallLoadTarskApi = 0 ZORV_TARSK_ENTRY_POINTS(ZORV_TARSK_ONE),
#undef ZORV_TARSK_ONE
};
inline constexpr unsigned kTarskEntryPointCount = kCallLoadTarskApi;
inline constexpr unsigned kTarskMaxArguments = 4;   // what ZORV_TARSK_EACH takes

namespace tarsk_detail {
enum Need : bool { Optional, Required };

constexpr std::array<const char*, kTarskEntryPointCount> NamesByCallId() {
    std::array<const char*, kTarskEntryPointCount> names{};
#define ZORV_TARSK_NAME(Name, Id, ...) names[Id] = #Name;
    ZORV_TARSK_ENTRY_POINTS(ZORV_TARSK_NAME)
#undef ZORV_TARSK_NAME
    return names;
}

// True when the IDs are 0 to kTarskEntryPointCount - 1, each once.
constexpr bool CallIdsAreDense() {
    bool seen[kTarskEntryPointCount] = {};
    for (TarskCallId id : {
#define ZORV_TARSK_ID(Name, ...) kCall##Name,
             ZORV_TARSK_ENTRY_POINTS(ZORV_TARSK_ID)
#undef ZORV_TARSK_ID
         }) {
        if (id >= kTarskEntryPointCount || seen[id]) return false;
        seen[id] = true;
    }
    return true;
}
static_assert(CallIdsAreDense(), "every call ID from 0 is one entry point's");

inline constexpr Need kNeedInResolveOrder[kTarskEntryPointCount] = {
#define ZORV_TARSK_NEED(Name, Id, Need, ...) Need,
    ZORV_TARSK_ENTRY_POINTS(ZORV_TARSK_NEED)
#undef ZORV_TARSK_NEED
};
constexpr unsigned CountRequired() {
    unsigned count = 0;
    while (count < kTarskEntryPointCount && kNeedInResolveOrder[count] == Required) ++count;
    for (unsigned place = count; place < kTarskEntryPointCount; ++place) {
        if (kNeedInResolveOrder[place] == Required) return kTarskEntryPointCount + 1;   // out of order
    }
    return count;
}
static_assert(CountRequired() <= kTarskEntryPointCount, "the required entry points are resolved first");
}  // namespace tarsk_detail

// The exported name of each entry point, by call ID.
inline constexpr std::array<const char*, kTarskEntryPointCount> kTarskEntryPointNames =
    tarsk_detail::NamesByCallId();

// The order in which the loader resolves the entry points: first the required ones (a missing
// one at place n, 1-based, fails the load with 0x80040777 + n - 1), then the optional ones.
inline constexpr unsigned kTarskRequiredEntryPointCount = tarsk_detail::CountRequired();
inline constexpr TarskCallId kTarskResolveOrder[kTarskEntryPointCount] = {
#define ZORV_TARSK_ID(Name, ...) kCall##Name,
    ZORV_TARSK_ENTRY_POINTS(ZORV_TARSK_ID)
#undef ZORV_TARSK_ID
};

// One slot per entry point, by call ID; all null while the library is not loaded.
struct TarskEntryTable {
    void* Slots[kTarskEntryPointCount];
};

}  // namespace netDetect

#endif
