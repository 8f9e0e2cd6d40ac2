// tarsk_request.h - the request that carries the arguments of any call into TarskApi.dll: one
// field per argument of any call, of the argument's type. Which fields a call uses, and how each
// is copied, is its row in the list of the entry points (tarsk_entry_points.h).
#ifndef ZORV_WLANLIB_TARSK_REQUEST_H
#define ZORV_WLANLIB_TARSK_REQUEST_H

#include <cstdint>

#include "wlanlib/tarsk_records.h"

namespace netDetect {

// A caller fills only the fields of its call.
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

}  // namespace netDetect

#endif
