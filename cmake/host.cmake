# The host build: the module, the simulators and the portable tests compiled natively (clang on
# Linux) against src/platform's POSIX implementation, under the sanitizers that the Windows
# target cannot have. Presets: host (AddressSanitizer + UndefinedBehaviorSanitizer, and the fuzz
# targets) and host-tsan (ThreadSanitizer).
#   ZORV_SANITIZERS  the -fsanitize= list of every object ("address,undefined" or "thread")
#   ZORV_FUZZ        builds the libFuzzer targets of fuzz/ (with coverage in every object)
set(ZORV_SANITIZERS "" CACHE STRING "sanitizers of the host build (-fsanitize=...)")
option(ZORV_FUZZ "build the fuzz targets (host build)" OFF)
set(ZORV_FUZZ_SECONDS 15 CACHE STRING "seconds each fuzz target runs under CTest (fuzz/CMakeLists.txt)")
set(ZORV_STATIC_RUNTIME "")
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

if(ZORV_SANITIZERS)
  add_compile_options(-fsanitize=${ZORV_SANITIZERS} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${ZORV_SANITIZERS})
endif()
if(ZORV_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Tests and simulators (not the module) compile without optimization: their build is most of the
# host builds' time, and the sanitizers watch the module's code as it ships optimized.
set(ZORV_HOST_FIXTURE_OPTIONS -O0)
# The tests' own code (tests/) also goes without the fuzzers' coverage instrumentation, which
# costs a third of its compile: no fuzz target links it (they fuzz the module and the simulators).
set(ZORV_HOST_TEST_OPTIONS ${ZORV_HOST_FIXTURE_OPTIONS})
if(ZORV_FUZZ)
  list(APPEND ZORV_HOST_TEST_OPTIONS -fno-sanitize=fuzzer-no-link)
endif()

# The stand-in for the COM runtime's apartment state, shared by the module and the simulators
# as ole32.dll is on Windows (src/platform/host/host_com.h).
add_library(zorv_host_com SHARED ${CMAKE_CURRENT_LIST_DIR}/../src/platform/host/host_com_posix.cpp)
target_link_libraries(zorv_host_com PUBLIC zorv_portable)
# The stand-in for the system's process-wide state (kernel32's handles and last error, the
# registry): one handle table and one registry for the tests and every ZorvNetDetect.dll they
# load (src/platform/host/kernel_objects_posix.h). Defined in src/platform/CMakeLists.txt, beside the
# layer whose headers it shares.
set(ZORV_SYSTEM_LIBRARIES zorv_host_system zorv_host_com ${CMAKE_DL_LIBS} pthread)
