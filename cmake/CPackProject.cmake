# Read by cpack for every generator it runs.
#
# A Debian package installs into /usr, where the library belongs in the multiarch
# directory and velmark.pc names its directories plainly; both are settled when
# the tree is configured, so only a tree configured for /usr makes packages.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_VELMARK_CONFIGURED_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR "The Debian packages are built from a tree configured with "
                      "-DCMAKE_INSTALL_PREFIX=/usr; this one has ${CPACK_VELMARK_CONFIGURED_PREFIX}.")
endif()

# Each Debian package's description begins with a summary line of its own; CPack
# would put the project's summary in front of every package's description.
if(CPACK_GENERATOR STREQUAL "DEB")
  unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
endif()
