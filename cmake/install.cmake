# What `cmake --install` puts where, the CMake package and pkg-config files
# of the libraries, and the release tarball that CPack makes (`cpack -G TGZ`,
# from the default static build). The Debian packages come from debian/.
include(CMakePackageConfigHelpers)

# Debian wants manual pages compressed; man reads them either way. -n keeps
# the name and time out of the file, so the bytes depend on the page alone.
set(QUORVALINE_MANUAL_PAGE ${PROJECT_BINARY_DIR}/quorvaline.1.gz)
add_custom_command(OUTPUT ${QUORVALINE_MANUAL_PAGE}
  COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/docs/quorvaline.1 > ${QUORVALINE_MANUAL_PAGE}
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/quorvaline.1 VERBATIM)
add_custom_target(manual_page DEPENDS ${QUORVALINE_MANUAL_PAGE})
add_dependencies(quorvaline manual_page)

# quorvaline_install_program(COMPONENT ZSH_COMPONENT [EXCLUDE_FROM_ALL])
#
# The program, its manual page and its completions. Installed once for an
# install, with zsh's completion apart (zsh looks in site-functions below
# its own prefix and in /usr/local, but Debian's zsh takes a package's
# completions from vendor-completions, where debian/rules moves it), and once more,
# whole, for the tarball: CPack archives a component at a time and would
# list a folder that two components share once for each.
function(quorvaline_install_program component zshComponent)
  install(TARGETS quorvaline RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component}
          ${ARGN})
  install(FILES ${QUORVALINE_MANUAL_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT ${component} ${ARGN})
  install(FILES cmd/quorvaline/completion.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
          RENAME quorvaline COMPONENT ${component} ${ARGN})
  install(FILES cmd/quorvaline/completion.fish
          DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d
          RENAME quorvaline.fish COMPONENT ${component} ${ARGN})
  install(FILES cmd/quorvaline/completion.zsh DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/site-functions
          RENAME _quorvaline COMPONENT ${zshComponent} ${ARGN})
endfunction()
quorvaline_install_program(runtime zsh)
quorvaline_install_program(tarball tarball EXCLUDE_FROM_ALL)
install(FILES LICENSE README.md docs/format.md docs/library.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT documentation)

install(TARGETS engine quorvaline_static EXPORT quorvalineTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
        PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quorvaline COMPONENT development)
install(TARGETS quorvaline_shared EXPORT quorvalineTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library
                NAMELINK_COMPONENT development
        PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quorvaline COMPONENT development)
set(QUORVALINE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/quorvaline)
install(EXPORT quorvalineTargets NAMESPACE quorvaline:: DESTINATION ${QUORVALINE_CMAKE_DIR}
        COMPONENT development)
configure_package_config_file(cmake/quorvalineConfig.cmake.in
  ${PROJECT_BINARY_DIR}/quorvalineConfig.cmake INSTALL_DESTINATION ${QUORVALINE_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/quorvalineConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/quorvalineConfig.cmake
              ${PROJECT_BINARY_DIR}/quorvalineConfigVersion.cmake
        DESTINATION ${QUORVALINE_CMAKE_DIR} COMPONENT development)
# The pkg-config files find their prefix from where they lie, so an
# installed tree can be moved: quorvaline for C, quorvaline-engine for C++.
file(RELATIVE_PATH QUORVALINE_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
foreach(name quorvaline quorvaline-engine)
  configure_file(cmake/${name}.pc.in ${PROJECT_BINARY_DIR}/${name}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${name}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
          COMPONENT development)
endforeach()

# Only the tarball takes these: its top-level LICENSE and README.md.
install(FILES LICENSE README.md DESTINATION . COMPONENT tarball EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME quorvaline)
set(CPACK_PACKAGE_VENDOR "The quorvaline developers")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_STRIP_FILES ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
configure_file(cmake/package.cmake.in ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake.in @ONLY)
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake
     INPUT ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake.in)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake)
include(CPack)
