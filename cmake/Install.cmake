# Install layout and Debian packages.
#
#   cmake --install build --prefix /usr/local
#   cmake -S . -B build-package -G Ninja -DCMAKE_INSTALL_PREFIX=/usr && (cd build-package && cpack -G DEB)
#
# installs, under the prefix (LIBDIR is lib/<multiarch triplet> on Debian, such as
# lib/x86_64-linux-gnu, else lib):
#   bin/velmark
#   share/man/man1/velmark.1.gz
#   share/bash-completion/completions/velmark
#   share/zsh/site-functions/_velmark
#   share/fish/vendor_completions.d/velmark.fish
#   share/doc/<package>/copyright and changelog.gz, for each package below
#   include/velmark/velmark.h, version.h
#   LIBDIR/libvelmark.a (or, with BUILD_SHARED_LIBS, libvelmark.so.0.1 and its links)
#   LIBDIR/cmake/velmark/velmarkConfig.cmake, velmarkConfigVersion.cmake, velmarkTargets*.cmake
#   LIBDIR/pkgconfig/velmark.pc
#
# The Debian packages are velmark (the program), velmark-dev (header, library and
# package files) and, for a shared build, libvelmark0.1 (the shared library).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS velmark RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT velmark)

# Debian's packages hold their manual pages and changelogs compressed, at the
# highest level and without a time stamp, so that two builds give the same bytes.
find_program(VELMARK_GZIP gzip REQUIRED)
function(velmark_gzip source output)
  get_filename_component(name ${output} NAME_WLE)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/compressed
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${PROJECT_BINARY_DIR}/compressed/${name}
    COMMAND ${VELMARK_GZIP} -9 -n -f ${PROJECT_BINARY_DIR}/compressed/${name}
    DEPENDS ${source} VERBATIM)
endfunction()
set(VELMARK_MAN_PAGE ${PROJECT_BINARY_DIR}/compressed/velmark.1.gz)
set(VELMARK_CHANGELOG ${PROJECT_BINARY_DIR}/compressed/changelog.gz)
# The page names the project's version, written in when it is configured.
configure_file(${PROJECT_SOURCE_DIR}/docs/velmark.1.in ${PROJECT_BINARY_DIR}/docs/velmark.1 @ONLY)
velmark_gzip(${PROJECT_BINARY_DIR}/docs/velmark.1 ${VELMARK_MAN_PAGE})
velmark_gzip(${PROJECT_SOURCE_DIR}/packaging/changelog ${VELMARK_CHANGELOG})
add_custom_target(velmark_compressed_docs ALL DEPENDS ${VELMARK_MAN_PAGE} ${VELMARK_CHANGELOG})

