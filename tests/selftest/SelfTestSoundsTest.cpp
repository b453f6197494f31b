// The sound group of the self-test on a real main view: the KEEP and CLEAR steps leave the
// user sounds, their folder and slot 1's sound as they found them, whether their checks
// pass or fail part-way.
#include <gtest/gtest.h>

#include <functional>

#include "app/base/Tavrin.h"
#include "app/slots/SlotSounds.h"
#include "gui/GuiRig.h"
#include "gui/page/TavrinView.h"
#include "selftest/SelfTest.h"
#include "sounds/SoundLibrary.h"

using tv8::gui::SelfTest;
using tv8test::GuiRig;

namespace {

const char* const kKeepStep = "PRESETS BROWSER: KEEP with the 4 pads moved, another sound, the kept one picked from "
                              "the list: every dot on the card where it was kept";
const char* const kClearStep = "PRESETS BROWSER: CLEAR next to EXPORT -- dimmed on a FACTORY sound; on a USER one "
                               "SURE?, then only that sound and its file go";

struct ViewRig {
    GuiRig rig;
    juce::TemporaryFile out{"selftest"};
    juce::TemporaryFile sounds{"presets"};
    tv8::gui::TavrinView view{rig.runtime, rig.hooks, rig.devices, [] { return 0.0; }, [] { return 0.0f; },
                              [] { return juce::String(); }};
    SelfTest run{&view, rig.ctx, out.getFile()};

    ViewRig()
    {
        // A folder of the test's own, so that kept sounds never reach a shared one.
        sounds.getFile().createDirectory();
        std::lock_guard lock(rig.hub().mutex);
        rig.hub().slotSounds().setUserSoundDir(sounds.getFile().getFullPathName().toStdString());
        run.build();
    }
    ~ViewRig()
    {
        sounds.getFile().deleteRecursively();
        out.getFile().deleteRecursively();
    }

    const SelfTest::Step* step(const juce::String& name) const
    {
        for (const auto& s : run.steps)
            if (s.name == name)
                return &s;
        return nullptr;
    }
    int soundFiles() const { return sounds.getFile().getNumberOfChildFiles(juce::File::findFiles, "*.json"); }
};

} // namespace

TEST(SelfTestSounds, KeepAndClearStepsLeaveTheUserSoundsAsTheyFoundThem)
{
    struct Case {
        const char* name;
        const char* step;
        std::function<void(ViewRig&)> spoil; // makes a check fail after the sounds were kept
        const char* failure;                 // the start of the failure text; empty: the step passes
    };
    const Case cases[] = {
        {"KEEP passes", kKeepStep, nullptr, ""},
        // Only the kept sound is listed, so no other sound moves the pads.
        {"KEEP fails on its dots", kKeepStep, [](ViewRig& r) { r.view.browser->userOnly = true; }, "dots "},
        {"CLEAR passes", kClearStep, nullptr, ""},
        // CLEAR does nothing: both kept sounds would stay without the clean-up.
        {"CLEAR fails on SURE?", kClearStep, [](ViewRig& r) { r.view.browser->clearBtn.onClick = nullptr; }, "placed "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ViewRig r;
        const SelfTest::Step* step = r.step(c.step);
        ASSERT_NE(step, nullptr);
        tv8::synths::SoundPreset before;
        int users0 = 0;
        {
            std::lock_guard lock(r.rig.hub().mutex);
            before = r.rig.hub().slots[0].sound;
            users0 = r.rig.hub().slotSounds().userSoundCount();
        }
        if (c.spoil)
            c.spoil(r);
        const juce::String result = step->action();
        if (*c.failure == 0) {
            EXPECT_EQ(result, "");
        } else {
            EXPECT_TRUE(result.startsWith(c.failure)) << result;
        }
        std::lock_guard lock(r.rig.hub().mutex);
        EXPECT_EQ(r.rig.hub().slotSounds().userSoundCount(), users0);
        EXPECT_EQ(r.soundFiles(), 0);
        EXPECT_EQ(r.rig.hub().slots[0].sound, before);
        EXPECT_EQ(r.rig.hub().activeSlot, 0);
    }
}
