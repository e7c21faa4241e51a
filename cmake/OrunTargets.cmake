# One folder = one static library; its tests live in <folder>/tests.
#   <folder>/tests/*_test.cpp   -> <name>_tests,  CTest label "unit"
#   <folder>/tests/*_itest.cpp  -> <name>_itests, CTest label "integration"
# New source files are picked up by the glob; only new dependencies need an edit.

# GCC 12 reports out-of-bounds copies inside std::string concatenation that
# cannot happen (its flow analysis at -O2 with assertions on): those stay
# warnings; AddressSanitizer checks bounds for real in CI.
set(ORUN_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wno-missing-field-initializers -Werror
    -Wno-error=array-bounds -Wno-error=stringop-overflow -Wno-error=stringop-overread -Wno-error=restrict)

# Test sources need line tables for their failure traces, not full debug
# information: -g1 takes a third off their compile time, and they are most
# of the build.
set(ORUN_TEST_OPTIONS ${ORUN_WARNINGS})
if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
  list(APPEND ORUN_TEST_OPTIONS -g1)
endif()

# orun_pkg(<var> <pkg-config module>...) makes an imported target PkgConfig::<var>.
macro(orun_pkg var)
  pkg_check_modules(${var} REQUIRED IMPORTED_TARGET ${ARGN})
endmacro()

function(orun_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_options(${name} PRIVATE ${ORUN_WARNINGS})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    # A folder whose code is still to come (or headers only).
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} Threads::Threads)
  endif()
  orun_tests(${name} DEPS ${name} ${ARG_TEST_DEPS})
endfunction()

