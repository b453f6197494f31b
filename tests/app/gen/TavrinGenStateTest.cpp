// The generator's state on demand and the mood settings: sliders, the settings object.
#include <gtest/gtest.h>

#include <cmath>

#include "app/TavrinTestUtil.h"
#include "app/gen/GenTestUtil.h"
#include "app/gen/IdeaState.h"

namespace {

// Parses text into a value and fails the calling test if parse reports failure. The value is
// returned either way.
tv8::json::Value parsed(const char* text)
{
    tv8::json::Value v;
    EXPECT_TRUE(tv8::json::parse(text, v, nullptr)) << text;
    return v;
}

} // namespace

TEST(GenState, AFreshHubGivesZeroSettingsWithoutMakingState)
{
    tv8test::HubRig rig;
    auto& hub = rig.make();
    // Reading the settings of a fresh hub gives zeros. It creates none of genState, genProj or
    // genPreview.
    EXPECT_EQ(tv8::json::stringify(hub.genSettingsJson(), 0), R"({"val":0,"en":0})");
    EXPECT_FALSE(hub.idea->genState);
    EXPECT_FALSE(hub.idea->genProj);
    EXPECT_FALSE(hub.idea->genPreview);
}

TEST(GenState, EnsureMakesOneFreshStateAndKeepsIt)
{
    tv8test::HubRig rig;
    auto& hub = rig.make();
    // genEnsure creates the state only when it is missing. The second call keeps the same object,
    // checked by pointer, along with the value written in between.
    hub.genEnsure();
    ASSERT_TRUE(hub.idea->genState);
    const auto* first = hub.idea->genState.get();
    EXPECT_EQ(hub.idea->genState->selected, -1);
    EXPECT_EQ(hub.idea->genState->playing, -1);
    EXPECT_FALSE(hub.idea->genState->open);
    EXPECT_TRUE(hub.idea->genState->dev.empty());
    hub.idea->genState->val = 0.5;
    hub.genEnsure();
    EXPECT_EQ(hub.idea->genState.get(), first);
    EXPECT_EQ(hub.idea->genState->val, 0.5);
}

TEST(GenState, SlidersRoundHalfUpAndClampWhileOpen)
{
    struct Case {
        double slider;
        double val;
    };
    // A slider is a percentage divided by 100, rounded half up to two places and clamped to -1..1.
    // So 37.5 gives 0.375, then 0.38. -37.5 gives -0.375, which rounds up to -0.37. 0.5 gives
    // 0.005, then 0.01. -0.5 gives -0.005, which rounds to zero and is stored as 0.
    const Case cases[] = {{37.5, 0.38}, {-37.5, -0.37}, {250, 1}, {-250, -1}, {0.5, 0.01}, {-0.5, 0}};
    for (const auto& c : cases) {
        tv8test::HubRig rig;
        auto& hub = rig.make();
        hub.genEnsure();
        // Sliders act only while open, so the flag is set directly rather than by opening the
        // generator.
        hub.idea->genState->open = true;
        hub.genSetVal(c.slider);
        // One value feeds both sliders, so both must round and clamp alike.
        hub.genSetEn(c.slider);
        EXPECT_EQ(hub.idea->genState->val, c.val) << c.slider;
        EXPECT_EQ(hub.idea->genState->en, c.val) << c.slider;
    }
}

TEST(GenState, SlidersDoNothingWhileClosedButMakeTheState)
{
    tv8test::HubRig rig;
    auto& hub = rig.make();
    // While closed, the slider still creates the state but leaves val at its fresh 0.
    hub.genSetVal(40);
    ASSERT_TRUE(hub.idea->genState);
    EXPECT_EQ(hub.idea->genState->val, 0);
    hub.idea->genState->open = true;
    hub.genSetEn(40);
    hub.idea->genState->open = false;
    // Closed again, so -90 is ignored and en keeps the 0.4 set while open.
    hub.genSetEn(-90);
    EXPECT_EQ(hub.idea->genState->en, 0.4);
}

TEST(GenState, SliderValuesAgreeWithNodeAndNeverStoreMinusZero)
{
    // Each row holds an input and an expected result as hex doubles. They are compared bit for
    // bit, so a stored -0 would not match +0.
    const auto rows = tv8test::genRows("mood_vectors.txt");
    // Without this guard an absent data file would pass with no rows checked.
    ASSERT_GT(rows.size(), 200u) << "reference data missing";
    tv8test::HubRig rig;
    auto& hub = rig.make();
    hub.genEnsure();
    hub.idea->genState->open = true;
    for (const auto& r : rows) {
        const double x = tv8test::fromHex(r[0]);
        hub.genSetVal(x);
        EXPECT_EQ(tv8test::bitsOf(hub.idea->genState->val),
                  tv8test::bitsOf(tv8test::fromHex(r[1]))) << x;
    }
}

TEST(GenState, ANaNSliderKeepsTheMood)
{
    tv8test::HubRig rig;
    auto& hub = rig.make();
    hub.genEnsure();
    hub.idea->genState->open = true;
    hub.genSetVal(20);
    // A NaN input is ignored, so the earlier 0.2 stays.
    hub.genSetVal(std::nan(""));
    EXPECT_EQ(hub.idea->genState->val, 0.2);
}

TEST(GenState, SettingsObjectClampsNumbersAndIgnoresOtherMembers)
{
    struct Case {
        const char* text;
        double val, en;
    };
    // Numbers are clamped to -1..1, and anything that is not a number is ignored. So 3 becomes 1,
    // "x" leaves en at 0.25 and -7 becomes -1. A missing val, null or true all keep the old
    // values. An array is not an object, so it changes nothing. Unlike the sliders, -0.5 is taken
    // as is, without dividing by 100.
    const Case cases[] = {
        {R"({"val":3,"en":"x"})", 1, 0.25},
        {R"({"val":-0.5,"en":-7})", -0.5, -1},
        {R"({"en":0.75})", 0.1, 0.75},
        {R"({"val":null,"en":true})", 0.1, 0.25},
        {R"([1,2])", 0.1, 0.25},
    };
    for (const auto& c : cases) {
        tv8test::HubRig rig;
        auto& hub = rig.make();
        hub.genEnsure();
        // Non-zero starting values tell an ignored member apart from one reset to zero.
        hub.idea->genState->val = 0.1;
        hub.idea->genState->en = 0.25;
        hub.genSettingsFromJson(parsed(c.text));
        EXPECT_EQ(hub.idea->genState->val, c.val) << c.text;
        EXPECT_EQ(hub.idea->genState->en, c.en) << c.text;
    }
}

TEST(GenState, SettingsObjectMakesTheStateAndRoundTripsWhileClosed)
{
    tv8test::HubRig rig;
    auto& hub = rig.make();
    // Unlike the sliders, the settings object creates the state and applies while closed. "x" is
    // ignored, so en keeps the fresh 0.
    hub.genSettingsFromJson(parsed(R"({"val":3,"en":"x"})"));
    ASSERT_TRUE(hub.idea->genState);
    EXPECT_FALSE(hub.idea->genState->open);
    EXPECT_EQ(hub.idea->genState->val, 1);
    EXPECT_EQ(hub.idea->genState->en, 0);
    hub.idea->genState->en = -0.37;
    // A value written straight into the state comes back unchanged in the settings JSON.
    EXPECT_EQ(tv8::json::stringify(hub.genSettingsJson(), 0), R"({"val":1,"en":-0.37})");
}
