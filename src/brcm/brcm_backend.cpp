#include "brcm/brcm_backend.h"

namespace netDetect {

ELWAWLANBRCM::ELWAWLANBRCM() = default;
ELWAWLANBRCM::~ELWAWLANBRCM() = default;
long ELWAWLANBRCM::Initialize(PowerTestCallback) { return ND_E_NOT_INITIALIZED; }

}  // namespace netDetect
