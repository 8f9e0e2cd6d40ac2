// library_access.cpp - the shared pieces of the backend's library access: adapter-list
// requests, the reconnection after wake and the adapter walk (see library_access.h).
#include "brisen/library_access.h"

#include <atomic>

#include "log/trace.h"
#include "platform/platform.h"

namespace netDetect {

namespace {

constexpr unsigned kMaxReconnectRetries = 10;
constexpr uint32_t kReconnectPauseMs = 1000;

#if defined(ZORV_TESTING)
std::atomic<uint32_t> g_reconnectPauseMs{kReconnectPauseMs};
uint32_t ReconnectPauseMs() { return g_reconnectPauseMs.load(); }
#else
constexpr uint32_t ReconnectPauseMs() { return kReconnectPauseMs; }
#endif

// Format strings for TraceLog. Each must keep exactly one %d, because the walk passes the entry's
// index as the only argument.
struct WalkTexts {
    const char* unusableType;
    const char* notSupported;
    const char* supported;
};

// The texts are static, so the returned reference stays valid. Any feature other than NetDetect
// gets the Remote Wake texts, the same fallback as the query choice in FindFirstSupportingAdapter;
// a third feature needs both extended.
const WalkTexts& TextsFor(WakeFeature feature) {
    static const WalkTexts netDetect{"Net Detect:  Adapter %d  is Ipan or unknown type \n",
                                     "Net Detect:  Adapter %d  returned false does not support Net Detect\n",
                                     "Net Detect:  Adapter %d  returned true supports Net Detect\n"};
    static const WalkTexts remoteWake{"Remote Wake:  Adapter %d  is Ipan or unknown type \n",
                                      "Remote Wake:  Adapter %d  returned false does not support Remote Wake\n",
                                      "Remote Wake:  Adapter %d  returned true supports Remote Wake\n"};
    return feature == WakeFeature::NetDetect ? netDetect : remoteWake;
}

}  // namespace

#if defined(ZORV_TESTING)
void testing::SetReconnectPauseMs(uint32_t milliseconds) { g_reconnectPauseMs.store(milliseconds); }
#endif

long RequestAdapterList(uint32_t headerVersion, AdapterListRecord& list) {
    WifiRecordHeader header = MakeHeader(headerVersion, kAdapterListRecordSize);
    long result = BrisenIntf::WifiGetAdapterList(&header, list.Put());
    if (result == 0 && list && list.Get()->Count > kMaxAdapterListEntries) {
        list.Reset();   // given back unread: its entries would lie past what it can hold
        return ND_E_BAD_DATA;
    }
    return result;
}

long ReestablishLibraryContact(uint32_t headerVersion, const char* function, AdapterListRecord& list) {
    long result = RequestAdapterList(headerVersion, list);
    for (unsigned retries = 0; (result != 0 || !list) && retries < kMaxReconnectRetries; ++retries) {
        zorv::platform::Sleep(ReconnectPauseMs());
        result = RequestAdapterList(headerVersion, list);
    }
    if (result != 0) {
        TraceLog(6, function, "Net Detect:  Unable to reestablish communication with library\n");
        return result;
    }
    TraceLog(6, function, "Net Detect:  Successfully reestablished connection with the library \n");
    return 0;
}

bool IsSupportAnswer(long answer) {
    // Any other nonzero value, negative ones included, counts as yes, so a new failure code of the
    // call layer must be added to these cases.
    switch (answer) {
        case 0:
        case ND_E_NOT_INITIALIZED:
        case ND_E_TIMEOUT:
        case ND_E_CALL_CANCELLED:
        case ND_E_NO_ENTRY_POINT:
        case ND_E_OUT_OF_MEMORY:   // the call layer could not allocate the request
            return false;
        default:
            return true;
    }
}

bool FindFirstSupportingAdapter(const WifiAdapterList& list, WakeFeature feature, const char* function,
                                uint32_t* adapterId) {
    const WalkTexts& texts = TextsFor(feature);
    // With entries of type 11, a usable type answering 0 and a usable type answering 1, index 2 is
    // picked; entries after it are neither queried nor logged.
    for (uint32_t index = 0; index < list.Count; ++index) {
        const WifiAdapterEntry& entry = AdapterEntry(list, index);
        const int shown = static_cast<int>(index);
        if (!IsUsableAdapterType(entry.AdapterType)) {
            TraceLog(6, function, texts.unusableType, shown);
            continue;
        }
        long answer = feature == WakeFeature::NetDetect ? BrisenIntf::WifiIsNetDetectSupported(entry.AdapterId)
                                                        : BrisenIntf::WifiIsRemoteWakeSupported(entry.AdapterId);
        if (!IsSupportAnswer(answer)) {
            TraceLog(6, function, texts.notSupported, shown);
            continue;
        }
        TraceLog(6, function, texts.supported, shown);
        *adapterId = entry.AdapterId;
        return true;
    }
    return false;
}

}  // namespace netDetect
