# The Windows-free part of orvane-pack (checks, command line, icon and executable bytes),
# a library of its own so its tests also build and run natively.
if(NOT TARGET orv_pack_pure)
    set(_pack ${CMAKE_SOURCE_DIR}/tools/pack)
    add_library(orv_pack_pure STATIC
        ${_pack}/PackChecks.cpp ${_pack}/PackArguments.cpp ${_pack}/IconFile.cpp
        ${_pack}/PeResources.cpp ${_pack}/VersionResource.cpp ${_pack}/PackInit.cpp)
    target_link_libraries(orv_pack_pure PUBLIC orv_install_pure orv_wizard_pure orv_base)
    target_compile_options(orv_pack_pure PRIVATE ${ORV_WARNINGS})
endif()
