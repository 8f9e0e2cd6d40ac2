// close_handle.cpp - CloseHandleSafely: closes a system handle only after the system has
// confirmed that it is a handle, and logs what it finds under "CloseHandleSafely".
//
// Two separately guarded steps: the inspection (GetHandleInformation) and the close. A
// structured exception that the system raises inside either one is trapped and logged with
// that step's own message, and 0 is returned. The messages are written after the guarded step
// has ended, so that a trap never unwinds through the trace log (which may hold the pipe
// writer's lock). Nothing here raises.
#include <cstdint>

#include "log/trace.h"
#include "platform/platform.h"

namespace netDetect {

namespace zp = zorv::platform;

namespace {

constexpr const char kFunction[] = "CloseHandleSafely";

struct Inspection {
    zp::Handle handle;
    bool valid;
    uint32_t error;
};

struct Closing {
    zp::Handle handle;
    bool closed;
};

}  // namespace

int CloseHandleSafely(void* handle) {
    if (handle == nullptr) {
        TraceLog(6, kFunction, "tried to close a NULL handle");
        return 1;
    }

    Inspection inspection{handle, false, 0};
    bool completed = zp::CallTrappingStructuredExceptions(
        [](void* context) {
            auto* step = static_cast<Inspection*>(context);
            uint32_t flags = 0;
            step->valid = zp::GetHandleInformation(step->handle, &flags);
            if (!step->valid) step->error = zp::GetLastError();
        },
        &inspection, nullptr);
    if (!completed) {
        TraceLog(3, kFunction, "unable to inspect handle for validity, trapped error %d",
                 static_cast<int>(zp::GetLastError()));
        return 0;
    }
    if (!inspection.valid) {
        TraceLog(3, kFunction, "invalid handle, won't close, error %d", static_cast<int>(inspection.error));
        return 0;
    }

    Closing closing{handle, false};
    completed = zp::CallTrappingStructuredExceptions(
        [](void* context) {
            auto* step = static_cast<Closing*>(context);
            step->closed = zp::CloseHandle(step->handle);
        },
        &closing, nullptr);
    if (!completed) {
        TraceLog(3, kFunction, "unable to close invalid handle, trapped error %d",
                 static_cast<int>(zp::GetLastError()));
        return 0;
    }
    return closing.closed ? 1 : 0;
}

}  // namespace netDetect
