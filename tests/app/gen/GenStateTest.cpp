// The generator's state on demand and the mood settings: sliders, the settings object.
#include <gtest/gtest.h>

#include <cmath>

#include "app/TavrinTestUtil.h"
#include "app/gen/Gen.h"
#include "app/genmath/GenTestUtil.h"

namespace {

tv8::json::Value parsed(const char* text)
{
    // A failed parse records a test failure showing the text, and the Value is returned as parse
    // left it.
    tv8::json::Value v;
    EXPECT_TRUE(tv8::json::parse(text, v, nullptr)) << text;
    return v;
}

} // namespace

TEST(GenState, AFreshHubGivesZeroSettingsWithoutMakingState)
{
    tv8test::HubRig rig;
    auto& hub = rig.make();
    // Reading the settings of a fresh hub reports zeros but creates no state, projection or
    // overlay.
    EXPECT_EQ(tv8::json::stringify(hub.gen().genSettingsJson(), 0), R"({"val":0,"en":0})");
    EXPECT_FALSE(hub.gen().hasState());
    EXPECT_FALSE(hub.gen().proj());
    EXPECT_FALSE(hub.gen().overlay());
}

TEST(GenState, EnsureMakesOneFreshStateAndKeepsIt)
{
    tv8test::HubRig rig;
    auto& hub = rig.make();
    hub.gen().genEnsure();
    ASSERT_TRUE(hub.gen().hasState());
    const auto* first = hub.gen().stateId();
    EXPECT_EQ(hub.gen().selected(), -1);
    EXPECT_EQ(hub.gen().playing(), -1);
    EXPECT_FALSE(hub.gen().isOpen());
    EXPECT_TRUE(hub.gen().dev().empty());
    // A second genEnsure keeps the same state object and the value stored in it.
    hub.gen().putVal(0.5);
    hub.gen().genEnsure();
    EXPECT_EQ(hub.gen().stateId(), first);
    EXPECT_EQ(hub.gen().val(), 0.5);
}

TEST(GenState, SlidersRoundHalfUpAndClampWhileOpen)
{
    struct Case {
        double slider;
        double val;
    };
    // A slider value is divided by 100 and rounded to two decimals, half up, then clamped to [-1,
    // 1]: 37.5 gives 0.38, -37.5 gives -0.37, and -0.5 gives -0.005, which rounds to 0 rather than
    // -0.
    const Case cases[] = {{37.5, 0.38}, {-37.5, -0.37}, {250, 1}, {-250, -1}, {0.5, 0.01}, {-0.5, 0}};
    for (const auto& c : cases) {
        tv8test::HubRig rig;
        auto& hub = rig.make();
        hub.gen().genEnsure();
        hub.gen().putOpen(true);
        hub.gen().genSetVal(c.slider);
        hub.gen().genSetEn(c.slider);
        EXPECT_EQ(hub.gen().val(), c.val) << c.slider;
        EXPECT_EQ(hub.gen().en(), c.val) << c.slider;
    }
}

TEST(GenState, SlidersDoNothingWhileClosedButMakeTheState)
{
    tv8test::HubRig rig;
    auto& hub = rig.make();
    // While the panel is closed, a slider call still creates the state but leaves the mood
    // unchanged. In the steps below only the open-panel 40 takes effect, and the closed -90 is
    // ignored.
    hub.gen().genSetVal(40);
    ASSERT_TRUE(hub.gen().hasState());
    EXPECT_EQ(hub.gen().val(), 0);
    hub.gen().putOpen(true);
    hub.gen().genSetEn(40);
    hub.gen().putOpen(false);
    hub.gen().genSetEn(-90);
    EXPECT_EQ(hub.gen().en(), 0.4);
}

TEST(GenState, SliderValuesAgreeWithNodeAndNeverStoreMinusZero)
{
    const auto rows = tv8test::genRows("mood_vectors.txt");
    ASSERT_GT(rows.size(), 200u) << "reference data missing";
    tv8test::HubRig rig;
    auto& hub = rig.make();
    hub.gen().genEnsure();
    hub.gen().putOpen(true);
    for (const auto& r : rows) {
        // Inputs and expected values are hex-encoded doubles compared bit for bit, so a stored -0
        // or a last-bit difference fails.
        const double x = tv8test::fromHex(r[0]);
        hub.gen().genSetVal(x);
        EXPECT_EQ(tv8test::bitsOf(hub.gen().val()),
                  tv8test::bitsOf(tv8test::fromHex(r[1]))) << x;
    }
}

TEST(GenState, ANaNSliderKeepsTheMood)
{
    tv8test::HubRig rig;
    auto& hub = rig.make();
    hub.gen().genEnsure();
    hub.gen().putOpen(true);
    hub.gen().genSetVal(20);
    // A NaN slider is ignored, keeping the 0.2 from the slider call before it.
    hub.gen().genSetVal(std::nan(""));
    EXPECT_EQ(hub.gen().val(), 0.2);
}

TEST(GenState, SettingsObjectClampsNumbersAndIgnoresOtherMembers)
{
    struct Case {
        const char* text;
        double val, en;
    };
    // Numeric members are clamped to [-1, 1]. Missing, null or non-numeric members keep their
    // previous value, and a non-object changes neither.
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
        hub.gen().genEnsure();
        hub.gen().putVal(0.1);
        hub.gen().putEn(0.25);
        hub.gen().genSettingsFromJson(parsed(c.text));
        EXPECT_EQ(hub.gen().val(), c.val) << c.text;
        EXPECT_EQ(hub.gen().en(), c.en) << c.text;
    }
}

TEST(GenState, SettingsObjectMakesTheStateAndRoundTripsWhileClosed)
{
    tv8test::HubRig rig;
    auto& hub = rig.make();
    // Unlike the sliders, the settings object applies while closed and creates the state. "x"
    // leaves en at its initial 0, and the value put afterwards comes back out unchanged.
    hub.gen().genSettingsFromJson(parsed(R"({"val":3,"en":"x"})"));
    ASSERT_TRUE(hub.gen().hasState());
    EXPECT_FALSE(hub.gen().isOpen());
    EXPECT_EQ(hub.gen().val(), 1);
    EXPECT_EQ(hub.gen().en(), 0);
    hub.gen().putEn(-0.37);
    EXPECT_EQ(tv8::json::stringify(hub.gen().genSettingsJson(), 0), R"({"val":1,"en":-0.37})");
}
