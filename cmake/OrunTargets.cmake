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

# orun_library_tree(<name> SUBDIRS a b ... DEPS ...): one library made of
# several subsystem folders of one layer; each folder keeps its own tests
# (<name>_<folder>_tests and _itests).
function(orun_library_tree name)
  cmake_parse_arguments(ARG "" "" "SUBDIRS;DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  set(srcs "")
  foreach(sub ${ARG_SUBDIRS})
    file(GLOB s CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.c)
    list(APPEND srcs ${s})
  endforeach()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${ORUN_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads PRIVATE ${ARG_PRIVATE_DEPS})
  foreach(sub ${ARG_SUBDIRS})
    orun_tests(${name}_${sub} DIR ${CMAKE_CURRENT_SOURCE_DIR}/${sub} DEPS ${name} ${ARG_TEST_DEPS})
  endforeach()
endfunction()

# orun_layered_libraries(<prefix> FOLDERS a b ... [PARTS p q ...] DEPS ...
# [TEST_DEPS ...]): a tree of folders in layers, lowest first, each folder
# its library <prefix>_<folder>, linking only the folders before it (with
# DEPS and the folder's own <prefix>_<folder>_PRIVATE_DEPS, set by the
# caller), and its tests its own executables (<prefix>_<folder>_tests and
# _itests). A part is some files of several folders that build and test
# without the rest of the tree: the caller sets <part>_SOURCES, <part>_TESTS
# and optionally <part>_ITESTS, <part>_DEPS, <part>_TEST_DEPS and
# <part>_ITEST_PROPERTIES (paths relative to the current folder). Each
# folder's files of a part are a library of their own below the folder's,
# <prefix>_<folder>_<part>, linking only the same or earlier parts' libraries
# of the folders before it and the earlier parts' of its own folder; the
# part's tests (<prefix>_<part>_tests and _itests) link those libraries
# alone, so a part that reaches into the rest of the tree fails their link.
function(orun_layered_libraries prefix)
  cmake_parse_arguments(ARG "" "" "FOLDERS;PARTS;DEPS;TEST_DEPS" ${ARGN})
  set(claimed "")
  foreach(part ${ARG_PARTS})
    list(APPEND claimed ${${part}_SOURCES} ${${part}_TESTS} ${${part}_ITESTS})
  endforeach()
  list(TRANSFORM claimed PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  set(all_below "")
  foreach(part ${ARG_PARTS})
    set(upto_${part} "")
  endforeach()
  foreach(folder ${ARG_FOLDERS})
    set(private_deps ${${prefix}_${folder}_PRIVATE_DEPS})
    set(later_parts ${ARG_PARTS})
    foreach(part ${ARG_PARTS})
      set(srcs ${${part}_SOURCES})
      list(FILTER srcs INCLUDE REGEX "^${folder}/[^/]+$")
      list(REMOVE_AT later_parts 0)
      if(NOT srcs)
        continue()
      endif()
      set(lib ${prefix}_${folder}_${part})
      add_library(${lib} STATIC ${srcs})
      target_include_directories(${lib} PUBLIC ${PROJECT_SOURCE_DIR})
      target_compile_options(${lib} PRIVATE ${ORUN_WARNINGS})
      target_link_libraries(${lib} PUBLIC ${upto_${part}} ${${part}_DEPS} ${ARG_DEPS} Threads::Threads
                            PRIVATE ${private_deps})
      list(APPEND all_below ${lib})
      foreach(later ${part} ${later_parts})
        list(APPEND upto_${later} ${lib})
      endforeach()
    endforeach()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.c)
    if(srcs AND claimed)
      list(REMOVE_ITEM srcs ${claimed})
    endif()
    set(lib ${prefix}_${folder})
    if(srcs)
      add_library(${lib} STATIC ${srcs})
      target_include_directories(${lib} PUBLIC ${PROJECT_SOURCE_DIR})
      target_compile_options(${lib} PRIVATE ${ORUN_WARNINGS})
      target_link_libraries(${lib} PUBLIC ${all_below} ${ARG_DEPS} Threads::Threads PRIVATE ${private_deps})
    else()
      add_library(${lib} INTERFACE)
      target_link_libraries(${lib} INTERFACE ${all_below} ${ARG_DEPS} Threads::Threads)
    endif()
    orun_tests(${lib} DIR ${CMAKE_CURRENT_SOURCE_DIR}/${folder} EXCLUDE ${claimed} DEPS ${lib} ${ARG_TEST_DEPS})
    list(APPEND all_below ${lib})
  endforeach()
  foreach(part ${ARG_PARTS})
    orun_test_executable(${prefix}_${part}_tests unit SOURCES ${${part}_TESTS}
      DEPS ${upto_${part}} ${${part}_TEST_DEPS})
    orun_test_executable(${prefix}_${part}_itests integration SOURCES ${${part}_ITESTS}
      DEPS ${upto_${part}} ${${part}_TEST_DEPS} PROPERTIES ${${part}_ITEST_PROPERTIES})
  endforeach()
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

# orun_gui_test_on_small_screens(<name> <output folder> <environment> <command...>):
# a gui test run again where a layout has least room: a 1024x768 screen, and
# 1280x1024 with fonts half again as large. Tests <name>_1024x768 and
# <name>_font_1_5, each keeping its photographs in a folder of its own below
# <output folder>.
function(orun_gui_test_on_small_screens name output environment)
  foreach(variant 1024x768 font_1_5)
    set(env "ORUN_GUI_OUTPUT_DIR=${output}/${variant}" ${environment})
    if(variant STREQUAL "1024x768")
      orun_virtual_display(display 1024x768x24)
    else()
      orun_virtual_display(display 1280x1024x24)
      list(APPEND env "GDK_DPI_SCALE=1.5")
    endif()
    add_test(NAME ${name}_${variant} COMMAND ${display} ${ARGN})
    set_tests_properties(${name}_${variant} PROPERTIES LABELS gui TIMEOUT 600 ENVIRONMENT "${env}")
  endforeach()
endfunction()
