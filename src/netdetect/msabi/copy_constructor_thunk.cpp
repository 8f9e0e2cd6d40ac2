// copy_constructor_thunk.cpp - where the calling conventions of the two compilers differ for
// netDetect::ELWAWLAN: a constructor compiled by Microsoft's compiler returns `this`, GCC's
// returns nothing, so an agent built with the former reads its copy's address from the result
// register. The copy constructor's Microsoft-ABI export goes to this thunk instead.
//
// Every other export goes straight to the GCC function: both compilers pass `this` and the
// arguments alike on x86-64 Windows, and the copy assignment returns its reference in the result
// register under both. The layout checks of abi_layout.h hold for this compiler here.
#include <new>

#include "netdetect/ELWAWLAN.h"
#include "netdetect/msabi/abi_layout.h"

extern "C" netDetect::ELWAWLAN* ZorvMsabiCopyConstruct(netDetect::ELWAWLAN* self,
                                                       const netDetect::ELWAWLAN& other) {
    return ::new (static_cast<void*>(self)) netDetect::ELWAWLAN(other);
}
