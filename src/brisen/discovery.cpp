// discovery.cpp - adapter discovery of ELWAWLANBrisen: the Net Detect adapter and the
// Remote Wake adapter (the first of the library's list that supports each feature), and the
// support queries NetDetectSupported, IsNDWoWLANSupported and IsRWWoWLANSupported. A discovery
// made stale by a bind or unbind event walks the list again, 3 walks at most; a query answers
// its own discovery's finding, also after the last stale walk.
#include "brisen/brisen_backend.h"
#include "brisen/library_access.h"
#include "log/trace.h"
#include "rules/exception_guard.h"

namespace netDetect {

namespace {

constexpr const char* kLocateName = "netDetect::ELWAWLANBrisen::LocateAdapters";
constexpr const char* kFindNetDetectName = "netDetect::ELWAWLANBrisen::FindNetDetectAdapter";
constexpr const char* kFindRWName = "netDetect::ELWAWLANBrisen::FindRWAdapter";
constexpr const char* kWoWLANName = "netDetect::ELWAWLANBrisen::WoWLANSupported";

constexpr unsigned kDiscoveryWalks = 3;   // walks of one discovery that events make stale

}  // namespace

long ELWAWLANBrisen::LocateAdapters(DiscoveryFinding* finding) {
    DiscoveryFinding found;
    try {
        // What the list gives is published once it has been walked, the adapters-located flag
        // last, and nothing is cleared before: an operation on another thread that finds the
        // flag set finds the support flags and identifiers of a whole walk, never the zeros of
        // one still in progress, and a second discovery beside this one never clears what this
        // one found. Only a discovery that gets no list clears them. A bind or unbind event
        // during the walk makes it stale: nothing is published and the list is walked again,
        // at most kDiscoveryWalks times; after the last stale walk the next operation discovers
        // again, and the caller has the last walk's finding.
        for (unsigned walk = 1;; ++walk) {
            const uint32_t generation = DiscoveryGeneration();
            found = DiscoveryFinding{};
            AdapterListRecord list;
            long result = RequestAdapterList(kNetDetectHeaderVersion, list);
            if (result != 0) {
                ClearDiscovery();
                TraceLog(3, kLocateName, "Net Detect:  Net Detect Supported Error Getting Adapter List Error=0x%x\\n",
                         static_cast<unsigned>(result));
                break;
            }
            if (!list) {
                ClearDiscovery();
                TraceLog(6, kLocateName, "Net Detect:  pAdapterList is null !! \n");
                break;
            }
            TraceLog(6, kLocateName, "Net Detect:  Found Adapter List with  = %d  Adapters\n",
                     static_cast<int>(list.Get()->Count));
            found.located = true;
            found.netDetect = FindNetDetectAdapter(list.Get(), &found.netDetectId);
            found.remoteWake = FindRWAdapter(list.Get(), &found.remoteWakeId);
            list.Reset();
            if (PublishDiscovery(generation, found)) break;
            TraceLog(6, kLocateName, "Net Detect:  Adapters bound or unbound during discovery, its result is not kept \n");
            if (walk == kDiscoveryWalks) {
                TraceLog(6, kLocateName, "Net Detect:  Adapters bound or unbound during %u discoveries, none is kept \n",
                         kDiscoveryWalks);
                break;
            }
        }
        if (finding != nullptr) *finding = found;
        return 0;
    } catch (...) {
        ClearDiscovery();
        if (finding != nullptr) *finding = DiscoveryFinding{};
        TraceLog(3, kLocateName, "Net Detect:  Exception occured during NetDetectSupported\n");
        return ND_E_EXCEPTION;
    }
}

ELWAWLANBrisen::DiscoveryFinding ELWAWLANBrisen::CurrentDiscovery() {
    DiscoveryFinding found = PublishedDiscovery();
    if (!found.located) LocateAdapters(&found);
    return found;
}

bool ELWAWLANBrisen::FindNetDetectAdapter(const WifiAdapterList* list, unsigned int* adapterId) {
    uint32_t chosen = 0;
    if (list == nullptr || !FindFirstSupportingAdapter(*list, WakeFeature::NetDetect, kFindNetDetectName, &chosen))
        return false;
    *adapterId = chosen;
    return true;
}

bool ELWAWLANBrisen::FindRWAdapter(const WifiAdapterList* list, unsigned int* adapterId) {
    uint32_t chosen = 0;
    if (list == nullptr || !FindFirstSupportingAdapter(*list, WakeFeature::RemoteWake, kFindRWName, &chosen))
        return false;
    *adapterId = chosen;
    return true;
}

int ELWAWLANBrisen::NetDetectSupported() { return CurrentDiscovery().netDetect ? 1 : 0; }

int ELWAWLANBrisen::IsNDWoWLANSupported() { return WoWLANSupported(0) ? 1 : 0; }

int ELWAWLANBrisen::IsRWWoWLANSupported() { return WoWLANSupported(1) ? 1 : 0; }

bool ELWAWLANBrisen::WoWLANSupported(unsigned int mode) {
    return GuardStringExceptions(
        kWoWLANName, "Net Detect:  Exception occured during WoWLANSupported\n", false, [&]() -> bool {
            AdapterListRecord list;
            long result = RequestAdapterList(kNetDetectHeaderVersion, list);
            if (result != 0) {
                TraceLog(3, kWoWLANName, "Net Detect:  WOWLAN Supported Error Getting Adapter List Error=0x%x\\n",
                         static_cast<unsigned>(result));
                return false;
            }
            if (!list) {
                TraceLog(6, kWoWLANName, "Net Detect:  pAdapterList is null !! \n");
                return false;
            }
            const WifiAdapterList& adapters = *list.Get();
            TraceLog(6, kWoWLANName, "Net Detect:  Found Adapter List with  = %d  Adapters\n",
                     static_cast<int>(adapters.Count));
            bool qualified = false;
            for (uint32_t index = 0; index < adapters.Count && !qualified; ++index) {
                const WifiAdapterEntry& entry = AdapterEntry(adapters, index);
                const int shown = static_cast<int>(index);
                if (!IsUsableAdapterType(entry.AdapterType)) {
                    TraceLog(6, kWoWLANName, "Net Detect:  Adapter %d  is Ipan or unknown type \n", shown);
                    continue;
                }
                WifiAdapterFeatures features{};
                if (BrisenIntf::GetAdapterFeatures(entry.AdapterId, &features) != 0) {
                    TraceLog(6, kWoWLANName, "Net Detect:  Adapter %d  returned false does not support WoWLAN\n",
                             shown);
                    continue;
                }
                if (features.WoWLANCapable == 0) continue;
                if (mode == 0) {
                    if (IsSupportAnswer(BrisenIntf::WifiIsNetDetectSupported(entry.AdapterId))) {
                        TraceLog(6, kWoWLANName, "Net Detect:  Adapter %d  supports WoWLAN.\n", shown);
                        qualified = true;
                    }
                } else if (IsSupportAnswer(BrisenIntf::WifiIsRemoteWakeSupported(entry.AdapterId))) {
                    TraceLog(6, kWoWLANName, "Remote Wake:  Adapter %d  supports WoWLAN.\n", shown);
                    qualified = true;
                }
            }
            list.Reset();
            return qualified;
        });
}

}  // namespace netDetect
