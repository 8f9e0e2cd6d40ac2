// agent_reaction.h - an agent that reacts to the library's events, for the tests of both
// backends: its bind-event callback runs what the test sets as its reaction; an Uninitialize run
// beside a callback in progress, which a wait cycle would never end, or beside what lets it go
// on; an event delivered beside a callback in progress; and the walks of a discovery that a test
// slows down in one call.
#ifndef ZORV_TESTS_SUPPORT_AGENT_REACTION_H
#define ZORV_TESTS_SUPPORT_AGENT_REACTION_H

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <thread>

#include "support/resources.h"

namespace zorv::test {

// What the agent's bind-event callback (ReactingCallback) does, and whether it has returned.
struct AgentReaction {
    static inline std::function<void()> reaction;
    static inline std::atomic<bool> returned{false};
    static void Reset() {
        reaction = nullptr;
        returned = false;
    }
};

inline void ReactingCallback(bool) {
    if (AgentReaction::reaction) AgentReaction::reaction();
    AgentReaction::returned = true;
}

// Runs `call` on a thread of its own and returns its answer; one that has not returned within a
// minute waits for something that waits for it, and nothing but the process's end stops both.
template <typename Call>
long RunBeside(Call call) {
    std::atomic<bool> done{false};
    long result = -1;
    std::thread thread([&] {
        result = call();
        done = true;
    });
    if (!WaitFor([&] { return done.load(); }, 60000)) {
        std::fprintf(stderr, "the call and the callback in progress wait for each other\n");
        std::_Exit(1);
    }
    thread.join();
    return result;
}

// Runs `call` on a thread of its own while `meanwhile` (which lets it go on) runs on this one;
// returns the call's answer, and in `afterMs` how long it went on once `meanwhile` had returned.
template <typename Call, typename Meanwhile>
long RunBesideWhile(Call call, Meanwhile meanwhile, uint64_t& afterMs) {
    namespace zt = zorv::platform::testing;
    long result = -1;
    uint64_t returnedAt = 0;
    std::thread thread([&] {
        result = call();
        returnedAt = zt::MonotonicMilliseconds();
    });
    meanwhile();
    const uint64_t releasedAt = zt::MonotonicMilliseconds();
    thread.join();
    afterMs = returnedAt > releasedAt ? returnedAt - releasedAt : 0;
    return result;
}

// The agent's reaction to its first event: `uninitialize` (its answer in `answered`), then, while
// that callback still runs, `deliver` on another thread, as a second event thread of the library
// would deliver. Every callback of the agent counts in `heard`.
template <typename Uninitialize, typename Deliver>
void UninitializeThenDeliverBeside(std::atomic<int>& heard, long& answered, Uninitialize uninitialize,
                                   Deliver deliver) {
    AgentReaction::reaction = [&heard, &answered, uninitialize, deliver] {
        if (++heard > 1) return;
        answered = uninitialize();
        std::thread library(deliver);
        library.join();
    };
}

// A discovery slowed in one call of its walk: the entry point, held by the simulator's "hold"
// (before it answers) or "hold_after_output" (once its list is written).
struct SlowedWalk {
    const char* name;
    const char* entryPoint;
    const char* hold;
};

inline void PrintTo(const SlowedWalk& walk, std::ostream* out) { *out << walk.name; }

}  // namespace zorv::test

#endif
