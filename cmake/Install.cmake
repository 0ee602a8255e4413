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
#   include/velmark/velmark.h
#   lib/libvelmark.a (or, with BUILD_SHARED_LIBS, libvelmark.so.0.1 and its links)
#   lib/cmake/velmark/velmarkConfig.cmake, velmarkConfigVersion.cmake, velmarkTargets*.cmake
#   lib/pkgconfig/velmark.pc
#
# The Debian packages are velmark (the program), velmark-dev (header, library and
# package files) and, for a shared build, libvelmark0.1 (the shared library).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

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

# The library, for find_package(velmark) and for pkg-config.
install(TARGETS velmark_library EXPORT velmarkTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library NAMELINK_COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/include/velmark/velmark.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/velmark COMPONENT development)
set(VELMARK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/velmark)
install(EXPORT velmarkTargets NAMESPACE velmark:: DESTINATION ${VELMARK_CMAKE_DIR} COMPONENT development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/velmarkConfig.cmake.in
  ${PROJECT_BINARY_DIR}/velmarkConfig.cmake INSTALL_DESTINATION ${VELMARK_CMAKE_DIR})
# Before 1.0 a minor version may change the interface, so 0.1 accepts 0.1.x only.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/velmarkConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/velmarkConfig.cmake ${PROJECT_BINARY_DIR}/velmarkConfigVersion.cmake
  DESTINATION ${VELMARK_CMAKE_DIR} COMPONENT development)
# The .pc file finds the prefix from its own place, so that the tree can be moved.
file(RELATIVE_PATH VELMARK_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" VELMARK_PC_TO_PREFIX "${VELMARK_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/velmark.pc.in ${PROJECT_BINARY_DIR}/velmark.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/velmark.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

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

# Debian packages, one per component: velmark_<version>_<arch>.deb and
# velmark-dev_<version>_<arch>.deb (and libvelmark0.1_... for a shared build).
get_target_property(VELMARK_LIBRARY_TYPE velmark_library TYPE)
set(CPACK_COMPONENTS_ALL velmark development)
if(VELMARK_LIBRARY_TYPE STREQUAL "SHARED_LIBRARY")
  list(APPEND CPACK_COMPONENTS_ALL library)
endif()
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_NAME velmark)
set(CPACK_DEBIAN_VELMARK_PACKAGE_NAME velmark)
set(CPACK_DEBIAN_VELMARK_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_VELMARK_PACKAGE_SUGGESTS bash-completion)
set(CPACK_DEBIAN_VELMARK_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libvelmark${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION "The shared velmark library, which renders Markdown text at a
given width with terminal styles the way the velmark program does.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME velmark-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "Development files of the velmark library, which renders Markdown
text at a given width with terminal styles the way the velmark program
does: the header velmark/velmark.h, the library, and the files with which
CMake (find_package(velmark)) and pkg-config find them.")
if(VELMARK_LIBRARY_TYPE STREQUAL "SHARED_LIBRARY")
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
    "${CPACK_DEBIAN_LIBRARY_PACKAGE_NAME} (= ${PROJECT_VERSION})")
endif()
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)
