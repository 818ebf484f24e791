# The helper is installed as trusted capture tools are: owned by root and by
# the group strandle-capture (CaptureHelper::GroupName), executable by that
# group alone (0750), and the only file holding cap_net_raw. Capturing is then
# open to root and to the members of that group, nobody else. The capability
# comes last: chown and chgrp clear it, and the file must never hold it while
# anybody outside the group may run it.
#
# A staged install (DESTDIR, for a package) or one by another user than root
# narrows the mode only and says what is left: the group and the capability
# belong to the machine the helper finally runs on (the Debian package's
# postinst does it there, packaging/debian/postinst.in).
#
# The helper lies in the programs' folder, STRANDLE_INSTALL_LIBDIR.
install(CODE "set(strandle_programs_folder [==[${STRANDLE_INSTALL_LIBDIR}]==])")
install(CODE [[
function(strandle_install_capture_helper)
    set(group strandle-capture)
    set(installed "${CMAKE_INSTALL_PREFIX}/${strandle_programs_folder}/strandle-capture-helper")
    set(helper "$ENV{DESTDIR}${installed}")
    set(left_to_do "as root:\n"
                   "  groupadd --system ${group}    (unless it exists)\n"
                   "  chown root:${group} ${installed}\n"
                   "  chmod 0750 ${installed}\n"
                   "  setcap cap_net_raw+ep ${installed}")
    string(CONCAT left_to_do ${left_to_do})

    file(CHMOD "${helper}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
    if(NOT "$ENV{DESTDIR}" STREQUAL "")
        message(NOTICE "strandle-capture-helper is staged with mode 0750 only. On the machine it is installed on "
                       "(the Debian package's postinst does it there), ${left_to_do}")
        return()
    endif()
    execute_process(COMMAND id -u OUTPUT_VARIABLE user OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT user STREQUAL "0")
        message(NOTICE "strandle-capture-helper is installed with mode 0750 only (not installing as root). Left to do ${left_to_do}")
        return()
    endif()

    # The administration tools live in sbin, which a root shell's PATH may lack.
    find_program(groupadd_program groupadd PATHS /usr/sbin /sbin)
    find_program(setcap_program setcap PATHS /usr/sbin /sbin)

    execute_process(COMMAND getent group ${group} RESULT_VARIABLE missing OUTPUT_QUIET ERROR_QUIET)
    if(NOT missing EQUAL 0)
        execute_process(COMMAND "${groupadd_program}" --system ${group} RESULT_VARIABLE failed ERROR_VARIABLE why ERROR_STRIP_TRAILING_WHITESPACE)
        if(NOT failed EQUAL 0)
            message(WARNING "could not create the group ${group} (${failed} ${why}): strandle-capture-helper stays usable by root only. Left to do ${left_to_do}")
            return()
        endif()
        message(STATUS "Created the system group ${group}")
    endif()

    execute_process(COMMAND chown root:${group} "${helper}" RESULT_VARIABLE failed ERROR_VARIABLE why ERROR_STRIP_TRAILING_WHITESPACE)
    if(NOT failed EQUAL 0)
        message(WARNING "could not give strandle-capture-helper to root:${group} (${failed} ${why}): live capture will need root")
        return()
    endif()

    execute_process(COMMAND "${setcap_program}" cap_net_raw+ep "${helper}" RESULT_VARIABLE failed ERROR_VARIABLE why ERROR_STRIP_TRAILING_WHITESPACE)
    if(NOT failed EQUAL 0)
        message(WARNING "could not grant cap_net_raw to strandle-capture-helper (${failed} ${why}): live capture will need root")
        return()
    endif()
    message(STATUS "strandle-capture-helper: root:${group}, mode 0750, cap_net_raw+ep; "
                   "let a user capture with: sudo adduser USER ${group} (then log in again)")
endfunction()
strandle_install_capture_helper()
]])
