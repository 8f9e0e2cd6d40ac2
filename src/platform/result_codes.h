// result_codes.h - the Windows result codes the module answers or checks by name, defined once
// and free of windows.h (the module's own ND_E_ codes are in the public header).
#ifndef ZORV_PLATFORM_RESULT_CODES_H
#define ZORV_PLATFORM_RESULT_CODES_H

namespace zorv::platform {

inline constexpr long kErrorFileNotFound = 2;           // ERROR_FILE_NOT_FOUND
inline constexpr long kErrorAccessDenied = 5;           // ERROR_ACCESS_DENIED
inline constexpr long kErrorInvalidHandle = 6;          // ERROR_INVALID_HANDLE
inline constexpr long kErrorNotEnoughMemory = 8;        // ERROR_NOT_ENOUGH_MEMORY
inline constexpr long kErrorInvalidParameter = 87;      // ERROR_INVALID_PARAMETER
inline constexpr long kErrorModNotFound = 126;          // ERROR_MOD_NOT_FOUND
inline constexpr long kErrorPipeBusy = 231;             // ERROR_PIPE_BUSY
inline constexpr long kErrorMoreData = 234;             // ERROR_MORE_DATA
inline constexpr long kErrorCantRead = 1011;            // ERROR_CANTREAD
inline constexpr long kErrorKeyDeleted = 1018;          // ERROR_KEY_DELETED
inline constexpr long kErrorDatatypeMismatch = 1629;    // ERROR_DATATYPE_MISMATCH
inline constexpr long kErrorUnsupportedType = 1630;     // ERROR_UNSUPPORTED_TYPE
inline constexpr long kErrorAlreadyInitialized = 1247;  // ERROR_ALREADY_INITIALIZED

}  // namespace zorv::platform

#endif
