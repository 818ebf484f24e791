# The browser companion around the host program strandle-companion: the
# extension, unpacked and ready to load, and the native-messaging host
# manifests that let Chromium, Google Chrome and Firefox start the host for
# it, in the folders where each looks for the hosts of the whole machine.

# Chromium derives an extension's id from the public key in its manifest
# (the first 32 hex digits of the key's SHA-256, written with the letters a
# to p): this is the id of the key in extension/manifest.json, which
# packaging/check-package.sh recomputes. Firefox takes the id the manifest
# names.
set(STRANDLE_EXTENSION_ID lhifdinpkikdmobghfjpepenanghbdhl)
set(STRANDLE_FIREFOX_EXTENSION_ID companion@strandle.org)

install(DIRECTORY "${CMAKE_SOURCE_DIR}/extension/" DESTINATION "${CMAKE_INSTALL_DATADIR}/strandle/extension")

# The manifests name the installed host by its full path, which only the
# install knows (the package installs under /usr, a plain install under its
# prefix): they are written then.
install(CODE "
set(strandle_programs_folder [==[${STRANDLE_INSTALL_LIBDIR}]==])
set(strandle_native_host_templates [==[${CMAKE_CURRENT_SOURCE_DIR}/native-host]==])
set(strandle_native_host_staging [==[${CMAKE_CURRENT_BINARY_DIR}/native-host]==])
set(STRANDLE_EXTENSION_ID [==[${STRANDLE_EXTENSION_ID}]==])
set(STRANDLE_FIREFOX_EXTENSION_ID [==[${STRANDLE_FIREFOX_EXTENSION_ID}]==])
")
install(SCRIPT "${CMAKE_CURRENT_SOURCE_DIR}/NativeHostManifests.cmake")
