# SPDX-License-Identifier: MIT
# Tab stops at column 65535, an indent of 256 columns and 255 half-lines
# of spacing: the output stays within the stated bound, at most 260 bytes
# of text and 300 of HTML per input byte, plus 4096 (the page head for HTML),
# with text wrapped at the default width, at 1 column (every word on a line
# of its own) and not at all.
execute_process(COMMAND ${GEN} ${SRC} ${OUT}/bounds.wmc RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "wmcgen failed")
endif()
file(SIZE ${OUT}/bounds.wmc in)
foreach(run text text-1 text-0 html)
  string(REGEX REPLACE "-.*" "" format ${run})
  set(width)
  if(run MATCHES "-([0-9]+)$")
    set(width --width ${CMAKE_MATCH_1})
  endif()
  execute_process(COMMAND ${WM} ${format} ${OUT}/bounds.wmc ${width} -o ${OUT}/bounds.${format}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${format} failed with ${status}")
  endif()
  file(SIZE ${OUT}/bounds.${format} out)
  if(format STREQUAL "text")
    math(EXPR limit "260 * ${in} + 4096")
  else()
    math(EXPR limit "300 * ${in} + 4096")
  endif()
  if(out GREATER limit)
    message(FATAL_ERROR "${format}: ${out} bytes out of ${in} in, more than ${limit}")
  endif()
  # The widest line is the padding cap and a few characters.
  file(STRINGS ${OUT}/bounds.${format} lines)
  foreach(line IN LISTS lines)
    string(LENGTH "${line}" len)
    if(len GREATER 700)
      message(FATAL_ERROR "${format}: a line of ${len} characters")
    endif()
  endforeach()
endforeach()
