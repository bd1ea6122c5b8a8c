# orv_pack_wizard(OUT <exe> APPINFO <file> LIST <file> PAYLOAD <dir>
#                 [ICON <file.ico>] [BANNER <file.jpg>] [STRICT] [TARGET <name>])
#
# Packs a branded installer at build time: runs the 64-bit orvane-pack.exe under Wine (the
# cross-compiling emulator, in the build tree's prefix, which is created first when it does
# not exist yet) on the bare stub OrvaneWizardStub. The target TARGET (default:
# pack_<name of OUT>) builds it with ALL. Findings of the checks show in the build output;
# errors fail the build.
#
# 32-bit builds do not pack: 32-bit Windows programs cannot run on this machine's Wine, so
# there the function only reports that it skips the package.
function(orv_pack_wizard)
    cmake_parse_arguments(P "STRICT" "OUT;APPINFO;LIST;PAYLOAD;ICON;BANNER;TARGET" "" ${ARGN})
    foreach(required OUT APPINFO LIST PAYLOAD)
        if(NOT P_${required})
            message(FATAL_ERROR "orv_pack_wizard: ${required} is missing")
        endif()
    endforeach()
    if(NOT CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
        message(STATUS "orv_pack_wizard: ${P_OUT} is not packed in a ${CMAKE_SYSTEM_PROCESSOR} "
                       "build (the packer runs as a 64-bit program under Wine)")
        return()
    endif()

    # Wine takes "Z:" + a Linux path as the same file whatever the working folder.
    set(args --appinfo Z:${P_APPINFO} --list Z:${P_LIST} --payload Z:${P_PAYLOAD}
             --stub Z:$<TARGET_FILE:OrvaneWizardStub> --out Z:${P_OUT})
    set(depends orvane-pack OrvaneWizardStub ${P_APPINFO} ${P_LIST})
    if(P_ICON)
        list(APPEND args --icon Z:${P_ICON})
        list(APPEND depends ${P_ICON})
    endif()
    if(P_BANNER)
        list(APPEND args --banner Z:${P_BANNER})
        list(APPEND depends ${P_BANNER})
    endif()
    if(P_STRICT)
        list(APPEND args --strict)
    endif()
    # A file added to or removed from the payload folder reconfigures and repacks.
    file(GLOB payloads CONFIGURE_DEPENDS ${P_PAYLOAD}/*)

    get_filename_component(name ${P_OUT} NAME_WE)
    add_custom_command(OUTPUT ${P_OUT}
        COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-prefix ${ORV_WINEPREFIX}
        COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${ORV_WINEPREFIX} WINEDEBUG=-all
                ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:orvane-pack> ${args}
        DEPENDS ${depends} ${payloads}
        COMMENT "Packing ${name}.exe with orvane-pack under Wine"
        VERBATIM)
    if(NOT P_TARGET)
        set(P_TARGET pack_${name})
    endif()
    add_custom_target(${P_TARGET} ALL DEPENDS ${P_OUT})
endfunction()
