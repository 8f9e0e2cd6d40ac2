// test_main.cpp - the main of every test executable: isolates the registry of the process,
// puts the platform's fault points and observers back to their defaults after each test, and
// validates every heap of the process after each test (a damaged heap fails the run and names
// the test after which it was found). An exception that nothing handles ends the process with a
// failing status: left to Wine, its debugger would end it with status 0, and a crashed test
// would count as passed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>

#include "platform/testing/fault_points.h"
#include "platform/testing/test_helpers.h"

namespace {

class ResetPlatformAfterEachTest : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { zorv::platform::testing::ResetAll(); }
};

// A listener cannot fail the test that has just ended, so it counts the damage and main turns
// it into the exit status.
std::atomic<unsigned> g_damagedHeaps{0};

class ValidateHeapsAfterEachTest : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& test) override {
        if (zorv::platform::testing::HeapsValid()) return;
        g_damagedHeaps.fetch_add(1);
        std::fprintf(stderr, "[  HEAP    ] a heap of the process fails validation after %s.%s\n",
                     test.test_suite_name(), test.name());
    }
};

}  // namespace

int main(int argc, char** argv) {
    zorv::platform::testing::FailOnUnhandledExceptions();
    ::testing::InitGoogleTest(&argc, argv);
    if (!zorv::platform::testing::IsolateRegistry()) {
        std::fprintf(stderr, "cannot isolate the registry of the test process\n");
        return 2;
    }
    ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
    listeners.Append(new ResetPlatformAfterEachTest);
    listeners.Append(new ValidateHeapsAfterEachTest);
    int result = RUN_ALL_TESTS();
    zorv::platform::testing::EndRegistryIsolation();
    if (g_damagedHeaps.load() != 0) {
        std::fprintf(stderr, "[  HEAP    ] %u test(s) left a damaged heap\n", g_damagedHeaps.load());
        return 1;
    }
    return result;
}
