// init_state.h - the initialization states of the facade and both backends, and the two
// answers each of them gives from its state, kept in one place so the three cannot drift.
#ifndef ZORV_RULES_INIT_STATE_H
#define ZORV_RULES_INIT_STATE_H

#include <cstdint>

namespace netDetect {

// The stored values are those of the facade's public m_InitState.
enum class InitState : uint32_t { None = 0, Pending = 1, Ready = 2, Failed = 3 };

// Initialize's answer for the state it finds: 0 when it may start (nothing initialized yet, or
// a failed initialization retried), else the refusal, logged at level 6 under `function` with
// the caller's line prefix ("Net Detect:  ", "Net Detect BRCM:  ").
long InitializeRefusal(InitState state, const char* function, const char* prefix);

// CheckInitState's answer: 0 when ready, else the code of the state, logged in the same way.
long InitStateResult(InitState state, const char* function, const char* prefix);

}  // namespace netDetect

#endif
