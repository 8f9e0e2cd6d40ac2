// event_callbacks.h - the module's record of the wireless libraries' event callbacks: which
// backends take events, which threads are inside a callback for which backend, and the part of
// an Uninitialize left to run once such a callback has returned. Shared by both backends and
// the facade.
//
// A backend opens its events (OpenEvents) before it registers its callback with the library and
// closes them (CloseEvents) as its Uninitialize begins; the callback does its work inside an
// EventScope, which admits it only while the backend's events are open. So an event that comes
// once Uninitialize has begun, or for a backend already gone, reaches neither the backend nor
// the agent, whatever the library does; and Uninitialize waits until no other thread is inside a
// callback for the backend (AwaitCallbacksReturned) before it deregisters, holding no lock: a
// callback that calls the module meanwhile gets its answer, and no backend is destroyed under it.
//
// Uninitialize on a thread that is inside one of the backend's callbacks (an agent that tears
// the feature down when the adapter goes) can neither deregister nor unload there: a library
// may make its deregistration wait for that very callback, and the unload would unmap the code
// the callback returns to. The backend then finishes what needs no wait (state 0, events closed)
// and hands the rest to DeferUninitialize. Once the facade is done with the backend
// (TakeOverBackend) a thread of the module waits until no thread is inside a callback for it any
// more, that is until the callback has returned to the library, and runs the rest: the waits for
// the module's own threads, the deregistration (after which the library calls back no more), the
// library's uninitialization and unload; then it destroys the backend. That thread holds the
// module mapped until it ends (platform::CreateThread). Initialize waits for such a thread first
// (AwaitDeferredUninitializations), except inside a callback, where it cannot.
//
// The record is fixed in size: 8 backends with events open at once, 16 threads inside callbacks
// at once (a thread beyond those is still counted and waited for, but not known by its id).
#ifndef ZORV_BACKEND_EVENT_CALLBACKS_H
#define ZORV_BACKEND_EVENT_CALLBACKS_H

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
