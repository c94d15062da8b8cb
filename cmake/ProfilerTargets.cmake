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

# The compile options of every test program's own files: position-independent code as Qt's programs
# need it, so that one precompiled header serves every test file.
function(profiler_test_options target)
  target_compile_options(${target} PRIVATE ${PROFILER_WARNINGS} -fPIC)
  if(PROFILER_SANITIZE)
    # The code under test keeps both sanitizers; the tests' own files keep AddressSanitizer only,
    # which takes a quarter off compiling them.
    target_compile_options(${target} PRIVATE -fno-sanitize=undefined,float-cast-overflow)
  endif()
endfunction()

# Test files share one precompiled header of the test framework and the standard headers they use
# most: parsing those was a third of compiling a test file.
function(profiler_test_header target)
  if(NOT TARGET profiler_test_header)
    # A program of its own, compiled as the test programs are.
    add_executable(profiler_test_header "${CMAKE_SOURCE_DIR}/platform/testenv/TestHeader.cpp")
    profiler_test_options(profiler_test_header)
    target_link_libraries(profiler_test_header PRIVATE GTest::gmock)
    target_precompile_headers(profiler_test_header PRIVATE
      <gtest/gtest.h> <gmock/gmock.h>
      <algorithm> <chrono> <cstdint> <cstdlib> <cstring> <filesystem> <fstream> <functional>
      <map> <memory> <sstream> <string> <thread> <vector>)
  endif()
  target_precompile_headers(${target} REUSE_FROM profiler_test_header)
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
  profiler_test_options(${name})
  profiler_test_header(${name})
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
