// tarsk_request.h - the request that carries the arguments of any call into TarskApi.dll, and
// the entry points' signatures, made from the list of the entry points (tarsk_entry_points.h)
// and the request's fields. The call layer's own: the call thread, the call blocks, the typed
// calls and the loader include it.
#ifndef ZORV_WLANLIB_TARSK_REQUEST_H
#define ZORV_WLANLIB_TARSK_REQUEST_H

#include <cstdint>

#include "wlanlib/tarsk_entry_points.h"
#include "wlanlib/tarsk_records.h"

namespace netDetect {

// One field per argument of any call; a caller fills only the fields of its call.
struct TarskCallRequest {
    uint32_t AdapterId;
    uint32_t StateArg;
    WifiRecordHeader* Header;
    WifiNetDetectParams* NetDetectParams;
    void* FeaturesEx;
    WifiAdapterFeatures* Features;
    WifiAdapterList** AdapterListOut;
    void* FreeTarget;
    WifiWakeData** WakeDataOut;
    WifiCallbackRegistration* Registration;
    TarskEventCallback CallbackFunction;
    WifiDeviceInfo* DeviceInfo;
    WifiTcpipConfigInfo* TcpipInfo;
    WifiRemoteWakeVersionInfo* VersionInfo;
    void* RemoteWakeConfig;
    WifiArpOffloadInfo* ArpOffload;
    uint32_t* AssociationOut;
    uint64_t HwStatus;
    uint32_t* StateOut;
};
static_assert(sizeof(TarskCallRequest) == 144, "the request block is 144 bytes");

namespace tarsk {
// The entry points' signatures, by name: the types of their arguments' request fields. Every
// entry point returns a 32-bit result.
#define ZORV_TARSK_TYPE_
#define ZORV_TARSK_TYPE_Value(field) decltype(TarskCallRequest::field)
#define ZORV_TARSK_TYPE_In(field, record) decltype(TarskCallRequest::field)
#define ZORV_TARSK_TYPE_Out(field, record) decltype(TarskCallRequest::field)
#define ZORV_TARSK_TYPE_Allocated(field) decltype(TarskCallRequest::field)
#define ZORV_TARSK_TYPE_Own(field) decltype(TarskCallRequest::field)*
#define ZORV_TARSK_SIGNATURE(Name, Id, Need, TypedCall, arguments) \
    using Name = long (*)(ZORV_TARSK_EACH(ZORV_TARSK_TYPE, arguments));
ZORV_TARSK_ENTRY_POINTS(ZORV_TARSK_SIGNATURE)
#undef ZORV_TARSK_SIGNATURE
#undef ZORV_TARSK_TYPE_
#undef ZORV_TARSK_TYPE_Value
#undef ZORV_TARSK_TYPE_In
#undef ZORV_TARSK_TYPE_Out
#undef ZORV_TARSK_TYPE_Allocated
#undef ZORV_TARSK_TYPE_Own
}  // namespace tarsk

}  // namespace netDetect

#endif
