# Cross-compiles for 64-bit Windows with clang for the MinGW target, on the installed MinGW-w64
# headers and libraries (GCC's libstdc++ and libgcc, posix thread model) and GNU ld: the same
# module built by another compiler, to show that nothing in it relies on one compiler's code.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZORV_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER   clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET   ${ZORV_MINGW_PREFIX})
set(CMAKE_CXX_COMPILER_TARGET ${ZORV_MINGW_PREFIX})
set(CMAKE_RC_COMPILER  ${ZORV_MINGW_PREFIX}-windres)
set(CMAKE_OBJDUMP      ${ZORV_MINGW_PREFIX}-objdump)
# GCC's posix-thread-model installation supplies the C++ library and the runtime start files.
execute_process(COMMAND ${ZORV_MINGW_PREFIX}-g++-posix -print-libgcc-file-name
                OUTPUT_VARIABLE ZORV_LIBGCC OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(ZORV_GCC_LIBDIR ${ZORV_LIBGCC} DIRECTORY)
set(zorv_cxx_include ${ZORV_GCC_LIBDIR}/include/c++)
set(CMAKE_CXX_FLAGS_INIT "-isystem ${zorv_cxx_include} -isystem ${zorv_cxx_include}/${ZORV_MINGW_PREFIX}")
string(APPEND CMAKE_CXX_FLAGS_INIT " -isystem ${zorv_cxx_include}/backward")
# GCC's spellings that clang 14 lacks: __constinit, and printf checking by gnu_printf.
string(APPEND CMAKE_CXX_FLAGS_INIT " -D__constinit=[[clang::require_constant_initialization]] -Wno-ignored-attributes")

# GNU ld and GCC's library directory; -pthread puts the posix model's thread library after
# libstdc++, where GCC's driver has it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=bfd -L${ZORV_GCC_LIBDIR} -pthread")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-fuse-ld=bfd -L${ZORV_GCC_LIBDIR} -pthread")

set(CMAKE_FIND_ROOT_PATH /usr/${ZORV_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
