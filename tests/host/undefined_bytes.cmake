# SPDX-License-Identifier: MIT
# A document in Windows-1252 read as ISO-8859-1: each conversion keeps its
# output and exit status 0, writes U+FFFD for the four undefined bytes and
# says so in one warning line that names CP1252; read as CP1252 it says
# nothing.  A batch report gives the count of each file.
#   cmake -DGEN=<wmcgen> -DWM=<wordmarc> -DSRC=<cp1252.src> -DLETTER=<letter.wmc>
#         -DOUT=<scratch dir> -P undefined_bytes.cmake
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
set(doc ${OUT}/cp1252.wmc)
execute_process(COMMAND ${GEN} ${SRC} ${doc} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "wmcgen failed")
endif()

set(warning "^wordmarc: warning: [^\n]*cp1252\\.wmc: 4 bytes undefined in ISO-8859-1, shown as U\\+FFFD; they read as text with --encoding CP1252\n$")
set(replacement "�")  # U+FFFD
# command|warn or quiet|U+FFFD characters in the output
set(cases
  "text|warn|4"
  "html|warn|4"
  "text --encoding CP1252|quiet|0"
  "text --encoding cp1252|quiet|0")
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" fields "${c}")
  list(POP_BACK fields wantReplacements)
  list(POP_BACK fields mode)
  set(shown "${fields}")
  separate_arguments(args UNIX_COMMAND "${fields}")
  execute_process(COMMAND ${WM} ${args} ${doc} RESULT_VARIABLE status OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${shown}: exit status ${status}\n${err}")
  endif()
  if(mode STREQUAL "quiet")
    if(NOT err STREQUAL "")
      message(FATAL_ERROR "${shown}: a warning where none is due:\n${err}")
    endif()
  elseif(NOT err MATCHES "${warning}")
    message(FATAL_ERROR "${shown}: stderr is not the one warning line:\n${err}")
  endif()
  if(NOT out MATCHES "it cost")
    message(FATAL_ERROR "${shown}: the text is not in the output:\n${out}")
  endif()
  string(REGEX MATCHALL "${replacement}" found "${out}")
  list(LENGTH found got)
  if(NOT got EQUAL wantReplacements)
    message(FATAL_ERROR "${shown}: ${got} U+FFFD in the output, expected ${wantReplacements}")
  endif()
endforeach()

# The editable formats warn alike, standard input included: the count is
# made from the same file object the package was read from.
set(stdinWarning "^wordmarc: warning: standard input: 4 bytes undefined in ISO-8859-1, shown as U\\+FFFD; they read as text with --encoding CP1252\n$")
foreach(c "odt|${doc}|${warning}" "epub|${doc}|${warning}" "odt|-|${stdinWarning}")
  string(REPLACE "|" ";" fields "${c}")
  list(GET fields 0 format)
  list(GET fields 1 input)
  list(GET fields 2 want)
  execute_process(COMMAND ${WM} ${format} ${input} -o ${OUT}/editable.${format}
    INPUT_FILE ${doc} RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT EXISTS ${OUT}/editable.${format})
    message(FATAL_ERROR "${format} ${input}: exit status ${status}, no package\n${err}")
  endif()
  if(NOT err MATCHES "${want}")
    message(FATAL_ERROR "${format} ${input}: stderr is not the one warning line:\n${err}")
  endif()
  file(REMOVE ${OUT}/editable.${format})
endforeach()

# In a batch: the warning once for the file, the count in its report line,
# 0 for a file without undefined bytes.
execute_process(COMMAND ${WM} text ${doc} ${LETTER} --output-dir ${OUT}/batch
    --report ${OUT}/report.jsonl -j 2
  WORKING_DIRECTORY ${OUT} RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "batch: exit status ${status}\n${err}")
endif()
string(REGEX MATCHALL "bytes undefined" warnings "${err}")
list(LENGTH warnings got)
if(NOT got EQUAL 1)
  message(FATAL_ERROR "batch: ${got} warnings, expected 1:\n${err}")
endif()
file(STRINGS ${OUT}/report.jsonl lines)
set(seen 0)
foreach(line IN LISTS lines)
  if(line MATCHES "cp1252\\.wmc\"")
    set(want 4)
  else()
    set(want 0)
  endif()
  if(NOT line MATCHES "\"status\":\"converted\"" OR NOT line MATCHES "\"unmapped_bytes\":${want},")
    message(FATAL_ERROR "batch: want converted with unmapped_bytes ${want}:\n${line}")
  endif()
  math(EXPR seen "${seen} + 1")
endforeach()
if(NOT seen EQUAL 2)
  message(FATAL_ERROR "batch: ${seen} report lines, expected 2")
endif()
