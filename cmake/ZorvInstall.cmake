# The SDK that `cmake --install` lays out and `cpack` zips:
#   bin/      ZorvNetDetect.dll, ndctl.exe, ndlog.exe (stripped)
#   lib/      ZorvNetDetect.dll.a (MinGW-w64), ZorvNetDetect.msvc.lib (Microsoft ABI)
#   include/netdetect/ELWAWLAN.h
#   lib/cmake/ZorvNetDetect/  the package for find_package(ZorvNetDetect)
# The simulators and the tests are not part of it.
include(CMakePackageConfigHelpers)

# The binaries ship without their symbols, also from a plain `cmake --install`.
install(CODE "set(CMAKE_INSTALL_DO_STRIP TRUE)")
install(TARGETS ZorvNetDetect RUNTIME DESTINATION bin ARCHIVE DESTINATION lib)
foreach(tool ndctl ndlog)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION bin)
  endif()
endforeach()
if(ZORV_MSABI_IMPORT_LIB)
  install(FILES ${ZORV_MSABI_IMPORT_LIB} DESTINATION lib)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/include/netdetect/ELWAWLAN.h DESTINATION include/netdetect)

write_basic_package_version_file(${CMAKE_BINARY_DIR}/ZorvNetDetectConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/ZorvNetDetectConfig.cmake
              ${CMAKE_BINARY_DIR}/ZorvNetDetectConfigVersion.cmake
        DESTINATION lib/cmake/ZorvNetDetect)

set(CPACK_PACKAGE_NAME ZorvNetDetect)
set(CPACK_PACKAGE_VENDOR Halvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ZorvNetDetect.dll SDK: the DLL, its import libraries, its header, the tools")
set(CPACK_SYSTEM_NAME win64)
set(CPACK_GENERATOR ZIP)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
