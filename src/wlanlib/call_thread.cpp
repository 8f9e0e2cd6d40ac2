// call_thread.cpp - the call channel and its thread: start, stop, the hand-over of requests.
//
// TarskChannel is one start's channel: it owns its handles (closed in the stop's order when the
// last reference goes), the request in flight (an atomic pointer to its call block), the call
// counter, the call-pending flag and the state of its thread. The channel of the current start
// is published through one atomic shared pointer; see call_thread.h for the choices made.
#include "wlanlib/call_thread.h"

#include <atomic>
#include <new>
#include <utility>

#include "log/trace.h"
#include "netdetect/ELWAWLAN.h"
#include "platform/platform.h"
#include "rules/exception_guard.h"
#include "wlanlib/call_block.h"
#include "wlanlib/call_semaphore.h"
#include "wlanlib/tarsk_calls.h"
#include "wlanlib/tarsk_library.h"

namespace netDetect {

namespace platform = zorv::platform;

namespace {

constexpr const char* kThreadProcName = "netDetect::TarskThreadProc";
constexpr const char* kDispatchName = "netDetect::DispatchTarskCall";
constexpr const char* kExecuteName = "netDetect::ExecuteTarskCall";
constexpr const char* kStartName = "netDetect::StartTarskThread";

std::atomic<bool> g_stopInProgress{false};   // written under StopTarskThread's lock

// Makes `owner` own a newly created handle; false when its creation failed.
bool Adopt(SafelyClosedHandle& owner, platform::Handle handle) {
    owner.Reset(handle);
    return static_cast<bool>(owner);
}

}  // namespace

class TarskChannel {
public:
    TarskChannel() { hooks::CountChannel(+1); }
    ~TarskChannel() {
        if (TarskCallBlock* left = currentRequest_.exchange(nullptr)) left->Release();
        hooks::CountChannel(-1);
    }   // the handles close after this, in the reverse order of their members
    TarskChannel(const TarskChannel&) = delete;
    TarskChannel& operator=(const TarskChannel&) = delete;

    // The semaphore, then the stop, request, result and exit events; false when one fails.
    bool CreateObjects() {
        return semaphore_.Create() && Adopt(stopEvent_, platform::CreateAutoResetEvent()) &&
               Adopt(requestEvent_, platform::CreateAutoResetEvent()) &&
               Adopt(resultEvent_, platform::CreateAutoResetEvent()) && Adopt(exitEvent_, platform::CreateAutoResetEvent());
    }
    // Starts the thread, which holds a reference of its own; false when it cannot be created.
    bool CreateThread(const std::shared_ptr<TarskChannel>& self) {
        auto* handOver = new (std::nothrow) std::shared_ptr<TarskChannel>(self);
        if (handOver == nullptr) return false;
        if (Adopt(thread_, platform::CreateThread(&TarskThreadProc, handOver))) return true;
        delete handOver;
        return false;
    }

    // Serving: the thread has started and not yet left its wait loop.
    bool Serving() const { return state_.load() == ThreadState::kServing; }
    // True once the thread has really ended (not merely been asked to).
    bool ThreadEnded() const {
        uint32_t code = 0;
        return platform::GetExitCodeThread(thread_.Get(), &code) && code != platform::kStillActive;
    }
    uint32_t CallCounter() const { return callCounter_.load(); }
    // True on the channel's own thread: the thread id that Serve records as it starts.
    bool OnCallThread() const {
        uint32_t thread = threadId_.load();
        return thread != 0 && thread == platform::CurrentThreadId();
    }
    uint32_t ThreadId() const { return threadId_.load(); }
    bool CallPending() const { return callPending_.load(); }

    // Waits at most 10000 ms for the call semaphore: 0, or ND_E_TIMEOUT with its line.
    long TakeCallSemaphore() {
        if (!semaphore_.Take(hooks::WaitLimitMs())) {
            TraceLog(6, kExecuteName, "BrisenIntf Interface Timeout obtaining Semaphore\n");
            return ND_E_TIMEOUT;
        }
        return 0;
    }
    void GiveBackCallSemaphore() { semaphore_.GiveBack(); }

