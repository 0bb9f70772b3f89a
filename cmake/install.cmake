# What `cmake --install` puts where, the CMake package and pkg-config files
# of the libraries, and the packages CPack makes: the three .deb packages
# (`cpack -G DEB`, from a build with -DQUORVALINE_STATIC=OFF
# -DCMAKE_INSTALL_PREFIX=/usr) and the release tarball (`cpack -G TGZ`, from
# the default static build).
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
# install and the .deb, with zsh's completion apart (zsh looks in
# site-functions below its own prefix and in /usr/local, but Debian's zsh
# takes a package's completions from vendor-completions), and once more,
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

# Only the packages take these, so a plain install leaves them out: the
# .deb's copyright file and changelog, and the tarball's top-level LICENSE
# and README.md.
set(QUORVALINE_MAINTAINER "The quorvaline developers <maintainer@quorvaline.invalid>"
    CACHE STRING "The .deb's maintainer, as \"Name <address>\"")
configure_file(packaging/debian/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/changelog.gz
  COMMAND gzip -9nc ${PROJECT_BINARY_DIR}/changelog > ${PROJECT_BINARY_DIR}/changelog.gz
  DEPENDS ${PROJECT_BINARY_DIR}/changelog VERBATIM)
add_custom_target(debian_changelog DEPENDS ${PROJECT_BINARY_DIR}/changelog.gz)
add_dependencies(quorvaline debian_changelog)
# Each Debian package has its own folder of documentation.
foreach(package quorvaline libquorvaline1 libquorvaline-dev)
  install(FILES packaging/debian/copyright ${PROJECT_BINARY_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT debian-${package}
          EXCLUDE_FROM_ALL)
endforeach()
install(FILES cmd/quorvaline/completion.zsh DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions
        RENAME _quorvaline COMPONENT debian-quorvaline EXCLUDE_FROM_ALL)
install(FILES LICENSE README.md DESTINATION . COMPONENT tarball EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME quorvaline)
set(CPACK_PACKAGE_VENDOR "The quorvaline developers")
set(CPACK_PACKAGE_CONTACT "${QUORVALINE_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_STRIP_FILES ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Debian packages, one a group of components: the program, the shared
# library, and what a developer builds against.
set(QUORVALINE_ABOUT "
It seals short messages from a sender to a recipient with a one-time X25519
key, HKDF-SHA256 and XChaCha20-Poly1305. A sealed message opens only with
the recipient's private key and the sender's genuine public key.")
# With the summary left at CPack's default, each package's synopsis is the
# first line of its own description.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
set(CPACK_COMPONENT_RUNTIME_GROUP quorvaline)
set(CPACK_COMPONENT_DEBIAN-QUORVALINE_GROUP quorvaline)
set(CPACK_COMPONENT_LIBRARY_GROUP libquorvaline1)
set(CPACK_COMPONENT_DEBIAN-LIBQUORVALINE1_GROUP libquorvaline1)
set(CPACK_COMPONENT_DEVELOPMENT_GROUP libquorvaline-dev)
set(CPACK_COMPONENT_DEBIAN-LIBQUORVALINE-DEV_GROUP libquorvaline-dev)
set(CPACK_DEBIAN_QUORVALINE_DESCRIPTION
    "authenticated public-key encryption of short text messages
quorvaline makes X25519 key pairs and seals and opens messages, as
hexadecimal text made to be pasted between terminals and passed between
scripts.${QUORVALINE_ABOUT}")
set(CPACK_DEBIAN_LIBQUORVALINE1_DESCRIPTION
    "authenticated public-key encryption of short messages - library
libquorvaline is the library of quorvaline, with a C interface that any
language with a foreign-function interface can call.${QUORVALINE_ABOUT}")
set(CPACK_DEBIAN_LIBQUORVALINE-DEV_DESCRIPTION
    "authenticated public-key encryption of short messages - development files
The headers, static libraries, CMake package and pkg-config files of
libquorvaline, for C (quorvaline.h) and C++ (engine.hpp).${QUORVALINE_ABOUT}")
set(CPACK_DEBIAN_QUORVALINE_PACKAGE_NAME quorvaline)
set(CPACK_DEBIAN_QUORVALINE_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_LIBQUORVALINE1_PACKAGE_NAME libquorvaline1)
set(CPACK_DEBIAN_LIBQUORVALINE1_PACKAGE_SECTION libs)
# The library's Depends and shlibs come from the CPack project file, which
# runs dpkg-shlibdeps on it: CPack's own would also give the package
# maintainer scripts that call ldconfig, where Debian's libraries leave that
# to dpkg's trigger.
set(CPACK_DEBIAN_LIBQUORVALINE1_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_LIBQUORVALINE1_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/debian/libquorvaline1/triggers
    ${PROJECT_BINARY_DIR}/debian/libquorvaline1/shlibs)
set(CPACK_DEBIAN_LIBQUORVALINE-DEV_PACKAGE_NAME libquorvaline-dev)
set(CPACK_DEBIAN_LIBQUORVALINE-DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_LIBQUORVALINE-DEV_PACKAGE_DEPENDS
    "libquorvaline1 (= ${PROJECT_VERSION}), libsodium-dev")
set(CPACK_DEBIAN_LIBQUORVALINE-DEV_PACKAGE_SHLIBDEPS OFF)
configure_file(cmake/package.cmake.in ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake.in @ONLY)
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake
     INPUT ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake.in)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake)
include(CPack)
