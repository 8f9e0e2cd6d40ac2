# clang for the Microsoft ABI (x86_64-pc-windows-msvc) with lld-link, as an agent built with
# Microsoft's toolchain would be, on a machine without Microsoft's libraries: the C runtime and
# kernel32 come from MinGW-w64's import libraries (msvcrt.dll, the module's runtime), and the
# agent has its own entry point, AgentMain.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET x86_64-pc-windows-msvc)
set(CMAKE_CXX_COMPILER_TARGET x86_64-pc-windows-msvc)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_AR llvm-ar CACHE FILEPATH "")
set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions -fno-rtti")
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-nostdlib -Wl,/nodefaultlib -Wl,/entry:AgentMain -Wl,/subsystem:console")
set(CMAKE_CXX_STANDARD_LIBRARIES "/usr/x86_64-w64-mingw32/lib/libmsvcrt.a /usr/x86_64-w64-mingw32/lib/libkernel32.a")
