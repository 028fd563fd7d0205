# SPDX-License-Identifier: MIT
# Cuts the usage example out of a header's opening comment (the lines
# indented by three spaces after " * ") and writes it as the body of a
# function, with the headers it needs, to OUTPUT.  A header without such an
# example is an error, so that the check cannot pass on nothing.
#   cmake -DHEADER=revenge.h -DOUTPUT=example.cpp -P header_example.cmake
file(STRINGS ${HEADER} lines)
set(body "")
set(in_comment OFF)
foreach(line IN LISTS lines)
  # The opening comment starts on a line of its own (the licence line
  # before it is a comment too).
  if(NOT in_comment)
    if(line STREQUAL "/*")
      set(in_comment ON)
    endif()
    continue()
  endif()
  if(line MATCHES "\\*/")
    break()
  endif()
  if(line MATCHES "^ \\*   (.*)$")
    string(APPEND body "    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
if(body STREQUAL "")
  message(FATAL_ERROR "${HEADER} has no example in its opening comment")
endif()
file(WRITE ${OUTPUT}.new
  "// The example of ${HEADER}'s opening comment, generated; it must compile.\n"
  "#include <libodfgen/libodfgen.hxx>\n#include <wordmarc/revenge.h>\n\n"
  "void HeaderExample();\nvoid HeaderExample() {\n${body}}\n")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
