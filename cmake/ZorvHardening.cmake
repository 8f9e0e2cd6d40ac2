# zorv_harden(<target>...): what ships (the DLL, ndctl, ndlog, and every object they are built
# from) is compiled with -fstack-protector-strong and, where the code is optimised (MinGW-w64's
# headers fortify only then), -D_FORTIFY_SOURCE=2; the runtime part of the stack protector,
# libssp, is linked statically like the rest of the runtime (-static), so nothing imports more
# than Windows system DLLs. ASLR, high-entropy ASLR and DEP are the linker's defaults, kept as
# they are; tests/package/check_hardening.sh reads all of it back from the shipped binaries. The
# layers' test variants are built the same way; the host build and the tests' own code are not.
function(zorv_harden)
  if(NOT WIN32)
    return()
  endif()
  foreach(target IN LISTS ARGN)
    target_compile_options(${target} PRIVATE -fstack-protector-strong
                           $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
    # Whatever links these objects links the stack protector's runtime too.
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "EXECUTABLE")
      target_link_options(${target} PRIVATE -fstack-protector-strong)
    else()
      target_link_options(${target} INTERFACE -fstack-protector-strong)
    endif()
  endforeach()
endfunction()