    long Perform(const TarskCallRequest* request, uint32_t callId);
    // A request made on the call thread itself, from inside a library call that it is serving:
    // performed at once on this thread, past the request place, the counter and the flags of
    // the call in progress, which go on waiting for that call.
    long PerformNested(const TarskCallRequest* request, uint32_t callId);

    // The stop's part: asks the thread to end and waits at most 10000 ms for its exit event.
    // True when that came in time. The thread's own end follows its exit event at once and is
    // waited for too, so that once the stop returns the thread has let go of the channel and
    // runs no code of the module any more.
    bool StopThread() {
        platform::SetEvent(stopEvent_.Get());
        if (platform::WaitOne(exitEvent_.Get(), hooks::WaitLimitMs()) != platform::WaitResult::Object0) return false;
        WaitForThreadEnd(hooks::WaitLimitMs());
        return true;
    }
    bool WaitForThreadEnd(uint32_t milliseconds) {
        return platform::WaitOne(thread_.Get(), milliseconds) == platform::WaitResult::Object0;
    }

    // The call thread's work, from its start to its exit event.
    void Serve();
    // Memory to give back on the thread (GiveBackOnCallThread); false when every place is taken.
    bool GiveBackLater(void* memory) {
        for (std::atomic<void*>& place : givenBack_) {
            void* empty = nullptr;
            if (place.compare_exchange_strong(empty, memory)) return true;
        }
        return false;
    }

private:
    enum class ThreadState { kStarting, kServing, kClosed };

    bool WaitForAnswer(TarskCallBlock& block);
    // The block of a request, or null (with its line) when memory runs out.
    static TarskCallBlock* NewBlock(const TarskCallRequest* request, uint32_t callId);
    // Calls the entry point of block on this thread, under the exception trap.
    static long Dispatch(TarskCallBlock& block);
    // Takes block back out of the request place; false when the thread has already taken it.
    bool Withdraw(TarskCallBlock* block);
    void ServeRequest();
    void CancelWaitingRequest();
    void FreeGivenBack();

