# Run after a test executable is linked (cmake -P): writes CTEST_FILE with one
# CTest test per test suite of TEST_EXECUTABLE, named <TEST_TARGET>:<suite>,
# each running its suite's tests in one process (--gtest_filter=<suite>.*).
# Disabled suites and tests stay out, as GoogleTest leaves them out of a run.
# Every test gets PROPERTIES (CTest test properties).
execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${TEST_WORKING_DIR}" TIMEOUT 60
  OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  file(REMOVE "${CTEST_FILE}")
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${status}): ${errors}")
endif()

set(props "")
foreach(item IN LISTS PROPERTIES)
  string(APPEND props " [==[${item}]==]")
endforeach()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(script "")
foreach(line IN LISTS lines)
  # A suite's line starts at the first column and ends with a dot, before
  # any comment (a typed suite's parameter); its tests' lines are indented.
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    if(suite MATCHES "^DISABLED_|/DISABLED_")
      continue()
    endif()
    set(name "${TEST_TARGET}:${suite}")
    string(APPEND script
      "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==]${props})\n")
  endif()
endforeach()
file(WRITE "${CTEST_FILE}" "${script}")
