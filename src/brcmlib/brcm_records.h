// brcm_records.h - the records exchanged with Broadcom's wireless library bcmwlapiu.dll (its
// entry points: brcm_entry_points.h).
//
// Wire formats, little-endian; the offsets are fixed by the library and checked below. Every
// request record begins with a 32-bit field set to kBrcmRecordVersion. Only the fields that
// the backend writes or reads are named; the rest is reserved.
// The backend believes only this of what the library writes: every record is the backend's own,
// of the size declared here, so nothing is read past it whatever the library claims; the list's
// count is followed only as far as the kBrcmListEntries entries the buffer holds; a name or
// description is read only within its field, terminated or not; the size word handed with the
// list is not read back; handles, types, the MAC address, the feature flag, the event code and
// the wake code are plain values. Where the contract leaves room, the larger size (always safe):
// BrcmAdapterFeatures is 32 bytes (the library writes offset 12; the backend zeroes all of it and
// sets offset 0 to the version), BrcmEventData 16 bytes (only offset 12 is read).
#ifndef ZORV_BRCMLIB_BRCM_RECORDS_H
#define ZORV_BRCMLIB_BRCM_RECORDS_H

#include <cstddef>
#include <cstdint>

namespace netDetect {

inline constexpr uint32_t kBrcmRecordVersion = 0x10000;
inline constexpr unsigned kBrcmListEntries = 2;   // entries the adapter list buffer holds

struct BrcmAdapterEntry {
    uint32_t reserved;           // 0: not used by the backend
    uint32_t handle;             // 4: passed to the adapter's entry points
    uint8_t mac[6];              // 8
    char name[64];               // 14: NUL-terminated
    char description[66];        // 78: NUL-terminated, up to offset 144
    uint32_t type;               // 144: 0 and 2 are personal-area or unknown adapters
};

struct BrcmAdapterList {
    uint32_t version;            // 0: kBrcmRecordVersion
    uint32_t count;              // 4: 1 before the call; after it, the number of adapters
    BrcmAdapterEntry entries[kBrcmListEntries];   // 8
};

struct BrcmAdapterFeatures {
    uint32_t version;            // 0
    uint32_t reserved1[2];       // 4
    uint32_t netDetect;          // 12: nonzero when the adapter supports Net Detect
    uint32_t reserved2[4];       // 16
};

struct BrcmEventData {
    uint32_t version;            // 0
    uint32_t reserved[2];        // 4
    uint32_t eventCode;          // 12: kBrcmEventBind or kBrcmEventUnbind
};
inline constexpr uint32_t kBrcmEventBind = 0;
inline constexpr uint32_t kBrcmEventUnbind = 1;

using BrcmEventCallback = void (*)(const BrcmEventData* event, void* context);

struct BrcmCallbackRegistration {
    uint32_t version;            // 0
    uint32_t padding;            // 4
    BrcmEventCallback callback;  // 8
    void* context;               // 16: the backend object
};

struct BrcmNetDetectParams {
    uint32_t version;            // 0
    uint32_t scanInterval;       // 4: seconds
    uint32_t waitPeriod;         // 8: seconds
    uint32_t reserved;           // 12: 0
    uint32_t enable;             // 16: 1 arming, 0 clearing
};

struct BrcmWakeData {
    uint32_t version;            // 0
    uint32_t wakeCode;           // 4: written by the library
    uint32_t reserved[2];        // 8
};

static_assert(sizeof(BrcmAdapterEntry) == 148, "adapter entry");
static_assert(offsetof(BrcmAdapterEntry, handle) == 4 && offsetof(BrcmAdapterEntry, mac) == 8 &&
                  offsetof(BrcmAdapterEntry, name) == 14 && offsetof(BrcmAdapterEntry, description) == 78 &&
                  offsetof(BrcmAdapterEntry, type) == 144,
              "adapter entry offsets");
static_assert(sizeof(BrcmAdapterList) == 304 && offsetof(BrcmAdapterList, entries) == 8, "adapter list");
static_assert(offsetof(BrcmAdapterFeatures, netDetect) == 12, "features");
static_assert(offsetof(BrcmEventData, eventCode) == 12, "event data");
static_assert(sizeof(BrcmCallbackRegistration) == 24 && offsetof(BrcmCallbackRegistration, callback) == 8 &&
                  offsetof(BrcmCallbackRegistration, context) == 16,
              "callback registration");
static_assert(sizeof(BrcmNetDetectParams) == 20 && offsetof(BrcmNetDetectParams, enable) == 16, "net detect params");
static_assert(sizeof(BrcmWakeData) == 16 && offsetof(BrcmWakeData, wakeCode) == 4, "wake data");

}  // namespace netDetect

#endif
