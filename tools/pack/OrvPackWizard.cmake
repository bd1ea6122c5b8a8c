# orv_pack_wizard(OUT <exe> APPINFO <file> LIST <file> PAYLOAD <dir>
#                 [ICON <file.ico>] [BANNER <file.jpg>] [STRICT] [TARGET <name>])
#
# Packs a branded installer at build time: runs orvane-pack.exe under Wine (the
# cross-compiling emulator, in the build tree's prefix, which is created first when it does
# not exist yet or is of the wrong kind) on the build's bare stub OrvaneWizardStub. The
# target TARGET (default: pack_<name of OUT>) builds it with ALL. Findings of the checks
# show in the build output; errors fail the build.
#
# The pack tool that runs is ORV_PACK_TOOL when set, else the build's own. An i686 build on
# a machine that cannot run 32-bit programs (scripts/probe-i386) runs the x86_64 build's
# tool instead: the tool edits resources with the system's resource-update functions,
# which write a 32-bit executable as well as a 64-bit one, so the package is the same.
set(ORV_PACK_TOOL "" CACHE FILEPATH
    "orvane-pack.exe that packs this build's wizards (empty: the build's own, or the x86_64 build's where 32-bit programs cannot run)")
set(ORV_X86_64_BUILD_DIR ${CMAKE_BINARY_DIR}/../win64 CACHE PATH
    "The x86_64 build whose orvane-pack.exe an i686 build runs where 32-bit programs cannot run")
if(ORV_PACK_TOOL)
    set(orv_pack_tool ${ORV_PACK_TOOL})
elseif(CMAKE_SIZEOF_VOID_P EQUAL 4)
    execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/probe-i386 ${CMAKE_BINARY_DIR}
                    RESULT_VARIABLE i386_runs OUTPUT_VARIABLE i386_reason
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT i386_runs EQUAL 0)
        get_filename_component(orv_pack_tool ${ORV_X86_64_BUILD_DIR}/orvane-pack.exe ABSOLUTE)
        message(STATUS "orv_pack_wizard: 32-bit programs cannot run here: ${i386_reason}; "
                       "packing with ${orv_pack_tool}")
        if(NOT EXISTS ${orv_pack_tool})
            message(WARNING "orv_pack_wizard: ${orv_pack_tool} does not exist yet: build the "
                            "x86_64 build (scripts/build win64) before this one")
        endif()
    endif()
endif()

function(orv_pack_wizard)
    cmake_parse_arguments(P "STRICT" "OUT;APPINFO;LIST;PAYLOAD;ICON;BANNER;TARGET" "" ${ARGN})
    foreach(required OUT APPINFO LIST PAYLOAD)
        if(NOT P_${required})
            message(FATAL_ERROR "orv_pack_wizard: ${required} is missing")
        endif()
    endforeach()
    # Wine takes "Z:" + a Linux path as the same file whatever the working folder.
    set(args --appinfo Z:${P_APPINFO} --list Z:${P_LIST} --payload Z:${P_PAYLOAD}
             --stub Z:$<TARGET_FILE:OrvaneWizardStub> --out Z:${P_OUT})
    if(orv_pack_tool)
        set(tool ${orv_pack_tool})
        set(depends ${orv_pack_tool} OrvaneWizardStub ${P_APPINFO} ${P_LIST})
    else()
        set(tool $<TARGET_FILE:orvane-pack>)
        set(depends orvane-pack OrvaneWizardStub ${P_APPINFO} ${P_LIST})
    endif()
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
                ${CMAKE_CROSSCOMPILING_EMULATOR} ${tool} ${args}
        DEPENDS ${depends} ${payloads}
        COMMENT "Packing ${name}.exe with orvane-pack under Wine"
        VERBATIM)
    if(NOT P_TARGET)
        set(P_TARGET pack_${name})
    endif()
    add_custom_target(${P_TARGET} ALL DEPENDS ${P_OUT})
endfunction()
