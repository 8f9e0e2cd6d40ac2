// static_runtime.cpp - ReleaseStaticRuntime: frees libstdc++'s emergency exception pool.
#include "platform/static_runtime.h"

namespace __gnu_cxx {
// libstdc++'s own release of its emergency exception pool (meant for leak checkers).
void __freeres() noexcept;
}  // namespace __gnu_cxx

namespace zorv::platform {

void ReleaseStaticRuntime() { __gnu_cxx::__freeres(); }

}  // namespace zorv::platform
