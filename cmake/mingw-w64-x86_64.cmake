# The module's own build: the MinGW-w64 toolchain that the SDK ships
# (toolchains/mingw-w64-x86_64.cmake), with every test executable run under Wine in the
# prefix that scripts/wine-prefix.sh prepares.
include(${CMAKE_CURRENT_LIST_DIR}/toolchains/mingw-w64-x86_64.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
