# SPDX-License-Identifier: MIT
# Installing wordmarc's libraries so that consumers find them with
# pkg-config and with find_package(wordmarc).
#
# wordmarc_install_library(<target>
#   COMPONENT <name>          component of the CMake package (the filter is "core")
#   [EXPORT_NAME <name>]      imported target wordmarc::<name> (default: <target>)
#   [HEADERS <file>...]       public headers, installed under include/wordmarc
#   [PKGCONFIG <name>         writes <name>.pc for the target
#    DESCRIPTION <text>
#    [PC_REQUIRES <module>...] [PC_REQUIRES_PRIVATE <module>...]
#    [PC_LIBS_PRIVATE <flag>...]]
#   [CONFIG_DEPENDENCIES <arguments>...]
#   [CONFIG_CODE <line>...])
#
# Installs the target into the component's export set, its headers, and its
# .pc file.  Each CONFIG_DEPENDENCIES entry is the argument list of one
# find_dependency() call that the package makes before it loads the
# component's targets, for instance "PkgConfig"; each CONFIG_CODE line is
# written as it stands after them, for what find_dependency cannot do (a
# pkg-config module as an imported target).  Call it once per library;
# several libraries may share a component.  wordmarc_install_package(), called
# once at the end of the top-level CMakeLists.txt, then writes the export sets
# and the package's configuration files.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(WORDMARC_CMAKE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/wordmarc)
set(WORDMARC_PC_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/wordmarc.pc.in)
set(WORDMARC_CONFIG_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/wordmarcConfig.cmake.in)

function(wordmarc_install_library target)
  cmake_parse_arguments(L "" "COMPONENT;EXPORT_NAME;PKGCONFIG;DESCRIPTION"
    "HEADERS;PC_REQUIRES;PC_REQUIRES_PRIVATE;PC_LIBS_PRIVATE;CONFIG_DEPENDENCIES;CONFIG_CODE"
    ${ARGN})
  if(NOT L_COMPONENT)
    message(FATAL_ERROR "wordmarc_install_library(${target}): COMPONENT is required")
  endif()
  if(L_EXPORT_NAME)
    set_target_properties(${target} PROPERTIES EXPORT_NAME ${L_EXPORT_NAME})
  endif()

  install(TARGETS ${target} EXPORT wordmarc-${L_COMPONENT}-targets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  if(L_HEADERS)
    install(FILES ${L_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/wordmarc)
  endif()

  set_property(GLOBAL APPEND PROPERTY WORDMARC_COMPONENTS ${L_COMPONENT})
  if(L_CONFIG_DEPENDENCIES)
    set_property(GLOBAL APPEND PROPERTY WORDMARC_${L_COMPONENT}_DEPENDENCIES
      ${L_CONFIG_DEPENDENCIES})
  endif()
  if(L_CONFIG_CODE)
    set_property(GLOBAL APPEND PROPERTY WORDMARC_${L_COMPONENT}_CODE ${L_CONFIG_CODE})
  endif()

  if(L_PKGCONFIG)
    _wordmarc_install_pkgconfig(${target} ${L_PKGCONFIG} "${L_DESCRIPTION}"
      "${L_PC_REQUIRES}" "${L_PC_REQUIRES_PRIVATE}" "${L_PC_LIBS_PRIVATE}")
  endif()
endfunction()

# Writes <name>.pc.  Its prefix is the one installed into, which
# `cmake --install --prefix` may change after configuring: the file is
# therefore finished at install time.
function(_wordmarc_install_pkgconfig target name description requires requires_private libs_private)
  foreach(dir LIBDIR INCLUDEDIR)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
      set(WORDMARC_PC_${dir} "${CMAKE_INSTALL_${dir}}")
    else()
      set(WORDMARC_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
    endif()
  endforeach()
  # Left for the install step to fill in.
  set(WORDMARC_PC_PREFIX "@WORDMARC_INSTALL_PREFIX@")
  set(WORDMARC_PC_NAME ${name})
  set(WORDMARC_PC_DESCRIPTION "${description}")
  list(JOIN requires ", " WORDMARC_PC_REQUIRES)
  list(JOIN requires_private ", " WORDMARC_PC_REQUIRES_PRIVATE)
  list(JOIN libs_private " " WORDMARC_PC_LIBS_PRIVATE)
  get_target_property(libname ${target} OUTPUT_NAME)
  if(NOT libname)
    set(libname ${target})
  endif()
  set(WORDMARC_PC_LIBNAME ${libname})

  set(staged ${CMAKE_CURRENT_BINARY_DIR}/pkgconfig/${name}.pc.in)
  configure_file(${WORDMARC_PC_TEMPLATE} ${staged} @ONLY)
  # The finished file is made in a folder of its own for each destination,
  # so that installs of one build into two places at once (the tests do)
  # never write over the file that the other is copying.
  install(CODE "
    set(WORDMARC_INSTALL_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
    string(MD5 wordmarc_pc_place \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    set(wordmarc_pc \"${CMAKE_CURRENT_BINARY_DIR}/pkgconfig/\${wordmarc_pc_place}/${name}.pc\")
    configure_file(\"${staged}\" \"\${wordmarc_pc}\" @ONLY)
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\"
      TYPE FILE FILES \"\${wordmarc_pc}\")")
endfunction()

# Writes every component's export set and the package's configuration and
# version files.
function(wordmarc_install_package)
  get_property(components GLOBAL PROPERTY WORDMARC_COMPONENTS)
  list(REMOVE_DUPLICATES components)
  foreach(component IN LISTS components)
    install(EXPORT wordmarc-${component}-targets NAMESPACE wordmarc::
      DESTINATION ${WORDMARC_CMAKE_INSTALL_DIR})
    get_property(dependencies GLOBAL PROPERTY WORDMARC_${component}_DEPENDENCIES)
    get_property(code GLOBAL PROPERTY WORDMARC_${component}_CODE)
    if(dependencies OR code)
      set(lines "include(CMakeFindDependencyMacro)\n")
      foreach(dependency IN LISTS dependencies)
        string(APPEND lines "find_dependency(${dependency})\n")
      endforeach()
      foreach(line IN LISTS code)
        string(APPEND lines "${line}\n")
      endforeach()
      set(file ${CMAKE_CURRENT_BINARY_DIR}/wordmarc-${component}-dependencies.cmake)
      file(WRITE ${file} "${lines}")
      install(FILES ${file} DESTINATION ${WORDMARC_CMAKE_INSTALL_DIR})
    endif()
  endforeach()

  configure_package_config_file(${WORDMARC_CONFIG_TEMPLATE}
    ${CMAKE_CURRENT_BINARY_DIR}/wordmarcConfig.cmake
    INSTALL_DESTINATION ${WORDMARC_CMAKE_INSTALL_DIR})
  write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/wordmarcConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/wordmarcConfig.cmake
    ${CMAKE_CURRENT_BINARY_DIR}/wordmarcConfigVersion.cmake
    DESTINATION ${WORDMARC_CMAKE_INSTALL_DIR})
endfunction()
