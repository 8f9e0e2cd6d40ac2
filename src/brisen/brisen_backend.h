// brisen_backend.h - the backend for the maker's wireless library, ELWAWLANBrisen.
// (Skeleton: the backend's operations arrive with the backend's own work.)
#ifndef ZORV_BRISEN_BRISEN_BACKEND_H
#define ZORV_BRISEN_BRISEN_BACKEND_H

#include "netdetect/ELWAWLAN.h"

namespace netDetect {

class ELWAWLANBrisen : public ELWAWLAN {
public:
    ELWAWLANBrisen();
    ~ELWAWLANBrisen() override;
    long Initialize(PowerTestCallback callback);
};

}  // namespace netDetect

#endif
