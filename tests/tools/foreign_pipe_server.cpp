// foreign_pipe_server.cpp - foreign_pipe_server SECONDS: serves the module's log pipe from a
// pipe object that belongs to an account the module does not trust, for the doctor's cases.
// Says "serving" on standard error once every instance listens, then serves for SECONDS (at
// most 300) and ends; exit status 1 when the pipe cannot be served.
#include <cstdio>
#include <cstdlib>

#include "log/log_pipe.h"
#include "platform/platform.h"
#include "platform/testing/test_helpers.h"

int main(int argc, char** argv) {
    const long seconds = argc == 2 ? std::strtol(argv[1], nullptr, 10) : 0;
    if (seconds < 1 || seconds > 300) {
        std::fputs("usage: foreign_pipe_server SECONDS (1 to 300)\n", stderr);
        return 2;
    }
    zorv::platform::testing::PipeServerOptions options;
    options.owner = "S-1-5-21-1-2-3-4";   // an account of some other machine's domain
    zorv::platform::testing::PipeServer server(netDetect::kLogPipeName, options);
    if (!server.Listening()) {
        std::fputs("foreign_pipe_server: the log pipe could not be served\n", stderr);
        return 1;
    }
    std::fputs("serving\n", stderr);
    std::fflush(stderr);
    zorv::platform::Sleep(static_cast<uint32_t>(seconds) * 1000u);
    return 0;
}
