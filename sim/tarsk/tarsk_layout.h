// tarsk_layout.h - the maker's library's records as the simulator reads and writes them: byte
// offsets of the wire formats, defined here on their own rather than taken from the module's
// record declarations, so that a wrong offset in the module shows up in the tests.
#ifndef ZORV_SIM_TARSK_LAYOUT_H
#define ZORV_SIM_TARSK_LAYOUT_H

#include <cstddef>
#include <cstdint>
#include <cstring>

// The library's record types by name only: the module's calls and its event callback are typed
// with them, and the host build's sanitizer checks the function type of every call through a
// pointer. Their layout is never used here.
namespace netDetect {
struct WifiRecordHeader;
struct WifiAdapterList;
struct WifiAdapterFeatures;
struct WifiNetDetectParams;
struct WifiWakeData;
struct WifiTcpipConfigInfo;
struct WifiDeviceInfo;
struct WifiArpOffloadInfo;
struct WifiRemoteWakeVersionInfo;
struct WifiEventData;
struct WifiCallbackRegistration;
}  // namespace netDetect

namespace zorv::tarsksim {

namespace layout {
// WifiRecordHeader
inline constexpr std::size_t kHeaderBytes = 16, kHeaderVersion = 0, kHeaderSize = 4;
// WifiAdapterList: a count, then entries of 1256 bytes back to back.
inline constexpr std::size_t kListCount = 0, kListEntries = 4;
inline constexpr std::size_t kEntryBytes = 1256, kEntryAdapterId = 0, kEntryAdapterType = 1232;
// WifiAdapterFeatures
inline constexpr std::size_t kFeaturesBytes = 184, kFeaturesWoWLANCapable = 156;
// WifiNetDetectParams
inline constexpr std::size_t kNetDetectParamsBytes = 16, kScanInterval = 0, kWaitPeriod = 4, kEnableA = 8,
                             kEnableB = 12;
// WifiWakeData: the fixed part, then PacketLength bytes of packet.
inline constexpr std::size_t kWakeCode = 0, kWakeSize1 = 4, kWakeSize2 = 8, kWakePacketLength = 12, kWakePacket = 16;
// WifiTcpipConfigInfo
inline constexpr std::size_t kTcpipBytes = 296, kIpInfoValue = 0, kIpAddressText = 12, kIpAddressTextBytes = 50,
                             kGatewayText = 62, kGatewayTextBytes = 234;
// WifiDeviceInfo
inline constexpr std::size_t kDeviceInfoBytes = 24, kDeviceMac = 0;
// WifiRemoteWakeConfig
inline constexpr std::size_t kRemoteWakeConfigBytes = 2708, kConfigType = 0;
// WifiArpOffloadInfo
inline constexpr std::size_t kArpBytes = 16, kArpEnable = 0, kArpIp = 6, kArpMac = 10;
// WifiRemoteWakeVersionInfo
inline constexpr std::size_t kVersionInfoBytes = 8, kArpVersion = 0, kBlobVersion = 4;
// WifiCallbackRegistration
inline constexpr std::size_t kRegistrationBytes = 16, kRegistrationCallback = 0, kRegistrationContext = 8;
// WifiEventData as the simulator hands it out (only the event code is read).
inline constexpr std::size_t kEventBytes = 12, kEventCode = 8;
}  // namespace layout

// The library's event callback: the event data and the registration's context.
using EventCallback = void (*)(const netDetect::WifiEventData* event, void* context);

// A little-endian field of a record, read or written whatever its alignment.
template <typename T>
T Load(const void* record, std::size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
    return value;
}
template <typename T>
void Store(void* record, std::size_t offset, T value) {
    std::memcpy(static_cast<unsigned char*>(record) + offset, &value, sizeof value);
}

}  // namespace zorv::tarsksim

#endif
