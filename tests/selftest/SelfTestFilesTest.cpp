// The file group of the self-test on a real main view: its steps in order with their delays;
// CLEAR's menu, the drum bank and Save, Open, the broken file and the recovery pair passing
// on a fresh view with their files in the run's own folder; and the failure texts when the
// drop never lands, the folder cannot be made or the recovery pair is missing.
#include <gtest/gtest.h>

#include "app/sets/Sets.h"
#include "app/transport/Tempo.h"
#include "gui/GuiRig.h"
#include "gui/page/TavrinView.h"
#include "selftest/SelfTest.h"

using tv8::gui::SelfTest;
using tv8test::GuiRig;

namespace {

struct ViewRig {
    GuiRig rig;
    juce::TemporaryFile folder{"selftest"};
    juce::TemporaryFile runFolder{"selftest-run"};
    tv8::gui::TavrinView view{rig.runtime, rig.hooks, rig.devices, [] { return 0.0; }, [] { return 0.0f; },
                              [] { return juce::String(); }};
    SelfTest run{&view, rig.ctx, folder.getFile()};
    juce::File recovery; // the store's recovery pair, which the view's start-up writes

    ViewRig()
    {
        view.setSize(view.windowWidth(), tv8::gui::TavrinView::kHeight);
        run.runFolder = runFolder.getFile();
        run.build();
        recovery = view.files->recoveryDir;
    }
    ~ViewRig()
    {
        folder.getFile().deleteRecursively();
        runFolder.getFile().deleteRecursively();
        if (recovery != juce::File())
            recovery.deleteRecursively();
    }

    // Runs the step with that name; "no such step" when there is none.
    juce::String step(const juce::String& name)
    {
        for (const auto& s : run.steps)
            if (s.name == name)
                return s.action();
        return "no such step";
    }
    double bpm()
    {
        std::lock_guard lock(rig.hub().mutex);
        return rig.hub().tempo().bpm();
    }
};

const char* const kDrag = "drag ORIGINAL P1 onto BUILD P9: the drag shows what it carries and where it lands";
const char* const kClearOpen = "CLEAR opens its menu";
const char* const kClearOriginal = "CLEAR ORIGINAL (active slot): SURE?, then only ORIGINAL goes";
const char* const kBank = "DRUMS: the bank shows the pattern playing, not the one picked";
const char* const kSave = "FILE: Save writes the project, the title names it";
const char* const kOpen = "FILE: a change marks it unsaved; Open brings the saved one back";
const char* const kBroken = "FILE: a broken file does not open, the open project stays";
const char* const kRecovery = "FILE: the recovery file holds the work as it is";

} // namespace

TEST(SelfTestFiles, StepsInOrderWithTheirDelays)
{
    ViewRig r;
    const std::vector<std::pair<const char*, int>> expected = {
        {"SCALE TO GRID: the notes off the KEY onto it; UNDO SCALE takes it back", 300},
        {kDrag, 300},
        {kClearOpen, 200},
        {kClearOriginal, 300},
        {kBank, 100},
        {kSave, 200},
        {kOpen, 200},
        {kBroken, 200},
        {kRecovery, 200},
    };
    size_t first = 0;
    while (first < r.run.steps.size() && r.run.steps[first].name != expected[0].first)
        ++first;
    ASSERT_LE(first + expected.size(), r.run.steps.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(r.run.steps[first + i].name, expected[i].first) << "step " << (96 + i);
        EXPECT_EQ(r.run.steps[first + i].delayMs, expected[i].second) << "step " << (96 + i);
    }
}

TEST(SelfTestFiles, OnAFreshViewTheMenuTheBankAndTheFileCommandsPass)
{
    ViewRig r;
    EXPECT_EQ(r.step(kClearOpen), juce::String());
    EXPECT_TRUE(r.view.clearMenu->isVisible());
    // Nothing was dropped into BUILD P9: the step reports it, and the menu is gone.
    EXPECT_EQ(r.step(kClearOriginal), "ORIGINAL not cleared, BUILD touched, or the menu open");
    EXPECT_FALSE(r.view.clearMenu->isVisible());
    EXPECT_EQ(r.step(kBank), juce::String());

    EXPECT_EQ(r.step(kSave), juce::String());
    EXPECT_TRUE(r.view.files->quiet);
    const juce::File project = r.runFolder.getFile().getChildFile("tv8_selftest_project.tavrin");
    EXPECT_EQ(r.view.files->currentFile, project);
    EXPECT_EQ(r.step(kOpen), juce::String());
    EXPECT_EQ(r.step(kBroken), juce::String());
    EXPECT_EQ(r.runFolder.getFile().getChildFile("tv8_selftest_broken.tavrin").loadFileAsString(),
              R"({"format":"tavrin8-project","version":1,"music":{"slots":[]}})");
    EXPECT_EQ(r.step(kRecovery), juce::String());
    EXPECT_EQ(r.bpm(), 121);
    EXPECT_TRUE(r.view.files->isDirty());
    // The saved file still holds 133.
    EXPECT_TRUE(project.loadFileAsString().contains("133"));
}

TEST(SelfTestFiles, FailuresNameWhatIsMissing)
{
    {
        // BUILD P9 already holds something before the release: the copy cannot be told apart.
        ViewRig r;
        {
            std::lock_guard lock(r.rig.hub().mutex);
            auto& hub = r.rig.hub();
            auto& sets = hub.sets().tv8Sets(hub.slots[static_cast<size_t>(hub.activeSlot)]);
            ASSERT_GT(sets.build.size(), 8u);
            ASSERT_TRUE(sets.build[8]);
            sets.build[8]->tv8Filled = true;
        }
        EXPECT_EQ(r.step(kDrag), "BUILD P9 filled before the drop");
    }
    {
        // A run folder that cannot be made: nothing is written, the texts say so.
        ViewRig r;
        r.run.runFolder = r.runFolder.getFile().getChildFile("no").getChildFile("such");
        const juce::String save = r.step(kSave);
        EXPECT_TRUE(save.startsWith("dirty 1 saved 0 clean 0 title '")) << save;
        EXPECT_TRUE(save.contains("reads 0")) << save;
        const juce::String open = r.step(kOpen);
        EXPECT_TRUE(open.startsWith("dirty 1 opened 0 bpm 99")) << open;
    }
    {
        // No recovery pair to read: both checks 0, the tempo as the default.
        ViewRig r;
        ASSERT_EQ(r.step(kSave), juce::String());
        // Under a plain file: the folder can be neither made nor read.
        const juce::File plain = r.runFolder.getFile().getChildFile("plain");
        ASSERT_TRUE(plain.replaceWithText("x"));
        r.view.files->recoveryDir = plain.getChildFile("recovery");
        EXPECT_EQ(r.step(kRecovery), "recovery 0 tempo 120 state 0");
        EXPECT_EQ(r.bpm(), 121);
    }
}
