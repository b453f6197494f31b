# What every JUCE target here shares: the settings JUCE is compiled with, and the packages.
# Included by the program's JUCE bundle and by the style files' juce_core build (which the
# fuzz build uses without the rest of JUCE).
include_guard(GLOBAL)

set(TV8_JUCE_DEFINES
    JUCE_STANDALONE_APPLICATION=1
    JUCE_DISPLAY_SPLASH_SCREEN=0 JUCE_REPORT_APP_USAGE=0
    JUCE_WEB_BROWSER=0 JUCE_USE_CURL=0
    JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0
    JUCE_ALSA=1 JUCE_JACK=1
    JUCE_PLUGINHOST_VST3=0 JUCE_PLUGINHOST_LV2=0 JUCE_PLUGINHOST_LADSPA=0
    JUCE_MODAL_LOOPS_PERMITTED=1)

find_package(PkgConfig REQUIRED)
pkg_check_modules(TV8_ZLIB REQUIRED IMPORTED_TARGET zlib)
if(NOT TARGET juce::juce_core) # the fuzz build looks for it first
    find_package(JUCE 7.0.5 CONFIG REQUIRED)
endif()
