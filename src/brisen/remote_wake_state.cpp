// remote_wake_state.cpp - the read-only questions about the Remote Wake adapter: is there
// one, is it switched on, is it associated, its IPv4 address and gateway, its MAC address.
#include <cstring>

#include "brisen/brisen_backend.h"
#include "log/trace.h"
#include "rules/exception_guard.h"
#include "wlanlib/tarsk_calls.h"

namespace netDetect {

namespace {

constexpr const char* kSupportedName = "netDetect::ELWAWLANBrisen::IsRemoteWakeSupported";
constexpr const char* kEnabledName = "netDetect::ELWAWLANBrisen::IsAdapterEnabled";
constexpr const char* kAssociatedName = "netDetect::ELWAWLANBrisen::IsAdapterAssociated";
constexpr const char* kIPInfoName = "netDetect::ELWAWLANBrisen::GetIPInfo";
constexpr const char* kMACInfoName = "netDetect::ELWAWLANBrisen::GetMACInfo";

constexpr const char* kNoRWAdapterLine = "No RW adapter is present";
constexpr const char* kBadAddressLine =
    "Remote Wake: Could not convert IP address string to numeric representation";
constexpr const char* kBadGatewayLine =
    "Remote Wake: Could not convert gateway IP address string to numeric representation";

constexpr uint32_t kAssociated = 1;

// Converts a dotted-decimal text held in a fixed field of the library's record. A text with no
// terminating zero inside its field is not an address. 0 with *networkOrder set, or ND_E_BAD_DATA.
long ConvertAddressField(const char* field, std::size_t fieldSize, uint32_t* networkOrder) {
    // The conversion takes a plain C string and would read on past the field if the zero were
    // missing, so the search is bounded by the field's size and comes first.
    if (std::memchr(field, '\0', fieldSize) == nullptr) return ND_E_BAD_DATA;
    return zorv::platform::InetPtonIPv4(field, networkOrder) == 1 ? 0 : ND_E_BAD_DATA;
}

// Writes an address in host byte order, its 4 bytes as they lie in memory.
void StoreHostOrder(uint32_t networkOrder, unsigned char* out) {
    const uint32_t hostOrder = zorv::platform::Htonl(networkOrder);
    std::memcpy(out, &hostOrder, sizeof hostOrder);
}

}  // namespace

// The common gate of the Remote Wake calls: 0 means that the library is ready, the adapters have
// been located and one of them supports Remote Wake. Callers use m_RemoteWakeAdapterId only after
// that. The line for a missing adapter must not be null, since it is traced without a check, while
// the initialization line may be.
long ELWAWLANBrisen::RemoteWakePreamble(const char* function, const char* notInitializedLine,
                                        unsigned noAdapterLevel, const char* noAdapterLine) {
    long result = CheckInitState();
    // Discovery runs on demand, only while m_AdaptersLocated is 0. Its failure is handled like a
    // failed state check, with the same trace line, and its code is returned unchanged.
    if (result == 0 && m_AdaptersLocated == 0) result = LocateAdapters();
    if (result != 0) {
        if (notInitializedLine != nullptr) TraceLog(3, function, "%s", notInitializedLine);
        return result;
    }
    if (m_RemoteWakeSupported == 0) {
        TraceLog(noAdapterLevel, function, "%s", noAdapterLine);
        return ND_E_NO_ADAPTER;
    }
    return 0;
}

int ELWAWLANBrisen::IsRemoteWakeSupported() {
    return GuardStringExceptions(kSupportedName, kNetDetectExceptionLine, 0, [&]() -> int {
        // Also while the deferred initialization runs: the library's list is the answer.
        return CurrentDiscovery().remoteWake ? 1 : 0;
    });
}

// Asks for the hardware radio, the software radio and the adapter state in turn and stops at the
// first that is off. The output is set to 0 at the start and to 1 only at the end, so each early
// return reports a disabled adapter.
long ELWAWLANBrisen::IsAdapterEnabled(int& enabled) {
    return GuardStringExceptions(kEnabledName, kNetDetectExceptionLine, ND_E_EXCEPTION, [&]() -> long {
        enabled = 0;
        long result = RemoteWakePreamble(kEnabledName, "Net Detect Library  not initialized", 3, kNoRWAdapterLine);
        if (result != 0) return result;
        const uint32_t adapter = m_RemoteWakeAdapterId;

        uint32_t state = 0;
        result = BrisenIntf::GetHwRadioState(adapter, &state);
        // Only this first query passes its error on. If either of the two later ones fails, the
        // caller gets 0 with enabled at 0, which cannot be told apart from a radio that is
        // switched off except in the trace.
        if (result != 0) {
            TraceLog(3, kEnabledName, "GetHwRadioState failed");
            return result;
        }
        if (state == 0) {
            TraceLog(3, kEnabledName, "Hardware radio of the RW wireless adapter is off");
            return 0;
        }
        // Cleared before the next query so that the nonzero answer of the previous one cannot be
        // mistaken for a new one.
        state = 0;
        if (BrisenIntf::GetRadioState(adapter, &state) != 0) {
            TraceLog(3, kEnabledName, "GetRadioState failed");
            return 0;
        }
        if (state == 0) {
            TraceLog(3, kEnabledName, "Software radio of the RW wireless adapter is off");
            return 0;
        }
        state = 0;
        if (BrisenIntf::GetAdapterState(adapter, &state) != 0) {
            TraceLog(3, kEnabledName, "GetAdapterState failed");
            return 0;
        }
        if (state == 0) {
            TraceLog(3, kEnabledName, "RW wireless adapter is not enabled");
            return 0;
        }
        enabled = 1;
        return 0;
    });
}

// A return of 0 means the question was answered, and associated then holds the answer. Unlike
// IsAdapterEnabled, this passes on the error of either query. An adapter that is not enabled
// counts as not associated, and its association status is not asked for.
long ELWAWLANBrisen::IsAdapterAssociated(int& associated) {
    return GuardStringExceptions(kAssociatedName, kNetDetectExceptionLine, ND_E_EXCEPTION, [&]() -> long {
        associated = 0;
        long result = RemoteWakePreamble(kAssociatedName, "Tarsk not initialized", 3, kNoRWAdapterLine);
        if (result != 0) return result;
        const uint32_t adapter = m_RemoteWakeAdapterId;

        uint32_t state = 0;
        result = BrisenIntf::GetAdapterState(adapter, &state);
        if (result != 0) {
            TraceLog(3, kAssociatedName, "GetAdapterState failed");
            return result;
        }
        if (state == 0) {
            TraceLog(3, kAssociatedName, "RW wireless adapter is not enabled");
            return 0;
        }
        uint32_t status = 0;
        result = BrisenIntf::GetAssociationStatus(adapter, &status);
        if (result != 0) {
            TraceLog(3, kAssociatedName, "GetAssociationStatus failed");
            return result;
        }
        // Compared with one value, not with 0, so any other nonzero status also counts as not
        // associated.
        if (status != kAssociated) {
            TraceLog(3, kAssociatedName, "RW wireless adapter is not associated");
            return 0;
        }
        associated = 1;
        return 0;
    });
}

// The outputs are filled in steps, so an error does not mean that all of them are untouched.
// ipInfoValue is set to 0 before the first check and replaced once the record has been read and
// both buffers are known to be present.
long ELWAWLANBrisen::GetIPInfo(unsigned char* address, unsigned char* gateway, int& ipInfoValue) {
    return GuardStringExceptions(kIPInfoName, kNetDetectExceptionLine, ND_E_EXCEPTION, [&]() -> long {
        WifiTcpipConfigInfo info{};
        WifiRecordHeader header = MakeHeader(kRemoteWakeHeaderVersion, kTcpipConfigRecordSize);
        ipInfoValue = 0;
        long result = RemoteWakePreamble(
            kIPInfoName, "Trying to GetIP Info but but Brisen interface has not initialized yet", 6,
            "No WLAN adapter found that is RW capable. Could not get WLAN IP info for remote wake");
        if (result != 0) return result;

        result = BrisenIntf::WifiGetTcpipConfigInfo(m_RemoteWakeAdapterId, &header, &info);
        if (result != 0) {
            TraceLog(6, kIPInfoName, "Could not get WLAN IP info for remote wake");
            return result;
        }
        // A missing buffer is not an error: the call returns 0, but writes neither address and
        // leaves ipInfoValue at 0.
        if (address == nullptr || gateway == nullptr) return 0;
        // Taken over before the texts are converted, so the caller has this value even when the
        // result is ND_E_BAD_DATA.
        ipInfoValue = static_cast<int>(info.IpInfoValue);

        uint32_t converted = 0;
        if (ConvertAddressField(info.IpAddressText, sizeof info.IpAddressText, &converted) != 0) {
            TraceLog(6, kIPInfoName, "%s", kBadAddressLine);
            return ND_E_BAD_DATA;
        }
        if (converted == 0) {
            TraceLog(6, kIPInfoName, "Remote Wake: IP address is 0.0.0.0 for WLAN");
            return ND_E_BAD_DATA;
        }
        // Stored before the gateway is looked at; if the gateway text is bad, the caller gets
        // ND_E_BAD_DATA with the address already filled in.
        StoreHostOrder(converted, address);

        converted = 0;
        if (ConvertAddressField(info.GatewayText, sizeof info.GatewayText, &converted) != 0) {
            TraceLog(6, kIPInfoName, "%s", kBadGatewayLine);
            return ND_E_BAD_DATA;
        }
        StoreHostOrder(converted, gateway);
        return 0;
    });
}

long ELWAWLANBrisen::GetMACInfo(unsigned char* mac) {
    return GuardStringExceptions(kMACInfoName, kNetDetectExceptionLine, ND_E_EXCEPTION, [&]() -> long {
        long result = RemoteWakePreamble(
            kMACInfoName, "Trying to Get MAC Info but Brisen Interface has not initialized yet", 6,
            "No WLAN adapter found that is RW capable. Could not get WLAN MAC info for remote wake");
        if (result != 0) return result;

        WifiDeviceInfo info{};
        WifiRecordHeader header = MakeHeader(kRemoteWakeHeaderVersion, kDeviceInfoRecordSize);
        result = BrisenIntf::WifiGetDeviceInfo(m_RemoteWakeAdapterId, &header, &info);
        if (result != 0) {
            TraceLog(6, kMACInfoName, "Remote Wake: Could not get WLAN MAC info");
            return result;
        }
        // The null test comes after the query, so a call without a buffer still reports whether
        // the device information could be read. Otherwise the buffer must hold as many bytes as
        // the record's MAC field.
        if (mac != nullptr) std::memcpy(mac, info.MacAddress, sizeof info.MacAddress);
        return 0;
    });
}

}  // namespace netDetect
