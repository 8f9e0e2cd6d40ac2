// test_main.cpp - the main of every test executable: isolates the registry of the process,
// and puts the platform's fault points and observers back to their defaults after each test.
// An exception that nothing handles ends the process with a failing status: left to Wine, its
// debugger would end it with status 0, and a crashed test would count as passed.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/fault_injection.h"

namespace {

class ResetPlatformAfterEachTest : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { zorv::platform::testing::ResetAll(); }
};

}  // namespace

int main(int argc, char** argv) {
    zorv::platform::testing::FailOnUnhandledExceptions();
    ::testing::InitGoogleTest(&argc, argv);
    if (!zorv::platform::testing::IsolateRegistry()) {
        std::fprintf(stderr, "cannot isolate the registry of the test process\n");
        return 2;
    }
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetPlatformAfterEachTest);
    int result = RUN_ALL_TESTS();
    zorv::platform::testing::EndRegistryIsolation();
    return result;
}
