# SPDX-License-Identifier: MIT
# Runs one command and checks its exit status, and optionally its standard
# output against a file and its standard error against a pattern.
#
#   cmake -DCMD=<arguments separated by |> -DSTATUS=<n> [-DEXPECT=<file>] [-DERROR=<regex>]
#         [-DNO_STDERR=1] [-DABSENT=<file>] [-DOUTPUT=<file to compare with EXPECT>]
#         [-DSTDOUT_FILE=<file standard output goes to>] [-DSTDOUT_MATCH=<regex>]
#         [-DWORKDIR=<directory>]
#         -P run_case.cmake
string(REPLACE "|" ";" CMD "${CMD}")
if(NOT DEFINED WORKDIR)
  set(WORKDIR "${CMAKE_CURRENT_BINARY_DIR}")
endif()
if(ABSENT)
  file(REMOVE "${ABSENT}")
endif()
if(DEFINED STDOUT_FILE)
  execute_process(COMMAND ${CMD}
    RESULT_VARIABLE status
    OUTPUT_FILE "${STDOUT_FILE}"
    WORKING_DIRECTORY "${WORKDIR}"
    ERROR_VARIABLE err
    TIMEOUT 60)
else()
  execute_process(COMMAND ${CMD}
    RESULT_VARIABLE status
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err
    WORKING_DIRECTORY "${WORKDIR}"
    TIMEOUT 60)
endif()
if(NOT "${status}" STREQUAL "${STATUS}")
  message(FATAL_ERROR "exit status ${status}, expected ${STATUS}\nstderr: ${err}")
endif()
if(DEFINED EXPECT)
  if(DEFINED OUTPUT)
    file(READ "${OUTPUT}" out)
  endif()
  file(READ "${EXPECT}" want)
  if(NOT out STREQUAL want)
    string(LENGTH "${out}" got_len)
    string(LENGTH "${want}" want_len)
    file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/last-mismatch.out" "${out}")
    message(FATAL_ERROR "output differs from ${EXPECT} (${got_len} bytes, expected "
      "${want_len}); what came is in ${CMAKE_CURRENT_BINARY_DIR}/last-mismatch.out")
  endif()
endif()
if(DEFINED STDOUT_MATCH AND NOT out MATCHES "${STDOUT_MATCH}")
  message(FATAL_ERROR "stdout does not match '${STDOUT_MATCH}':\n${out}")
endif()
if(DEFINED ERROR)
  if(NOT err MATCHES "${ERROR}")
    message(FATAL_ERROR "stderr does not match '${ERROR}':\n${err}")
  endif()
  # Every error is one line.
  string(REGEX MATCHALL "\n" lines "${err}")
  list(LENGTH lines count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one line on stderr, got ${count}:\n${err}")
  endif()
endif()
if(NO_STDERR AND NOT err STREQUAL "")
  message(FATAL_ERROR "unexpected stderr:\n${err}")
endif()
if(ABSENT AND EXISTS "${ABSENT}")
  message(FATAL_ERROR "${ABSENT} exists after a failed run")
endif()
