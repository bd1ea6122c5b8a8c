# The Windows-free part of orvane-pack (checks, command line, icon and executable bytes),
# a library of its own so its tests also build and run natively. Included once, by the
# top-level CMakeLists.txt beside the other Windows-free libraries.
set(_pack ${CMAKE_CURRENT_LIST_DIR})
add_library(orv_pack_pure STATIC
    ${_pack}/package/PackChecks.cpp ${_pack}/engine/PackArguments.cpp ${_pack}/pe/IconFile.cpp
    ${_pack}/pe/PeResources.cpp ${_pack}/pe/VersionResource.cpp ${_pack}/package/PackInit.cpp
    ${_pack}/package/AppInfoEdit.cpp)
# The tool's files include each other by name across its folders.
target_include_directories(orv_pack_pure PUBLIC ${_pack}/pe ${_pack}/package ${_pack}/engine)
target_link_libraries(orv_pack_pure PUBLIC orv_install_pure orv_wizard_pure orv_base)
target_compile_options(orv_pack_pure PRIVATE ${ORV_WARNINGS})
