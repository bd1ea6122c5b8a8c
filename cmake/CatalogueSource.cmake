# Writes the wizard's text catalogue as C++ from the English catalogue file: one line
#   ORV_TEXT(Id, "Name", R"orv(text as the file writes it)orv")
# for each Name=text line of IN into OUT, in the file's order. Id is the name with "." made
# "_". The text stays escaped as in the file; the program decodes it as it decodes every
# other language. Run as: cmake -DIN=en.txt -DOUT=Catalogue.inc -P CatalogueSource.cmake
include("${CMAKE_CURRENT_LIST_DIR}/LanguageFile.cmake")
orv_read_texts("${IN}" "text_" names STRICT)
get_filename_component(in_name "${IN}" NAME)
set(out "// Generated from ${in_name} by cmake/CatalogueSource.cmake. Do not edit.\n")
foreach(name IN LISTS names)
    set(text "${text_${name}}")
    string(FIND "${text}" ")orv\"" bad)
    if(NOT bad EQUAL -1)
        message(FATAL_ERROR "${IN}: ${name} holds )orv\"")
    endif()
    string(REPLACE "." "_" id "${name}")
    string(APPEND out "ORV_TEXT(${id}, \"${name}\", R\"orv(${text})orv\")\n")
endforeach()
# Written only when changed, so that an unchanged catalogue rebuilds nothing.
set(old "")
if(EXISTS "${OUT}")
    file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL out)
    file(WRITE "${OUT}" "${out}")
endif()
