// The knob registry and the persistence helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/TavrinTestUtil.h"
#include "app/base/Knob.h"
#include "app/base/Knobs.h"
#include "app/transport/Tempo.h"

using tv8test::HubRig;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Equal as Object.is: NaN equals NaN, +0 differs from -0.
bool same(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

} // namespace

TEST(Knobs, TheClampIsMathMinOfMathMax)
{
    // Expected values from node: Math.min(max, Math.max(min, v)).
    const struct {
        double v, lo, hi, expected;
    } cases[] = {
        {0.5, 0, 1, 0.5},       {2, 0, 1, 1},          {-2, 0, 1, 0},
        {-0.0, 0, 1, 0},        {0, -0.0, 1, 0},       {-0.0, -0.0, 1, -0.0},
        {0, -1, 0, 0},          {0, -1, -0.0, -0.0},   {-0.0, -1, 0, -0.0},
        {kInf, 0, 1, 1},        {-kInf, 0, 1, 0},      {5, -kInf, kInf, 5},
        {kInf, 0, kInf, kInf},  {kNaN, 0, 1, kNaN},    {0.5, kNaN, 1, kNaN},
        {0.5, 0, kNaN, kNaN},   {3, 2, 1, 1},          {-1, 0, -0.0, -0.0},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(same(tv8::app::knobClamp(c.v, c.lo, c.hi), c.expected))
            << c.v << " in " << c.lo << ".." << c.hi << " gave "
            << tv8::app::knobClamp(c.v, c.lo, c.hi);
}

TEST(Knobs, MakeKnobClampsTheDefaultWithoutApplying)
{
    HubRig rig;
    auto& hub = rig.make();
    int applied = 0;
    tv8::app::Knob& k = hub.knobs().makeKnob("knobTest", 0, 1, 2, 0.1, {}, [&](double) { ++applied; });
    EXPECT_EQ(k.value, 1);
    EXPECT_EQ(k.def, 2);
    EXPECT_EQ(k.step, 0.1);
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(hub.knobs().knob("knobTest"), &k);
    EXPECT_EQ(hub.knobs().knob("knobMissing"), nullptr);
}

TEST(Knobs, ReRegisteringAnIdReplacesTheKnobInPlace)
{
    HubRig rig;
    auto& hub = rig.make();
    int first = 0, second = 0;
    tv8::app::Knob* held = &hub.knobs().makeKnob("knobA", 0, 1, 0.5, 0, {}, [&](double) { ++first; });
    hub.knobs().makeKnob("knobB", 0, 1, 0.5, 0, {}, {});
    hub.knobs().makeKnob("knobA", -1, 1, -0.5, 0, {}, [&](double) { ++second; });
    // A pointer held across the replacement sees the new knob.
    EXPECT_EQ(hub.knobs().knob("knobA"), held);
    EXPECT_EQ(held->min, -1);
    EXPECT_EQ(held->value, -0.5);
    hub.knobs().setKnobById("knobA", 0.25);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    // The constructor's knobs come first; the replaced knob keeps its first place, once.
    const auto& order = hub.knobs().knobOrder();
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(order.end() - 2, order.end()),
              (std::vector<std::string>{"knobA", "knobB"}));
    EXPECT_EQ(std::count(order.begin(), order.end(), "knobA"), 1);
}

TEST(Knobs, SetAppliesUnlessSilentAndNeverNotifies)
{
    HubRig rig;
    auto& hub = rig.make();
    std::vector<double> applied;
    tv8::app::Knob& k = hub.knobs().makeKnob("knobT", 0, 10, 5, 0, {}, [&](double v) { applied.push_back(v); });
    k.set(7, true);
    EXPECT_EQ(k.value, 7);
    EXPECT_TRUE(applied.empty());
    k.set(12, false);
    EXPECT_EQ(k.value, 10);
    EXPECT_EQ(applied, std::vector<double>{10});
    EXPECT_EQ(rig.hooks.count["knobChanged"], 0);

    // A knob without an apply function only stores.
    tv8::app::Knob& plain = hub.knobs().makeKnob("knobPlain", 0, 1, 0, 0, {}, {});
    plain.set(0.5, false);
    EXPECT_EQ(plain.value, 0.5);
}

