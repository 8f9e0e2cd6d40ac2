// call_block.cpp - call blocks: which fields of each call point at memory, and their copies.
//
// kLayouts names, per call ID, the request fields that point at caller memory, how many bytes
// each points at and which way they flow; the block copies exactly those in and, after an
// answer, copies back only what the library may write. What the library only reads (headers,
// Net Detect parameters, the registration, the Remote Wake block, the ARP record) is never
// written back: the caller's memory for it may be read-only, and the copy is kept only so that
// a late call reads memory of the call layer's. Fields marked as library allocations are out
// slots where the library stores a pointer to memory of its own (the adapter list, the wake
// data); a late call's value there goes back through FreeListMemory. GetAdapterFeaturesEx's
// record (ID 1) has no known size: its pointer is handed on as it is. ID 17 is given the
// block's own HwStatus field.
#include "wlanlib/call_block.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "backend/exception_guard.h"
#include "platform/platform.h"

namespace netDetect {

namespace {

namespace platform = zorv::platform;

enum class Flow {
    kIn,                  // read by the library only: copied in
    kInOut,               // a record or out value that the library fills: copied in and back
    kLibraryAllocation,   // an out slot for a pointer that the library allocates: in and back
};
struct CopiedField {
    std::size_t offset;   // of the pointer field in TarskCallRequest
    uint32_t size;        // bytes it points at
    Flow flow;
};
struct CallLayout {
    CopiedField fields[2];
    unsigned count;
};

#define ZORV_INPUT(field, bytes) CopiedField{offsetof(TarskCallRequest, field), bytes, Flow::kIn}
#define ZORV_FILLED(field, bytes) CopiedField{offsetof(TarskCallRequest, field), bytes, Flow::kInOut}
#define ZORV_ALLOCATION_SLOT(field) \
    CopiedField{offsetof(TarskCallRequest, field), sizeof(void*), Flow::kLibraryAllocation}
constexpr CopiedField kHeader = ZORV_INPUT(Header, sizeof(WifiRecordHeader));

constexpr CallLayout kLayouts[kTarskEntryPointCount + 1] = {
    /* 0 WifiSetNetDetectState */ {{kHeader, ZORV_INPUT(NetDetectParams, sizeof(WifiNetDetectParams))}, 2},
    /* 1 GetAdapterFeaturesEx */ {{}, 0},
    /* 2 GetAdapterFeatures */ {{ZORV_FILLED(Features, sizeof(WifiAdapterFeatures))}, 1},
    /* 3 WifiGetAdapterList */ {{kHeader, ZORV_ALLOCATION_SLOT(AdapterListOut)}, 2},
    /* 4 FreeListMemory */ {{}, 0},
    /* 5 UninitializeTarskApi */ {{}, 0},
    /* 6 WifiIsNetDetectSupported */ {{}, 0},
    /* 7 WifiQueryWakeData */ {{kHeader, ZORV_ALLOCATION_SLOT(WakeDataOut)}, 2},
    /* 8 RegisterHalvexCallback */ {{ZORV_INPUT(Registration, sizeof(WifiCallbackRegistration))}, 1},
    /* 9 DeregisterHalvexCallback */ {{}, 0},
    /* 10 WifiGetDeviceInfo */ {{kHeader, ZORV_FILLED(DeviceInfo, sizeof(WifiDeviceInfo))}, 2},
    /* 11 WifiGetTcpipConfigInfo */ {{kHeader, ZORV_FILLED(TcpipInfo, sizeof(WifiTcpipConfigInfo))}, 2},
    /* 12 WifiSetRemoteWakeConfiguration */
    {{kHeader, ZORV_INPUT(RemoteWakeConfig, sizeof(WifiRemoteWakeConfig))}, 2},
    /* 13 WifiIsRemoteWakeSupported */ {{}, 0},
    /* 14 WifiSetRemoteWakeArpOffload */ {{kHeader, ZORV_INPUT(ArpOffload, sizeof(WifiArpOffloadInfo))}, 2},
    /* 15 WifiGetRemoteWakeVersionInfo */
    {{kHeader, ZORV_FILLED(VersionInfo, sizeof(WifiRemoteWakeVersionInfo))}, 2},
    /* 16 GetAssociationStatus */ {{ZORV_FILLED(AssociationOut, sizeof(uint32_t))}, 1},
    /* 17 GetAdapterHWStatus */ {{}, 0},
    /* 18 GetAdapterState */ {{ZORV_FILLED(StateOut, sizeof(uint32_t))}, 1},
    /* 19 GetHwRadioState */ {{ZORV_FILLED(StateOut, sizeof(uint32_t))}, 1},
    /* 20 GetRadioState */ {{ZORV_FILLED(StateOut, sizeof(uint32_t))}, 1},
    /* 21 LoadTarskApi */ {{}, 0},
};
#undef ZORV_INPUT
#undef ZORV_FILLED
#undef ZORV_ALLOCATION_SLOT

constexpr CallLayout kNoFields{{}, 0};

const CallLayout& LayoutOf(uint32_t callId) {
    return callId < sizeof kLayouts / sizeof kLayouts[0] ? kLayouts[callId] : kNoFields;
}

constexpr std::size_t RoundUp8(std::size_t bytes) { return (bytes + 7) & ~std::size_t{7}; }

void* PointerAt(const TarskCallRequest& request, std::size_t offset) {
    void* pointer;
    std::memcpy(&pointer, reinterpret_cast<const unsigned char*>(&request) + offset, sizeof pointer);
    return pointer;
}
void SetPointerAt(TarskCallRequest& request, std::size_t offset, void* pointer) {
    std::memcpy(reinterpret_cast<unsigned char*>(&request) + offset, &pointer, sizeof pointer);
}

#if defined(ZORV_TESTING)
std::atomic<int> g_liveBlocks{0};
#endif

}  // namespace

TarskCallBlock* TarskCallBlock::Create(const TarskCallRequest* request, uint32_t callId) {
    const CallLayout& layout = LayoutOf(callId);
    std::size_t bytes = RoundUp8(sizeof(TarskCallBlock));
    for (unsigned i = 0; i < layout.count; ++i) bytes += RoundUp8(layout.fields[i].size);
    void* memory = platform::Allocate(bytes);
    if (memory == nullptr) return nullptr;

    TarskCallBlock* block = new (memory) TarskCallBlock();
    block->callId_ = callId;
    block->copies_ = static_cast<unsigned char*>(memory) + RoundUp8(sizeof(TarskCallBlock));
    if (request != nullptr) {
        block->callerRequest_ = *request;
        block->libraryRequest_ = *request;
    }
    unsigned char* copy = block->copies_;
    for (unsigned i = 0; i < layout.count; ++i) {
        const CopiedField& field = layout.fields[i];
        void* source = PointerAt(block->callerRequest_, field.offset);
        if (source != nullptr) {
            std::memcpy(copy, source, field.size);
            SetPointerAt(block->libraryRequest_, field.offset, copy);
            if (field.flow == Flow::kLibraryAllocation) std::memcpy(&block->allocationBefore_[i], copy, sizeof(void*));
        }
        copy += RoundUp8(field.size);
    }
#if defined(ZORV_TESTING)
    g_liveBlocks.fetch_add(1);
#endif
    return block;
}

bool TarskCallBlock::Answer(long result) {
    result_.store(result, std::memory_order_relaxed);
    int expected = kWaiting;
    return state_.compare_exchange_strong(expected, kAnswered, std::memory_order_acq_rel);
}

bool TarskCallBlock::Abandon() {
    int expected = kWaiting;
    return state_.compare_exchange_strong(expected, kAbandoned, std::memory_order_acq_rel);
}

void TarskCallBlock::CopyBackToCaller() const {
    const CallLayout& layout = LayoutOf(callId_);
    const unsigned char* copy = copies_;
    for (unsigned i = 0; i < layout.count; ++i) {
        const CopiedField& field = layout.fields[i];
        void* target = PointerAt(callerRequest_, field.offset);
        if (target != nullptr && field.flow != Flow::kIn) std::memcpy(target, copy, field.size);
        copy += RoundUp8(field.size);
    }
}

void TarskCallBlock::ReleaseLibraryAllocations(tarsk::FreeListMemory freeListMemory) const {
    const CallLayout& layout = LayoutOf(callId_);
    const unsigned char* copy = copies_;
    for (unsigned i = 0; i < layout.count; ++i) {
        const CopiedField& field = layout.fields[i];
        if (field.flow == Flow::kLibraryAllocation && PointerAt(callerRequest_, field.offset) != nullptr) {
            void* after;
            std::memcpy(&after, copy, sizeof after);
            if (after != nullptr && after != allocationBefore_[i] && freeListMemory != nullptr) {
                GuardLibraryCall("netDetect::TarskThreadProc", [&] { return freeListMemory(after); });
            }
        }
        copy += RoundUp8(field.size);
    }
}

void TarskCallBlock::Release() {
    if (references_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    this->~TarskCallBlock();
    platform::Free(this);
#if defined(ZORV_TESTING)
    g_liveBlocks.fetch_sub(1);
#endif
}

#if defined(ZORV_TESTING)
int testing::LiveTarskCallBlocks() { return g_liveBlocks.load(); }
#endif

}  // namespace netDetect