    // Declared in the order of creation, so that they close in the stop's order: thread, exit,
    // result, request, stop, semaphore.
    CallSemaphore semaphore_;
    SafelyClosedHandle stopEvent_;
    SafelyClosedHandle requestEvent_;
    SafelyClosedHandle resultEvent_;
    SafelyClosedHandle exitEvent_;
    SafelyClosedHandle thread_;
    std::atomic<uint32_t> callCounter_{0};
    std::atomic<bool> callPending_{false};
    std::atomic<ThreadState> state_{ThreadState::kStarting};
    std::atomic<uint32_t> threadId_{0};   // the call thread's, from its start
    std::atomic<TarskCallBlock*> currentRequest_{nullptr};
    std::atomic<void*> givenBack_[4] = {};
    // Whether the result event may hold a signal that no wait consumed; read and written only
    // by the holder of the call semaphore, whose hand-over orders it.
    bool resultSignalMayBeLeft_ = false;
};

namespace {

// The published channel. Never destroyed: at the process's end other threads may already be
// gone with locks held, and nothing may then be closed or traced.
union PublishedChannel {
    constexpr PublishedChannel() : channel() {}
    ~PublishedChannel() {}
    std::shared_ptr<TarskChannel> channel;
};

// Built at the first use, so that loading the module runs nothing of its own.
std::shared_ptr<TarskChannel>* Published() {
    static PublishedChannel published;
    return &published.channel;
}
std::shared_ptr<TarskChannel> CurrentChannel() { return std::atomic_load(Published()); }
// Publishes `channel` in place of `expected`; false when another one is published.
bool Publish(std::shared_ptr<TarskChannel> expected, const std::shared_ptr<TarskChannel>& channel) {
    return std::atomic_compare_exchange_strong(Published(), &expected, channel);
}
void Unpublish(const std::shared_ptr<TarskChannel>& channel) { Publish(channel, nullptr); }

std::shared_ptr<TarskChannel> NewChannel() {
    try {
        return std::make_shared<TarskChannel>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

tarsk::FreeListMemory FreeListMemoryEntry() {
    return reinterpret_cast<tarsk::FreeListMemory>(TarskEntries().Slots[kCallFreeListMemory]);
}

}  // namespace

// Waits for the answer to block: at most 10000 ms from now, ignoring a signal left over from an
// earlier request. True when the block was answered.
bool TarskChannel::WaitForAnswer(TarskCallBlock& block) {
    const uint32_t limit = hooks::WaitLimitMs();
    uint64_t start = platform::TickCount();
    for (;;) {
        uint64_t elapsed = platform::TickCount() - start;
        uint32_t remaining = elapsed >= limit ? 0 : limit - static_cast<uint32_t>(elapsed);
        platform::WaitResult wait = platform::WaitOne(resultEvent_.Get(), remaining);
        resultSignalMayBeLeft_ = wait != platform::WaitResult::Object0;
        if (block.Answered()) return true;
        if (wait != platform::WaitResult::Object0 || remaining == 0) return false;
    }
}

bool TarskChannel::Withdraw(TarskCallBlock* block) {
    TarskCallBlock* expected = block;
    if (!currentRequest_.compare_exchange_strong(expected, nullptr)) return false;
    block->Release();   // the reference that the request place held
    return true;
}

TarskCallBlock* TarskChannel::NewBlock(const TarskCallRequest* request, uint32_t callId) {
    TarskCallBlock* block = TarskCallBlock::Create(request, callId);
    if (block == nullptr) TraceLog(3, kExecuteName, "BrisenIntf Interface no memory for the call\n");
    return block;
}

long TarskChannel::Dispatch(TarskCallBlock& block) {
    return GuardLibraryCall(kDispatchName, [&] { return DispatchTarskCall(block.CallId(), block.LibraryRequest()); });
}

long TarskChannel::Perform(const TarskCallRequest* request, uint32_t callId) {
    callCounter_.fetch_add(1);
    TarskCallBlock* block = NewBlock(request, callId);
    if (block == nullptr) return ND_E_OUT_OF_MEMORY;
    // The result event is cleared before the request is published, so that a cancellation of
    // this very request cannot be wiped out; only when the last caller's wait may have left a
    // signal there (it ended without consuming one). The wait below ignores a signal of an
    // earlier request in any case: the clear only spares it a needless wake.
    if (resultSignalMayBeLeft_) {
        platform::ResetEvent(resultEvent_.Get());
        resultSignalMayBeLeft_ = false;
    }
    if (TarskCallBlock* replaced = currentRequest_.exchange(block)) replaced->Release();
    callPending_.store(true);
    platform::SetEvent(requestEvent_.Get());

    long result;
    if (state_.load() == ThreadState::kClosed && Withdraw(block)) {
        result = ND_E_NOT_INITIALIZED;   // the thread had left its loop: nobody would serve it
    } else if (WaitForAnswer(*block)) {
        result = block->Result();
        block->CopyBackToCaller();
    } else {
        Withdraw(block);   // not taken by the thread yet: never performed
        if (block->Abandon()) {
            TraceLog(6, kExecuteName, "BrisenIntf Interface Timeout Waiting for Result\n");
            result = ND_E_TIMEOUT;
        } else {
            result = block->Result();   // answered in the last instant
            block->CopyBackToCaller();
        }
    }
    callPending_.store(false);
    block->Release();
    return result;
}

long TarskChannel::PerformNested(const TarskCallRequest* request, uint32_t callId) {
    TarskCallBlock* block = NewBlock(request, callId);
    if (block == nullptr) return ND_E_OUT_OF_MEMORY;
    long result = Dispatch(*block);
    block->Answer(result);
    block->CopyBackToCaller();
    block->Release();   // both references: no request place holds this block
    block->Release();
    return result;
}

void TarskChannel::FreeGivenBack() {
    for (std::atomic<void*>& place : givenBack_) {
        if (void* memory = place.exchange(nullptr)) {
            GuardLibraryCall(kThreadProcName, [&] { return FreeListMemoryEntry()(memory); });
        }
    }
}

void TarskChannel::ServeRequest() {
    FreeGivenBack();
    TarskCallBlock* block = currentRequest_.exchange(nullptr);
    if (block == nullptr) return;   // withdrawn by its caller
    long result = Dispatch(*block);
    if (block->Answer(result)) {
        hooks::PauseBeforeAnswerSignal();
        platform::SetEvent(resultEvent_.Get());
    } else {
        TraceLog(6, kThreadProcName, "BrisenIntf: Tarsk Thread call ID has timed out 0x%x\n", callCounter_.load());
        block->ReleaseLibraryAllocations(FreeListMemoryEntry());
    }
    block->Release();
}

// The thread's answer to the stop event: a request still waiting is cancelled.
void TarskChannel::CancelWaitingRequest() {
    TarskCallBlock* block = currentRequest_.exchange(nullptr);
    if (block == nullptr) return;
    if (block->Answer(ND_E_CALL_CANCELLED)) {
        TraceLog(6, kThreadProcName, "BrisenIntf Tarsk Thread clearing pending call\n");
        platform::SetEvent(resultEvent_.Get());
    }
    block->Release();
}

void TarskChannel::Serve() {
    // The stop event comes first, so it wins when both are set.
    platform::Handle stopEvent = stopEvent_.Get();
    platform::Handle requestEvent = requestEvent_.Get();
    threadId_.store(platform::CurrentThreadId());
    state_.store(ThreadState::kServing);
    long com = platform::CoInitializeMultithreaded();
    TraceLog(6, kThreadProcName, "COM initialized in thread[0x%x], hr=0x%x\n", platform::CurrentThreadId(),
             static_cast<unsigned>(com));

    for (;;) {
        platform::WaitResult wait = platform::WaitAny(stopEvent, requestEvent, platform::kInfinite);
        if (wait == platform::WaitResult::Object1) {
            ServeRequest();
            continue;
        }
        // The loop is marked closed before the waiting request is taken out: a caller that
        // publishes after the mark sees it and withdraws its request itself.
        if (wait == platform::WaitResult::Object0) {
            TraceLog(6, kThreadProcName, "BrisenIntf Tarsk Thread stopping thread proc \n");
            state_.store(ThreadState::kClosed);
            CancelWaitingRequest();
        } else {
            TraceLog(3, kThreadProcName, "Brisen Tarsk Thread Invalid wait \n");
            state_.store(ThreadState::kClosed);
        }
        break;
    }

    FreeGivenBack();
    UnloadTarskApi();
    if (com >= 0) {
        platform::CoUninitialize();
        TraceLog(6, kThreadProcName, "COM uninitialized in thread[0x%x]\n", platform::CurrentThreadId());
    }
    TraceLog(6, kThreadProcName, "BrisenIntf Exiting Thread Proc\n");
    platform::SetEvent(exitEvent_.Get());
    hooks::PauseAfterExitSignal();
}

void TarskCallSlot::GiveBack() {
    if (channel_ == nullptr) return;
    if (!nested_) channel_->GiveBackCallSemaphore();
    nested_ = false;
    channel_.reset();
}

bool TarskThreadRunning() {
    std::shared_ptr<TarskChannel> channel = CurrentChannel();
    return channel != nullptr && channel->Serving();
}

uint32_t TarskCallThreadId() {
    std::shared_ptr<TarskChannel> channel = CurrentChannel();
    return channel != nullptr && channel->Serving() ? channel->ThreadId() : 0;
}

bool TarskChannelInUse() { return CurrentChannel() != nullptr; }

bool GiveBackOnCallThread(void* memory) {
    std::shared_ptr<TarskChannel> channel = CurrentChannel();
    return channel != nullptr && channel->GiveBackLater(memory);
}

long StartTarskThread() {
    std::shared_ptr<TarskChannel> earlier = CurrentChannel();
    if (earlier != nullptr && !earlier->ThreadEnded()) {
        TraceLog(3, kStartName, "BrisenIntf Tarsk Thread of an earlier start is still running\n");
        return ND_E_SYNC_CREATE;
    }
    // Created in this order; a failure closes what was created, in the reverse order.
    std::shared_ptr<TarskChannel> channel = NewChannel();
    if (channel == nullptr || !channel->CreateObjects()) return ND_E_SYNC_CREATE;
    // The start takes the call slot before anyone can see the channel, so that loading the
    // library is the first request that the new thread serves.
    TarskCallSlot slot;
    if (long status = channel->TakeCallSemaphore()) return status;
    slot.channel_ = channel;
    if (!Publish(earlier, channel)) {
        TraceLog(3, kStartName, "BrisenIntf Tarsk Thread of an earlier start is still running\n");
        return ND_E_SYNC_CREATE;
    }
    earlier.reset();   // the first start after its thread ended lets go of the old channel
    if (!channel->CreateThread(channel)) {
        Unpublish(channel);
        return ND_E_SYNC_CREATE;
    }
    channel.reset();
    // The thread may not be serving yet: the load does not ask for it.
    return ExecuteTarskCall(slot, nullptr, kCallLoadTarskApi);
}

long StopTarskThread(platform::CriticalSection& lock) {
    {
        platform::LockGuard guard(lock);
        if (g_stopInProgress.load()) return 0;
        g_stopInProgress.store(true);
    }
    if (std::shared_ptr<TarskChannel> channel = CurrentChannel()) {
        // When the thread does not end in time it still owns the library: the channel stays.
        if (channel->StopThread()) Unpublish(channel);
    }
    platform::LockGuard guard(lock);
    g_stopInProgress.store(false);
    return 0;
}

long AcquireTarskCallSlot(TarskCallSlot& slot) {
    slot.GiveBack();
    std::shared_ptr<TarskChannel> channel = CurrentChannel();
    if (channel == nullptr || !channel->Serving()) return ND_E_NOT_INITIALIZED;
    if (channel->OnCallThread()) {
        // A callback that the library runs inside the call in progress: that call holds the
        // semaphore, and this thread is the one that would serve the request.
        slot.channel_ = std::move(channel);
        slot.nested_ = true;
        return 0;
    }
    if (long status = channel->TakeCallSemaphore()) return status;
    slot.channel_ = std::move(channel);
    if (!slot.channel_->Serving()) {
        slot.GiveBack();
        return ND_E_NOT_INITIALIZED;
    }
    return 0;
}

long ExecuteTarskCall(TarskCallSlot& slot, const TarskCallRequest* request, uint32_t callId) {
    if (!slot.Held()) return ND_E_NOT_INITIALIZED;
    long result = slot.nested_ ? slot.channel_->PerformNested(request, callId) : slot.channel_->Perform(request, callId);
    slot.GiveBack();
    return result;
}

unsigned long TarskThreadProc(void* handOver) {
    std::shared_ptr<TarskChannel> channel = std::move(*static_cast<std::shared_ptr<TarskChannel>*>(handOver));
    delete static_cast<std::shared_ptr<TarskChannel>*>(handOver);
    channel->Serve();
    return 0;
}

#if defined(ZORV_TESTING)
uint32_t testing::TarskCallCounter() {
    std::shared_ptr<TarskChannel> channel = CurrentChannel();
    return channel != nullptr ? channel->CallCounter() : 0;
}
testing::TarskCallHooks& testing::CallHooks() {
    static TarskCallHooks hooks;
    return hooks;
}
bool testing::TarskCallPending() {
    std::shared_ptr<TarskChannel> channel = CurrentChannel();
    return channel != nullptr && channel->CallPending();
}
bool testing::ResetTarskChannel(uint32_t waitMs) {
    if (std::shared_ptr<TarskChannel> channel = CurrentChannel()) {
        if (channel->WaitForThreadEnd(waitMs)) Unpublish(channel);
    }
    g_stopInProgress.store(false);
    return CurrentChannel() == nullptr;
}
#endif

}  // namespace netDetect
