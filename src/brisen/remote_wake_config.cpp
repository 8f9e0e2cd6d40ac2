// remote_wake_config.cpp - configuring and deconfiguring Remote Wake with the agent's block
// (ConfigRW, DeconfigRW, ConfigDeconfigRemoteWakeFeature), ARP offload and the block and ARP
// versions. Configuring or deconfiguring Remote Wake first clears an armed Net Detect.
#include <cstring>

#include "brisen/brisen_backend.h"
#include "log/trace.h"
#include "rules/exception_guard.h"
#include "rules/power_test.h"
#include "wlanlib/tarsk_calls.h"

namespace netDetect {

namespace {

constexpr const char* kConfigDeconfigName = "netDetect::ELWAWLANBrisen::ConfigDeconfigRemoteWakeFeature";
constexpr const char* kDeconfigName = "netDetect::ELWAWLANBrisen::DeconfigRW";
constexpr const char* kArpName = "netDetect::ELWAWLANBrisen::EnableArpOffload";
constexpr const char* kVersionName = "netDetect::ELWAWLANBrisen::GetBlobandARPVerInfo";

constexpr const char* kNoArpAdapterLine =
    "No WLAN adapter found that is RW capable. Could not do ARP offloading for remote wake";
constexpr uint16_t kDeconfigurationType = 2;

}  // namespace

// The agent's block is passed on untouched; a null block is turned down in the shared function,
// not here.
long ELWAWLANBrisen::ConfigRW(unsigned int powerTestArg, void* block) {
    return ConfigDeconfigRemoteWakeFeature(powerTestArg, block, true);
}

// Builds its own block, zeroed except for the type, so it needs nothing from the caller.
// ConfigNetDetectFeature and GetRemoteWakeReason call it as well as the agent's side, which is why
// its result includes the power test made with argument 0.
long ELWAWLANBrisen::DeconfigRW() {
    WifiRemoteWakeConfig block{};
    block.ConfigType = kDeconfigurationType;
    TraceLog(6, kDeconfigName, "About to deconfigure RW for WLAN adapter");
    return ConfigDeconfigRemoteWakeFeature(0, &block, false);
}

long ELWAWLANBrisen::ConfigDeconfigRemoteWakeFeature(unsigned int powerTestArg, void* block, bool configure) {
    return GuardStringExceptions(kConfigDeconfigName, kNetDetectExceptionLine, ND_E_EXCEPTION, [&]() -> long {
        long result = RemoteWakePreamble(
            kConfigDeconfigName, "Trying to config/deconfig RW but Tarsk has not initialized yet", 6,
            "No WLAN adapter found that is RW capable. Could not config/deconfig remote wake for WLAN adapter");
        if (result != 0) return result;
        WifiRecordHeader header = MakeHeader(kRemoteWakeHeaderVersion, kRemoteWakeConfigRecordSize);
        if (block == nullptr) {
            TraceLog(6, kConfigDeconfigName, "Remote Wake configuration data is NULL. Could not enable/disable feature");
            return ND_E_INVALID_ARG;
        }
        if (m_NetDetectArmed != 0 && ClearNetDetectConfig() != 0) {
            TraceLog(6, kConfigDeconfigName, "Deconfiguring Net detect before remote wake can be configured, failed");
            return ND_E_INVALID_ARG;
        }
        result = BrisenIntf::WifiSetRemoteWakeConfiguration(m_RemoteWakeAdapterId, &header, block);
        if (result != 0) {
            TraceLog(6, kConfigDeconfigName, "Remote Wake configuration could not be passed to the driver");
            return result;
        }
        m_RemoteWakeConfigured = configure ? 1 : 0;

        return RunPowerTest(m_PowerTestCallback, powerTestArg, kConfigDeconfigName, "Remote Wake:  ");
    });
}

// Both pointers are required, and the copies below read as many bytes as the record's fields hold,
// so each buffer must be at least that long. The addresses are copied byte for byte with no
// reordering.
long ELWAWLANBrisen::EnableArpOffload(const unsigned char* mac, const unsigned char* ip) {
    return GuardStringExceptions(kArpName, kNetDetectExceptionLine, ND_E_EXCEPTION, [&]() -> long {
        // With a null second argument the preamble returns an initialization error without tracing
        // a line for it; a missing adapter is still traced.
        long result = RemoteWakePreamble(kArpName, nullptr, 6, kNoArpAdapterLine);
        if (result != 0) return result;
        if (mac == nullptr || ip == nullptr) {
            TraceLog(6, kArpName, "Invalid call - NULL MAC and IP address");
            return ND_E_INVALID_ARG;
        }
        WifiArpOffloadInfo info{};
        info.Enable = 1;
        std::memcpy(info.IpAddress, ip, sizeof info.IpAddress);
        std::memcpy(info.MacAddress, mac, sizeof info.MacAddress);
        WifiRecordHeader header = MakeHeader(kRemoteWakeHeaderVersion, kArpOffloadRecordSize);
        result = BrisenIntf::WifiSetRemoteWakeArpOffload(m_RemoteWakeAdapterId, &header, &info);
        if (result != 0) {
            TraceLog(6, kArpName, "Error while offloading ARP to WLAN adapter");
            return result;
        }
        TraceLog(6, kArpName, "Successfully offloaded ARP");
        return 0;
    });
}

// Both references are written only after the query has succeeded. On any error they keep what the
// caller had in them, so the return value must be checked before they are read.
long ELWAWLANBrisen::GetBlobandARPVerInfo(unsigned int& blobVersion, unsigned int& arpVersion) {
    return GuardStringExceptions(kVersionName, kNetDetectExceptionLine, ND_E_EXCEPTION, [&]() -> long {
        long result = RemoteWakePreamble(kVersionName, nullptr, 6, kNoArpAdapterLine);
        if (result != 0) return result;
        WifiRemoteWakeVersionInfo info{};
        WifiRecordHeader header = MakeHeader(kRemoteWakeHeaderVersion, kVersionInfoRecordSize);
        result = BrisenIntf::WifiGetRemoteWakeVersionInfo(m_RemoteWakeAdapterId, &header, &info);
        if (result != 0) {
            TraceLog(6, kVersionName, "Error while getting version info for RW blob and ARP");
            return result;
        }
        blobVersion = info.BlobVersion;   // the record's second field
        arpVersion = info.ArpVersion;
        TraceLog(6, kVersionName, "Successfully obtained WLAN blob and ARP version information");
        return 0;
    });
}

}  // namespace netDetect
