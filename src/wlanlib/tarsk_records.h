// tarsk_records.h - the records exchanged with the maker's wireless library TarskApi.dll.
//
// These are the library's wire formats: little-endian, packed, with the byte offsets that the
// static_asserts below pin down. Fields nobody reads are kept as opaque bytes.
#ifndef ZORV_WLANLIB_TARSK_RECORDS_H
#define ZORV_WLANLIB_TARSK_RECORDS_H

#include <cstddef>
#include <cstdint>

namespace netDetect {

// Header versions and record sizes.
inline constexpr uint32_t kNetDetectHeaderVersion = 145;    // 0x91
inline constexpr uint32_t kRemoteWakeHeaderVersion = 156;   // 0x9C
inline constexpr uint32_t kAdapterListRecordSize = 25124;   // 4 + 20 x 1256
inline constexpr uint32_t kNetDetectParamsRecordSize = 16;
inline constexpr uint32_t kWakeDataRecordSize = 8;
inline constexpr uint32_t kTcpipConfigRecordSize = 296;
inline constexpr uint32_t kDeviceInfoRecordSize = 24;
inline constexpr uint32_t kRemoteWakeConfigRecordSize = 2708;
inline constexpr uint32_t kArpOffloadRecordSize = 16;
inline constexpr uint32_t kVersionInfoRecordSize = 8;

// What the module believes of the counts and lengths in the records the library allocates.
// The records carry no size of their own, so a count or length is believed within what such a
// record can hold, and a larger one is a bad answer (ND_E_BAD_DATA), never read that far:
// - an adapter list holds at most kMaxAdapterListEntries entries: its request announces
//   kAdapterListRecordSize bytes, the count and room for 20 entries (checked below);
// - a wake packet is a frame the adapter received, and none comes near the largest IP
//   datagram: kMaxWakePacketLength bytes at most.
inline constexpr uint32_t kMaxAdapterListEntries = 20;
inline constexpr uint32_t kMaxWakePacketLength = 65535;

// Adapter types that discovery skips.
inline constexpr uint32_t kAdapterTypeUnknown = 0;
inline constexpr uint32_t kAdapterTypeIpan = 11;

// Event codes of WifiEventData.
inline constexpr uint32_t kTarskBindEvent = 259;     // 0x103
inline constexpr uint32_t kTarskUnbindEvent = 260;   // 0x104

// The packet-wake code of WifiWakeData.
inline constexpr uint32_t kTarskPacketWakeCode = 11;

#pragma pack(push, 1)

struct WifiRecordHeader {
    uint32_t Version;
    uint32_t Size;
    uint64_t Reserved;
};

struct WifiAdapterEntry {
    uint32_t AdapterId;
    uint8_t Unread1[1228];
    uint32_t AdapterType;
    uint8_t Unread2[20];
};

// Allocated by the library; Count entries follow back to back (at most kMaxAdapterListEntries).
struct WifiAdapterList {
    uint32_t Count;
    WifiAdapterEntry Entries[1];
};

struct WifiAdapterFeatures {
    uint8_t Unread1[156];
    uint32_t WoWLANCapable;
    uint8_t Unread2[24];
};

struct WifiNetDetectParams {
    uint32_t ScanInterval;
    uint32_t WaitPeriod;
    uint32_t EnableA;
    uint32_t EnableB;
};

// Allocated by the library; PacketLength bytes of packet (at most kMaxWakePacketLength) follow
// the fixed part.
struct WifiWakeData {
    uint32_t WakeCode;
    uint32_t Size1;
    uint32_t Size2;
    uint32_t PacketLength;
    uint8_t Packet[1];
};

struct WifiTcpipConfigInfo {
    uint32_t IpInfoValue;
    uint8_t Unread[8];
    char IpAddressText[50];
    char GatewayText[234];
};

struct WifiDeviceInfo {
    uint8_t MacAddress[6];
    uint8_t Unread[18];
};

struct WifiRemoteWakeConfig {
    uint16_t ConfigType;   // 2 in the deconfiguration block
    uint8_t Body[2706];
};

struct WifiArpOffloadInfo {
    uint16_t Enable;
    uint8_t Zero[4];
    uint8_t IpAddress[4];
    uint8_t MacAddress[6];
};

struct WifiRemoteWakeVersionInfo {
    uint32_t ArpVersion;
    uint32_t BlobVersion;
};

struct WifiEventData {
    uint8_t Unread[8];
    uint32_t EventCode;
};

#pragma pack(pop)

// The library's event callback: its event data and the registration's context.
using TarskEventCallback = void (*)(const WifiEventData* event, void* context);

#pragma pack(push, 1)
struct WifiCallbackRegistration {
    TarskEventCallback Callback;
    void* Context;
};
#pragma pack(pop)

static_assert(sizeof(WifiRecordHeader) == 16);
static_assert(sizeof(WifiAdapterEntry) == 1256 && offsetof(WifiAdapterEntry, AdapterType) == 1232);
static_assert(offsetof(WifiAdapterList, Entries) == 4);
static_assert(kAdapterListRecordSize ==
              offsetof(WifiAdapterList, Entries) + kMaxAdapterListEntries * sizeof(WifiAdapterEntry));
static_assert(sizeof(WifiAdapterFeatures) == 184 && offsetof(WifiAdapterFeatures, WoWLANCapable) == 156);
static_assert(sizeof(WifiNetDetectParams) == 16);
static_assert(offsetof(WifiWakeData, Packet) == 16);
static_assert(sizeof(WifiTcpipConfigInfo) == 296 && offsetof(WifiTcpipConfigInfo, IpAddressText) == 12 &&
              offsetof(WifiTcpipConfigInfo, GatewayText) == 62);
static_assert(sizeof(WifiDeviceInfo) == 24);
static_assert(sizeof(WifiRemoteWakeConfig) == 2708);
static_assert(sizeof(WifiArpOffloadInfo) == 16 && offsetof(WifiArpOffloadInfo, IpAddress) == 6 &&
              offsetof(WifiArpOffloadInfo, MacAddress) == 10);
static_assert(sizeof(WifiRemoteWakeVersionInfo) == 8);
static_assert(offsetof(WifiEventData, EventCode) == 8);
static_assert(sizeof(WifiCallbackRegistration) == 16);

// Zeroes a header and sets its version and size.
inline WifiRecordHeader MakeHeader(uint32_t version, uint32_t size) {
    WifiRecordHeader header{};
    header.Version = version;
    header.Size = size;
    return header;
}

}  // namespace netDetect

#endif
