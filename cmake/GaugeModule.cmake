# add_gauge_module(NAME SOURCES files... RESOURCES script.rc [SOUND] [DESCRIPTION text])
# Builds one gauge module from the shared frame and the given sources:
#  - Windows: dist/NAME.gau, a DLL with its own entry point and no C runtime, exporting only
#    Linkage and ImportTable, resources compiled from the script, loadable by Windows 98;
#  - native: NAME.so beside the panel host, exporting only the same two records, its
#    resources embedded from the same script, using the platform stand-ins.
# Both builds take the module's script through cmake/module.rc.in, which adds the version
# resource (DESCRIPTION, or P9V_DESCRIPTION_NAME in the top CMakeLists.txt, says what the
# file is).
function(add_gauge_module name)
    cmake_parse_arguments(G "SOUND" "RESOURCES;DESCRIPTION" "SOURCES" ${ARGN})
    if(G_DESCRIPTION)
        set(P9V_DESCRIPTION_${name} "${G_DESCRIPTION}")
    endif()
    set(sources ${PROJECT_SOURCE_DIR}/frame/frame.cpp ${PROJECT_SOURCE_DIR}/frame/text.cpp ${G_SOURCES})
    if(WIN32)
        list(APPEND sources ${PROJECT_SOURCE_DIR}/frame/crt.cpp)
        set_source_files_properties(${PROJECT_SOURCE_DIR}/frame/crt.cpp PROPERTIES COMPILE_OPTIONS -fno-builtin)
    endif()
    if(G_SOUND)
        list(APPEND sources ${SOUND_SOURCES})
    endif()
    if(NOT DEFINED P9V_DESCRIPTION_${name})
        message(FATAL_ERROR "add_gauge_module(${name}): give it a DESCRIPTION (what the file is)")
    endif()
    set(P9V_DESCRIPTION "${P9V_DESCRIPTION_${name}}")
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/module.rc.in ${script} @ONLY)
    # The list of resource files is read here, so an edited script configures again.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${G_RESOURCES})
    file(READ ${PROJECT_SOURCE_DIR}/${G_RESOURCES} scriptText)
    string(REGEX MATCHALL "\"resources/[^\"]+\"" files "${scriptText}")
    set(inputs ${PROJECT_SOURCE_DIR}/${G_RESOURCES})
    foreach(f ${files})
        string(REPLACE "\"" "" f ${f})
        list(APPEND inputs ${PROJECT_SOURCE_DIR}/${f})
    endforeach()
    if(WIN32)
        add_library(${name} SHARED ${sources} ${script} ${PROJECT_SOURCE_DIR}/cmake/module.def)
        set_source_files_properties(${script} PROPERTIES OBJECT_DEPENDS "${inputs}")
        # The linker stamps the time from SOURCE_DATE_EPOCH; the launcher sets it for the link.
        set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".gau"
            RUNTIME_OUTPUT_DIRECTORY ${P9V_DIST_DIR}
            CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;SOURCE_DATE_EPOCH=${P9V_SOURCE_DATE_EPOCH}"
            LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/no_unwind.ld)
        # No unwind tables: nothing unwinds through module code (no exceptions, no C runtime to
        # register them). Build paths are mapped away so no tree leaves a trace in the bytes.
        target_compile_options(${name} PRIVATE ${MODULE_CPU_FLAGS} -fno-exceptions -fno-rtti
            -fno-threadsafe-statics -fno-asynchronous-unwind-tables -fno-unwind-tables
            -fno-tree-loop-distribute-patterns -fno-stack-protector
            -ffile-prefix-map=${PROJECT_SOURCE_DIR}/= -ffile-prefix-map=${CMAKE_BINARY_DIR}/=)
        # Windows GUI subsystem 4.0, as DLLs of the Windows 98 era declare; libgcc's division
        # helpers bring their own unwind tables, which no_unwind.ld drops at link time. The
        # preferred load address is set by the module's place in P9V_MODULES, 2 MiB apart: the
        # linker's own choice hashes the output path, which differs from tree to tree.
        list(FIND P9V_MODULES ${name} place)
        if(place LESS 0)
            message(FATAL_ERROR "add_gauge_module(${name}): ${name} is not in P9V_MODULES")
        endif()
        math(EXPR imageBase "0x62000000 + ${place} * 0x200000" OUTPUT_FORMAT HEXADECIMAL)
        target_link_options(${name} PRIVATE -nostdlib -static-libgcc -Wl,-e,_moduleEntry@12
            -Wl,--major-os-version,4 -Wl,--minor-os-version,0 -Wl,--subsystem,windows:4.0
            -Wl,--disable-dynamicbase -Wl,--disable-nxcompat -Wl,--image-base,${imageBase}
            -Wl,-T,${PROJECT_SOURCE_DIR}/cmake/no_unwind.ld -s)
        target_link_libraries(${name} PRIVATE kernel32 user32)
        if(G_SOUND)
            target_link_libraries(${name} PRIVATE dsound_ordinal)
        endif()
        target_link_libraries(${name} PRIVATE gcc)
    else()
        set(generated ${CMAKE_CURRENT_BINARY_DIR}/${name}_resources.cpp)
        add_custom_command(OUTPUT ${generated}
            COMMAND rcembed ${script} ${PROJECT_SOURCE_DIR} ${generated}
            DEPENDS rcembed ${script} ${inputs}
            COMMENT "Embedding resources of ${name}")
        add_library(${name} MODULE ${sources} ${generated} ${PROJECT_SOURCE_DIR}/platform/native/module_entry.cpp)
        set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so"
            LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin
            CXX_VISIBILITY_PRESET hidden BUILD_RPATH "$ORIGIN")
        target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/platform/native)
        target_link_options(${name} PRIVATE -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/exports.map
            -Wl,-e,platformModuleEntry -Wl,--no-undefined)
        target_compile_options(${name} PRIVATE -fno-exceptions -fno-rtti)
        target_link_libraries(${name} PRIVATE p9vplatform)
    endif()
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    set_property(GLOBAL APPEND PROPERTY GAUGE_MODULES ${name})
endfunction()
