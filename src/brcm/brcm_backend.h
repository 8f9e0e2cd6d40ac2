// brcm_backend.h - the backend for Broadcom's wireless library, ELWAWLANBRCM.
// (Skeleton: the backend's operations arrive with the backend's own work.)
#ifndef ZORV_BRCM_BRCM_BACKEND_H
#define ZORV_BRCM_BRCM_BACKEND_H

#include "netdetect/ELWAWLAN.h"

namespace netDetect {

class ELWAWLANBRCM : public ELWAWLAN {
public:
    ELWAWLANBRCM();
    ~ELWAWLANBRCM() override;
    long Initialize(PowerTestCallback callback);
};

}  // namespace netDetect

#endif
