// microsoft_throw.h (host build) - throws as code built with Microsoft's compiler does, through
// the host build's stand-in for that foreign runtime (src/platform/host/host_com.h): objects
// that this module's own catch clauses do not name, and that CallCatchingForeignText stops when
// they are text. The host build's include path puts this file before
// sim/common/include/sim_common/microsoft_throw.h, the Windows one. For the simulators and tests.
#ifndef ZORV_SIM_COMMON_MICROSOFT_THROW_H
#define ZORV_SIM_COMMON_MICROSOFT_THROW_H

#include "platform/host/host_com.h"

namespace zorv::sim {

[[noreturn]] inline void ThrowMicrosoftText(const char* text) { ZorvHostThrowForeignText(text); }
[[noreturn]] inline void ThrowMicrosoftInt(int value) { ZorvHostThrowForeignInt(value); }

}  // namespace zorv::sim

#endif
