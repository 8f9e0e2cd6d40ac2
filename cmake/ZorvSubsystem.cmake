# ZorvSubsystem.cmake - one library per subsystem of src/, with its headers visible only along
# the layers (docs/ARCHITECTURE.md, "The house").
#
# A subsystem's headers are not reached through src/: each library gets a directory of links of
# its own (<build>/layers/<name>/), one for the headers it offers to the libraries above it and
# one for those only its own sources include. A source therefore compiles against its own
# headers and the offered headers of the libraries it USES (and theirs, transitively); an
# include of any other subsystem's header fails the build. tests/layering checks that it does.
#
# Each subsystem is built twice from the same sources: zorv_<name> for the shipped modules and
# zorv_<name>_testing, with the platform's fault points and test hooks (ZORV_TESTING), for the
# tests. The product links every zorv_<name>, zorv_testable every zorv_<name>_testing.
set(ZORV_LAYERS_DIR ${CMAKE_BINARY_DIR}/layers)
define_property(GLOBAL PROPERTY ZORV_SUBSYSTEMS_WITH_CODE
                BRIEF_DOCS "subsystems with sources" FULL_DOCS "zorv_subsystem() calls with SOURCES")
define_property(GLOBAL PROPERTY ZORV_ALL_HEADER_DIRS
                BRIEF_DOCS "every header directory" FULL_DOCS "what white-box tests include from")

# Links each header (a path under src/) into <dir>, keeping its path; made afresh at each
# configure, so a header taken off a list is gone from the directory too.
function(zorv_link_headers dir)
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  foreach(header IN LISTS ARGN)
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/src/${header})
      message(FATAL_ERROR "zorv_subsystem: no header src/${header}")
    endif()
    get_filename_component(parent ${dir}/${header} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${header} ${dir}/${header} SYMBOLIC)
  endforeach()
endfunction()

# zorv_subsystem(<name> [SOURCES files...] [TESTING_SOURCES files...]
#                [HEADERS files...] [INTERNAL_HEADERS files...] [USES subsystems...]
#                [SYSTEM_LIBRARIES libraries...])
#   SOURCES           what the subsystem compiles, in the shipped modules and in the tests
#   TESTING_SOURCES   compiled only into zorv_<name>_testing
#   HEADERS           headers offered to the libraries that use this one
#   INTERNAL_HEADERS  headers only this subsystem's sources (and white-box tests) include
#   USES              the subsystems below this one whose offered headers it includes
#   SYSTEM_LIBRARIES  libraries outside the project that its code calls
# File names are relative to the calling CMakeLists.txt's directory. A subsystem without
# sources is a header-only interface library.
function(zorv_subsystem name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" ""
                        "SOURCES;TESTING_SOURCES;HEADERS;INTERNAL_HEADERS;USES;SYSTEM_LIBRARIES")
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  list(TRANSFORM arg_HEADERS PREPEND ${folder}/ OUTPUT_VARIABLE offered)
  list(TRANSFORM arg_INTERNAL_HEADERS PREPEND ${folder}/ OUTPUT_VARIABLE internal)
  set(offered_dir ${ZORV_LAYERS_DIR}/${name}/offered)
  set(internal_dir ${ZORV_LAYERS_DIR}/${name}/internal)
  zorv_link_headers(${offered_dir} ${offered})
  zorv_link_headers(${internal_dir} ${internal})
  set_property(GLOBAL APPEND PROPERTY ZORV_ALL_HEADER_DIRS ${offered_dir} ${internal_dir})
  set_property(GLOBAL PROPERTY ZORV_USES_${name} "${arg_USES}")   # for tests/layering
  if(arg_SOURCES OR arg_TESTING_SOURCES)
    set_property(GLOBAL APPEND PROPERTY ZORV_SUBSYSTEMS_WITH_CODE ${name})
  endif()

  foreach(variant IN ITEMS shipped testing)
    set(target zorv_${name})
    set(uses ${arg_USES})
    set(sources ${arg_SOURCES})
    if(variant STREQUAL testing)
      set(target zorv_${name}_testing)
      list(TRANSFORM uses APPEND _testing)
      list(APPEND sources ${arg_TESTING_SOURCES})
    endif()
    list(TRANSFORM uses PREPEND zorv_)
    if(sources)
      add_library(${target} OBJECT ${sources})
      set(scope PUBLIC)
      target_include_directories(${target} PRIVATE ${internal_dir})
      # Also linked into the host build's shared objects.
      set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    else()
      add_library(${target} INTERFACE)
      set(scope INTERFACE)
    endif()
    if(sources)
      zorv_harden(${target})   # both variants: the tests and benchmarks run the code as it ships
    endif()
    target_include_directories(${target} ${scope} ${offered_dir} ${ZORV_PUBLIC_INCLUDE_DIR})
    target_link_libraries(${target} ${scope} ${uses} ${arg_SYSTEM_LIBRARIES})
    if(variant STREQUAL testing)
      target_compile_definitions(${target} ${scope} ZORV_TESTING ZORV_NETDETECT_STATIC)
    elseif(sources AND WIN32)
      # The exported class is declared dllexport in every object of the DLL.
      target_compile_definitions(${target} PRIVATE ZORV_NETDETECT_BUILD)
    elseif(sources)
      target_compile_definitions(${target} PRIVATE ZORV_NETDETECT_STATIC)
    endif()
  endforeach()
endfunction()

# Gives <target> the objects of every subsystem (zorv_<name><suffix>): the product with an
# empty suffix, the test library with _testing. Object libraries give their objects only to
# the targets that link them directly, hence one link per subsystem.
function(zorv_link_all_subsystems target scope suffix)
  get_property(names GLOBAL PROPERTY ZORV_SUBSYSTEMS_WITH_CODE)
  foreach(name IN LISTS names)
    target_link_libraries(${target} ${scope} zorv_${name}${suffix})
  endforeach()
endfunction()
