// facade.h - what the facade and both backends share beyond the public header: the Windows
// result codes they use by name and the access to the bind-event callback, which agent threads
// store while the wireless libraries' event threads read it.
#ifndef ZORV_NETDETECT_FACADE_H
#define ZORV_NETDETECT_FACADE_H

#include "netdetect/ELWAWLAN.h"
#include "platform/result_codes.h"

namespace netDetect {

using zorv::platform::kErrorAlreadyInitialized;
using zorv::platform::kErrorFileNotFound;
using zorv::platform::kErrorInvalidParameter;
using zorv::platform::kErrorNotEnoughMemory;

inline BindEventCallback LoadBindEventCallback(const BindEventCallback& slot) {
    return __atomic_load_n(&slot, __ATOMIC_ACQUIRE);
}
inline void StoreBindEventCallback(BindEventCallback& slot, BindEventCallback callback) {
    __atomic_store_n(&slot, callback, __ATOMIC_RELEASE);
}

}  // namespace netDetect

#endif
