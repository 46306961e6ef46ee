# Runs a test executable that passes its tests and then crashes on a worker
# thread, and requires the run to fail all the same.
#   cmake -DEMULATOR=... -DPROGRAM=... -P crash_check.cmake
execute_process(COMMAND ${EMULATOR} ${PROGRAM} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message("${output}${errors}")
if(NOT output MATCHES "\\[  PASSED  \\] 1 test")
  message(FATAL_ERROR "the probe did not pass its test first")
endif()
if(result EQUAL 0)
  message(FATAL_ERROR "the process crashed after its tests passed, and its run exited 0")
endif()
message("the crash failed the run: exit code ${result}")
