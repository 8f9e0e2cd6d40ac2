// abi_layout.h - the layout of netDetect::ELWAWLAN that agents rely on, checked at compile time.
//
// Included by the module (MinGW) and by the export-name source that clang compiles for the
// Microsoft ABI at build time, so both compilers must agree with the one table below: an agent
// built with Microsoft's compiler copy-constructs a facade and reads the members' sizes from its
// own view of the class, and every argument and result type must have the same size under both.
// Needs no header: clang's Microsoft target compiles it without a C++ library.
#ifndef ZORV_NETDETECT_MSABI_ABI_LAYOUT_H
#define ZORV_NETDETECT_MSABI_ABI_LAYOUT_H

#include "netdetect/ELWAWLAN.h"

namespace zorv_msabi {

static_assert(sizeof(bool) == 1, "BindEventCallback passes one byte");
static_assert(sizeof(int) == 4 && sizeof(unsigned int) == 4, "int is 32-bit");
static_assert(sizeof(long) == 4 && sizeof(unsigned long) == 4, "long is 32-bit under both ABIs");
static_assert(sizeof(netDetect::_ELWA_WAKE_REASON) == 4, "the wake reason is a 32-bit enumeration");
static_assert(static_cast<int>(static_cast<netDetect::_ELWA_WAKE_REASON>(-1)) == -1,
              "the wake reason's underlying type is signed");
static_assert(sizeof(void*) == 8 && sizeof(netDetect::PowerTestCallback) == 8 &&
                  sizeof(netDetect::BindEventCallback) == 8,
              "pointers are 64-bit");

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Reaches the protected members; never instantiated.
struct LayoutProbe : netDetect::ELWAWLAN {
    static constexpr unsigned long long Backend() { return __builtin_offsetof(LayoutProbe, m_Backend); }
    static constexpr unsigned long long FacadeLock() { return __builtin_offsetof(LayoutProbe, m_FacadeLock); }
    static constexpr unsigned long long FacadeLockSize() { return sizeof(m_FacadeLock); }
    static constexpr unsigned long long InitState() { return __builtin_offsetof(LayoutProbe, m_InitState); }
    static constexpr unsigned long long BindEventCallback() {
        return __builtin_offsetof(LayoutProbe, m_BindEventCallback);
    }
};
#pragma GCC diagnostic pop

// The virtual-table pointer first, then the members in declaration order.
static_assert(LayoutProbe::Backend() == 8, "m_Backend follows the virtual-table pointer");
static_assert(LayoutProbe::FacadeLock() == 16 && LayoutProbe::FacadeLockSize() == 40, "m_FacadeLock");
static_assert(LayoutProbe::InitState() == 56, "m_InitState");
static_assert(LayoutProbe::BindEventCallback() == 64, "m_BindEventCallback");
static_assert(sizeof(netDetect::ELWAWLAN) == 72 && alignof(netDetect::ELWAWLAN) == 8,
              "the object an agent copy-constructs has the same size");

}  // namespace zorv_msabi

#endif
