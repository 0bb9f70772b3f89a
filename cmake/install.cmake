# What `cmake --install` puts where, the CMake package and pkg-config file of
# the engine, and the Debian package that `cpack -G DEB` makes.
include(CMakePackageConfigHelpers)

install(TARGETS quorvaline RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
install(FILES docs/quorvaline.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
install(FILES cmd/quorvaline/completion.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME quorvaline COMPONENT runtime)

install(TARGETS engine EXPORT quorvalineTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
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
# The pkg-config file finds its prefix from where it lies, so an installed
# tree can be moved.
file(RELATIVE_PATH QUORVALINE_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
configure_file(cmake/quorvaline.pc.in ${PROJECT_BINARY_DIR}/quorvaline.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/quorvaline.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT development)

# The .deb carries the program with its manual page and completion; the
# library and its headers are for building from source.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvaline)
set(CPACK_PACKAGE_VENDOR "The quorvaline developers")
set(CPACK_PACKAGE_CONTACT "The quorvaline developers <quorvaline@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "authenticated public-key encryption of short text messages")
# CPack puts the summary above this as the synopsis line.
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "quorvaline makes X25519 key pairs and seals short messages from a sender to a
recipient with a one-time X25519 key, HKDF-SHA256 and XChaCha20-Poly1305. A
sealed message opens only with the recipient's private key and the sender's
genuine public key. Keys and sealed messages are hexadecimal text, made to be
pasted between terminals and passed between scripts.")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME quorvaline)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
