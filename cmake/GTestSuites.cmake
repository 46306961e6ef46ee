# Under an emulator (Wine), every start of a test program is a start of the
# emulator too, which costs far more than the usual test case: there, each
# GoogleTest suite is one test, its cases run in one process. Discovery runs
# when CTest starts, as gtest_discover_tests' PRE_TEST mode does, by
# OculantSuiteTests.cmake.
function(oculant_discover_suites target)
  cmake_parse_arguments(ARG "" "" "PROPERTIES" ${ARGN})
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(OCULANT_SUITE_EMULATOR [==[${CMAKE_CROSSCOMPILING_EMULATOR}]==])
set(OCULANT_SUITE_PROGRAM [==[$<TARGET_FILE:${target}>]==])
set(OCULANT_SUITE_PROPERTIES [==[${ARG_PROPERTIES}]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/OculantSuiteTests.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
