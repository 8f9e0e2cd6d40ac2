// registry_posix.h - the host build's registry: HKEY_LOCAL_MACHINE of this process, in memory.
// Private to src/platform/ (platform_posix.cpp reads it, testing_posix.cpp writes it).
//
// Key paths are compared without regard to case, with "\" between levels; value names too. An
// open key is an object of its own naming its path, so a key deleted while open answers
// ERROR_KEY_DELETED, as Windows does. Reads follow RegGetValueA (see GetValue).
#ifndef ZORV_PLATFORM_HOST_REGISTRY_POSIX_H
#define ZORV_PLATFORM_HOST_REGISTRY_POSIX_H

#include <cstdint>

#include "platform/platform.h"

namespace zorv::platform::registry {

enum ValueType : uint32_t { kNone = 0, kString = 1, kExpandString = 2, kBinary = 3, kDword = 4,
                            kMultiString = 7, kQword = 11 };

// Open (create: with every missing level) a key below HKEY_LOCAL_MACHINE; 0 or a Win32 code.
long Open(const char* subKey, bool create, RegistryKeyHandle* key);
void Close(RegistryKeyHandle key);

// RegGetValueA on an open key: a REG_EXPAND_SZ is read as the REG_SZ of its expansion (unless
// the restriction has RRF_NOEXPAND); the restriction (RRF_RT_* bits) must admit the value's type,
// else ERROR_UNSUPPORTED_TYPE; a REG_BINARY read as RRF_RT_DWORD must hold exactly 4 bytes, else
// ERROR_DATATYPE_MISMATCH. A text (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) is handed back with its
// terminating zero (two for a multi-string) even when it was stored without, and counted in
// *size. data null: *size gets the size needed, 0. A buffer smaller than needed: ERROR_MORE_DATA
// with the size needed in *size and nothing copied.
long GetValue(RegistryKeyHandle key, const char* valueName, uint32_t restriction, void* data,
              uint32_t* size);

// The names of an open key's values, as written (names longer than 255 characters are passed
// over); visit runs outside the registry's lock. 0, or ERROR_KEY_DELETED.
long EnumerateValueNames(RegistryKeyHandle key, RegistryValueNameVisitor visit, void* context);

// Writing, for tests (creates missing keys).
bool SetValue(const char* subKey, const char* name, uint32_t type, const void* data, uint32_t bytes);
bool DeleteValue(const char* subKey, const char* name);
bool DeleteTree(const char* subKey);   // the key and everything below it; true when absent
void Clear();                          // every key and value

}  // namespace zorv::platform::registry

#endif
