// escaped_exception.h - check-library's last word when an exception comes out of a vendor
// library and nothing catches it (a structured exception, or a C++ exception of a type that the
// module does not catch): the run's own handler reports it (the boundary check's failure with
// the exception and the check in progress, the verdict, the JSON object) and the process ends
// with exit status 1, as the agent's process would end.
#ifndef ZORV_TOOLS_NDCTL_ESCAPED_EXCEPTION_H
#define ZORV_TOOLS_NDCTL_ESCAPED_EXCEPTION_H

#include <functional>
#include <string>

namespace ndctl {

// what: "exception 0xC0000005" or the C++ exception's description; during: the check in progress.
using EscapedExceptionReport = std::function<void(const std::string& what, const char* during)>;

// Installs the process's last handlers; until ReleaseEscapedExceptions, an exception that
// nothing catches goes to `report` and then ends the process with exit status 1.
void TrapEscapedExceptions(EscapedExceptionReport report);
void ReleaseEscapedExceptions();
// The check that is running (a text that lives for the whole process).
void SetCheckInProgress(const char* check);

}  // namespace ndctl

#endif
