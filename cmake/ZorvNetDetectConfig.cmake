# The ZorvNetDetect SDK for an agent's CMake build:
#   find_package(ZorvNetDetect 1.0 REQUIRED)
#   target_link_libraries(agent PRIVATE ZorvNetDetect::ZorvNetDetect)
# gives the include directory (netdetect/ELWAWLAN.h) and the import library that fits the
# agent's compiler: ZorvNetDetect.msvc.lib for Microsoft's compiler and for clang targeting the
# Microsoft ABI (clang-cl, clang --target=x86_64-pc-windows-msvc), ZorvNetDetect.dll.a for
# MinGW-w64. The DLL itself (bin/ZorvNetDetect.dll) goes beside the agent's executable.
get_filename_component(_zorv_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)

if(MSVC OR CMAKE_CXX_SIMULATE_ID STREQUAL "MSVC" OR CMAKE_C_SIMULATE_ID STREQUAL "MSVC")
  set(_zorv_implib "${_zorv_prefix}/lib/ZorvNetDetect.msvc.lib")
elseif(MINGW OR CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(_zorv_implib "${_zorv_prefix}/lib/ZorvNetDetect.dll.a")
else()
  set(ZorvNetDetect_FOUND FALSE)
  set(ZorvNetDetect_NOT_FOUND_MESSAGE
      "ZorvNetDetect: no import library for the compiler ${CMAKE_CXX_COMPILER_ID} (MSVC ABI or MinGW-w64 needed)")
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
unset(_zorv_prefix)
