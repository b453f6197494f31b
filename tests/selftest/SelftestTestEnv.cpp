// The self-test's tests share the GUI tests' JUCE initialiser and X error handler.
#include "gui/GuiTestEnv.cpp"