# orun_library_tree(<name> SUBDIRS a b ... [EXCLUDE files...] DEPS ...): one
# library made of several subsystem folders of one layer; each folder keeps
# its own tests (<name>_<folder>_tests and _itests). EXCLUDE leaves out
# sources and tests (paths relative to the current folder) that a part of
# the tree builds instead (orun_library_part).
function(orun_library_tree name)
  cmake_parse_arguments(ARG "" "" "SUBDIRS;EXCLUDE;DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  list(TRANSFORM ARG_EXCLUDE PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  set(srcs "")
  foreach(sub ${ARG_SUBDIRS})
    file(GLOB s CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.c)
    list(APPEND srcs ${s})
  endforeach()
  if(ARG_EXCLUDE)
    list(REMOVE_ITEM srcs ${ARG_EXCLUDE})
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${ORUN_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads PRIVATE ${ARG_PRIVATE_DEPS})
  foreach(sub ${ARG_SUBDIRS})
    orun_tests(${name}_${sub} DIR ${CMAKE_CURRENT_SOURCE_DIR}/${sub} EXCLUDE ${ARG_EXCLUDE} DEPS ${name} ${ARG_TEST_DEPS})
  endforeach()
endfunction()

# orun_library_part(<name> SOURCES files... TESTS files... [ITESTS files...]
# DEPS ... [PRIVATE_DEPS ...] [TEST_DEPS ...] [ITEST_PROPERTIES ...]): some
# files of a library tree as a library of their own, below the rest of it,
# with a unit-test executable of the listed tests (<name>_tests) and one of
# the listed integration tests (<name>_itests, their tests given
# ITEST_PROPERTIES). The executables link only the part, its DEPS and
# TEST_DEPS, so a part that reaches into the rest of its tree fails to link.
function(orun_library_part name)
  cmake_parse_arguments(ARG "" "" "SOURCES;TESTS;ITESTS;DEPS;PRIVATE_DEPS;TEST_DEPS;ITEST_PROPERTIES" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${ORUN_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads PRIVATE ${ARG_PRIVATE_DEPS})
  orun_test_executable(${name}_tests unit SOURCES ${ARG_TESTS} DEPS ${name} ${ARG_TEST_DEPS})
  orun_test_executable(${name}_itests integration SOURCES ${ARG_ITESTS} DEPS ${name} ${ARG_TEST_DEPS}
    PROPERTIES ${ARG_ITEST_PROPERTIES})
endfunction()

# orun_test_executable(<exe> <label> SOURCES ... DEPS ... [PROPERTIES ...]):
# one test executable, unless ORUN_TEST_EXECUTABLES leaves it out; its
# tests get PROPERTIES (CTest test properties) beside their label.
function(orun_test_executable exe label)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PROPERTIES" ${ARGN})
  if(NOT ARG_SOURCES OR (ORUN_TEST_EXECUTABLES AND NOT exe IN_LIST ORUN_TEST_EXECUTABLES))
    return()
  endif()
  add_executable(${exe} ${ARG_SOURCES})
  target_compile_options(${exe} PRIVATE ${ORUN_TEST_OPTIONS})
  orun_unity_tests(${exe})
  target_link_libraries(${exe} PRIVATE ${ARG_DEPS} orun_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  # Integration tests keep a process each: they start servers and link
  # loops whose process-wide state a test may rely on starting without.
  if(ORUN_TESTS_PER_SUITE AND label STREQUAL "unit")
    orun_discover_test_suites(${exe} PROPERTIES LABELS ${label} ${ARG_PROPERTIES})
  else()
    gtest_discover_tests(${exe} PROPERTIES LABELS ${label} ${ARG_PROPERTIES} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# orun_unity_tests(<exe>): with ORUN_UNITY_TESTS, <exe>'s test files are
# compiled a batch at a time, so GoogleTest's and our headers are parsed once
# a batch rather than once a file. Test files therefore keep their
# file-local names distinct within their executable.
function(orun_unity_tests exe)
  if(ORUN_UNITY_TESTS)
    set_target_properties(${exe} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ORUN_UNITY_BATCH_SIZE})
  endif()
endfunction()

# orun_discover_test_suites(<exe> PROPERTIES ...): once <exe> is linked, one
# CTest test per test suite of it (cmake/OrunGTestSuites.cmake), each with
# PROPERTIES.
function(orun_discover_test_suites exe)
  cmake_parse_arguments(ARG "" "" "PROPERTIES" ${ARGN})
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${exe}_suites")
  add_custom_command(TARGET ${exe} POST_BUILD
    BYPRODUCTS "${base}.cmake"
    COMMAND "${CMAKE_COMMAND}" -D "TEST_TARGET=${exe}" -D "TEST_EXECUTABLE=$<TARGET_FILE:${exe}>"
            -D "TEST_WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}" -D "PROPERTIES=${ARG_PROPERTIES}"
            -D "CTEST_FILE=${base}.cmake" -P "${PROJECT_SOURCE_DIR}/cmake/OrunGTestSuites.cmake"
    VERBATIM)
  file(WRITE "${base}_include.cmake"
    "if(EXISTS \"${base}.cmake\")\n"
    "  include(\"${base}.cmake\")\n"
    "else()\n"
    "  add_test(${exe}_NOT_BUILT ${exe}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()

# orun_tests(<name> [DIR <folder>] [EXCLUDE files...] DEPS ...): the test
# executables of a folder (the current one by default), but for the
# excluded files (absolute paths).
function(orun_tests name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS;EXCLUDE" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  foreach(kind unit integration)
    if(kind STREQUAL "unit")
      set(pattern "*_test.cpp")
      set(exe ${name}_tests)
    else()
      set(pattern "*_itest.cpp")
      set(exe ${name}_itests)
    endif()
    file(GLOB tsrcs CONFIGURE_DEPENDS ${ARG_DIR}/tests/${pattern})
    if(tsrcs AND ARG_EXCLUDE)
      list(REMOVE_ITEM tsrcs ${ARG_EXCLUDE})
    endif()
    orun_test_executable(${exe} ${kind} SOURCES ${tsrcs} DEPS ${ARG_DEPS})
  endforeach()
endfunction()

# orun_virtual_display(<var> <WxHxD>): the command prefix that runs a test on
# a virtual display of its own, whose number the X server chooses itself
# (tests/support/with_display.sh).
function(orun_virtual_display var screen)
  find_program(XVFB Xvfb REQUIRED)
  set(${var} ${PROJECT_SOURCE_DIR}/tests/support/with_display.sh ${screen} PARENT_SCOPE)
endfunction()
