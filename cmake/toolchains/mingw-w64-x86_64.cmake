# MinGW-w64 GCC for 64-bit Windows (x86_64-w64-mingw32, the posix thread model's compilers, as
# Debian's g++-mingw-w64-x86-64-posix installs them). Links agents against
# lib/ZorvNetDetect.dll.a through find_package(ZorvNetDetect). This is the toolchain the
# module itself is built with.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZORV_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER   ${ZORV_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZORV_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER  ${ZORV_MINGW_PREFIX}-windres)
set(CMAKE_OBJDUMP      ${ZORV_MINGW_PREFIX}-objdump)

# Libraries and headers of the target come from the MinGW-w64 installation only; programs are
# the build machine's. Packages (find_package) are looked up in both, so that an SDK named by
# CMAKE_PREFIX_PATH is found wherever it lies.
set(CMAKE_FIND_ROOT_PATH /usr/${ZORV_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
