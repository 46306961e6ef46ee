# Fails unless FILE exports every symbol named in EXPORTS (mangled names,
# separated by semicolons).
#   cmake -DOBJDUMP=... -DFILE=... "-DEXPORTS=a;b" -P check_exports.cmake
cmake_minimum_required(VERSION 3.20)
execute_process(COMMAND ${OBJDUMP} -p ${FILE} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${FILE}")
endif()
string(FIND "${dump}" "[Ordinal/Name Pointer] Table" start)
if(start EQUAL -1)
  message(FATAL_ERROR "${FILE} exports nothing")
endif()
string(SUBSTRING "${dump}" ${start} -1 table)
foreach(symbol IN LISTS EXPORTS)
  if(NOT table MATCHES "\\] ${symbol}[\r\n]")
    message(FATAL_ERROR "${FILE} does not export ${symbol}")
  endif()
endforeach()
