// The cap on the window's frame rate: JUCE's frame timer takes its rate from the list of
// displays, 100 Hz where a display reports none; the cap gives those, and displays faster
// than the cap, the cap's rate, and leaves slower ones alone.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

#include "gui/shell/MainWindow.h"

namespace {

TEST(FrameRateCap, DisplaysWithoutARateOrAFasterOneGetTheCap)
{
    auto& displays = const_cast<juce::Displays&>(juce::Desktop::getInstance().getDisplays());
    const juce::Array<juce::Displays::Display> kept = displays.displays;

    struct Case {
        std::optional<double> reported;
        double capped;
    };
    const Case cases[] = {{std::nullopt, 60}, {0.0, 60}, {0.4, 60}, {144.0, 60}, {100.0, 60},
                          {60.0, 60},         {59.94, 59.94}, {50.0, 50}};
    displays.displays.clear();
    for (const Case& c : cases) {
        juce::Displays::Display d;
        d.verticalFrequencyHz = c.reported;
        displays.displays.add(d);
    }
    tv8::gui::capFrameRates(60);
    for (int i = 0; i < displays.displays.size(); ++i) {
        const auto& rate = displays.displays.getReference(i).verticalFrequencyHz;
        ASSERT_TRUE(rate.has_value()) << "case " << i;
        EXPECT_DOUBLE_EQ(*rate, cases[i].capped) << "case " << i;
    }
    displays.displays = kept;
}

} // namespace
