# SPDX-License-Identifier: MIT
# The librevenge target: libwordmarc-revenge's sources compiled here with
# coverage, over the filter compiled the same way.
if(TARGET wordmarc_revenge_objects)
  get_target_property(revenge_sources wordmarc_revenge_objects SOURCES)
  get_target_property(revenge_dir wordmarc_revenge_objects SOURCE_DIR)
  list(TRANSFORM revenge_sources PREPEND "${revenge_dir}/")
  # The conversion room's shared parts (the detector, the driver) are compiled here too.
  add_executable(fuzz_revenge fuzz_revenge.cpp ${revenge_sources} ${convert_shared_sources}
    ${PROJECT_SOURCE_DIR}/tests/support/revenge_recorder.cpp)
  target_include_directories(fuzz_revenge PRIVATE ${PROJECT_SOURCE_DIR})
  get_target_property(revenge_version wordmarc_revenge VERSION)
  target_compile_definitions(fuzz_revenge PRIVATE WORDMARC_REVENGE_VERSION="${revenge_version}")
  target_compile_options(fuzz_revenge PRIVATE ${WORDMARC_FUZZ_FLAGS} -fsanitize=fuzzer)
  target_link_options(fuzz_revenge PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_revenge PRIVATE wordmarc_fuzz_filter
    PkgConfig::WORDMARC_LIBREVENGE PkgConfig::WORDMARC_LIBREVENGE_STREAM)
endif()
