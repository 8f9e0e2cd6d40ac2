// dispatch.cpp - the call thread's side of a request: the load, or the call of one entry point
// with the request fields that carry its arguments (DispatchTarskCall, call_thread.h).
//
// Each case names the entry point's signature (tarsk::) and the fields it passes, in order;
// Call compiles only while those are the fields of the entry point's row in the list
// (tarsk_entry_points.h) and the signature takes them.
#include <type_traits>

#include "netdetect/ELWAWLAN.h"
#include "wlanlib/call_thread.h"
#include "wlanlib/tarsk_library.h"
#include "wlanlib/tarsk_entry_points.h"

namespace netDetect {

namespace {

using R = TarskCallRequest;

// What the entry point is given for the argument that Field carries: the field's value, or
// for an Own argument the address of the field itself (the block's own copy).
template <TarskCallId Id, auto Field>
auto Argument(TarskCallRequest& request) {
    if constexpr (TarskCopyOf<Field>(Id) == TarskCopy::Own) {
        return &(request.*Field);
    } else {
        return request.*Field;
    }
}

// Calls the loaded entry point Id, of signature Fn, with the arguments in Fields.
template <TarskCallId Id, typename Fn, auto... Fields>
long Call(TarskCallRequest& request) {
    static_assert(TarskArgumentsAre<Fields...>(Id), "the fields of the entry point's row, in its order");
    static_assert(std::is_same_v<Fn, long (*)(decltype(Argument<Id, Fields>(request))...)>,
                  "the library's signature takes the fields' types");
    return reinterpret_cast<Fn>(TarskEntries().Slots[Id])(Argument<Id, Fields>(request)...);
}

// Calls entry point `id`, which the loaded library has, with the arguments in `request` (the
// call block's copy).
long CallEntryPoint(TarskCallId id, TarskCallRequest& request) {
    // clang-format off
    switch (id) {
        case kCallWifiSetNetDetectState:
            return Call<kCallWifiSetNetDetectState, tarsk::WifiSetNetDetectState, &R::AdapterId, &R::StateArg, &R::Header, &R::NetDetectParams>(request);
        case kCallGetAdapterFeaturesEx:
            return Call<kCallGetAdapterFeaturesEx, tarsk::GetAdapterFeaturesEx, &R::AdapterId, &R::FeaturesEx>(request);
        case kCallGetAdapterFeatures:
            return Call<kCallGetAdapterFeatures, tarsk::GetAdapterFeatures, &R::AdapterId, &R::Features>(request);
        case kCallWifiGetAdapterList:
            return Call<kCallWifiGetAdapterList, tarsk::WifiGetAdapterList, &R::Header, &R::AdapterListOut>(request);
        case kCallFreeListMemory:
            return Call<kCallFreeListMemory, tarsk::FreeListMemory, &R::FreeTarget>(request);
        case kCallUninitializeTarskApi:
            return Call<kCallUninitializeTarskApi, tarsk::UninitializeTarskApi>(request);
        case kCallWifiIsNetDetectSupported:
            return Call<kCallWifiIsNetDetectSupported, tarsk::WifiIsNetDetectSupported, &R::AdapterId>(request);
        case kCallWifiQueryWakeData:
            return Call<kCallWifiQueryWakeData, tarsk::WifiQueryWakeData, &R::AdapterId, &R::Header, &R::WakeDataOut>(request);
        case kCallRegisterHalvexCallback:
            return Call<kCallRegisterHalvexCallback, tarsk::RegisterHalvexCallback, &R::Registration>(request);
        case kCallDeregisterHalvexCallback:
            return Call<kCallDeregisterHalvexCallback, tarsk::DeregisterHalvexCallback, &R::CallbackFunction>(request);
        case kCallWifiGetDeviceInfo:
            return Call<kCallWifiGetDeviceInfo, tarsk::WifiGetDeviceInfo, &R::AdapterId, &R::Header, &R::DeviceInfo>(request);
        case kCallWifiGetTcpipConfigInfo:
            return Call<kCallWifiGetTcpipConfigInfo, tarsk::WifiGetTcpipConfigInfo, &R::AdapterId, &R::Header, &R::TcpipInfo>(request);
        case kCallWifiSetRemoteWakeConfiguration:
            return Call<kCallWifiSetRemoteWakeConfiguration, tarsk::WifiSetRemoteWakeConfiguration, &R::AdapterId, &R::Header, &R::RemoteWakeConfig>(request);
        case kCallWifiIsRemoteWakeSupported:
            return Call<kCallWifiIsRemoteWakeSupported, tarsk::WifiIsRemoteWakeSupported, &R::AdapterId>(request);
        case kCallWifiSetRemoteWakeArpOffload:
            return Call<kCallWifiSetRemoteWakeArpOffload, tarsk::WifiSetRemoteWakeArpOffload, &R::AdapterId, &R::Header, &R::ArpOffload>(request);
        case kCallWifiGetRemoteWakeVersionInfo:
            return Call<kCallWifiGetRemoteWakeVersionInfo, tarsk::WifiGetRemoteWakeVersionInfo, &R::AdapterId, &R::Header, &R::VersionInfo>(request);
        case kCallGetAssociationStatus:
            return Call<kCallGetAssociationStatus, tarsk::GetAssociationStatus, &R::AdapterId, &R::AssociationOut>(request);
        case kCallGetAdapterHWStatus:
            return Call<kCallGetAdapterHWStatus, tarsk::GetAdapterHWStatus, &R::HwStatus>(request);
        case kCallGetAdapterState:
            return Call<kCallGetAdapterState, tarsk::GetAdapterState, &R::AdapterId, &R::StateOut>(request);
        case kCallGetHwRadioState:
            return Call<kCallGetHwRadioState, tarsk::GetHwRadioState, &R::AdapterId, &R::StateOut>(request);
        case kCallGetRadioState:
            return Call<kCallGetRadioState, tarsk::GetRadioState, &R::AdapterId, &R::StateOut>(request);
        case kCallLoadTarskApi:
            break;
    }
    // clang-format on
    return ND_E_BAD_DATA;
}

}  // namespace

long DispatchTarskCall(uint32_t callId, TarskCallRequest& request) {
    if (callId > kCallLoadTarskApi) return ND_E_BAD_DATA;
    if (callId == kCallLoadTarskApi) return LoadTarskApi();
    long result = TarskEntries().Slots[callId] != nullptr ? CallEntryPoint(static_cast<TarskCallId>(callId), request)
                                                          : ND_E_NO_ENTRY_POINT;
    // Noted whatever the result, even for a missing entry point (not when the call threw).
    if (callId == kCallWifiGetAdapterList) NoteAdapterListCalled();
    return result;
}

}  // namespace netDetect
