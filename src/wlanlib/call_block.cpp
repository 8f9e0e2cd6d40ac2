// call_block.cpp - call blocks: which fields of each call point at memory, and their copies.
//
// kLayouts names, per call ID, the request fields that point at caller memory, how many bytes
// each points at and which way they flow, made from the arguments of the entry-point list
// (tarsk_entry_points.h); the block copies exactly those in and, after an answer, copies back
// only what the library may write. What the library only reads (the In arguments: headers, Net
// Detect parameters, the registration, the Remote Wake block, the ARP record) is never written
// back: the caller's memory for it may be read-only, and the copy is kept only so that a late
// call reads memory of the call layer's. Allocated arguments are out slots where the library
// stores a pointer to memory of its own (the adapter list, the wake data); a late call's value
// there goes back through FreeListMemory. Value and Own arguments are not copied: the request
// inside the block carries them (GetAdapterFeaturesEx's record, of no known size, is handed on
// as it is; GetAdapterHWStatus is given the block's own HwStatus field).
#include "wlanlib/call_block.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>

#include "convention/exception_guard.h"
#include "platform/platform.h"

namespace netDetect {

namespace {

namespace platform = zorv::platform;

enum class Flow {
    kNone,                // not copied: handed over in the request itself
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
    CopiedField fields[kTarskMaxArguments];
    unsigned count;
};

// The layout of a call whose arguments are `arguments` (each an entry, Flow::kNone for those
// not copied): the copied ones, in the arguments' order.
constexpr CallLayout CopiedArguments(std::initializer_list<CopiedField> arguments) {
    CallLayout layout{};
    for (const CopiedField& field : arguments) {
        if (field.flow != Flow::kNone) layout.fields[layout.count++] = field;
    }
    return layout;
}

// The bytes a pointer field of type Field points at, when it points at a Record (void* fields
// take the record from the list).
template <typename Field, typename Record>
constexpr uint32_t RecordBytes() {
    static_assert(std::is_same_v<Field, Record*> || std::is_same_v<Field, void*>,
                  "the request field points at the argument's record");
    return sizeof(Record);
}
template <typename Field>
constexpr uint32_t AllocationSlotBytes() {
    static_assert(std::is_pointer_v<std::remove_pointer_t<Field>>, "an allocation slot holds a pointer");
    return sizeof(void*);
}

#define ZORV_TARSK_COPY_
#define ZORV_TARSK_COPY_Value(field) CopiedField{0, 0, Flow::kNone}
#define ZORV_TARSK_COPY_Own(field) CopiedField{0, 0, Flow::kNone}
#define ZORV_TARSK_COPY_In(field, record)                                                        \
    CopiedField{offsetof(TarskCallRequest, field), RecordBytes<decltype(TarskCallRequest::field), record>(), \
                Flow::kIn}
#define ZORV_TARSK_COPY_Out(field, record)                                                       \
    CopiedField{offsetof(TarskCallRequest, field), RecordBytes<decltype(TarskCallRequest::field), record>(), \
                Flow::kInOut}
#define ZORV_TARSK_COPY_Allocated(field)                                                         \
    CopiedField{offsetof(TarskCallRequest, field), AllocationSlotBytes<decltype(TarskCallRequest::field)>(), \
                Flow::kLibraryAllocation}

// By call ID; the load (ID 21) copies nothing.
constexpr std::array<CallLayout, kTarskEntryPointCount + 1> MakeLayouts() {
    std::array<CallLayout, kTarskEntryPointCount + 1> layouts{};
#define ZORV_TARSK_LAYOUT(Name, Id, Need, TypedCall, arguments) \
    layouts[Id] = CopiedArguments({ZORV_TARSK_EACH(ZORV_TARSK_COPY, arguments)});
    ZORV_TARSK_ENTRY_POINTS(ZORV_TARSK_LAYOUT)
#undef ZORV_TARSK_LAYOUT
    return layouts;
}
#undef ZORV_TARSK_COPY_
#undef ZORV_TARSK_COPY_Value
#undef ZORV_TARSK_COPY_Own
#undef ZORV_TARSK_COPY_In
#undef ZORV_TARSK_COPY_Out
#undef ZORV_TARSK_COPY_Allocated

constexpr std::array<CallLayout, kTarskEntryPointCount + 1> kLayouts = MakeLayouts();
constexpr CallLayout kNoFields{};

const CallLayout& LayoutOf(uint32_t callId) {
    return callId < kLayouts.size() ? kLayouts[callId] : kNoFields;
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
    hooks::CountCallBlock(+1);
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
    hooks::CountCallBlock(-1);
}

}  // namespace netDetect
