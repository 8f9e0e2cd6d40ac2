// fault_points.cpp - the fault points and sink observers of test builds (fault_points.h).
#include "platform/testing/fault_points.h"

#include <atomic>

#include "platform/platform_hooks.h"

namespace zorv::platform {
namespace {

struct FaultState {
    std::atomic<unsigned> hits{0};
    std::atomic<unsigned> skip{0};
    std::atomic<unsigned> count{0};
    std::atomic<testing::FaultPredicate> predicate{nullptr};
    std::atomic<void*> context{nullptr};
};
FaultState g_faults[static_cast<unsigned>(Fault::Count)];

}  // namespace

bool ShouldFail(Fault fault) {
    FaultState& state = g_faults[static_cast<unsigned>(fault)];
    state.hits.fetch_add(1);
    if (testing::FaultPredicate predicate = state.predicate.load()) {
        if (predicate(state.context.load())) return true;
    }
    unsigned skip = state.skip.load();
    while (skip > 0) {
        if (state.skip.compare_exchange_weak(skip, skip - 1)) return false;
    }
    unsigned count = state.count.load();
    while (count > 0) {
        unsigned next = count == 0xFFFFFFFFu ? count : count - 1;
        if (state.count.compare_exchange_weak(count, next)) return true;
    }
    return false;
}

namespace hooks {
std::atomic<testing::EventLogObserver> g_eventLogObserver{nullptr};
std::atomic<testing::TextObserver> g_debugOutputObserver{nullptr};
std::atomic<testing::TextObserver> g_standardOutputObserver{nullptr};
std::atomic<uint32_t> g_raiseInsideTrappedCall{0};
std::atomic<unsigned> g_raiseSkip{0};
}  // namespace hooks

namespace testing {

void ArmFault(Fault fault, unsigned skip, unsigned count) {
    FaultState& state = g_faults[static_cast<unsigned>(fault)];
    state.count.store(0);
    state.skip.store(skip);
    state.count.store(count);
}

void DisarmFault(Fault fault) {
    FaultState& state = g_faults[static_cast<unsigned>(fault)];
    state.count.store(0);
    state.skip.store(0);
    state.predicate.store(nullptr);
}

void ArmFaultWhen(Fault fault, FaultPredicate predicate, void* context) {
    FaultState& state = g_faults[static_cast<unsigned>(fault)];
    state.predicate.store(nullptr);   // a caller never pairs the new predicate with the old context
    state.context.store(context);
    state.predicate.store(predicate);
}

void DisarmAllFaults() {
    for (unsigned i = 0; i < static_cast<unsigned>(Fault::Count); ++i) DisarmFault(static_cast<Fault>(i));
}

unsigned FaultPointHits(Fault fault) { return g_faults[static_cast<unsigned>(fault)].hits.load(); }

void SetEventLogObserver(EventLogObserver observer) { hooks::g_eventLogObserver.store(observer); }
void SetDebugOutputObserver(TextObserver observer) { hooks::g_debugOutputObserver.store(observer); }
void SetStandardOutputObserver(TextObserver observer) { hooks::g_standardOutputObserver.store(observer); }
void RaiseInsideTrappedCall(uint32_t exceptionCode, unsigned skip) {
    hooks::g_raiseSkip.store(skip);
    hooks::g_raiseInsideTrappedCall.store(exceptionCode);
}

void ResetAll() {
    DisarmAllFaults();
    SetEventLogObserver(nullptr);
    SetDebugOutputObserver(nullptr);
    SetStandardOutputObserver(nullptr);
    RaiseInsideTrappedCall(0);
}

}  // namespace testing
}  // namespace zorv::platform
