// call_block.cpp - call blocks: the copies of what a request points at, made by the arguments of
// its row in the list of the entry points (tarsk_entry_points.h).
//
// The block copies the In, Out and Allocated arguments in and, after an answer, copies back only
// what the library may write (Out, Allocated). What the library only reads (In: headers, Net
// Detect parameters, the registration, the Remote Wake block, the ARP record) is never written
// back: the caller's memory for it may be read-only, and the copy is kept only so that a late
// call reads memory of the call layer's. An Allocated argument is an out slot where the library
// stores a pointer to memory of its own (the adapter list, the wake data); a late call's value
// there goes back through FreeListMemory. Value and Own arguments are not copied: the request
// inside the block carries them (GetAdapterFeaturesEx's record, of no known size, is handed on
// as it is; GetAdapterHWStatus is given the block's own HwStatus field).
#include "wlanlib/call_block.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <new>

#include "platform/platform.h"
#include "rules/exception_guard.h"
#include "wlanlib/tarsk_entry_points.h"

namespace netDetect {

namespace {

namespace platform = zorv::platform;

// The arguments of a call that the block copies, in the arguments' order.
struct CopiedField {
    std::size_t offset;   // of the pointer field in TarskCallRequest
    uint32_t size;        // bytes it points at
    TarskCopy copy;       // In, Out or Allocated
};
struct CallLayout {
    CopiedField fields[kTarskMaxArguments];
    unsigned count;
};

// The rows by call ID; the load's (ID 21) has no arguments.
constexpr std::array<const TarskEntryPoint*, kTarskEntryPointCount + 1> RowsById() {
    std::array<const TarskEntryPoint*, kTarskEntryPointCount + 1> rows{};
    for (uint32_t id = 0; id < rows.size(); ++id) rows[id] = &TarskEntryPointOf(id);
    return rows;
}
constexpr std::array<const TarskEntryPoint*, kTarskEntryPointCount + 1> kRowsById = RowsById();

CallLayout LayoutOf(uint32_t callId) {
    const TarskEntryPoint& row = callId < kRowsById.size() ? *kRowsById[callId] : kTarskNoEntryPoint;
    CallLayout layout{};
    for (const TarskArgument& argument : row.arguments) {
        if (argument.field == nullptr || argument.copy == TarskCopy::Value || argument.copy == TarskCopy::Own) continue;
        layout.fields[layout.count++] = CopiedField{TarskFieldOffset(argument), argument.bytes, argument.copy};
    }
    return layout;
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
    const CallLayout layout = LayoutOf(callId);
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
            if (field.copy == TarskCopy::Allocated) std::memcpy(&block->allocationBefore_[i], copy, sizeof(void*));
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
    const CallLayout layout = LayoutOf(callId_);
    const unsigned char* copy = copies_;
    for (unsigned i = 0; i < layout.count; ++i) {
        const CopiedField& field = layout.fields[i];
        void* target = PointerAt(callerRequest_, field.offset);
        if (target != nullptr && field.copy != TarskCopy::In) std::memcpy(target, copy, field.size);
        copy += RoundUp8(field.size);
    }
}

void TarskCallBlock::ReleaseLibraryAllocations(tarsk::FreeListMemory freeListMemory) const {
    const CallLayout layout = LayoutOf(callId_);
    const unsigned char* copy = copies_;
    for (unsigned i = 0; i < layout.count; ++i) {
        const CopiedField& field = layout.fields[i];
        if (field.copy == TarskCopy::Allocated && PointerAt(callerRequest_, field.offset) != nullptr) {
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
