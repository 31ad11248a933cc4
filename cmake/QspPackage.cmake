# `cpack -G DEB` in the build folder makes a Debian package of what `cmake --install`
# installs, below /usr: /usr/lib/vst, /usr/lib/vst3 and /usr/lib/lv2, where hosts
# look for plug-ins of the system, and /usr/bin.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillon-sampler-player)
set(CPACK_PACKAGE_VENDOR Brantwell)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Quillon Sampler Player: a sample-library player instrument (VST 2.4, VST3, LV2, Standalone)")
set(CPACK_PACKAGE_CONTACT "Brantwell <support@brantwell.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.brantwell.com)
# The shared libraries the binaries link, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
