# SPDX-License-Identifier: MIT
# Fails when a program's RPATH or RUNPATH has an empty entry, which the
# dynamic linker reads as the current directory: libraries would then be
# loaded from wherever the program is run.
#   cmake -DPROGRAM=<file> -P check_runpath.cmake
execute_process(COMMAND readelf -d "${PROGRAM}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "readelf failed on ${PROGRAM}")
endif()
string(REGEX MATCHALL "(RPATH|RUNPATH)\\) +Library r[a-z]*path: \\[[^]\n]*\\]" entries "${dynamic}")
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "^.*\\[(.*)\\]$" "\\1" path "${entry}")
  if(path STREQUAL "" OR path MATCHES "^:|::|:$")
    message(FATAL_ERROR "${PROGRAM} searches the current directory: [${path}]")
  endif()
endforeach()
