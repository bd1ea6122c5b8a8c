# The Windows-free part of orvane-pack (checks, command line, icon and executable bytes),
# a library of its own so its tests also build and run natively. Included once, by the
# top-level CMakeLists.txt beside the other Windows-free libraries.
set(_pack ${CMAKE_CURRENT_LIST_DIR})
add_library(orv_pack_pure STATIC
    ${_pack}/PackChecks.cpp ${_pack}/PackArguments.cpp ${_pack}/IconFile.cpp
    ${_pack}/PeResources.cpp ${_pack}/VersionResource.cpp ${_pack}/PackInit.cpp
    ${_pack}/AppInfoEdit.cpp)
target_link_libraries(orv_pack_pure PUBLIC orv_install_pure orv_wizard_pure orv_base)
target_compile_options(orv_pack_pure PRIVATE ${ORV_WARNINGS})
