# Windows system DLLs as link targets: orv::user32, orv::shell32, ...
#
# The loader resolves a program's static imports before its first instruction, and the
# system DLLs it maps then load their own dependencies with the default search order,
# which includes the program's folder. A shipped wizard runs from a Downloads folder, so
# its code restricts the DLL search first thing (app/main.cpp) and everything but the
# kernel and the C runtime is delay-loaded: those DLLs load at their first call, after the
# restriction. Targets with the property ORV_DELAY_LOAD set get the delay-load import
# libraries, made here from the toolchain's own import libraries; every other target (the
# tests, the pack tool) links the ordinary ones.
#
#   orv_system_libraries(user32 gdi32 ...)   defines orv::<name> for each name
#
# The 32-bit delay-import libraries need one correction. Each function's member of a
# dlltool delay library holds, in one code section, the jump through the function's
# address-table slot and the delay thunk ("mov eax, slot; jmp tail merge") that the slot
# points to until the first call. The i386 PE linker removes "dead jump stubs" of import
# libraries: a member with .idata$ sections whose code section has relocations and whose
# symbol nobody references loses that code section. Programs call through __imp_ pointers,
# so the symbol is never referenced, and the slot's initial value, a relocation against the
# removed section, becomes 0: the first call jumps to address 0. (The x86_64 linker has no
# such removal.) The code sections are therefore renamed to .text$delaythunk and marked as
# initialised data in the library: no longer taken for a jump stub, they are kept, and as
# .text$ sections they still land in the executable .text section. The import-table test
# checks the result in the built executables: every slot starts at a thunk that loads
# that slot and enters the tail merge of its own descriptor.

if(NOT WIN32)
    return()
endif()

find_program(ORV_NM NAMES ${TOOLCHAIN_PREFIX}-nm REQUIRED)
find_program(ORV_DLLTOOL NAMES ${TOOLCHAIN_PREFIX}-dlltool REQUIRED)
find_program(ORV_OBJCOPY NAMES ${TOOLCHAIN_PREFIX}-objcopy REQUIRED)
set(ORV_SYSTEM_LIBRARIES_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(orv_system_libraries)
    set(folder ${CMAKE_BINARY_DIR}/delayload)
    file(MAKE_DIRECTORY ${folder})
    foreach(name IN LISTS ARGN)
        find_library(ORV_IMPLIB_${name} NAMES lib${name}.a REQUIRED)
        set(delaylib ${folder}/lib${name}-delay.a)
        # Made anew when the toolchain's library or this script (the way it is made) changes.
        if(NOT EXISTS ${delaylib} OR ${ORV_IMPLIB_${name}} IS_NEWER_THAN ${delaylib}
           OR ${ORV_SYSTEM_LIBRARIES_SCRIPT} IS_NEWER_THAN ${delaylib})
            # Every function of the import library ("__imp_Name" in 64-bit libraries,
            # "__imp__Name@N" in 32-bit ones) becomes one line of a module definition.
            execute_process(COMMAND ${ORV_NM} -g ${ORV_IMPLIB_${name}}
                            OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
            string(REGEX MATCHALL "[^\n]* I __imp_[^\n]*" lines "${symbols}")
            set(def "LIBRARY ${name}.dll\nEXPORTS\n")
            foreach(line IN LISTS lines)
                string(REGEX REPLACE ".* I __imp_" "" symbol "${line}")
                if(CMAKE_SIZEOF_VOID_P EQUAL 4)
                    string(REGEX REPLACE "^_" "" symbol "${symbol}")
                endif()
                string(APPEND def "${symbol}\n")
            endforeach()
            file(WRITE ${folder}/${name}.def "${def}")
            set(kill_at "")
            if(CMAKE_SIZEOF_VOID_P EQUAL 4)
                set(kill_at --kill-at)
            endif()
            execute_process(COMMAND ${ORV_DLLTOOL} --input-def ${folder}/${name}.def
                                    --dllname ${name}.dll ${kill_at}
                                    --output-delaylib ${delaylib}
                            WORKING_DIRECTORY ${folder} COMMAND_ERROR_IS_FATAL ANY)
            if(CMAKE_SIZEOF_VOID_P EQUAL 4)
                # Keeps the delay thunks from the i386 linker's jump-stub removal (above).
                execute_process(COMMAND ${ORV_OBJCOPY} --rename-section
                                        ".text=.text$delaythunk,contents,alloc,load,readonly,data"
                                        ${delaylib}
                                COMMAND_ERROR_IS_FATAL ANY)
            endif()
        endif()
        add_library(orv::${name} INTERFACE IMPORTED GLOBAL)
        set_target_properties(orv::${name} PROPERTIES INTERFACE_LINK_LIBRARIES
            "$<IF:$<BOOL:$<TARGET_PROPERTY:ORV_DELAY_LOAD>>,${delaylib},${name}>")
    endforeach()
endfunction()

orv_system_libraries(advapi32 comctl32 comdlg32 gdi32 ole32 oleacc oleaut32 shell32 user32 usp10)
