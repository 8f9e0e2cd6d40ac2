# clang for the Microsoft ABI (x86_64-pc-windows-msvc) with lld-link, for a machine without
# Microsoft's compiler, headers and libraries. An agent built this way calls the DLL exactly as
# one built with Microsoft's tools does: it links lib/ZorvNetDetect.msvc.lib through
# find_package(ZorvNetDetect), imports the Microsoft-decorated names and calls through the
# Microsoft layout of the virtual table. The project proves the DLL's Microsoft ABI with it; the
# real agent is built with Microsoft's own tools.
#
# What stands in for Microsoft's libraries: MinGW-w64's import libraries of the Universal C
# Runtime (ucrtbase.dll, the C runtime of Microsoft's current tools) and of the system DLLs that
# Microsoft's toolchain links by default (kernel32, user32, advapi32, ...). So:
# - there are no C or C++ standard headers: the agent declares the C runtime and system
#   functions it calls itself;
# - there is no C runtime start-up: the program's entry point is the agent's own
#   extern "C" void AgentMain(), which ends with exit(status) (static constructors do not run);
# - C++ is built without exceptions and RTTI, and there is no C++ standard library;
# - floating point (the compiler's _fltused marker) and stack frames above 4 KiB (__chkstk)
#   need Microsoft's runtime library and do not link;
# - executables only.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET x86_64-pc-windows-msvc)
set(CMAKE_CXX_COMPILER_TARGET x86_64-pc-windows-msvc)
set(CMAKE_AR llvm-ar CACHE FILEPATH "Archiver")
set(CMAKE_RC_COMPILER llvm-rc)
# The compiler checks build a static library: no program links before the flags below apply.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions -fno-rtti")
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-fuse-ld=lld -nostdlib -Wl,/nodefaultlib -Wl,/entry:AgentMain -Wl,/subsystem:console -Wl,/ignore:longsections")

# Where MinGW-w64's import libraries are.
set(ZORV_MINGW_LIBRARY_DIR /usr/x86_64-w64-mingw32/lib CACHE PATH
    "MinGW-w64's import libraries (libucrtbase.a, libkernel32.a, ...)")
# The libraries every program links, as cache entries: the platform's own defaults name
# Microsoft's kernel32.lib and the others, which are not here, and a cache entry made first is
# the one that stands under every CMake policy (a plain variable is dropped under CMP0126's old
# behaviour, which cmake_minimum_required(VERSION 3.20) selects).
set(zorv_libraries ucrtbase kernel32 user32 gdi32 winspool shell32 ole32 oleaut32 uuid comdlg32 advapi32)
list(TRANSFORM zorv_libraries REPLACE "(.+)" "${ZORV_MINGW_LIBRARY_DIR}/lib\\1.a")
list(JOIN zorv_libraries " " zorv_libraries)
foreach(lang C CXX)
  set(CMAKE_${lang}_STANDARD_LIBRARIES "${zorv_libraries}" CACHE STRING
      "Libraries linked by default with all ${lang} programs")
endforeach()
unset(zorv_libraries)
