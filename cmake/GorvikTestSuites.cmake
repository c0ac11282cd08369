# Run by CTest when it starts (see GorvikTest.cmake): lists the suites of one test program and adds
# one test per suite. Given GORVIK_TEST_PROGRAM, GORVIK_TEST_NAME, GORVIK_TEST_LABEL and
# GORVIK_TEST_ENVIRONMENT (and GORVIK_TEST_SERIAL, true when no other test may run beside them).
if(NOT EXISTS "${GORVIK_TEST_PROGRAM}")
  add_test("${GORVIK_TEST_NAME}.NOT_BUILT" "${GORVIK_TEST_PROGRAM}")
  set_tests_properties("${GORVIK_TEST_NAME}.NOT_BUILT" PROPERTIES LABELS "${GORVIK_TEST_LABEL}")
  return()
endif()

foreach(assignment IN LISTS GORVIK_TEST_ENVIRONMENT)
  string(FIND "${assignment}" "=" split)
  string(SUBSTRING "${assignment}" 0 ${split} variable)
  math(EXPR split "${split} + 1")
  string(SUBSTRING "${assignment}" ${split} -1 value)
  set(ENV{${variable}} "${value}")
endforeach()
execute_process(
  COMMAND "${GORVIK_TEST_PROGRAM}" --gtest_list_tests
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE status
  TIMEOUT 120)
if(NOT status EQUAL 0)
  # A program that cannot list its tests fails as one test, with what it said.
  add_test("${GORVIK_TEST_NAME}.LISTING" "${GORVIK_TEST_PROGRAM}" --gtest_list_tests)
  set_tests_properties("${GORVIK_TEST_NAME}.LISTING" PROPERTIES
    LABELS "${GORVIK_TEST_LABEL}" ENVIRONMENT "${GORVIK_TEST_ENVIRONMENT}")
  return()
endif()

# With GORVIK_WHOLE_PROGRAMS in CTest's environment (CI sets it for a run of its own), the program
# also runs once whole, in one process, as the test <exe>.WHOLE labelled "whole": a fault that needs
# two suites in one process (what one leaves behind for the next) shows only so.
if(DEFINED ENV{GORVIK_WHOLE_PROGRAMS})
  add_test("${GORVIK_TEST_NAME}.WHOLE" "${GORVIK_TEST_PROGRAM}" --gtest_brief=1)
  set_tests_properties("${GORVIK_TEST_NAME}.WHOLE" PROPERTIES
    LABELS "whole" ENVIRONMENT "${GORVIK_TEST_ENVIRONMENT}" TIMEOUT 3600 RUN_SERIAL "${GORVIK_TEST_SERIAL}")
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # Suites start at the left margin ("Suite." or "Prefix/Suite.  # TypeParam = ..."); cases are
  # indented below them.
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    if(suite MATCHES "^DISABLED_" OR suite MATCHES "/DISABLED_")
      continue()
    endif()
    set(test "${GORVIK_TEST_NAME}.${suite}")
    add_test("${test}" "${GORVIK_TEST_PROGRAM}" "--gtest_filter=${suite}.*" --gtest_brief=1)
    set_tests_properties("${test}" PROPERTIES
      LABELS "${GORVIK_TEST_LABEL}"
      ENVIRONMENT "${GORVIK_TEST_ENVIRONMENT}"
      TIMEOUT 600
      RUN_SERIAL "${GORVIK_TEST_SERIAL}")
  endif()
endforeach()
