# The factory tables: tv8_factorygen expands the descriptions in factory/ at
# build time into sources in the build tree, which join tv8_sounds. The generator
# links only the synths and the model and compiles the sound writer's sources
# itself, since tv8_sounds (which holds them) is what it feeds.
set(TV8_FACTORY ${PROJECT_SOURCE_DIR}/factory)
file(GLOB _gen_srcs CONFIGURE_DEPENDS ${TV8_FACTORY}/*.cpp)
add_executable(tv8_factorygen ${_gen_srcs}
    ${TV8_SRC}/sounds/PadMap.cpp ${TV8_SRC}/sounds/SoundPreset.cpp ${TV8_SRC}/sounds/SoundFile.cpp)
target_include_directories(tv8_factorygen PRIVATE ${TV8_SRC} ${TV8_FACTORY})
target_link_libraries(tv8_factorygen PRIVATE tv8_synths tv8_model tv8_warnings)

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
