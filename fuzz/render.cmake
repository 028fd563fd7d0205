# SPDX-License-Identifier: MIT
# The render target: the conversion room's sources and the tool's (all but
# the command line) compiled here with coverage, over the filter compiled
# the same way.
find_package(Threads REQUIRED)
if(TARGET wordmarc_host)
  get_target_property(convert_sources wordmarc_convert_static SOURCES)
  get_target_property(convert_dir wordmarc_convert_static SOURCE_DIR)
  # The editable formats are the revenge target's concern.
  list(FILTER convert_sources EXCLUDE REGEX "^editable/")
  list(TRANSFORM convert_sources PREPEND "${convert_dir}/")
  get_target_property(host_sources wordmarc_host SOURCES)
  get_target_property(host_dir wordmarc_host SOURCE_DIR)
  list(TRANSFORM host_sources PREPEND "${host_dir}/")
  add_executable(fuzz_render fuzz_render.cpp ${host_sources} ${convert_sources})
  target_include_directories(fuzz_render PRIVATE ${PROJECT_SOURCE_DIR})
  # The host finds the shipped filter by these; the target links its own.
  target_compile_definitions(fuzz_render PRIVATE
    WORDMARC_FILTER_SONAME="" WORDMARC_NETTLE_SONAME="${WORDMARC_NETTLE_SONAME}")
  target_compile_options(fuzz_render PRIVATE ${WORDMARC_FUZZ_FLAGS} -fsanitize=fuzzer)
  target_link_options(fuzz_render PRIVATE -fsanitize=fuzzer)
  # The host's checksums come from nettle, loaded by its SONAME as in the
  # tool; its header is found here.
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(FUZZ_NETTLE REQUIRED nettle)
  target_include_directories(fuzz_render PRIVATE ${FUZZ_NETTLE_INCLUDE_DIRS})
  target_link_libraries(fuzz_render PRIVATE wordmarc_fuzz_filter ${CMAKE_DL_LIBS}
    Threads::Threads)
endif()
