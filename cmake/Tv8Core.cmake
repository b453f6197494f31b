# The JUCE-free core, one static library per layer, each linking only the layers below it
# (the order tests/check_layers.py holds every include to):
#   model -> audio -> synths -> sounds -> project
#                            -> chaos, midi
#   project, chaos, midi -> app (the hub)
# The style files, the views and the self-test sit above (cmake/Tv8Styles.cmake, src/gui).
# A folder's tests link only its library. Sources are globbed: adding a file needs no edit here.
set(TV8_SRC ${PROJECT_SOURCE_DIR}/src)

function(tv8_core_lib name)
    cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
    set(_srcs)
    foreach(d IN LISTS ARG_DIRS)
        file(GLOB_RECURSE _found CONFIGURE_DEPENDS ${TV8_SRC}/${d}/*.cpp)
        list(APPEND _srcs ${_found})
    endforeach()
    add_library(${name} STATIC ${_srcs})
    target_include_directories(${name} PUBLIC ${TV8_SRC})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads PRIVATE tv8_warnings)
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

tv8_core_lib(tv8_model   DIRS model)
tv8_core_lib(tv8_audio   DIRS audio   DEPS tv8_model)
tv8_core_lib(tv8_synths  DIRS synths  DEPS tv8_audio)
tv8_core_lib(tv8_sounds  DIRS sounds  DEPS tv8_synths)
tv8_core_lib(tv8_chaos   DIRS chaos   DEPS tv8_synths)
tv8_core_lib(tv8_midi    DIRS midi    DEPS tv8_synths)
# A project carries sound presets.
tv8_core_lib(tv8_project DIRS project DEPS tv8_sounds)
tv8_core_lib(tv8_app     DIRS app     DEPS tv8_project tv8_chaos tv8_midi)

include(${PROJECT_SOURCE_DIR}/cmake/Tv8Factory.cmake)

# Everything that is not shell, views, self-test or style files.
add_library(tv8_core INTERFACE)
target_link_libraries(tv8_core INTERFACE tv8_app)
