# check_layering.cmake - builds each layering probe and compares the outcome with its row
# (tests/layering/CMakeLists.txt); then looks for includes that would bypass the layers.
#   BUILD_DIR     the build tree holding the probe targets
#   SOURCE_DIR    src/
#   EXPECTATIONS  list of <target>=<allowed|refused>=<description>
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

if(mismatches)
  message(FATAL_ERROR "layering:\n${mismatches}")
endif()
