# Fails unless FILE exports every symbol named in EXPORTS (mangled names,
# separated by semicolons) and nothing else: nothing private leaves the DLL.
# The base-object variants (C2, D2) of a listed constructor or destructor
# (C1, D1) come with it.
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
# The table ends at its first blank line; the relocations after it have rows
# of the same shape ("[ 12] DIR64").
string(FIND "${table}" "\n\n" end)
if(NOT end EQUAL -1)
  math(EXPR length "${end} + 1")
  string(SUBSTRING "${table}" 0 ${length} table)
endif()
foreach(symbol IN LISTS EXPORTS)
  if(NOT table MATCHES "\\] ${symbol}[\r\n]")
    message(FATAL_ERROR "${FILE} does not export ${symbol}")
  endif()
endforeach()
# The table's rows: "[ ordinal] name".
string(REGEX MATCHALL "\\[ *[0-9]+\\] [A-Za-z0-9_@?$]+" exported "${table}")
foreach(entry IN LISTS exported)
  string(REGEX REPLACE "^\\[ *[0-9]+\\] " "" symbol "${entry}")
  string(REGEX REPLACE "([CD])2(E)" "\\11\\2" complete "${symbol}")
  if(NOT symbol IN_LIST EXPORTS AND NOT complete IN_LIST EXPORTS)
    message(FATAL_ERROR "${FILE} exports ${symbol}, which no header declares")
  endif()
endforeach()
