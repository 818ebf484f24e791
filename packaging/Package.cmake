# `make package`: build/strandle_VERSION_ARCH.deb with CPack's DEB generator.
# The programs go side by side into /usr/lib/strandle with links on PATH
# (STRANDLE_INSTALL_LIBDIR), and the maintainer scripts give the capture
# helper its group and capability on the machine it is installed on.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME strandle)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Strandle developers <maintainers@strandle.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "recognises media downloads in the network traffic and saves them")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[
Strandle watches this machine's own network traffic, recognises the HTTP
requests with which a browser fetches video and music files, and offers to
save each file. It can convert the files it saves with ffmpeg. A browser
extension, shipped unpacked for Chromium and Firefox, tells it what the
browser fetches over HTTPS, and HLS and DASH streams too.

The package holds the program strandle with its main window and
strandle-scan, the command-line scanner that reads capture files or captures
live. Live capture runs through a small helper that only root and the members
of the group strandle-capture may run. The browser extension reaches the
program through strandle-companion, whose native-messaging host manifests
the package installs for Chromium, Google Chrome and Firefox.]=])
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://strandle.example.org/")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

# dpkg-shlibdeps finds the linked libraries; these are what is started or
# read at run time: ffmpeg (by the transcoder adapter), the Tahoma face of
# fonts-wine (src/app/TahomaFace.cpp), setcap and groupadd (postinst).
# Qt's xcb platform plugin comes with libqt6gui6, which the shared libraries
# already pull in.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ffmpeg, fonts-wine, libcap2-bin, passwd")
# xdg-open for Location, Play and the maker's pages; the hicolor theme that
# the icons belong to.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, hicolor-icon-theme")

set(STRANDLE_HELPER_PATH "${CPACK_PACKAGING_INSTALL_PREFIX}/${STRANDLE_INSTALL_LIBDIR}/strandle-capture-helper")
file(READ "${CMAKE_CURRENT_LIST_DIR}/debian/refresh-caches.sh" STRANDLE_REFRESH_CACHES)
string(STRIP "${STRANDLE_REFRESH_CACHES}" STRANDLE_REFRESH_CACHES)
foreach(script IN ITEMS postinst postrm)
    configure_file("${CMAKE_CURRENT_LIST_DIR}/debian/${script}.in" "${CMAKE_BINARY_DIR}/packaging/debian/${script}" @ONLY)
    list(APPEND CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${CMAKE_BINARY_DIR}/packaging/debian/${script}")
endforeach()
# The Chromium and Chrome host manifests lie under /etc: an administrator's
# change to them (another allowed extension) outlives an upgrade.
list(APPEND CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${CMAKE_CURRENT_LIST_DIR}/debian/conffiles")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
