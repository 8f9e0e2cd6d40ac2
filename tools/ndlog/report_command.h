// report_command.h - "ndlog report LOG... -o FILE": reads the logs, writes the night's page.
// A log that cannot be read, or a page that cannot be written, is named with the system's
// reason and ends the command with status 2 before anything is written.
#ifndef ZORV_TOOLS_NDLOG_REPORT_COMMAND_H
#define ZORV_TOOLS_NDLOG_REPORT_COMMAND_H

#include "options.h"

namespace ndlog {

int RunReport(const Options& options);

}  // namespace ndlog

#endif
