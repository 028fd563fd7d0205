# SPDX-License-Identifier: MIT
# Each part of the build that is on finds what it needs through these, so
# that a missing dependency stops the configure with one line naming the
# Debian package to install and the option that turns the part off.  The
# packages are those of scripts/deps.txt, which a test holds these calls to.

# wordmarc_require(<find_package arguments>... OPTION <option> DEBIAN <package>)
macro(wordmarc_require)
  cmake_parse_arguments(_wr "" "OPTION;DEBIAN" "" ${ARGN})
  list(GET _wr_UNPARSED_ARGUMENTS 0 _wr_name)
  find_package(${_wr_UNPARSED_ARGUMENTS} QUIET)
  if(NOT ${_wr_name}_FOUND)
    wordmarc_missing(${_wr_OPTION} ${_wr_name} ${_wr_DEBIAN})
  endif()
endmacro()

# wordmarc_require_module(<prefix> <pkg-config module> OPTION <option> DEBIAN <package>)
#
# The same for a pkg-config module; gives the imported target
# PkgConfig::<prefix> and pkg-config's <prefix>_* variables.
macro(wordmarc_require_module prefix module)
  cmake_parse_arguments(_wr "" "OPTION;DEBIAN" "" ${ARGN})
  find_package(PkgConfig QUIET)
  if(NOT PkgConfig_FOUND)
    wordmarc_missing(${_wr_OPTION} pkg-config pkgconf)
  endif()
  pkg_check_modules(${prefix} QUIET IMPORTED_TARGET GLOBAL ${module})
  if(NOT ${prefix}_FOUND)
    wordmarc_missing(${_wr_OPTION} ${module} ${_wr_DEBIAN})
  endif()
endmacro()

# wordmarc_require_program(<variable> <program> OPTION <option> DEBIAN <package>)
#
# The same for a program the build runs.
function(wordmarc_require_program variable program)
  cmake_parse_arguments(_wr "" "OPTION;DEBIAN" "" ${ARGN})
  find_program(${variable} ${program})
  if(NOT ${variable})
    wordmarc_missing(${_wr_OPTION} ${program} ${_wr_DEBIAN})
  endif()
endfunction()

# wordmarc_missing(<option> <what> <package>): the one line, and the stop.
function(wordmarc_missing option what package)
  message(FATAL_ERROR "${option} is ON but ${what} is missing: install the "
    "Debian package ${package}, or configure with -D${option}=OFF")
endfunction()

# wordmarc_require_python_module(<module> OPTION <option> DEBIAN <package>)
#
# The same for a module that WORDMARC_PYTHON_EXECUTABLE must import.
function(wordmarc_require_python_module module)
  cmake_parse_arguments(_wr "" "OPTION;DEBIAN" "" ${ARGN})
  execute_process(COMMAND ${WORDMARC_PYTHON_EXECUTABLE} -c "import ${module}"
    RESULT_VARIABLE imported OUTPUT_QUIET ERROR_QUIET)
  if(NOT imported EQUAL 0)
    wordmarc_missing(${_wr_OPTION} "the Python module ${module} (for ${WORDMARC_PYTHON_EXECUTABLE})"
      ${_wr_DEBIAN})
  endif()
endfunction()
