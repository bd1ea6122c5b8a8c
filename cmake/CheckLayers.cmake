# Fails when a product folder includes a folder above it on the ladder
#   base <- toolkit <- discovery, install <- wizard <- app
# (discovery and install know nothing of each other), or includes tools/, bench/ or
# tests/; and, inside wizard/, when the state or the steps the window and an unattended
# run share include the window's header (they lie below the window). Reads every #include "..." line of the *.cpp and *.h files of the product
# folders; an include is resolved beside the including file first, then from the source
# root, so relative includes ("../wizard/MainForm.h") count too.
# Usage: cmake -DSOURCE_DIR=<root> -P cmake/CheckLayers.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT SOURCE_DIR)
    message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

# The folders each product folder may include besides itself.
set(allowed_base "")
set(allowed_toolkit base)
set(allowed_discovery base toolkit)
set(allowed_install base toolkit)
set(allowed_wizard base toolkit discovery install)
set(allowed_app base toolkit discovery install wizard)
set(product base toolkit discovery install wizard app)
set(known ${product} tools bench tests resources)

set(violations 0)
foreach(folder IN LISTS product)
    file(GLOB_RECURSE sources "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.h")
    foreach(source IN LISTS sources)
        file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
        get_filename_component(dir "${source}" DIRECTORY)
        foreach(line IN LISTS lines)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included
                                 "${line}")
            if(EXISTS "${dir}/${included}")
                get_filename_component(target "${dir}/${included}" ABSOLUTE)
            else()
                get_filename_component(target "${SOURCE_DIR}/${included}" ABSOLUTE)
            endif()
            file(RELATIVE_PATH relative "${SOURCE_DIR}" "${target}")
            string(REGEX REPLACE "/.*" "" top "${relative}")
            if(top STREQUAL folder OR NOT top IN_LIST known)
                continue() # its own folder, or a file outside the source tree
            endif()
            if(NOT top IN_LIST allowed_${folder})
                file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
                message(SEND_ERROR "${shown}: includes \"${included}\" (${top}/), "
                                   "which ${folder}/ may not include")
                math(EXPR violations "${violations} + 1")
            endif()
        endforeach()
    endforeach()
endforeach()

# Inside wizard/: the state and the shared steps, which an unattended run without a window
# uses, never reach up into the window.
foreach(name WizardState.h WizardState.cpp SetupSteps.h SetupSteps.cpp)
    file(STRINGS "${SOURCE_DIR}/wizard/${name}" lines
         REGEX "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*/)?MainForm[^\"/]*\"")
    foreach(line IN LISTS lines)
        message(SEND_ERROR "wizard/${name}: ${line}: the window's files lie above it")
        math(EXPR violations "${violations} + 1")
    endforeach()
endforeach()

if(violations GREATER 0)
    message(FATAL_ERROR "${violations} include(s) break the folder ladder")
endif()
message(STATUS "every include of the product folders follows the folder ladder")
