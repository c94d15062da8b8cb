# Conventions shared by every library: warnings, a library per folder, its tests beside it.

set(PROFILER_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wno-unused-parameter)

# profiler_library(NAME [SOURCES ...] [DEPENDS ...])
# Without SOURCES every *.cpp of the folder is compiled; headers are included as "folder/Header.h"
# from the repository root.
function(profiler_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/generated")
  target_compile_options(${name} PRIVATE ${PROFILER_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
endfunction()

# profiler_tests(NAME [SOURCES ...] DEPENDS ...)
# Without SOURCES every tests/*.cpp of the folder is compiled into one test program; each test
# process runs with a HOME and TMPDIR of its own (see platform/testenv).
function(profiler_tests name)
  if(NOT PROFILER_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${PROFILER_WARNINGS})
  if(PROFILER_SANITIZE)
    # The code under test keeps both sanitizers; the tests' own files keep AddressSanitizer only,
    # which takes a quarter off compiling them.
    target_compile_options(${name} PRIVATE -fno-sanitize=undefined,float-cast-overflow)
  endif()
  target_compile_definitions(${name} PRIVATE
    PROFILER_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures")
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} profiler_test_main GTest::gmock)
  set(environment)
  if(PROFILER_TEST_ENVIRONMENT)
    set(environment ENVIRONMENT "${PROFILER_TEST_ENVIRONMENT}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 ${environment})
endfunction()

# profiler_benchmark(NAME SOURCES ... DEPENDS ...)
function(profiler_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${PROFILER_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} benchmark::benchmark_main)
endfunction()
