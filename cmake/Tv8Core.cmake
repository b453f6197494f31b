# The JUCE-free core, one static library per source folder so that a folder's
# tests link only what they need. Sources are globbed: adding a file needs no
# edit here.
set(TV8_SRC ${PROJECT_SOURCE_DIR}/src)

function(tv8_core_lib name)
    cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
    set(_srcs)
    foreach(d IN LISTS ARG_DIRS)
        file(GLOB_RECURSE _found CONFIGURE_DEPENDS ${TV8_SRC}/${d}/*.cpp)
        list(APPEND _srcs ${_found})
    endforeach()
    if(_srcs)
        add_library(${name} STATIC ${_srcs})
        target_include_directories(${name} PUBLIC ${TV8_SRC})
        target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads PRIVATE tv8_warnings)
        set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${TV8_SRC})
        target_link_libraries(${name} INTERFACE ${ARG_DEPS} Threads::Threads)
    endif()
endfunction()

tv8_core_lib(tv8_model  DIRS model)
tv8_core_lib(tv8_audio  DIRS audio DEPS tv8_model)
tv8_core_lib(tv8_synths DIRS synths DEPS tv8_audio tv8_model)
tv8_core_lib(tv8_app    DIRS app chaos project midi sounds DEPS tv8_synths tv8_audio tv8_model)

# Everything that is not shell, views, self-test or style files.
add_library(tv8_core INTERFACE)
target_link_libraries(tv8_core INTERFACE tv8_app tv8_synths tv8_audio tv8_model)
