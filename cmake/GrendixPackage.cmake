# The Debian package: cpack -G DEB in the build folder makes
# kestrune-grendix_<version>_<arch>.deb from the install rules.
set(GRENDIX_MAINTAINER "Kestrune Grendix developers <grendix@kestrune-grendix.invalid>")
set(GRENDIX_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/kestrune-grendix)

# Debian wants a copyright file and a compressed changelog in every package's doc folder.
configure_file(resources/package/changelog.in ${CMAKE_BINARY_DIR}/share/changelog @ONLY)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/share/changelog.gz
  COMMAND ${GZIP} -9nc ${CMAKE_BINARY_DIR}/share/changelog > ${CMAKE_BINARY_DIR}/share/changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/share/changelog
  COMMENT "Package changelog")
add_custom_target(package_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/share/changelog.gz)
install(FILES resources/package/copyright ${CMAKE_BINARY_DIR}/share/changelog.gz
        DESTINATION ${GRENDIX_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrune-grendix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Morvath)
set(CPACK_PACKAGE_CONTACT ${GRENDIX_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find unwanted browser toolbars and adware")
# Debian shows the description as it stands: lines of at most 80 characters.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Kestrune Grendix looks for the folders that known browser toolbars and adware"
  "programs create when they are installed, lists each one it finds and writes a"
  "scan log. Cleaning moves found folders into a quarantine and never deletes"
  "them; each can be put back."
  "."
  "The package holds the window (grendix), the scan for terminals and scripts"
  "(grendix-scan), the database tool (grendix-db) and the signature database.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${GRENDIX_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window opens the scan log with xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Only the package of the build tree's own install rules, never a source package.
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