install(FILES ${VELMARK_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT velmark)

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
install(FILES ${PROJECT_SOURCE_DIR}/include/velmark/velmark.h ${VELMARK_GENERATED_INCLUDE_DIR}/velmark/version.h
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
# Installed under /usr (the package build), the .pc file names its directories
# plainly. Anywhere else it finds the prefix from its own place, so that the tree
# can be installed with --prefix into any directory, or moved.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(VELMARK_PC_PREFIX /usr)
else()
  file(RELATIVE_PATH VELMARK_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
  string(REGEX REPLACE "/$" "" VELMARK_PC_TO_PREFIX "${VELMARK_PC_TO_PREFIX}")
  set(VELMARK_PC_PREFIX "\${pcfiledir}/${VELMARK_PC_TO_PREFIX}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/velmark.pc.in ${PROJECT_BINARY_DIR}/velmark.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/velmark.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

set(VELMARK_CONTACT "velmark developers <velmark-dev@example.org>")

# The documentation every Debian package carries: the copyright file, in Debian's
# machine-readable format with the licence text of LICENSE, and the changelog.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE velmark_license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" velmark_copyright_line "${velmark_license}")
set(VELMARK_COPYRIGHT_HOLDERS "${CMAKE_MATCH_1}")
string(FIND "${velmark_license}" "Permission is hereby granted" velmark_license_start)
if(NOT VELMARK_COPYRIGHT_HOLDERS OR velmark_license_start LESS 0)
  message(FATAL_ERROR "LICENSE does not hold the copyright line and the licence text the Debian copyright file is made from")
endif()
string(SUBSTRING "${velmark_license}" ${velmark_license_start} -1 velmark_license)
string(STRIP "${velmark_license}" velmark_license)
# In the copyright format a licence text is indented by one space, and an empty
# line is written as " .".
string(REPLACE "\n\n" "\n.\n" velmark_license "${velmark_license}")
string(REPLACE "\n" "\n " VELMARK_LICENSE_TEXT "${velmark_license}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${PROJECT_BINARY_DIR}/copyright @ONLY)
# The changelog's newest entry is the version being built.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog velmark_changelog_top LIMIT_COUNT 1)
if(NOT velmark_changelog_top MATCHES "^velmark \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog begins with '${velmark_changelog_top}': "
                      "its newest entry must be for version ${PROJECT_VERSION}")
endif()

get_target_property(VELMARK_LIBRARY_TYPE velmark_library TYPE)
set(VELMARK_LIBRARY_PACKAGE libvelmark${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
set(velmark_doc_packages velmark:velmark development:velmark-dev)
if(VELMARK_LIBRARY_TYPE STREQUAL "SHARED_LIBRARY")
  list(APPEND velmark_doc_packages library:${VELMARK_LIBRARY_PACKAGE})
endif()
if(VELMARK_LIBRARY_TYPE STREQUAL "SHARED_LIBRARY")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/libvelmark.lintian-overrides.in
    ${PROJECT_BINARY_DIR}/lintian-overrides @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
    RENAME ${VELMARK_LIBRARY_PACKAGE} COMPONENT library)
endif()
foreach(entry ${velmark_doc_packages})
  string(REPLACE ":" ";" entry "${entry}")
  list(GET entry 0 component)
  list(GET entry 1 package)
  install(FILES ${PROJECT_BINARY_DIR}/copyright ${VELMARK_CHANGELOG}
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endforeach()

# Package metadata, shared by every CPack generator.
set(CPACK_PACKAGE_NAME velmark)
set(CPACK_PACKAGE_VENDOR "velmark developers")
set(CPACK_PACKAGE_CONTACT "${VELMARK_CONTACT}")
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
set(CPACK_DEBIAN_VELMARK_DESCRIPTION "${PROJECT_DESCRIPTION}\n${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME ${VELMARK_LIBRARY_PACKAGE})
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
# The shlibs file tells packages built against the library which package to
# depend on; CPack then also adds the trigger that runs ldconfig.
# (CPack generates it for every package that holds a shared library.) The
# triggers file has ldconfig run when the library is installed or removed.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION "Markdown laid out for a terminal, with SGR styles: shared library
The shared velmark library, which renders Markdown text at a
given width with terminal styles the way the velmark program does.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME velmark-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "Markdown laid out for a terminal, with SGR styles: development files
Development files of the velmark library, which renders Markdown
text at a given width with terminal styles the way the velmark program
does: the header velmark/velmark.h, the library, and the files with which
CMake (find_package(velmark)) and pkg-config find them.")
# The development package goes with the program of the same version, with the
# shared library of a shared build, and with the C++ standard library's headers,
# which velmark.h includes: the package that holds the compiler's libstdc++.so.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.so
  OUTPUT_VARIABLE velmark_libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
set(velmark_libstdcxx_package)
if(velmark_libstdcxx MATCHES "^/")
  cmake_path(NORMAL_PATH velmark_libstdcxx)
  execute_process(COMMAND dpkg-query -S "${velmark_libstdcxx}"
    OUTPUT_VARIABLE velmark_libstdcxx_owner OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(velmark_libstdcxx_owner MATCHES "^(libstdc\\+\\+-[0-9]+-dev)[:,]")
    set(velmark_libstdcxx_package "${CMAKE_MATCH_1} | ")
  endif()
endif()
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
  "velmark (= ${PROJECT_VERSION}), ${velmark_libstdcxx_package}libstdc++-dev")
if(VELMARK_LIBRARY_TYPE STREQUAL "SHARED_LIBRARY")
  string(APPEND CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS ", ${VELMARK_LIBRARY_PACKAGE} (= ${PROJECT_VERSION})")
endif()
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(VELMARK_LIBRARY_TYPE STREQUAL "SHARED_LIBRARY")
  # The program of a shared build needs the library package, which is being built
  # beside it and so is not yet known to dpkg-shlibdeps: it is found in the
  # library's staging directory and depended on by name.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ../library/usr/${CMAKE_INSTALL_LIBDIR})
  set(CPACK_DEBIAN_VELMARK_PACKAGE_DEPENDS "${VELMARK_LIBRARY_PACKAGE} (= ${PROJECT_VERSION})")
endif()
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_VELMARK_CONFIGURED_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/CPackProject.cmake)

include(CPack)
