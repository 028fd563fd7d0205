# SPDX-License-Identifier: MIT
# wordmarc_require(OPTION <option> DEBIAN <package> <find_package arguments>...)
#
# Finds a dependency of an optional part of the build.  When the part is on
# but the dependency is missing, configuring stops with one line that names
# the Debian package to install and the option that turns the part off.
macro(wordmarc_require)
  cmake_parse_arguments(_wr "" "OPTION;DEBIAN" "" ${ARGN})
  list(GET _wr_UNPARSED_ARGUMENTS 0 _wr_name)
  find_package(${_wr_UNPARSED_ARGUMENTS} QUIET)
  if(NOT ${_wr_name}_FOUND)
    message(FATAL_ERROR "${_wr_OPTION} is ON but ${_wr_name} is missing: install the "
      "Debian package ${_wr_DEBIAN}, or configure with -D${_wr_OPTION}=OFF")
  endif()
endmacro()

# wordmarc_require_program(<variable> <program> OPTION <option> DEBIAN <package>)
#
# The same for a program the build runs.
function(wordmarc_require_program variable program)
  cmake_parse_arguments(_wr "" "OPTION;DEBIAN" "" ${ARGN})
  find_program(${variable} ${program})
  if(NOT ${variable})
    message(FATAL_ERROR "${_wr_OPTION} is ON but ${program} is missing: install the "
      "Debian package ${_wr_DEBIAN}, or configure with -D${_wr_OPTION}=OFF")
  endif()
endfunction()
