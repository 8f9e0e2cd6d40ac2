// bind_event_callback.h - access to an ELWAWLAN's bind-event callback, which agent threads
// store while the wireless libraries' event threads read it.
#ifndef ZORV_RULES_BIND_EVENT_CALLBACK_H
#define ZORV_RULES_BIND_EVENT_CALLBACK_H

#include "netdetect/ELWAWLAN.h"

namespace netDetect {

inline BindEventCallback LoadBindEventCallback(const BindEventCallback& slot) {
    return __atomic_load_n(&slot, __ATOMIC_ACQUIRE);
}
inline void StoreBindEventCallback(BindEventCallback& slot, BindEventCallback callback) {
    __atomic_store_n(&slot, callback, __ATOMIC_RELEASE);
}

}  // namespace netDetect

#endif
