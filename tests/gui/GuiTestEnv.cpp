// One JUCE initialiser for the whole GUI test program: fonts, images and
// components need it, and no window is ever shown.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/XErrors.h"

namespace {

class JuceEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        tv8test::ignoreXErrors();
        init = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    void TearDown() override { init.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> init;
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new JuceEnvironment);

} // namespace
