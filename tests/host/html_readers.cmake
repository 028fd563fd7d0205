# SPDX-License-Identifier: MIT
# What other readers make of the HTML pages: tidy finds no errors in any
# example, and pandoc's Markdown of the letter keeps its bold, its italics
# and its paragraph breaks.
#
#   cmake -DWM=<tool> -DEX=<examples> -DOUT=<dir> [-DTIDY=<tidy>] [-DPANDOC=<pandoc>]
#         -P html_readers.cmake
foreach(ex letter table report)
  execute_process(COMMAND ${WM} html ${EX}/${ex}.wmc -o ${OUT}/${ex}.readers.html
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "html ${ex} failed with ${status}")
  endif()
  if(TIDY)
    execute_process(COMMAND ${TIDY} -errors -q ${OUT}/${ex}.readers.html
      RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    # tidy exits 1 for warnings and 2 for errors; -errors prints only errors.
    if(status GREATER 1 OR NOT "${out}${err}" STREQUAL "")
      message(FATAL_ERROR "tidy on ${ex}.html: status ${status}\n${out}${err}")
    endif()
  endif()
endforeach()
if(PANDOC)
  execute_process(COMMAND ${PANDOC} -f html -t markdown ${OUT}/letter.readers.html
    RESULT_VARIABLE status OUTPUT_VARIABLE md ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "pandoc failed with ${status}: ${err}")
  endif()
  string(REPLACE "\n" " " flat "${md}")
  foreach(want "I am \\*\\*delighted\\*\\* to" "the \\*n\\*ew account"
      "Dear Ms Fenwick, *\n\nThank you" "delivery\\. *\n\nYours sincerely,")
    if(want MATCHES "\n")
      set(text "${md}")
    else()
      set(text "${flat}")
    endif()
    if(NOT text MATCHES "${want}")
      message(FATAL_ERROR "pandoc's Markdown of the letter lacks '${want}':\n${md}")
    endif()
  endforeach()
endif()
