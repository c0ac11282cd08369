# Test programs.
#
#   gorvik_add_test(NAME <exe> LABEL <label...> SOURCES <files...> LIBS <libs...>
#                   [PATHS <VARIABLE>=<path> ...] [PCH <header> ...] [SERIAL])
#
# One GoogleTest executable per folder of tests. CTest runs each test suite of the program as one
# test named <exe>.<Suite>, in a process of its own (far fewer processes than one per case; a failing
# case is still named in the output). The suites are listed when CTest starts, so a test added to a
# program needs no new configure step.
#
# Paths a test needs (fixtures, helper programs, companion libraries) reach it through its
# environment, never through the compiler's command line: every checkout and build folder then
# compiles the test programs alike and a fresh clone reuses the compiler cache of earlier builds.
# GORVIK_FIXTURES (tests/fixtures) is given to every test.
#
# SERIAL: the program's tests run while no other test does (CTest's RUN_SERIAL), for a test that
# takes away for a moment what others use, such as a file of the build's installation folder.
#
# The test framework's headers are precompiled once for all programs; a program whose sources all
# include another heavy header (PCH) gets a precompiled header of its own with both.
include_guard(GLOBAL)

set(GORVIK_TEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/GorvikTestSuites.cmake)

# The test framework's headers, compiled once and shared by every test program.
add_library(gorvik_test_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/TestPch.cpp)
target_link_libraries(gorvik_test_pch PUBLIC GTest::gtest GTest::gmock)
target_precompile_headers(gorvik_test_pch PUBLIC <gtest/gtest.h> <gmock/gmock.h>)
# A precompiled header serves only code compiled with the same code model: the test programs and
# their header are compiled as the compiler's default executables are, not as shared-library code.
set_target_properties(gorvik_test_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
# Test code runs briefly, while optimising its long test functions (above all under the sanitizers) costs
# more build time than it saves: the test programs' own sources are compiled without optimisation; the
# code under test keeps the build's level. Under the sanitizers the test code carries the address checks
# only: the checks for undefined behaviour in its long, template-heavy test bodies cost as much build
# time as the rest of their code generation, and they would find faults in the tests rather than in
# the code under test, which keeps every check.
set(GORVIK_TEST_CODE_OPTIONS -O0)
if(GORVIK_SANITIZE)
  list(APPEND GORVIK_TEST_CODE_OPTIONS -fno-sanitize=undefined)
endif()
target_compile_options(gorvik_test_pch PRIVATE ${GORVIK_TEST_CODE_OPTIONS})

# A static library of test code that several test programs share: compiled as the programs' own
# sources are (the executables' code model, no optimisation), so that it can use the shared
# precompiled header; built otherwise, the compiler skips the header with a warning and parses the
# test framework again for each of its units.
function(gorvik_test_library target)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(${target} PRIVATE ${GORVIK_TEST_CODE_OPTIONS})
  target_precompile_headers(${target} REUSE_FROM gorvik_test_pch)
endfunction()

# Shared helpers of the tests: #include "common/...".
add_library(gorvik_test_common INTERFACE)
gorvik_include_root(gorvik_test_common INTERFACE common ${CMAKE_SOURCE_DIR}/tests/common)

# A test program's sources are compiled a few at a time as one unit: the test framework's and the
# system's inline code is then generated once per batch instead of once per file. Test files keep
# their helpers in anonymous namespaces, so helpers of one program need distinct names.
set(GORVIK_TEST_UNITY_BATCH 8 CACHE STRING "Test sources compiled together as one unit (1: each alone)")

function(gorvik_add_test)
  cmake_parse_arguments(T "SERIAL" "NAME" "LABEL;SOURCES;LIBS;PATHS;PCH" ${ARGN})
  if(NOT T_NAME OR NOT T_LABEL OR NOT T_SOURCES)
    message(FATAL_ERROR "gorvik_add_test: NAME, LABEL and SOURCES are needed")
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  set_target_properties(${T_NAME} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(${T_NAME} PRIVATE ${GORVIK_TEST_CODE_OPTIONS})
  if(GORVIK_TEST_UNITY_BATCH GREATER 1)
    set_target_properties(${T_NAME} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${GORVIK_TEST_UNITY_BATCH})
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} gorvik_test_common gorvik_sanitizer_options GTest::gtest GTest::gmock
                        GTest::gtest_main)
  if(T_PCH)
    target_precompile_headers(${T_NAME} PRIVATE <gtest/gtest.h> <gmock/gmock.h> ${T_PCH})
  else()
    target_precompile_headers(${T_NAME} REUSE_FROM gorvik_test_pch)
  endif()

  set(environment "GORVIK_FIXTURES=${CMAKE_SOURCE_DIR}/tests/fixtures" ${T_PATHS})
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_suites.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(GORVIK_TEST_PROGRAM \"$<TARGET_FILE:${T_NAME}>\")
set(GORVIK_TEST_NAME \"${T_NAME}\")
set(GORVIK_TEST_LABEL \"${T_LABEL}\")
set(GORVIK_TEST_ENVIRONMENT \"${environment}\")
set(GORVIK_TEST_SERIAL \"${T_SERIAL}\")
include(\"${GORVIK_TEST_SUITES_SCRIPT}\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
