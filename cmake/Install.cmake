# Install layout and Debian package.
#
#   cmake --install build --prefix /usr/local
#   (cd build && cpack -G DEB)
#
# installs, under the prefix:
#   bin/velmark
#   share/man/man1/velmark.1
#   share/bash-completion/completions/velmark
#   share/zsh/site-functions/_velmark
#   share/fish/vendor_completions.d/velmark.fish
include(GNUInstallDirs)

install(TARGETS velmark RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT velmark)

install(FILES ${PROJECT_SOURCE_DIR}/doc/velmark.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT velmark)

install(FILES ${PROJECT_SOURCE_DIR}/completions/velmark.bash
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions
  RENAME velmark COMPONENT velmark)
install(FILES ${PROJECT_SOURCE_DIR}/completions/_velmark
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/zsh/site-functions COMPONENT velmark)
install(FILES ${PROJECT_SOURCE_DIR}/completions/velmark.fish
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/fish/vendor_completions.d COMPONENT velmark)

# Package metadata, shared by every CPack generator.
set(CPACK_PACKAGE_NAME velmark)
set(CPACK_PACKAGE_VENDOR "velmark developers")
set(CPACK_PACKAGE_CONTACT "velmark developers <velmark-dev@example.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
  "velmark finds every README.md in a directory tree (the top directory and two
levels below it) and turns each into a text file styled for a terminal:
headers, lists, quotes, code, tables and rules are laid out to the terminal
width, wrapped, boxed and coloured with SGR escape sequences. The files are
converted in parallel and can be read with less -R or cat.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY velmark)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

# Debian package: velmark_<version>_<arch>.deb
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_NAME velmark)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS bash-completion)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)
