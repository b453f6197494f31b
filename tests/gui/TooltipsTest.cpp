// The tooltip window that exists only while the pointer moves over the program: made by a
// mouse event, kept while events come, dropped after a still while.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "GuiRig.h"
#include "gui/widgets/Tooltips.h"

namespace {

using tv8::gui::Tooltips;

TEST(Tooltips, TheWindowLivesWhileThePointerMovesAndGoesWhenItRests)
{
    juce::Component owner;
    Tooltips tips(owner, 600);
    EXPECT_EQ(tips.window(), nullptr) << "no pointer yet: no window and none of its polls";

    tips.pointerMoved();
    ASSERT_NE(tips.window(), nullptr);
    juce::TooltipWindow* first = tips.window();
    tv8test::pump(Tooltips::kStillMs / 4);
    // Read before the event that starts the still while, so that a stall of this thread
    // between the two cannot make the while look shorter.
    const double quietFrom = juce::Time::getMillisecondCounterHiRes();
    tips.pointerMoved();
    EXPECT_EQ(tips.window(), first) << "kept, with what it knew, while events come";

    // Dropped no earlier than the still while (the timer never fires early); a loaded machine
    // may take longer.
    for (int i = 0; i < 100 && tips.window() != nullptr; ++i)
        tv8test::pump(100);
    EXPECT_EQ(tips.window(), nullptr) << "dropped once the pointer rests";
    EXPECT_GE(juce::Time::getMillisecondCounterHiRes() - quietFrom, Tooltips::kStillMs - 50);

    tips.pointerMoved();
    EXPECT_NE(tips.window(), nullptr) << "back with the next event";
}

} // namespace
