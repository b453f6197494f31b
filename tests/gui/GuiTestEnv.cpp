// One JUCE initialiser for the whole GUI test program: fonts, images and
// components need it, and no window is ever shown.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

#include "gui/Display.h"
#include "gui/XErrors.h"

namespace {

class JuceEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        tv8test::ignoreXErrors();
        init = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        // Said once up front, so that a run without Xvfb does not read as a clean full pass.
        if (!tv8test::haveDisplay())
            std::printf("No display: the tests that need one skip (TV8_NEEDS_DISPLAY); run under Xvfb "
                        "to run them.\n");
    }
    void TearDown() override { init.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> init;
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new JuceEnvironment);

} // namespace
