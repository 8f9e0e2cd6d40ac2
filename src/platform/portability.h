// portability.h - the few compiler and object-format spellings that differ between the Windows
// build (MinGW's GCC) and the host build (clang on Linux); the only #if outside src/platform/'s
// implementation files lives here.
//
// Result codes: `long` is 32-bit on Windows and 64-bit on Linux. Every result of the module is a
// 32-bit signed value on both: the ND_E_ codes are defined through `int` (ELWAWLAN.h), and any
// other code written as an unsigned literal goes through ResultCode(), so that in a 64-bit long
// it is the sign-extended 32-bit value and compares, prints ("%x" of its unsigned int) and
// travels exactly as on Windows.
#ifndef ZORV_PLATFORM_PORTABILITY_H
#define ZORV_PLATFORM_PORTABILITY_H

#include <cstdint>

// A variable that must be constant-initialized (no dynamic initializer runs for it).
#if defined(__clang__)
#define ZORV_CONSTINIT [[clang::require_constant_initialization]]
#elif defined(__GNUC__)
#define ZORV_CONSTINIT __constinit
#else
#define ZORV_CONSTINIT
#endif

// printf-style argument checking; MinGW's GCC checks the GNU dialect that its runtime prints.
#if defined(__clang__)
#define ZORV_PRINTF_FORMAT(formatIndex, firstArgument) \
    __attribute__((format(printf, formatIndex, firstArgument)))
#else
#define ZORV_PRINTF_FORMAT(formatIndex, firstArgument) \
    __attribute__((format(gnu_printf, formatIndex, firstArgument)))
#endif

// A function a shared library exports by name (the simulators' entry points).
#if defined(_WIN32)
#define ZORV_DLL_EXPORT extern "C" __declspec(dllexport)
#else
#define ZORV_DLL_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace zorv {
// A 32-bit result code written as its unsigned hexadecimal form (0x80004005u), as a long.
constexpr long ResultCode(uint32_t code) { return static_cast<long>(static_cast<int32_t>(code)); }
}  // namespace zorv

#endif
