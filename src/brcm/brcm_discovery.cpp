// brcm_discovery.cpp - the Broadcom backend's discovery and events: LocateAdapters with its
// 304-byte adapter list, FindNetDetectAdapter over the two entries the list holds, the event
// registration, and EventCallback, which the library calls on its own thread.
#include <cstring>

#include "brcm/brcm_backend.h"
#include "log/trace.h"
#include "rules/bind_event_callback.h"
#include "rules/event_callbacks.h"
#include "rules/exception_guard.h"

namespace netDetect {

namespace {

constexpr const char* kLocateName = "netDetect::ELWAWLANBRCM::LocateAdapters";
constexpr const char* kFindName = "netDetect::ELWAWLANBRCM::FindNetDetectAdapter";
constexpr const char* kRegisterName = "netDetect::ELWAWLANBRCM::RegisterQvrsCallback";
constexpr const char* kUnregisterName = "netDetect::ELWAWLANBRCM::UnRegisterQvrsCallback";
constexpr const char* kEventName = "netDetect::EventCallback";

constexpr unsigned kDiscoveryWalks = 3;   // lists of one discovery that events make stale

}  // namespace

void ELWAWLANBRCM::ResetDiscovery() {
    zorv::platform::LockGuard guard(m_DiscoveryLock);
    m_AdaptersLocated.store(0);
    m_NetDetectSupported.store(0);
    m_NetDetectAdapterHandle.store(0);
}

void ELWAWLANBRCM::AdaptersChanged() {
    {
        zorv::platform::LockGuard guard(m_DiscoveryLock);
        ++m_DiscoveryGeneration;
    }
    ResetDiscovery();
}

uint32_t ELWAWLANBRCM::DiscoveryGeneration() {
    zorv::platform::LockGuard guard(m_DiscoveryLock);
    return m_DiscoveryGeneration;
}

bool ELWAWLANBRCM::Publish(uint32_t generation, const DiscoveryFinding& found) {
    {
        zorv::platform::LockGuard guard(m_DiscoveryLock);
        if (generation == m_DiscoveryGeneration) {
            m_NetDetectAdapterHandle.store(found.handle);
            m_NetDetectSupported.store(found.netDetectSupported);
            m_AdaptersLocated.store(1);
            return true;
        }
    }
    TraceLog(6, kLocateName, "Net Detect BRCM:  Adapters bound or unbound during discovery, its result is not kept \n");
    return false;
}

ELWAWLANBRCM::DiscoveryFinding ELWAWLANBRCM::PublishedDiscovery() {
    zorv::platform::LockGuard guard(m_DiscoveryLock);
    return DiscoveryFinding{m_AdaptersLocated.load() != 0, m_NetDetectSupported.load(), m_NetDetectAdapterHandle.load()};
}

int ELWAWLANBRCM::NetDetectSupported() {
    const DiscoveryFinding published = PublishedDiscovery();
    if (published.located) return static_cast<int>(published.netDetectSupported);
    uint32_t supported = 0;
    LocateAdapters(&supported);   // its result does not matter here: a failure leaves the answer 0
    return static_cast<int>(supported);
}

long ELWAWLANBRCM::LocateAdapters(uint32_t* netDetectSupported) {
    DiscoveryFinding found;
    try {
        // What the list gives is published once it has been walked, the adapters-located flag
        // last, and nothing is cleared before: an operation on another thread that finds the
        // flag set finds the support flag and handle of a whole walk, never the zeros of one
        // still in progress, and a second discovery beside this one never clears what this one
        // found. Only a discovery that gets no answer clears them. A bind or unbind event during
        // the walk makes it stale: then nothing is published and the list is asked again, at
        // most kDiscoveryWalks times; after the last stale walk the next query locates again.
        long result = 0;
        for (unsigned walk = 1;; ++walk) {
            const uint32_t generation = DiscoveryGeneration();
            result = DiscoverOnce(found);
            if (result != 0 || Publish(generation, found)) break;
            if (walk == kDiscoveryWalks) {
                TraceLog(6, kLocateName, "Net Detect BRCM:  Adapters bound or unbound during %u discoveries, none is kept \n",
                         kDiscoveryWalks);
                break;
            }
        }
        if (netDetectSupported != nullptr) *netDetectSupported = found.netDetectSupported;
        return result;
    } catch (...) {   // every exception type, here only
        ResetDiscovery();
        if (netDetectSupported != nullptr) *netDetectSupported = 0;
        TraceLog(3, kLocateName, "Net Detect BRCM:  Exception occured during NetDetectSupported\n");
        return ND_E_EXCEPTION;
    }
}

long ELWAWLANBRCM::DiscoverOnce(DiscoveryFinding& found) {
    found = DiscoveryFinding{};
    TraceLog(6, kLocateName, "Net Detect BRCM:  In LocateAdapters \n");
    zorv::platform::UniqueMemory<BrcmAdapterList> list(
        static_cast<BrcmAdapterList*>(zorv::platform::Allocate(sizeof(BrcmAdapterList))));
    if (!list) {
        ResetDiscovery();
        return ND_E_OUT_OF_MEMORY;
    }
    std::memset(list.Get(), 0, sizeof(BrcmAdapterList));
    list->version = kBrcmRecordVersion;
    list->count = 1;
    uint32_t bytes = sizeof(BrcmAdapterList);
    TraceLog(6, kLocateName,
             "Net Detect BRCM:  In LocateAdapters about to call D3OPSGetAdapterList count = %d AdapterListBytes 0x%x \n",
             1, bytes);
    if (!m_Library.IsBound(kBrcmGetAdapterList)) {
        ResetDiscovery();
        TraceLog(3, kLocateName, "Net Detect BRCM:  Error in D3OPSGetAdapterList 0x%x \n",
                 static_cast<unsigned>(ND_E_NO_ENTRY_POINT));
        return ND_E_NO_ENTRY_POINT;
    }
    long result = m_Library.GetAdapterList(list.Get(), &bytes);   // the size is not read back
    if (result == 1) {   // an answer: there are no adapters
        found.located = true;
        TraceLog(6, kLocateName, "Net Detect BRCM:  Found Adapter List with  no  Adapters\n");
        return 0;
    }
    if (result != 0) {
        ResetDiscovery();
        TraceLog(3, kLocateName, "Net Detect BRCM:  Error in D3OPSGetAdapterList 0x%x \n", static_cast<unsigned>(result));
        return result;
    }
    TraceLog(6, kLocateName, "Net Detect BRCM:  Found Adapter List with  = %d  Adapters\n",
             static_cast<int>(list->count));
    unsigned int handle = 0;
    const int supported = FindNetDetectAdapter(list.Get(), &handle);
    found = DiscoveryFinding{true, supported ? 1u : 0u, supported ? handle : 0u};
    TraceLog(6, kLocateName, "Net Detect BRCM:  Leaving LocateAdapters \n");
    return 0;
}

int ELWAWLANBRCM::FindNetDetectAdapter(BrcmAdapterList* list, unsigned int* handle) {
    TraceLog(6, kFindName, "Net Detect BRCM:  In FindNetDetectAdapter with %d adapters \n", static_cast<int>(list->count));
    int found = 0;
    // The count comes from the library; the buffer holds two entries, and no more are read.
    for (unsigned i = 0; !found && i < list->count && i < kBrcmListEntries; ++i) {
        const BrcmAdapterEntry& entry = list->entries[i];
        const int index = static_cast<int>(i);
        TraceLog(6, kFindName, "Net Detect BRCM:  In FindNetDetectAdapter Checking adapter %d \n", index);
        TraceLog(6, kFindName, " \t type is %d \n", static_cast<int>(entry.type));
        TraceLog(6, kFindName, " \t MAC address is %02x %02x %02x %02x %02x %02x \n", entry.mac[0], entry.mac[1],
                 entry.mac[2], entry.mac[3], entry.mac[4], entry.mac[5]);
        // The texts are bounded by their fields, terminated by the library or not.
        TraceLog(6, kFindName, " \t Name is %.*s \n", static_cast<int>(sizeof entry.name), entry.name);
        TraceLog(6, kFindName, " \t Description is %.*s \n", static_cast<int>(sizeof entry.description),
                 entry.description);
        TraceLog(6, kFindName, " \t Handle is 0x%x \n", entry.handle);
        if (entry.type == 0 || entry.type == 2) {
            TraceLog(6, kFindName, "Net Detect BRCM:  Adapter %d  is Ipan or unknown type \n", index);
            continue;
        }
        BrcmAdapterFeatures features;
        std::memset(&features, 0, sizeof features);
        features.version = kBrcmRecordVersion;
        m_Library.GetAdapterFeaturesEx(entry.handle, &features);   // only the record counts
        if (features.netDetect != 0) {
            TraceLog(6, kFindName, "Net Detect BRCM :  Adapter %d  returned true supports Net Detect\n", index);
            *handle = entry.handle;
            found = 1;
        } else {
            TraceLog(6, kFindName, "Net Detect BRCM:  Adapter %d  returned false does not support Net Detect\n", index);
        }
    }
    TraceLog(6, kFindName, "Net Detect BRCM:  Leaving FindNetDetectAdapter \n");
    return found;
}

long ELWAWLANBRCM::RegisterQvrsCallback() {
    BrcmCallbackRegistration registration;
    std::memset(&registration, 0, sizeof registration);
    registration.version = kBrcmRecordVersion;
    registration.callback = &EventCallback;
    registration.context = this;
    TraceLog(6, kRegisterName, "Net Detect BRCM:  In Register Qvrs Callback about to call D3OPSRegisterCallback \n");
    OpenEvents(this);   // the library may call back before the registration returns
    long result = m_Library.RegisterCallback(&registration);
    m_CallbackRegistered = result == 0;
    if (result == 0) {
        m_ModuleHold.Reset(zorv::platform::ReferenceThisModule());
        TraceLog(6, kRegisterName, "Net Detect BRCM:  In Register Qvrs Callback successfully called D3OPSRegisterCallback \n");
    } else {
        TraceLog(3, kRegisterName, "Net Detect BRCM:  Error establishing the callback  Error=0x%x\\n",
                 static_cast<unsigned>(result));
    }
    return result;
}

void ELWAWLANBRCM::UnRegisterQvrsCallback() {
    m_CallbackRegistered = false;   // one attempt, also when the library throws
    long result = m_Library.DeregisterCallback(&EventCallback);
    if (result != 0) {
        TraceLog(3, kUnregisterName, "Net Detect BRCM:  Error removing the callback  Error=0x%x\\n",
                 static_cast<unsigned>(result));
    }
}

void EventCallback(const BrcmEventData* event, void* context) {
    if (event == nullptr || context == nullptr) return;   // nothing to read, no backend to reset
    auto* backend = static_cast<ELWAWLANBRCM*>(context);
    bool bound;
    switch (event->eventCode) {
        case kBrcmEventBind:
            TraceLog(3, kEventName, "Net Detect BRCM:  Received BIND event \n");
            bound = true;
            break;
        case kBrcmEventUnbind:
            TraceLog(3, kEventName, "Net Detect:  Received UNBIND event \n");
            bound = false;
            break;
        default:
            return;   // other codes are not ours
    }
    EventScope scope(backend);
    if (!scope.Admitted()) return;   // its Uninitialize has begun: the agent hears no more
    backend->AdaptersChanged();
    CallBindEventCallback(kEventName, kBrcmExceptionLine, LoadBindEventCallback(backend->m_BindEventCallback), bound);
}

}  // namespace netDetect
