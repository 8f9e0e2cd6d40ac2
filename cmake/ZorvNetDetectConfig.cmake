# The ZorvNetDetect SDK for an agent's CMake build:
#   find_package(ZorvNetDetect 1.0 REQUIRED)
#   target_link_libraries(agent PRIVATE ZorvNetDetect::ZorvNetDetect)
# gives the include directory (netdetect/ELWAWLAN.h) and the import library that fits the
# agent's compiler: ZorvNetDetect.msvc.lib for Microsoft's compiler and for clang targeting the
# Microsoft ABI (clang-cl, clang --target=x86_64-pc-windows-msvc), ZorvNetDetect.dll.a for
# MinGW-w64. The DLL itself (${ZorvNetDetect_DLL}, bin/ZorvNetDetect.dll) goes beside the
# agent's executable. The SDK holds binaries for 64-bit Windows on x86-64 only; a project
# configured for anything else is refused with the reason (the version file already refuses a
# 32-bit one). share/ZorvNetDetect/toolchains/ holds toolchain files for both compilers.
get_filename_component(_zorv_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)

set(_zorv_refusal "")
set(_zorv_arch "${CMAKE_CXX_COMPILER_ARCHITECTURE_ID}${CMAKE_C_COMPILER_ARCHITECTURE_ID}")
if(NOT _zorv_arch)
  set(_zorv_arch "${CMAKE_SYSTEM_PROCESSOR}")
endif()
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(_zorv_refusal "the project is configured for ${CMAKE_SYSTEM_NAME} ${CMAKE_SYSTEM_PROCESSOR}")
elseif(NOT _zorv_arch MATCHES "^([xX]64|[xX]86_64|AMD64|amd64)")
  set(_zorv_refusal "the project is configured for Windows on ${_zorv_arch}")
elseif(MSVC OR CMAKE_CXX_SIMULATE_ID STREQUAL "MSVC" OR CMAKE_C_SIMULATE_ID STREQUAL "MSVC")
  set(_zorv_implib "${_zorv_prefix}/lib/ZorvNetDetect.msvc.lib")
elseif(MINGW)
  set(_zorv_implib "${_zorv_prefix}/lib/ZorvNetDetect.dll.a")
else()
  set(_zorv_refusal "no import library fits the compiler '${CMAKE_CXX_COMPILER_ID}${CMAKE_C_COMPILER_ID}' (Microsoft's ABI or MinGW-w64 is needed)")
endif()

if(_zorv_refusal)
  set(ZorvNetDetect_FOUND FALSE)
  set(ZorvNetDetect_NOT_FOUND_MESSAGE
      "ZorvNetDetect ${ZorvNetDetect_VERSION} holds binaries for 64-bit Windows on x86-64 only, and ${_zorv_refusal}. Configure the agent with one of the SDK's toolchain files, e.g. -DCMAKE_TOOLCHAIN_FILE=${_zorv_prefix}/share/ZorvNetDetect/toolchains/mingw-w64-x86_64.cmake")
  unset(_zorv_refusal)
  unset(_zorv_arch)
  unset(_zorv_prefix)
  return()
endif()

if(NOT TARGET ZorvNetDetect::ZorvNetDetect)
  add_library(ZorvNetDetect::ZorvNetDetect SHARED IMPORTED)
  set_target_properties(ZorvNetDetect::ZorvNetDetect PROPERTIES
    IMPORTED_LOCATION "${_zorv_prefix}/bin/ZorvNetDetect.dll"
    IMPORTED_IMPLIB "${_zorv_implib}"
    INTERFACE_INCLUDE_DIRECTORIES "${_zorv_prefix}/include")
endif()
set(ZorvNetDetect_DLL "${_zorv_prefix}/bin/ZorvNetDetect.dll")
unset(_zorv_implib)
unset(_zorv_refusal)
unset(_zorv_arch)
unset(_zorv_prefix)
