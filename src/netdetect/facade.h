// facade.h - what the facade and both backends share beyond the public header: the Windows
// result code they use by name and the access to the bind-event callback, which agent threads
// store while the wireless libraries' event threads read it.
#ifndef ZORV_NETDETECT_FACADE_H
#define ZORV_NETDETECT_FACADE_H

#include "netdetect/ELWAWLAN.h"

namespace netDetect {

inline constexpr long kErrorAlreadyInitialized = 1247;   // ERROR_ALREADY_INITIALIZED
inline constexpr long kErrorInvalidParameter = 87;       // ERROR_INVALID_PARAMETER
inline constexpr long kErrorFileNotFound = 2;            // ERROR_FILE_NOT_FOUND
inline constexpr long kErrorNotEnoughMemory = 8;         // ERROR_NOT_ENOUGH_MEMORY

inline BindEventCallback LoadBindEventCallback(const BindEventCallback& slot) {
    return __atomic_load_n(&slot, __ATOMIC_ACQUIRE);
}
inline void StoreBindEventCallback(BindEventCallback& slot, BindEventCallback callback) {
    __atomic_store_n(&slot, callback, __ATOMIC_RELEASE);
}

}  // namespace netDetect

#endif
