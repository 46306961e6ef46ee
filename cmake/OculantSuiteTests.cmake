# Run by CTest as it starts: one test for each GoogleTest suite of a program,
# from the program's own list. OCULANT_SUITE_EMULATOR, OCULANT_SUITE_PROGRAM
# and OCULANT_SUITE_PROPERTIES come from the file GTestSuites.cmake made.
execute_process(
  COMMAND ${OCULANT_SUITE_EMULATOR} ${OCULANT_SUITE_PROGRAM} --gtest_list_tests
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result
  TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OCULANT_SUITE_PROGRAM} --gtest_list_tests failed (${result}): ${errors}")
endif()
# A Windows program ends its lines with CR LF.
string(REPLACE "\r" "" listing "${listing}")
string(REPLACE ";" "," listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # A suite's line starts in the first column and ends its name with a dot;
  # a typed or parameterised one says more after "  # ".
  if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
    set(suite ${CMAKE_MATCH_1})
    add_test(${suite} ${OCULANT_SUITE_EMULATOR} ${OCULANT_SUITE_PROGRAM} --gtest_filter=${suite}.*)
    set_tests_properties(${suite} PROPERTIES ${OCULANT_SUITE_PROPERTIES})
  endif()
endforeach()
