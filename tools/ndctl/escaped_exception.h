// escaped_exception.h - check-library's last word when an exception comes out of a vendor
// library and nothing catches it (a structured exception, or a C++ exception of a type that the
// module does not catch): the boundary check's failure line with the exception's code and the
// check in progress, the verdict, and exit status 1. The agent's process would end the same way;
// a JSON object is not written then.
#ifndef ZORV_TOOLS_NDCTL_ESCAPED_EXCEPTION_H
#define ZORV_TOOLS_NDCTL_ESCAPED_EXCEPTION_H

namespace ndctl {

// Installs the process's last handlers for the rest of the run.
void TrapEscapedExceptions();
// The check that is running, for that line (a text that lives for the whole process).
void SetCheckInProgress(const char* check);

}  // namespace ndctl

#endif
