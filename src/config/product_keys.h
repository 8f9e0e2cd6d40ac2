// product_keys.h - the product's registry keys under HKEY_LOCAL_MACHINE, the one definition
// that the settings reader and the tools (ndctl's doctor) use.
#ifndef ZORV_CONFIG_PRODUCT_KEYS_H
#define ZORV_CONFIG_PRODUCT_KEYS_H

namespace netDetect::settings {

inline constexpr const char kPrimaryKeyPath[] = "Software\\Halvex\\Zorv\\Always Updated";
inline constexpr const char kOemKeyPath[] = "Software\\Halvex\\Zorv\\OEM";

}  // namespace netDetect::settings

#endif
