# SPDX-License-Identifier: MIT
# The interpreter the Python package is installed for and tested with, and
# the option that builds it.
#
# WORDMARC_PYTHON_EXECUTABLE is the first interpreter, of the one on the
# PATH and Debian's /usr/bin/python3, that imports cffi (and pytest, when
# the tests are built): a python3 of its own on the PATH (pyenv, a
# virtualenv) may lack the Debian modules the package and its tests use.
# WORDMARC_PYTHON defaults to ON when one imports cffi.
find_package(Python3 COMPONENTS Interpreter QUIET)
if(NOT WORDMARC_PYTHON_EXECUTABLE)
  set(wordmarc_python_candidates)
  foreach(candidate IN ITEMS "${Python3_EXECUTABLE}" /usr/bin/python3)
    if(candidate AND EXISTS "${candidate}")
      list(APPEND wordmarc_python_candidates "${candidate}")
    endif()
  endforeach()
  set(wordmarc_python_wants "import cffi")
  if(WORDMARC_BUILD_TESTS)
    set(wordmarc_python_wants "import cffi, pytest")
  endif()
  set(wordmarc_python_found "")
  foreach(wants IN ITEMS "${wordmarc_python_wants}" "import cffi")
    foreach(candidate IN LISTS wordmarc_python_candidates)
      execute_process(COMMAND ${candidate} -c "${wants}" RESULT_VARIABLE imported
        OUTPUT_QUIET ERROR_QUIET)
      if(imported EQUAL 0)
        set(wordmarc_python_found "${candidate}")
        break()
      endif()
    endforeach()
    if(wordmarc_python_found)
      break()
    endif()
  endforeach()
  if(wordmarc_python_found)
    set(WORDMARC_PYTHON_EXECUTABLE "${wordmarc_python_found}" CACHE FILEPATH
      "The Python interpreter the wordmarc package is installed for and tested with")
  elseif(wordmarc_python_candidates)
    list(GET wordmarc_python_candidates 0 wordmarc_python_first)
    set(WORDMARC_PYTHON_EXECUTABLE "${wordmarc_python_first}")
  endif()
endif()

# The package is a client of libwordmarc-convert, which the tool's part builds.
set(wordmarc_python_default OFF)
if(WORDMARC_PYTHON_EXECUTABLE AND WORDMARC_BUILD_HOST)
  execute_process(COMMAND ${WORDMARC_PYTHON_EXECUTABLE} -c "import cffi"
    RESULT_VARIABLE imported OUTPUT_QUIET ERROR_QUIET)
  if(imported EQUAL 0)
    set(wordmarc_python_default ON)
  endif()
endif()
option(WORDMARC_PYTHON "Install the Python package wordmarc (needs python3, python3-cffi)"
  ${wordmarc_python_default})

if(WORDMARC_PYTHON)
  if(NOT WORDMARC_BUILD_HOST)
    message(FATAL_ERROR "WORDMARC_PYTHON needs libwordmarc-convert, which WORDMARC_BUILD_HOST "
      "builds: configure with -DWORDMARC_BUILD_HOST=ON, or -DWORDMARC_PYTHON=OFF")
  endif()
  if(NOT WORDMARC_PYTHON_EXECUTABLE)
    wordmarc_require(Python3 COMPONENTS Interpreter OPTION WORDMARC_PYTHON DEBIAN python3)
  endif()
  wordmarc_require_python_module(cffi OPTION WORDMARC_PYTHON DEBIAN python3-cffi)
  if(WORDMARC_BUILD_TESTS)
    wordmarc_require_python_module(pytest OPTION WORDMARC_BUILD_TESTS DEBIAN python3-pytest)
  endif()
  # Where the package goes under the prefix: Debian's python3/dist-packages
  # for Debian's interpreter, else the interpreter's own site-packages.
  if(NOT WORDMARC_PYTHON_DIR)
    execute_process(COMMAND ${WORDMARC_PYTHON_EXECUTABLE} -c [=[
import sysconfig
scheme = "deb_system" if "deb_system" in sysconfig.get_scheme_names() else "posix_prefix"
print(sysconfig.get_path("purelib", scheme, vars={"base": "", "platbase": ""}).lstrip("/"))
]=] OUTPUT_VARIABLE wordmarc_python_dir OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE done)
    if(NOT done EQUAL 0 OR NOT wordmarc_python_dir)
      message(FATAL_ERROR "WORDMARC_PYTHON is ON but ${WORDMARC_PYTHON_EXECUTABLE} does not say "
        "where its packages go: set WORDMARC_PYTHON_DIR")
    endif()
    set(WORDMARC_PYTHON_DIR "${wordmarc_python_dir}" CACHE PATH
      "Where the Python package goes, relative to the prefix (or absolute)")
  endif()
endif()
