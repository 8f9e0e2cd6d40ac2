// event_callbacks.h - the module's record of the wireless libraries' event callbacks: which
// backends take events, which threads are inside a callback for which backend, and the part of
// an Uninitialize left to run once such a callback has returned. Shared by both backends and
// the facade. Decisions:
// - A callback works inside an EventScope, admitted only while its backend's events are open
//   (OpenEvents before the registration, CloseEvents as Uninitialize begins): no event that
//   comes later reaches the backend or the agent, whatever the library does.
// - Uninitialize waits, holding no lock, until no other thread is inside a callback for the
//   backend (AwaitCallbacksReturned) before it deregisters, so a callback that calls the module
//   gets its answer and no backend is destroyed under it.
// - Inside a callback, where a deregistration may wait for that very callback and an unload
//   would unmap the code it returns to, Uninitialize finishes what needs no wait and hands the
//   rest to a thread of the module (DeferUninitialize), which runs it once the callback has
//   returned and then destroys the backend; Initialize waits for that thread first, except
//   inside a callback.
// - A library may deliver an event inside one of its calls, so a callback may run while an
//   operation of the agent is inside the backend (on Broadcom's library, on that very thread).
//   The deferred part of an Uninitialize therefore begins only once no operation is inside a
//   backend (BackendOperation): it destroys the backend such an operation still runs in.
// - Fixed size: 8 backends with events open, 16 threads inside callbacks known by id (a thread
//   beyond those is still counted and waited for).
#ifndef ZORV_RULES_EVENT_CALLBACKS_H
#define ZORV_RULES_EVENT_CALLBACKS_H

#include "netdetect/ELWAWLAN.h"

namespace netDetect {

// Events of `backend` are admitted from now on.
void OpenEvents(const void* backend);
// No event of `backend` is admitted from now on; callbacks already inside go on.
void CloseEvents(const void* backend);
// Closes the events of `backend`, waits until no thread but the caller is inside a callback for
// it, and forgets it.
void AwaitCallbacksReturned(const void* backend);
// True when the calling thread is inside a callback for `backend` (null: for any backend).
bool InsideEventCallback(const void* backend);

// The work of one event callback for `backend`, on the library's thread.
class EventScope {
public:
    explicit EventScope(const void* backend);
    ~EventScope();
    EventScope(const EventScope&) = delete;
    EventScope& operator=(const EventScope&) = delete;
    // False when the backend takes no events (its Uninitialize has begun, or it is gone).
    bool Admitted() const { return admitted_; }

private:
    const void* backend_;
    bool admitted_;
};

// An operation of the agent inside a backend, from the facade's forwarding to the backend's
// answer. Counted module-wide, before the backend pointer is read.
class BackendOperation {
public:
    BackendOperation();
    ~BackendOperation();
    BackendOperation(const BackendOperation&) = delete;
    BackendOperation& operator=(const BackendOperation&) = delete;
};

// The rest of an Uninitialize begun inside a callback: finishes it and destroys the backend.
using FinishUninitialize = void (*)(ELWAWLAN* backend);
// Called by the backend's Uninitialize once its state is 0 and its events are closed: on a thread
// inside one of the backend's callbacks, logs so (level 6 under `function`, the line beginning
// with `prefix`), leaves `finish` to a thread of the module for when the callback has returned,
// and answers true; elsewhere answers false, and the caller finishes at once.
bool DeferUninitialize(ELWAWLAN* backend, FinishUninitialize finish, const char* function, const char* prefix);
// The facade, done with a backend after its Uninitialize: true when that Uninitialize was
// deferred, and the backend is now the deferred thread's to finish and destroy; false when the
// caller destroys it.
bool TakeOverBackend(ELWAWLAN* backend);
// Waits until every deferred Uninitialize has ended. False at once, without waiting, when one
// is still to run and the caller is inside an event callback.
bool AwaitDeferredUninitializations();

}  // namespace netDetect

#endif
