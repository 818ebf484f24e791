# Run by the install (packaging/Companion.cmake sets its variables): writes
# the native-messaging host manifests naming the installed
# strandle-companion, and puts them into the machine's folders for them.
# Those folders lie outside the prefix, so an install by another user than
# root into no DESTDIR leaves them out and says how to add them.
function(strandle_install_native_host_manifests)
    set(STRANDLE_COMPANION_PATH "${CMAKE_INSTALL_PREFIX}/${strandle_programs_folder}/strandle-companion")
    set(chromium "${strandle_native_host_staging}/chromium/org.strandle.companion.json")
    set(firefox "${strandle_native_host_staging}/firefox/org.strandle.companion.json")
    configure_file("${strandle_native_host_templates}/chromium.json.in" "${chromium}" @ONLY)
    configure_file("${strandle_native_host_templates}/firefox.json.in" "${firefox}" @ONLY)

    set(chromium_folders /etc/chromium/native-messaging-hosts /etc/opt/chrome/native-messaging-hosts)
    set(firefox_folder /usr/lib/mozilla/native-messaging-hosts)
    if("$ENV{DESTDIR}" STREQUAL "")
        execute_process(COMMAND id -u OUTPUT_VARIABLE user OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT user STREQUAL "0")
            message(NOTICE "The browser companion's host manifests are left out (not installing as root). "
                           "As root, copy ${chromium} into ${chromium_folders}, and ${firefox} into ${firefox_folder}.")
            return()
        endif()
    endif()
    foreach(folder IN LISTS chromium_folders)
        file(INSTALL DESTINATION "${folder}" TYPE FILE FILES "${chromium}")
    endforeach()
    file(INSTALL DESTINATION "${firefox_folder}" TYPE FILE FILES "${firefox}")
endfunction()
strandle_install_native_host_manifests()
