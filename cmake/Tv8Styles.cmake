# The style files (src/styles) use juce::String and juce::File, so they stay out of
# the JUCE-free core. tv8_styles compiles against juce_core's headers and settings but
# carries no JUCE code of its own: the program gets JUCE from juce_bundle, and the style
# tests from tv8_juce_core, which compiles juce_core alone. Two archives holding juce_core
# would put two copies of its statics into the program.
include(${CMAKE_CURRENT_LIST_DIR}/Tv8JuceSetup.cmake)

add_library(tv8_juce_core STATIC)
set_target_properties(tv8_juce_core PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(tv8_juce_core
    PRIVATE juce::juce_core
    PUBLIC  juce::juce_recommended_config_flags PkgConfig::TV8_ZLIB Threads::Threads ${CMAKE_DL_LIBS})
target_include_directories(tv8_juce_core INTERFACE $<TARGET_PROPERTY:tv8_juce_core,INCLUDE_DIRECTORIES>)
target_compile_definitions(tv8_juce_core INTERFACE $<TARGET_PROPERTY:tv8_juce_core,COMPILE_DEFINITIONS>)
target_compile_definitions(tv8_juce_core PUBLIC ${TV8_JUCE_DEFINES})

file(GLOB _style_srcs CONFIGURE_DEPENDS ${TV8_SRC}/styles/*.cpp)
add_library(tv8_styles STATIC ${_style_srcs})
set_target_properties(tv8_styles PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_include_directories(tv8_styles PUBLIC $<TARGET_PROPERTY:tv8_juce_core,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_definitions(tv8_styles PUBLIC $<TARGET_PROPERTY:tv8_juce_core,INTERFACE_COMPILE_DEFINITIONS>)
target_link_libraries(tv8_styles PUBLIC tv8_core PRIVATE tv8_warnings)
