# SPDX-License-Identifier: MIT
# Batch conversion: good files converted, failures reported one line each
# without stopping the run, a summary, and a failing status.  Run in the
# source tree, so that each output lies at its input's path under OUT.
file(REMOVE_RECURSE ${OUT})
execute_process(
  COMMAND ${WM} text examples/letter.wmc examples/table.wmc ${PLAIN} ${OUT}-no-such.wmc
          examples/report.wmc examples/../examples/letter.wmc --output-dir ${OUT} -j 3
  WORKING_DIRECTORY ${EX}/..
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
if(NOT status EQUAL 1)
  message(FATAL_ERROR "status ${status}, expected 1\n${err}")
endif()
foreach(ex letter table report)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/examples/${ex}.txt
    ${EXP}/${ex}.txt RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "${OUT}/examples/${ex}.txt differs from ${EXP}/${ex}.txt")
  endif()
endforeach()
# The letter named a second time is the same file: skipped, not failed.
foreach(want "plain.txt: not a WordMARC document" "no-such.wmc: cannot open"
    "wordmarc: 3 of 6 files converted, 1 skipped, 2 failed")
  if(NOT err MATCHES "${want}")
    message(FATAL_ERROR "stderr lacks '${want}':\n${err}")
  endif()
endforeach()
# Not on a terminal: no progress bar.
if(err MATCHES "\r" OR err MATCHES "files  ")
  message(FATAL_ERROR "a progress bar without a terminal:\n${err}")
endif()
file(GLOB_RECURSE left ${OUT}/*plain*)
if(left)
  message(FATAL_ERROR "a failed file left output: ${left}")
endif()
# HTML batch of all good files: status 0.
execute_process(COMMAND ${WM} html examples/letter.wmc examples/table.wmc --output-dir ${OUT}
  WORKING_DIRECTORY ${EX}/.. RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT EXISTS ${OUT}/examples/table.html)
  message(FATAL_ERROR "html batch: status ${status}\n${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/examples/table.html
  ${EXP}/table.html RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "${OUT}/examples/table.html differs from ${EXP}/table.html")
endif()
