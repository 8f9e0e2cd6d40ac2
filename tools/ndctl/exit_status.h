// exit_status.h - ndctl's exit statuses, one list for the commands, the doctor and the parser.
#ifndef ZORV_TOOLS_NDCTL_EXIT_STATUS_H
#define ZORV_TOOLS_NDCTL_EXIT_STATUS_H

namespace ndctl {

// 130: ended by Ctrl-C, Ctrl-Break or the console's close (as shells report an interrupt).
enum ExitStatus {
    kExitOk = 0,
    kExitFailed = 1,
    kExitUsage = 2,
    kExitNoModule = 3,
    kExitInitTimeout = 4,
    kExitInterrupted = 130
};

}  // namespace ndctl

#endif
