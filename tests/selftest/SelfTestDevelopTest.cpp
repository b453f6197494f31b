// The develop group of the self-test on a real main view: its steps follow the start group
// in order with their names and delays, and the keyboard octave step passes on a fresh view,
// leaving the octave at 0 and the stored setting at "0".
#include <gtest/gtest.h>

#include "app/slots/Panel.h"
#include "gui/GuiRig.h"
#include "gui/page/TavrinView.h"
#include "selftest/SelfTest.h"

using tv8::gui::SelfTest;
using tv8test::GuiRig;

namespace {

// Members are built in the order they are declared, and each one relies on that order. The view
// takes the rig's runtime, hooks and devices, and the self-test takes the view and the temporary
// folder. Moving a member above what it uses would hand it an unbuilt object. The constructor
// calls build, so every test starts with the whole step list already registered.
struct ViewRig {
    GuiRig rig;
    juce::TemporaryFile folder{"selftest"};
    tv8::gui::TavrinView view{rig.runtime, rig.hooks, rig.devices, [] { return 0.0; }, [] { return 0.0f; },
                              [] { return juce::String(); }};
    SelfTest run{&view, rig.ctx, folder.getFile()};

    ViewRig() { run.build(); }

    // The index of the step with that name; the step count when there is none.
    size_t indexOf(const juce::String& name) const
    {
        // This is a plain linear search on the exact name, so the first of any duplicate names
        // wins.
        size_t i = 0;
        while (i < run.steps.size() && run.steps[i].name != name)
            ++i;
        return i;
    }
};

const char* const kOctaveStep =
    "OCT + / OCT -: the keyboard and the computer keyboard an octave up / down, kept as a setting";

} // namespace

TEST(SelfTestDevelop, StepsFollowTheStartGroupInOrderWithTheirDelays)
{
    ViewRig r;
    const std::vector<std::pair<const char*, int>> expected = {
        {kOctaveStep, 200},
        {"ABOUT (next to PANIC) opens the About window: the version, the support address", 300},
        {"CONNECT MIDI opens the Audio / MIDI setup", 200},
        {"Audio / MIDI setup: audio + MIDI inputs, no Bluetooth button", 600},
        {"the window fits the screen (scaled down where the stage is wider)", 200},
        {"closed: Tavrin alone, centred", 200},
        {"the params row: DEVELOP RANGE with its AMOUNT, SEED, RESEED (no direction / PROB)", 300},
        {"DEVELOP: ENERGY opens its curve", 300},
        {"ENERGY: RISE pressed", 300},
        {"ENERGY: RISE over the range P1-6, the motif held at 50, ENERGY lit", 400},
        {"GROOVE tab: RISE pressed", 300},
        {"GROOVE: RISE over the range P1-6, ENERGY left flat", 400},
        {"ENERGY closed; the curve flat, the range 1-16 again", 300},
        {"a phrase of 8 notes (ORIGINAL)", 200},
        {"TWIST IT out: captures, shows CAPTURED", 300},
        {"TWIST IT out: the panel pushes the roll and all below it down, the roll keeps its size", 300},
        {"TRANSFORM ratchet 2 (on CAPTURED)", 200},
        {"TRANSFORM undo", 200},
        {"TRANSFORM DENSITY 50%", 200},
        {"DENSITY: the notes left out show as outlines", 300},
        {"DENSITY back to 100%: no outlines", 300},
        {"DIV 2", 300},
    };
    // If the step is missing, first equals the step count. That is above zero and passes the next
    // check, but it then fails the size check further down.
    const size_t first = r.indexOf(kOctaveStep);
    // The start group's last step comes right before.
    ASSERT_GT(first, 0u);
    EXPECT_EQ(r.run.steps[first - 1].name,
              "drum grid: click puts a note, a drag sets its loudness, a double click takes it away");
    ASSERT_GE(r.run.steps.size(), first + expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        // The printed number is 23 + i, so the octave step reports as step 23, right after the 22
        // steps of the start group.
        EXPECT_EQ(r.run.steps[first + i].name, expected[i].first) << "step " << (23 + i);
        EXPECT_EQ(r.run.steps[first + i].delayMs, expected[i].second) << "step " << (23 + i);
    }
}

TEST(SelfTestDevelop, OctaveStepPassesAndLeavesOctaveZeroStored)
{
    ViewRig r;
    const size_t i = r.indexOf(kOctaveStep);
    ASSERT_LT(i, r.run.steps.size());
    // The action is called directly on the fresh view, with no timer; an empty string is the pass
    // verdict.
    EXPECT_EQ(r.run.steps[i].action(), juce::String());
    EXPECT_EQ(r.view.kbOctave, 0);
    EXPECT_TRUE(r.view.octDown.isEnabled());
    // The store keeps the octave as text, so the stored value is compared with the string "0".
    EXPECT_EQ(r.rig.runtime.store().getItem(tv8::gui::TavrinView::kOctaveKey), std::optional<std::string>("0"));
    {
        // The hub's panel is read under the hub's mutex.
        std::lock_guard lock(r.rig.hub().mutex);
        EXPECT_TRUE(r.rig.hub().panel().highlightedKeys().empty());
    }
    // The step also leaves this image in the self-test's own folder, which shows that it ran to
    // that point.
    EXPECT_TRUE(r.folder.getFile().getChildFile("keyboard_oct_up.png").existsAsFile());
}
