# SPDX-License-Identifier: MIT
# Runs HOST with LIBRARY and DOCUMENT and compares what it prints, line for
# line, with the file EXPECTED.
execute_process(
  COMMAND ${HOST} ${LIBRARY} ${DOCUMENT}
  OUTPUT_VARIABLE actual
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "host exited with ${status}\n${errors}\noutput:\n${actual}")
endif()
file(READ ${EXPECTED} expected)
if(NOT actual STREQUAL expected)
  string(REPLACE "\n" ";" actual_lines "${actual}")
  string(REPLACE "\n" ";" expected_lines "${expected}")
  list(LENGTH actual_lines actual_count)
  list(LENGTH expected_lines expected_count)
  set(report "")
  math(EXPR last "${actual_count} > ${expected_count} ? ${actual_count} : ${expected_count}")
  math(EXPR last "${last} - 1")
  foreach(i RANGE ${last})
    set(a "(none)")
    set(e "(none)")
    if(i LESS actual_count)
      list(GET actual_lines ${i} a)
    endif()
    if(i LESS expected_count)
      list(GET expected_lines ${i} e)
    endif()
    if(a STREQUAL e)
      string(APPEND report "    ${a}\n")
    else()
      math(EXPR n "${i} + 1")
      string(APPEND report "  line ${n}: expected '${e}', got '${a}'\n")
    endif()
  endforeach()
  message(FATAL_ERROR "trace differs from ${EXPECTED}:\n${report}")
endif()
