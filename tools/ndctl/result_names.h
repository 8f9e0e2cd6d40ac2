// result_names.h - the names of the module's result codes, for people reading ndctl's output.
#ifndef ZORV_TOOLS_NDCTL_RESULT_NAMES_H
#define ZORV_TOOLS_NDCTL_RESULT_NAMES_H

namespace ndctl {

// "ND_E_NO_ADAPTER", "ERROR_INVALID_PARAMETER", "S_OK" ...; null for a code without a name
// (a wireless library's own result).
const char* ResultName(long code);

// "ND_E_NO_ADAPTER (0x80040300)", or "0x12345678" for a code without a name.
// Writes into buffer and returns it.
const char* DescribeResult(long code, char* buffer, unsigned size);

const char* WakeReasonName(int reason);

// What the C runtime says of a failed file operation's errno ("No such file or directory"),
// for the messages that name a file.
const char* FileErrorReason(int error);

}  // namespace ndctl

#endif
