# check_layering.cmake - builds each layering probe and compares the outcome with its row
# (tests/layering/CMakeLists.txt); then looks for includes that would bypass the layers.
#   BUILD_DIR     the build tree holding the probe targets
#   SOURCE_DIR    src/
#   EXPECTATIONS  list of <target>=<allowed|refused>=<description>
#   LAYERS        a file that sets `layers`, and objects_<layer> and below_<layer> for each
#   NM            the toolchain's nm
cmake_minimum_required(VERSION 3.25)
set(mismatches "")
foreach(expectation IN LISTS EXPECTATIONS)
  string(REPLACE "=" ";" parts "${expectation}")
  list(GET parts 0 target)
  list(GET parts 1 expected)
  list(GET parts 2 description)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${target}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(result EQUAL 0)
    set(outcome allowed)
  elseif(output MATCHES "No such file or directory|file not found")
    set(outcome refused)
  else()
    set(outcome "broken: ${output}")
  endif()
  message(STATUS "${description}: ${outcome}")
  if(NOT outcome STREQUAL expected)
    string(APPEND mismatches "  ${description}: expected ${expected}, got ${outcome}\n")
  endif()
endforeach()

# Every include of the project's own headers names its folder, so it can only be found through
# the layers' directories.
file(GLOB_RECURSE files ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
foreach(file IN LISTS files)
  file(STRINGS ${file} lines REGEX "^#[ \t]*include[ \t]+\"")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^#[ \t]*include[ \t]+\"[a-z_]+/[^\".]" OR line MATCHES "\\.\\./")
      file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
      string(APPEND mismatches "  src/${shown}: ${line} does not go through the layers\n")
    endif()
  endforeach()
endforeach()

# Calls run down the layers: the project's symbols (of the namespaces netDetect and zorv) that a
# layer's objects refer to are defined by the layer itself, by a layer it USES or outside the
# project's layers. The one exception is the exported class netDetect::ELWAWLAN: the public
# header declares it to every layer (the backends derive from it), the facade defines it.
include(${LAYERS})
foreach(layer IN LISTS layers)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target zorv_${layer}
                  RESULT_VARIABLE result OUTPUT_QUIET)
  execute_process(COMMAND ${NM} -g ${objects_${layer}} RESULT_VARIABLE result OUTPUT_VARIABLE listing
                  ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    string(APPEND mismatches "  ${NM} on the objects of ${layer}: ${errors}\n")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${listing}")
  set(defined_${layer} "")
  set(undefined_${layer} "")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "(netDetect|zorv)" OR line MATCHES "8ELWAWLAN")
      continue()
    endif()
    if(line MATCHES "^ +U ([^ ]+)$")
      list(APPEND undefined_${layer} ${CMAKE_MATCH_1})
    elseif(line MATCHES "^[0-9a-f]+ [A-Za-z] ([^ ]+)$")
      list(APPEND defined_${layer} ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES undefined_${layer})
endforeach()
foreach(layer IN LISTS layers)
  foreach(other IN LISTS layers)
    if(other STREQUAL layer OR other IN_LIST below_${layer})
      continue()
    endif()
    foreach(symbol IN LISTS undefined_${layer})
      if(symbol IN_LIST defined_${other})
        string(APPEND mismatches "  ${layer} refers to ${symbol}, which ${other} defines: a call up or beside\n")
      endif()
    endforeach()
  endforeach()
  list(LENGTH undefined_${layer} count)
  message(STATUS "${layer}: ${count} references to the project's symbols, each defined by it or below it")
endforeach()

if(mismatches)
  message(FATAL_ERROR "layering:\n${mismatches}")
endif()
