# `make deb`: a Debian package of what `cmake --install` installs, under /usr, made by CPack's
# DEB generator. dpkg-shlibdeps reads the libraries the tools link (the C and C++ runtimes,
# zlib, libdeflate and zopfli when found) and names the packages that provide them.
set(SFX_PACKAGE_MAINTAINER "Tarnix Self-Extractor developers <tarnix-sfx@example.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME "${SFX_PACKAGE}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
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
