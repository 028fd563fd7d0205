# SPDX-License-Identifier: MIT
# The media type's data files as the desktop and file(1) read them:
#
#   cmake -DTOOL=file|gio -DPROGRAM=<path> [-DUPDATE=<update-mime-database>]
#         -DDATA=<data dir> -DEX=<examples> -DOTHER=<a file of another type>
#         -DOUT=<scratch dir> -P media_type.cmake
#
# Every example, and one copied without its extension, must come out as
# application/x-wordmarc; the other file must not.
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
file(COPY_FILE "${EX}/letter.wmc" "${OUT}/letter-without-extension")
set(wordmarc "${EX}/letter.wmc" "${EX}/table.wmc" "${EX}/report.wmc"
  "${OUT}/letter-without-extension")

if(TOOL STREQUAL "gio")
  # A private XDG_DATA_HOME holding only this package's type.
  file(MAKE_DIRECTORY "${OUT}/share/mime/packages")
  file(COPY_FILE "${DATA}/wordmarc.xml" "${OUT}/share/mime/packages/wordmarc.xml")
  execute_process(COMMAND "${UPDATE}" "${OUT}/share/mime" RESULT_VARIABLE status
    OUTPUT_QUIET ERROR_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "update-mime-database failed: ${status}")
  endif()
  set(ENV{XDG_DATA_HOME} "${OUT}/share")
endif()

function(type_of path result)
  if(TOOL STREQUAL "gio")
    execute_process(COMMAND "${PROGRAM}" info -a standard::content-type "${path}"
      OUTPUT_VARIABLE out RESULT_VARIABLE status)
    string(REGEX MATCH "content-type: ([^\n]*)" _ "${out}")
  else()
    execute_process(COMMAND "${PROGRAM}" --brief --mime-type -m "${DATA}/wordmarc.magic" "${path}"
      OUTPUT_VARIABLE out RESULT_VARIABLE status)
    string(REGEX MATCH "([^\n]*)" _ "${out}")
  endif()
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${TOOL} failed on ${path}: ${status}")
  endif()
  set(${result} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

foreach(path IN LISTS wordmarc)
  type_of("${path}" type)
  if(NOT type STREQUAL "application/x-wordmarc")
    message(FATAL_ERROR "${TOOL}: ${path} is '${type}', not application/x-wordmarc")
  endif()
endforeach()
type_of("${OTHER}" type)
if(type STREQUAL "application/x-wordmarc")
  message(FATAL_ERROR "${TOOL}: ${OTHER} taken for WordMARC")
endif()
