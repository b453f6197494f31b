// The program's entry point: JUCE's main runs the application object.
#include "gui/shell/Tavrin8App.h"

START_JUCE_APPLICATION(tv8::gui::Tavrin8App)
