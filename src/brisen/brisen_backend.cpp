/*
 * Initialize ignores its callback and answers ND_E_NOT_INITIALIZED without starting anything, and
 * library events reaching QVRSEventCallback are dropped.
 */
#include "brisen/brisen_backend.h"

namespace netDetect {

ELWAWLANBrisen::ELWAWLANBrisen() = default;
ELWAWLANBrisen::~ELWAWLANBrisen() = default;
long ELWAWLANBrisen::Initialize(PowerTestCallback) { return ND_E_NOT_INITIALIZED; }

}  // namespace netDetect

#include "wlanlib/tarsk_calls.h"

namespace netDetect {
void QVRSEventCallback(const WifiEventData*, void*) {}
}  // namespace netDetect
