# The JUCE-free core, one static library per source folder so that a folder's
# tests link only what they need. Sources are globbed: adding a file needs no
# edit here.
set(TV8_SRC ${PROJECT_SOURCE_DIR}/src)

function(tv8_core_lib name)
    cmake_parse_arguments(ARG "" "" "DIRS;DEPS;EXCLUDE" ${ARGN})
    set(_srcs)
    foreach(d IN LISTS ARG_DIRS)
        file(GLOB_RECURSE _found CONFIGURE_DEPENDS ${TV8_SRC}/${d}/*.cpp)
        list(APPEND _srcs ${_found})
    endforeach()
    foreach(x IN LISTS ARG_EXCLUDE)
        list(FILTER _srcs EXCLUDE REGEX "${x}")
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
# The style files under src/sounds/styles need juce_core; they build apart (cmake/Tv8Styles.cmake).
tv8_core_lib(tv8_app    DIRS app chaos project midi sounds DEPS tv8_synths tv8_audio tv8_model
             EXCLUDE "/src/app/standin/" "/src/sounds/styles/")

# Stand-in bodies for hub operations and helpers whose features have not landed yet, one
# file per feature, each deleted when its real code arrives. Linked after the real
# libraries so that they only fill what is still missing; the check in tests/ fails when
# a stand-in and a real library define the same symbol.
tv8_core_lib(tv8_standin DIRS app/standin DEPS tv8_synths tv8_audio tv8_model)
if(TARGET tv8_app AND TARGET tv8_standin)
    get_target_property(_app_type tv8_app TYPE)
    get_target_property(_standin_type tv8_standin TYPE)
    if(_app_type STREQUAL "STATIC_LIBRARY" AND _standin_type STREQUAL "STATIC_LIBRARY")
        # The stand-ins call back into the hub, the hub into the stand-ins.
        target_link_libraries(tv8_app PUBLIC tv8_standin)
        target_link_libraries(tv8_standin PUBLIC tv8_app)
    endif()
endif()

include(${PROJECT_SOURCE_DIR}/cmake/Tv8Factory.cmake)

# Everything that is not shell, views, self-test or style files.
add_library(tv8_core INTERFACE)
target_link_libraries(tv8_core INTERFACE tv8_app tv8_standin tv8_synths tv8_audio tv8_model)
