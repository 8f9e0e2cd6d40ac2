// test_main.cpp - the main of every test executable: isolates the registry of the process,
// and puts the platform's fault points and observers back to their defaults after each test.
// An exception that nothing handles ends the process with a failing status: left to Wine, its
// debugger would end it with status 0, and a crashed test would count as passed.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>

#include "platform/fault_injection.h"

namespace {

LONG WINAPI FailOnUnhandledException(EXCEPTION_POINTERS* info) {
    std::fprintf(stderr, "unhandled exception 0x%08lx: the test process ends\n",
                 static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode));
    std::fflush(stderr);
    ::TerminateProcess(::GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

class ResetPlatformAfterEachTest : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { zorv::platform::testing::ResetAll(); }
};

}  // namespace

int main(int argc, char** argv) {
    ::SetUnhandledExceptionFilter(FailOnUnhandledException);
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
