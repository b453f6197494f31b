# The factory tables: tv8_factorygen expands the descriptions in factory/ at
# build time into sources in the build tree, which join tv8_sounds. The generator
# links only the synths and the model and compiles the sound writer's sources
# itself, since tv8_sounds (which holds them) is what it feeds.
set(TV8_FACTORY ${PROJECT_SOURCE_DIR}/factory)
file(GLOB _gen_srcs CONFIGURE_DEPENDS ${TV8_FACTORY}/*.cpp)
add_executable(tv8_factorygen ${_gen_srcs}
    ${TV8_SRC}/sounds/PadMap.cpp ${TV8_SRC}/sounds/SoundPreset.cpp ${TV8_SRC}/sounds/SoundFile.cpp)
target_include_directories(tv8_factorygen PRIVATE ${TV8_SRC} ${TV8_FACTORY})
if(TV8_FUZZ)
    # The fuzz build instruments everything, and the generator renders every factory sound:
    # under the sanitizers that is most of a first fuzz build. So it links a plain copy of the
    # engine layers instead, built from the same sources with the same flags less the
    # sanitizers (the same tables), while the fuzz targets keep the instrumented libraries.
    set(_engine_srcs)
    foreach(_lib tv8_model tv8_audio tv8_synths)
        get_target_property(_lib_srcs ${_lib} SOURCES)
        list(APPEND _engine_srcs ${_lib_srcs})
    endforeach()
    add_library(tv8_factorygen_engines STATIC EXCLUDE_FROM_ALL ${_engine_srcs})
    target_include_directories(tv8_factorygen_engines PUBLIC ${TV8_SRC})
    target_link_libraries(tv8_factorygen_engines PUBLIC Threads::Threads PRIVATE tv8_warnings)
    set_target_properties(tv8_factorygen_engines PROPERTIES POSITION_INDEPENDENT_CODE ON)
    foreach(_target tv8_factorygen_engines tv8_factorygen)
        foreach(_prop COMPILE_OPTIONS LINK_OPTIONS)
            get_target_property(_opts ${_target} ${_prop})
            if(_opts)
                list(FILTER _opts EXCLUDE REGEX "^-fsanitize=")
                set_target_properties(${_target} PROPERTIES ${_prop} "${_opts}")
            endif()
        endforeach()
    endforeach()
    target_link_libraries(tv8_factorygen PRIVATE tv8_factorygen_engines tv8_warnings)
else()
    target_link_libraries(tv8_factorygen PRIVATE tv8_synths tv8_model tv8_warnings)
endif()

set(_gen_dir ${CMAKE_BINARY_DIR}/generated)
set(_gen_out ${_gen_dir}/FactoryPadMaps.cpp ${_gen_dir}/FactoryDrums.cpp ${_gen_dir}/FactoryPresets.cpp)
file(GLOB _gen_inputs CONFIGURE_DEPENDS ${TV8_FACTORY}/*.txt)
add_custom_command(OUTPUT ${_gen_out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_gen_dir}
    COMMAND tv8_factorygen ${TV8_FACTORY} ${_gen_dir}
    DEPENDS tv8_factorygen ${_gen_inputs}
    COMMENT "Generating the factory tables"
    VERBATIM)
target_sources(tv8_sounds PRIVATE ${_gen_out})
