# SPDX-License-Identifier: MIT
# Fails unless the newest entry of debian/changelog carries the version the
# header gives (the project's version), so that the packages are never built
# with a version the library does not report.
#   cmake -DCHANGELOG=<debian/changelog> -DVERSION=<x.y.z> -P check_package_version.cmake
file(STRINGS "${CHANGELOG}" first LIMIT_COUNT 1)
if(NOT first MATCHES "^wordmarc \\(([0-9.]+)([-~+][^)]*)?\\)")
  message(FATAL_ERROR "${CHANGELOG}: cannot read the version from: ${first}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "${CHANGELOG} is at ${CMAKE_MATCH_1}, the header at ${VERSION}")
endif()
