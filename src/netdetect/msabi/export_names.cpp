// export_names.cpp - uses every export of netDetect::ELWAWLAN once, so that the names a compiler
// gives them can be read from the object file.
//
// Never linked into anything. At build time it is compiled twice, by clang for the Microsoft ABI
// and by the module's own compiler, and gen_exports.cmake pairs the undefined names of the two
// objects by the member they name. The virtual operations are called by qualified name, so that
// the call goes to the function itself and not through the virtual table. The layout checks of
// abi_layout.h run in both compilations.
#define ZORV_NETDETECT_STATIC
#include "netdetect/ELWAWLAN.h"
#include "netdetect/msabi/abi_layout.h"

namespace {
struct InPlace {};
}  // namespace
inline void* operator new(decltype(sizeof 0), InPlace, void* where) noexcept { return where; }

using netDetect::ELWAWLAN;

void ZorvUseEveryExport(ELWAWLAN* p, void* storage, void** data) {
    data[0] = &ELWAWLAN::m_ClassInstance;
    data[1] = &ELWAWLAN::m_ClassReferenceCount;
    ELWAWLAN::GetInstance();
    ELWAWLAN::FreeInstance();
    ::new (InPlace{}, storage) ELWAWLAN(*p);
    *p = *p;
    p->Initialize(nullptr);

    int value = 0;
    unsigned int first = 0, second = 0;
    unsigned long length = 0;
    unsigned char bytes[6] = {};
    unsigned char* packet = nullptr;
    netDetect::_ELWA_WAKE_REASON reason = netDetect::ELWA_WAKE_NONE;
    p->ELWAWLAN::Uninitialize();
    p->ELWAWLAN::NetDetectSupported();
    p->ELWAWLAN::IsNDWoWLANSupported();
    p->ELWAWLAN::IsRWWoWLANSupported();
    p->ELWAWLAN::ConfigNetDetectFeature(0, 0);
    p->ELWAWLAN::ClearNetDetectConfig();
    p->ELWAWLAN::GetWakeReason();
    p->ELWAWLAN::WakeByNetDetect();
    p->ELWAWLAN::NetDetectInitializationDone();
    p->ELWAWLAN::IsRemoteWakeSupported();
    p->ELWAWLAN::IsAdapterEnabled(value);
    p->ELWAWLAN::IsAdapterAssociated(value);
    p->ELWAWLAN::GetIPInfo(bytes, bytes, value);
    p->ELWAWLAN::GetMACInfo(bytes);
    p->ELWAWLAN::ConfigRW(0, storage);
    p->ELWAWLAN::DeconfigRW();
    p->ELWAWLAN::EnableArpOffload(bytes, bytes);
    p->ELWAWLAN::GetBlobandARPVerInfo(first, second);
    p->ELWAWLAN::GetRemoteWakeReason(reason, length, &packet);
    p->ELWAWLAN::SetBindEventCallback(nullptr);
}
