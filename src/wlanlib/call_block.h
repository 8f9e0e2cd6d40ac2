// call_block.h - the memory of one library call, shared by its caller and the call thread.
//
// A block holds the request and copies of what its In, Out and Allocated arguments point at
// (its row of tarsk_entry_points.h); the library is given the copies, never the caller's memory,
// and only what it may write goes back, after an answer in time. The caller and the channel each
// hold a reference and the last one frees the block. Exactly one of Answer (call thread) and
// Abandon (caller) succeeds, so a result can never reach any request but its own.
#ifndef ZORV_WLANLIB_CALL_BLOCK_H
#define ZORV_WLANLIB_CALL_BLOCK_H

#include <atomic>
#include <cstdint>

#include "wlanlib/call_thread.h"

namespace netDetect {

class TarskCallBlock {
public:
    // A block for callId holding copies of what request points to (all zero when request is
    // null), with two references. Null when memory runs out.
    static TarskCallBlock* Create(const TarskCallRequest* request, uint32_t callId);

    uint32_t CallId() const { return callId_; }
    // The request as the library sees it: its pointers lead into this block.
    TarskCallRequest& LibraryRequest() { return libraryRequest_; }

    // Call thread: stores the result and hands it to the caller. False when the caller has
    // already given up (or the request was answered before); the result then reaches nobody.
    bool Answer(long result);
    // Caller: gives up waiting. False when the answer came first (Result() is then valid).
    bool Abandon();
    bool Answered() const { return state_.load(std::memory_order_acquire) == kAnswered; }
    long Result() const { return result_.load(std::memory_order_relaxed); }

    // Caller, after an answer: writes the copies of what the library may write (records it
    // fills, out values, allocation slots) back to where the caller's request pointed; inputs
    // are left alone.
    void CopyBackToCaller() const;
    // Call thread, after a call whose caller gave up: gives back through freeListMemory each
    // adapter list or wake data that the library stored for it.
    void ReleaseLibraryAllocations(tarsk::FreeListMemory freeListMemory) const;

    // Drops one reference; the last one frees the block.
    void Release();

private:
    enum State : int { kWaiting, kAnswered, kAbandoned };
    TarskCallBlock() = default;

    uint32_t callId_ = 0;
    std::atomic<int> references_{2};
    std::atomic<int> state_{kWaiting};
    std::atomic<long> result_{0};
    TarskCallRequest callerRequest_{};    // where the caller's memory is
    TarskCallRequest libraryRequest_{};   // what the library is given
    unsigned char* copies_ = nullptr;     // the copies, behind the object, in field order
    void* allocationBefore_[kTarskMaxArguments] = {};   // what each allocation slot held at the start
};

}  // namespace netDetect

#endif
