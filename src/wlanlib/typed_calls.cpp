// typed_calls.cpp - netDetect::BrisenIntf: one typed function per library call.
//
// Each function fills a request with the fields of its call and runs the one shared path,
// PerformTypedCall: the call-slot prologue, ExecuteTarskCall, the log line (for a non-zero
// result, or always for the two support queries) and the result, unchanged.
#include "log/trace.h"
#include "netdetect/ELWAWLAN.h"
#include "wlanlib/call_thread.h"
#include "wlanlib/tarsk_calls.h"

namespace netDetect::BrisenIntf {

namespace {

struct TypedCall {
    TarskCallId id;
    const char* function;    // "netDetect::BrisenIntf::<name>"
    const char* logFormat;   // "Net BrisenIntf:  <name> returning 0x%x\n"
    bool logEveryResult;
};

#define ZORV_TYPED_CALL(name, logEveryResult) \
    TypedCall { kCall##name, "netDetect::BrisenIntf::" #name, "Net BrisenIntf:  " #name " returning 0x%x\n", logEveryResult }

long PerformTypedCall(const TypedCall& call, const TarskCallRequest& request) {
    TarskCallSlot slot;
    long result = AcquireTarskCallSlot(slot);
    if (result == ND_E_NOT_INITIALIZED) return result;   // the thread is not running: no line
    if (result == 0) result = ExecuteTarskCall(slot, &request, call.id);
    if (result != 0 || call.logEveryResult) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        TraceLog(6, call.function, call.logFormat, static_cast<unsigned>(result));
#pragma GCC diagnostic pop
    }
    return result;
}

TarskCallRequest ForAdapter(uint32_t adapterId) {
    TarskCallRequest request{};
    request.AdapterId = adapterId;
    return request;
}

TarskCallRequest ForAdapterRecord(uint32_t adapterId, WifiRecordHeader* header) {
    TarskCallRequest request = ForAdapter(adapterId);
    request.Header = header;
    return request;
}

// The three state queries share the request's StateOut field.
long PerformStateQuery(const TypedCall& call, uint32_t adapterId, uint32_t* state) {
    TarskCallRequest request = ForAdapter(adapterId);
    request.StateOut = state;
    return PerformTypedCall(call, request);
}

}  // namespace

long WifiSetNetDetectState(uint32_t adapterId, uint32_t stateArg, WifiRecordHeader* header,
                           WifiNetDetectParams* params) {
    TarskCallRequest request = ForAdapterRecord(adapterId, header);
    request.StateArg = stateArg;
    request.NetDetectParams = params;
    return PerformTypedCall(ZORV_TYPED_CALL(WifiSetNetDetectState, false), request);
}

long GetAdapterFeatures(uint32_t adapterId, WifiAdapterFeatures* features) {
    TarskCallRequest request = ForAdapter(adapterId);
    request.Features = features;
    return PerformTypedCall(ZORV_TYPED_CALL(GetAdapterFeatures, false), request);
}

long WifiGetAdapterList(WifiRecordHeader* header, WifiAdapterList** list) {
    TarskCallRequest request{};
    request.Header = header;
    request.AdapterListOut = list;
    return PerformTypedCall(ZORV_TYPED_CALL(WifiGetAdapterList, false), request);
}

long FreeListMemory(void* memory) {
    TarskCallRequest request{};
    request.FreeTarget = memory;
    return PerformTypedCall(ZORV_TYPED_CALL(FreeListMemory, false), request);
}

long WifiIsNetDetectSupported(uint32_t adapterId) {
    return PerformTypedCall(ZORV_TYPED_CALL(WifiIsNetDetectSupported, true), ForAdapter(adapterId));
}

long WifiQueryWakeData(uint32_t adapterId, WifiRecordHeader* header, WifiWakeData** wakeData) {
    TarskCallRequest request = ForAdapterRecord(adapterId, header);
    request.WakeDataOut = wakeData;
    return PerformTypedCall(ZORV_TYPED_CALL(WifiQueryWakeData, false), request);
}

long RegisterHalvexCallback(void* backend) {
    WifiCallbackRegistration registration{&QVRSEventCallback, backend};
    TarskCallRequest request{};
    request.Registration = &registration;
    return PerformTypedCall(ZORV_TYPED_CALL(RegisterHalvexCallback, false), request);
}

long DeregisterHalvexCallback() {
    TarskCallRequest request{};
    request.CallbackFunction = &QVRSEventCallback;
    return PerformTypedCall(ZORV_TYPED_CALL(DeregisterHalvexCallback, false), request);
}

long WifiGetDeviceInfo(uint32_t adapterId, WifiRecordHeader* header, WifiDeviceInfo* info) {
    TarskCallRequest request = ForAdapterRecord(adapterId, header);
    request.DeviceInfo = info;
    return PerformTypedCall(ZORV_TYPED_CALL(WifiGetDeviceInfo, false), request);
}

long WifiGetTcpipConfigInfo(uint32_t adapterId, WifiRecordHeader* header, WifiTcpipConfigInfo* info) {
    TarskCallRequest request = ForAdapterRecord(adapterId, header);
    request.TcpipInfo = info;
    return PerformTypedCall(ZORV_TYPED_CALL(WifiGetTcpipConfigInfo, false), request);
}

long WifiSetRemoteWakeConfiguration(uint32_t adapterId, WifiRecordHeader* header, void* block) {
    TarskCallRequest request = ForAdapterRecord(adapterId, header);
    request.RemoteWakeConfig = block;
    return PerformTypedCall(ZORV_TYPED_CALL(WifiSetRemoteWakeConfiguration, false), request);
}

long WifiIsRemoteWakeSupported(uint32_t adapterId) {
    return PerformTypedCall(ZORV_TYPED_CALL(WifiIsRemoteWakeSupported, true), ForAdapter(adapterId));
}

long WifiSetRemoteWakeArpOffload(uint32_t adapterId, WifiRecordHeader* header, WifiArpOffloadInfo* info) {
    TarskCallRequest request = ForAdapterRecord(adapterId, header);
    request.ArpOffload = info;
    return PerformTypedCall(ZORV_TYPED_CALL(WifiSetRemoteWakeArpOffload, false), request);
}

long WifiGetRemoteWakeVersionInfo(uint32_t adapterId, WifiRecordHeader* header, WifiRemoteWakeVersionInfo* info) {
    TarskCallRequest request = ForAdapterRecord(adapterId, header);
    request.VersionInfo = info;
    return PerformTypedCall(ZORV_TYPED_CALL(WifiGetRemoteWakeVersionInfo, false), request);
}

long GetAssociationStatus(uint32_t adapterId, uint32_t* status) {
    TarskCallRequest request = ForAdapter(adapterId);
    request.AssociationOut = status;
    return PerformTypedCall(ZORV_TYPED_CALL(GetAssociationStatus, false), request);
}

long GetAdapterState(uint32_t adapterId, uint32_t* state) {
    return PerformStateQuery(ZORV_TYPED_CALL(GetAdapterState, false), adapterId, state);
}

long GetHwRadioState(uint32_t adapterId, uint32_t* state) {
    return PerformStateQuery(ZORV_TYPED_CALL(GetHwRadioState, false), adapterId, state);
}

long GetRadioState(uint32_t adapterId, uint32_t* state) {
    return PerformStateQuery(ZORV_TYPED_CALL(GetRadioState, false), adapterId, state);
}

}  // namespace netDetect::BrisenIntf
