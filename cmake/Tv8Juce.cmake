# All JUCE modules compiled once into one static library that the program and
# the GUI tests link. Debian's package ships JUCE's CMake config.
set(TV8_JUCE_MODULES
    juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
    juce_audio_basics juce_audio_devices juce_audio_formats juce_audio_processors juce_audio_utils)

include(${CMAKE_CURRENT_LIST_DIR}/Tv8JuceSetup.cmake)

add_library(juce_bundle STATIC)
set_target_properties(juce_bundle PROPERTIES POSITION_INDEPENDENT_CODE ON)
list(TRANSFORM TV8_JUCE_MODULES PREPEND "juce::" OUTPUT_VARIABLE _juce_targets)
# PRIVATE: each module's juce_<module>.cpp is compiled once, here.
target_link_libraries(juce_bundle
    PRIVATE ${_juce_targets}
    PUBLIC  juce::juce_recommended_config_flags PkgConfig::TV8_ZLIB
            juce::pkgconfig_JUCE_IMG_LINUX_DEPS Threads::Threads ${CMAKE_DL_LIBS})
target_include_directories(juce_bundle INTERFACE $<TARGET_PROPERTY:juce_bundle,INCLUDE_DIRECTORIES>)
target_compile_definitions(juce_bundle INTERFACE $<TARGET_PROPERTY:juce_bundle,COMPILE_DEFINITIONS>)
target_compile_definitions(juce_bundle PUBLIC ${TV8_JUCE_DEFINES})
# JUCE 7.0.5's ListenerList trips GCC 12's -Wdangling-pointer.
target_compile_options(juce_bundle INTERFACE $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>)
