# The SDK that `cmake --install` lays out and `cpack` zips:
#   bin/      ZorvNetDetect.dll, ndctl.exe, ndlog.exe (stripped), each with its debug
#             information in <name>.debug beside it (named by the binary's debug link)
#   lib/      ZorvNetDetect.dll.a (MinGW-w64), ZorvNetDetect.msvc.lib (Microsoft ABI)
#   include/netdetect/ELWAWLAN.h
#   lib/cmake/ZorvNetDetect/         the package for find_package(ZorvNetDetect)
#   share/ZorvNetDetect/toolchains/  toolchain files for both compilers of agents
#   share/ZorvNetDetect/example/     an agent to build against the SDK
#   share/doc/ZorvNetDetect/         API.md, SDK.md, TOOLS.md, TROUBLESHOOTING.md, LICENSE, the
#                                    night page's picture (images/night-report.png)
# The simulators and the tests are not part of it.
include(CMakePackageConfigHelpers)

# The binaries ship without their symbols, also from a plain `cmake --install`.
install(CODE "set(CMAKE_INSTALL_DO_STRIP TRUE)")
set(zorv_binaries ZorvNetDetect)
install(TARGETS ZorvNetDetect RUNTIME DESTINATION bin ARCHIVE DESTINATION lib)
foreach(tool ndctl ndlog)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION bin)
    list(APPEND zorv_binaries ${tool})
  endif()
endforeach()
# Each binary's debug information goes into <name>.debug beside it (objcopy --only-keep-debug
# of the unstripped build output), and the stripped binary gets a debug link to that file, by
# which GDB and llvm-symbolizer find it.
if(CMAKE_OBJCOPY)
  foreach(binary ${zorv_binaries})
    set(name $<TARGET_FILE_NAME:${binary}>)
    install(CODE "
      set(zorv_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
      message(STATUS \"Installing: \${zorv_bin}/${name}.debug\")
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --only-keep-debug \"$<TARGET_FILE:${binary}>\" \"\${zorv_bin}/${name}.debug\"
                      COMMAND_ERROR_IS_FATAL ANY)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --add-gnu-debuglink=${name}.debug ${name}
                      WORKING_DIRECTORY \"\${zorv_bin}\" COMMAND_ERROR_IS_FATAL ANY)
      list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${CMAKE_INSTALL_PREFIX}/bin/${name}.debug\")")
  endforeach()
endif()
if(ZORV_MSABI_IMPORT_LIB)
  install(FILES ${ZORV_MSABI_IMPORT_LIB} DESTINATION lib)
endif()
install(FILES ${ZORV_PUBLIC_INCLUDE_DIR}/netdetect/ELWAWLAN.h DESTINATION include/netdetect)

write_basic_package_version_file(${CMAKE_BINARY_DIR}/ZorvNetDetectConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/ZorvNetDetectConfig.cmake
              ${CMAKE_BINARY_DIR}/ZorvNetDetectConfigVersion.cmake
        DESTINATION lib/cmake/ZorvNetDetect)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/toolchains/mingw-w64-x86_64.cmake
              ${PROJECT_SOURCE_DIR}/cmake/toolchains/clang-msvc-x86_64.cmake
        DESTINATION share/ZorvNetDetect/toolchains)
install(FILES ${PROJECT_SOURCE_DIR}/example/CMakeLists.txt ${PROJECT_SOURCE_DIR}/example/agent.cpp
        DESTINATION share/ZorvNetDetect/example)
install(FILES ${PROJECT_SOURCE_DIR}/docs/API.md ${PROJECT_SOURCE_DIR}/docs/SDK.md ${PROJECT_SOURCE_DIR}/docs/TOOLS.md
              ${PROJECT_SOURCE_DIR}/docs/TROUBLESHOOTING.md
              ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION share/doc/ZorvNetDetect)
install(FILES ${PROJECT_SOURCE_DIR}/docs/images/night-report.png DESTINATION share/doc/ZorvNetDetect/images)

set(CPACK_PACKAGE_NAME ZorvNetDetect)
set(CPACK_PACKAGE_VENDOR Halvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ZorvNetDetect.dll SDK: the DLL, its import libraries, its header, the tools")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_SYSTEM_NAME win64)
set(CPACK_GENERATOR ZIP)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
