# Writes the texts of language files as the build deflates them into the wizard: for each
# file its tag on a line, then its texts in the order of the English catalogue, one a line, as
# the file writes them (escaped). The catalogue's order gives the names, so none is stored. A
# text the file lacks is an empty line (the wizard shows English there); names English does
# not have are left out (the catalogue test reports them).
#   cmake -DIN=de.txt,fr.txt -DENGLISH=en.txt -DOUT=languages.values -P LanguageValues.cmake
include("${CMAKE_CURRENT_LIST_DIR}/LanguageFile.cmake")

orv_read_texts("${ENGLISH}" "en_" english_names)
string(REPLACE "," ";" inputs "${IN}")
set(out "")
foreach(input IN LISTS inputs)
    get_filename_component(tag "${input}" NAME_WE)
    foreach(name IN LISTS english_names)
        unset(xx_${name})
    endforeach()
    orv_read_texts("${input}" "xx_" language_names)
    string(APPEND out "${tag}\n")
    foreach(name IN LISTS english_names)
        if(DEFINED xx_${name})
            string(APPEND out "${xx_${name}}\n")
        else()
            string(APPEND out "\n")
        endif()
    endforeach()
endforeach()
file(WRITE "${OUT}" "${out}")
