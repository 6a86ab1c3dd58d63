# `make deb`: a Debian package of what `cmake --install` installs, under /usr, made by CPack's
# DEB generator. dpkg-shlibdeps reads the libraries the tools link (the C and C++ runtimes,
# zlib, libdeflate and zopfli when found) and names the packages that provide them.
set(SFX_PACKAGE_MAINTAINER "Tarnix Self-Extractor developers <tarnix-sfx@example.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME "${SFX_PACKAGE}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
# The Debian revision: the package's version is PROJECT_VERSION-1, and its changelog is
# changelog.Debian.gz, as for any package of an upstream release.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SFX_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Each only for one feature: floppy images (--disk-images), signing, running the result.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "mtools, osslsigncode, wine")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "make self-extracting archives for Windows")
# CPack puts the summary first and indents each line of this.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "mksfx turns a folder or a ZIP file into one small Windows program that checks
itself, shows one dialog and unpacks the archive, for 32-bit and 64-bit
Windows, with an unattended mode, traditional ZIP passwords and sets of disks.
mksfx --check verifies and lists a self-extractor; unsfx unpacks one on Linux
with the code the self-extractor runs.")
include(CPack)

# The package's changelog, compressed as Debian wants it: at the highest level, without a name
# or time in the gzip header, so that the same changelog gives the same bytes. Its latest entry
# must be this very version, or the package would describe another.
set(SFX_CHANGELOG "${CMAKE_SOURCE_DIR}/packaging/changelog.Debian")
set(SFX_DEBIAN_VERSION "${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${SFX_CHANGELOG}")
file(STRINGS "${SFX_CHANGELOG}" SFX_CHANGELOG_LATEST LIMIT_COUNT 1)
string(REGEX MATCH "^[^)]*\\)" SFX_CHANGELOG_LATEST "${SFX_CHANGELOG_LATEST}")
if(NOT SFX_CHANGELOG_LATEST STREQUAL "${SFX_PACKAGE} (${SFX_DEBIAN_VERSION})")
  message(FATAL_ERROR "packaging/changelog.Debian must start with an entry for "
          "${SFX_PACKAGE} (${SFX_DEBIAN_VERSION}), the package's version, but its latest entry "
          "is for '${SFX_CHANGELOG_LATEST}'")
endif()
set(SFX_CHANGELOG_GZ "${CMAKE_BINARY_DIR}/doc/changelog.Debian.gz")
add_custom_command(OUTPUT "${SFX_CHANGELOG_GZ}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/doc"
  COMMAND "${CMAKE_COMMAND}" -E copy "${SFX_CHANGELOG}" "${CMAKE_BINARY_DIR}/doc/changelog.Debian"
  COMMAND gzip -9 -n -f "${CMAKE_BINARY_DIR}/doc/changelog.Debian"
  DEPENDS "${SFX_CHANGELOG}"
  COMMENT "Compressing the package's changelog")
add_custom_target(debian_changelog ALL DEPENDS "${SFX_CHANGELOG_GZ}")
install(FILES "${SFX_CHANGELOG_GZ}" DESTINATION "${CMAKE_INSTALL_DOCDIR}")
