# SPDX-License-Identifier: MIT
# The generator makes exactly the checked-in document from its source.
execute_process(COMMAND ${GEN} ${SRC} ${OUT} RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "wmcgen failed: ${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${WMC} RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "${WMC} is not what wmcgen makes of ${SRC}; regenerate it")
endif()
