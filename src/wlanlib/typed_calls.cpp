// typed_calls.cpp - netDetect::BrisenIntf: one typed function per library call.
//
// The functions are made from the entry-point list (tarsk_entry_points.h), except the two whose
// argument the call layer fills itself (the callback registration). Each fills a request with
// the fields of its call and runs the one shared path, PerformTypedCall: the call-slot
// prologue, ExecuteTarskCall, the log line (for a non-zero result, or always for the two
// support queries, the TypedLogAll rows) and the result, unchanged.
#include <atomic>

#include "log/trace.h"
#include "netdetect/ELWAWLAN.h"
#include "platform/platform.h"
#include "wlanlib/call_thread.h"
#include "wlanlib/tarsk_calls.h"

namespace netDetect {

namespace {

struct TypedCall {
    TarskCallId id;
    const char* function;    // "netDetect::BrisenIntf::<name>"
    const char* logFormat;   // "Net BrisenIntf:  <name> returning 0x%x\n"
    bool logEveryResult;
};

#define ZORV_TYPED_CALL(name, logEveryResult) \
    TypedCall { kCall##name, "netDetect::BrisenIntf::" #name, "Net BrisenIntf:  " #name " returning 0x%x\n", logEveryResult }

std::atomic<uint32_t> g_withdrawnThread{0};

long PerformTypedCall(const TypedCall& call, const TarskCallRequest& request) {
    if (g_withdrawnThread.load() != 0 && g_withdrawnThread.load() == zorv::platform::CurrentThreadId()) {
        if (call.id != kCallFreeListMemory) return ND_E_CALL_CANCELLED;
        if (GiveBackOnCallThread(request.FreeTarget)) return 0;   // else given back as ever
    }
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

}  // namespace

void WithdrawTarskCalls(uint32_t thread) { g_withdrawnThread.store(thread); }

// The typed calls of the entry-point list's Typed and TypedLogAll rows: the parameters are the
// arguments, each named after the request field that carries it. Defined with the namespace
// named, so that a row whose arguments differ from the declaration in tarsk_calls.h fails to
// compile.
#define ZORV_TARSK_PARAMETER_Value(field) decltype(TarskCallRequest::field) field
#define ZORV_TARSK_PARAMETER_In(field, record) decltype(TarskCallRequest::field) field
#define ZORV_TARSK_PARAMETER_Out(field, record) decltype(TarskCallRequest::field) field
#define ZORV_TARSK_PARAMETER_Allocated(field) decltype(TarskCallRequest::field) field
#define ZORV_TARSK_STORE_Value(field) request.field = field
#define ZORV_TARSK_STORE_In(field, record) request.field = field
#define ZORV_TARSK_STORE_Out(field, record) request.field = field
#define ZORV_TARSK_STORE_Allocated(field) request.field = field
#define ZORV_TARSK_DEFINE_TYPED_CALL(Name, arguments, logEveryResult)                          \
    long BrisenIntf::Name(ZORV_TARSK_EACH(ZORV_TARSK_PARAMETER, arguments)) {                 \
        TarskCallRequest request{};                                                            \
        ZORV_TARSK_EACH(ZORV_TARSK_STORE, arguments);                                          \
        return PerformTypedCall(ZORV_TYPED_CALL(Name, logEveryResult), request);               \
    }
#define ZORV_TARSK_TYPED_CALL_Typed(Name, arguments) ZORV_TARSK_DEFINE_TYPED_CALL(Name, arguments, false)
#define ZORV_TARSK_TYPED_CALL_TypedLogAll(Name, arguments) ZORV_TARSK_DEFINE_TYPED_CALL(Name, arguments, true)
#define ZORV_TARSK_TYPED_CALL_TypedByHand(Name, arguments)
#define ZORV_TARSK_TYPED_CALL_Untyped(Name, arguments)
#define ZORV_TARSK_TYPED_CALL(Name, Id, Need, TypedCall, arguments) ZORV_TARSK_TYPED_CALL_##TypedCall(Name, arguments)
ZORV_TARSK_ENTRY_POINTS(ZORV_TARSK_TYPED_CALL)

// The rows marked TypedByHand: the call layer fills their arguments itself.
long BrisenIntf::RegisterHalvexCallback(void* backend) {
    WifiCallbackRegistration registration{&QVRSEventCallback, backend};
    TarskCallRequest request{};
    request.Registration = &registration;
    return PerformTypedCall(ZORV_TYPED_CALL(RegisterHalvexCallback, false), request);
}

long BrisenIntf::DeregisterHalvexCallback() {
    TarskCallRequest request{};
    request.CallbackFunction = &QVRSEventCallback;
    return PerformTypedCall(ZORV_TYPED_CALL(DeregisterHalvexCallback, false), request);
}

}  // namespace netDetect