TEST(Knobs, SetKnobByIdAppliesAndNotifiesKnobChanged)
{
    HubRig rig;
    auto& hub = rig.make();
    std::vector<double> applied;
    hub.knobs().makeKnob("knobT", -1, 1, 0, 0, {}, [&](double v) { applied.push_back(v); });
    hub.knobs().setKnobById("knobT", -3);
    EXPECT_EQ(hub.knobs().knob("knobT")->value, -1);
    EXPECT_EQ(applied, std::vector<double>{-1});
    EXPECT_EQ(rig.hooks.knobIds, std::vector<std::string>{"knobT"});

    hub.knobs().setKnobById("knobNone", 1); // unknown: nothing at all
    EXPECT_EQ(rig.hooks.count["knobChanged"], 1);
}

TEST(Knobs, ANaNValueChangesNothingAndCallsNothing)
{
    HubRig rig;
    auto& hub = rig.make();
    int applied = 0;
    tv8::app::Knob& k = hub.knobs().makeKnob("knobT", 0, 1, 0.5, 0, {}, [&](double) { ++applied; });
    k.set(kNaN, false);
    hub.knobs().setKnobById("knobT", kNaN);
    hub.knobs().setKnobById("knobTempo", kNaN);
    EXPECT_EQ(k.value, 0.5);
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(rig.hooks.count["knobChanged"], 0);
    EXPECT_EQ(hub.tempo().bpm(), 120);
    EXPECT_FALSE(rig.store.getItem("v3-bench:seqTempo").has_value());

    // Infinities clamp like any other number.
    hub.knobs().setKnobById("knobT", -kInf);
    EXPECT_EQ(k.value, 0);
    EXPECT_EQ(applied, 1);
}

TEST(Knobs, SavedReadsTheStoredNumberOrTheFallback)
{
    const struct {
        const char* name;
        const char* text; // null: no item
        double expected;
    } cases[] = {
        {"no item", nullptr, 5},
        {"leading spaces and trailing letters", "  12abc", 12},
        {"an exponent", "1e-7", 1e-7},
        {"a negative fraction", "-.5", -0.5},
        {"a text beginning with a letter", "abc12", 5},
        {"an empty text", "", 5},
        {"NaN as stored by an older version", "NaN", 5},
        {"minus infinity", "-Infinity", 5},
        {"infinity", "Infinity", 5},
        {"a number too large for a double", "1e400", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HubRig rig;
        auto& hub = rig.make();
        if (c.text)
            rig.store.setItem("v3-bench:k", c.text);
        EXPECT_EQ(hub.saved("k", 5), c.expected);
    }
}

TEST(Knobs, PersistWritesNumberTextsUnlessAutomationIsApplying)
{
    HubRig rig;
    auto& hub = rig.make();
    hub.persist("a", 0.1 + 0.2);
    hub.persist("b", 4);
    hub.persist("c", 1e-7);
    hub.persist("d", -0.0);
    hub.persist("t", std::string("text"));
    EXPECT_EQ(rig.store.getItem("v3-bench:a"), "0.30000000000000004");
    EXPECT_EQ(rig.store.getItem("v3-bench:b"), "4");
    EXPECT_EQ(rig.store.getItem("v3-bench:c"), "1e-7");
    EXPECT_EQ(rig.store.getItem("v3-bench:d"), "0");
    EXPECT_EQ(rig.store.getItem("v3-bench:t"), "text");

    hub.applyingAutomation = true;
    hub.persist("a", 9);
    hub.persist("t", std::string("other"));
    hub.persistRaw("r", "raw");
    EXPECT_EQ(rig.store.getItem("v3-bench:a"), "0.30000000000000004");
    EXPECT_EQ(rig.store.getItem("v3-bench:t"), "text");
    EXPECT_EQ(rig.store.getItem("v3-bench:r"), "raw");

    // A knob applied by automation stores nothing either.
    hub.knobs().setKnobById("knobTempo", 150);
    EXPECT_EQ(hub.tempo().bpm(), 150);
    EXPECT_FALSE(rig.store.getItem("v3-bench:seqTempo").has_value());
}
