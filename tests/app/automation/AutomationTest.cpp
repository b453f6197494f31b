// Automation parameters and lanes: the parameter table, lane colours (against node), the
// value a lane plays at each step, painting and recording into the shown set, playback onto
// the knobs with the REC lock-out, pad lanes on the other slots, and lanes read from files.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "app/automation/Automation.h"
#include "app/base/Knobs.h"
#include "app/base/Tavrin.h"
#include "app/core/OfflineHarness.h"
#include "app/input/Input.h"
#include "app/sets/Sets.h"
#include "app/slots/Mix.h"
#include "app/slots/Panel.h"
#include "app/slots/SlotSounds.h"
#include "app/transport/Transport.h"
#include "model/Json.h"
#include "model/PatternJson.h"
#include "support/RecordingIo.h"
#include "synths/SlotSynth.h"

using tv8::model::AutoLane;
using tv8::app::Tavrin;
using Points = std::array<std::optional<double>, 16>;

namespace {

// Records three notifications as strings, in call order. Tests compare the whole log against exact
// sequences, so a new logged notification changes what those tests expect.
class LaneHooks : public tv8::app::UiHooks {
public:
    std::vector<std::string> log;
    void renderAutoLanes() override { log.push_back("renderAutoLanes"); }
    // The " first" suffix appears only when the hub passes first as true. The REC test relies on
    // that to tell a lane's first recorded write from later ones.
    void updateAutoLaneVisual(const std::string& id, bool first) override
    {
        log.push_back("visual " + id + (first ? " first" : ""));
    }
    void knobChanged(const tv8::app::Knob& k) override { log.push_back("knob " + k.id); }
};

// A hub whose engine clock is the loop, on a recording port; the random source plays back
// `draws` and then returns 0.5. With hosts, the port answers with four real slot hosts.
struct AutoRig {
    tv8test::RecordingIo port;
    tv8::app::EventLoop loop;
    tv8::model::Store store{""};
    LaneHooks hooks;
    // Null unless the rig is built with hosts. The port gets raw pointers to them. The hub is
    // declared after these members, so it is destroyed first.
    std::array<std::unique_ptr<tv8::synths::SlotSynth>, 4> hosts;
    std::unique_ptr<Tavrin> hub;
    // Values handed out by the random source in order. Each draw past the end of this list returns
    // 0.5.
    std::vector<double> draws;
    // Counts every draw, including those past the script. Tests use it to check how many hues were
    // drawn.
    std::size_t drawn = 0;

    explicit AutoRig(bool withHosts = false)
    {
        // Set here rather than in make(), so the port shares the loop's clock before any hub
        // exists.
        port.loop = &loop;
        if (withHosts)
            for (std::size_t i = 0; i < 4; ++i) {
                hosts[i] = std::make_unique<tv8::synths::SlotSynth>(48000.0);
                port.hosts[i] = hosts[i].get();
            }
    }

    Tavrin& make()
    {
        // The source captures this rig. The hub is a member of the rig, so it cannot outlive what
        // the source reads.
        hub = std::make_unique<Tavrin>(port, loop, store, &hooks, [this] {
            const std::size_t i = drawn++;
            return i < draws.size() ? draws[i] : 0.5;
        });
        return *hub;
    }

    // Runs the loop 1 ms at a time until `count` more clock ticks have run.
    void ticks(int count)
    {
        // The target is fixed from the count at the start. The loop then moves in 1 ms jumps and
        // stops at the first millisecond where the count has reached it.
        const double target = hub->transport().tickCount() + count;
        while (hub->transport().tickCount() < target)
            loop.advanceTo(loop.now + 1);
    }

    // Plays on until the transport reaches `step` of the pattern it plays.
    void toStep(double step)
    {
        // Compares the playing step, counted from 1, with step. The guard gives up after 1000
        // ticks, for example when the transport is stopped or step is never reached. The test then
        // goes on from wherever playback stands.
        for (int guard = 0; guard < 1000 && hub->transport().engineState()->playback.currentStepIndex != step; ++guard)
            ticks(1);
    }

    // number counts from 1, so pattern(1) is song[0] of that slot.
    tv8::model::Pattern& pattern(int number, int slot = 0)
    {
        return *hub->slots[static_cast<std::size_t>(slot)].song[static_cast<std::size_t>(number - 1)];
    }

    // Goes through ensureAutoLane and returns its points by reference. Tests can assign whole
    // lanes straight into the pattern without the automation painting calls.
    Points& points(const std::string& id, int number, int slot = 0)
    {
        return pattern(number, slot).ensureAutoLane(id).points;
    }

    // Dereferences the knob lookup, so id must name a registered knob.
    double knob(const std::string& id) { return hub->knobs().knob(id)->value; }
};

// Every one of the 16 points is set to v, with no empty steps.
Points filled(double v)
{
    Points p;
    p.fill(v);
    return p;
}

} // namespace

// ------ Parameters and lanes

TEST(Automation, SixteenParametersInListingOrder)
{
    struct Row {
        const char* id;
        const char* name;
        const char* shortName;
    };
    // The order of the rows is checked against paramOrder index by index, not just as a set.
    const Row rows[] = {
        {"knobPitchBend", "PERF BEND", "PB"},
        {"knobModWheel", "PERF MOD WHEEL", "MW"},
        {"knobDrumEchoDiv", "DRUM DELAY DIV", "DDD"},
        {"knobDrumEchoFb", "DRUM DELAY FDBK", "DDF"},
        {"knobDrumEchoTone", "DRUM DELAY TONE", "DDT"},
        {"knobDrumEchoWow", "DRUM DELAY WOW", "DDW"},
        {"knobDrumEchoWet", "DRUM DELAY WET", "DDW"},
        {"knobDrumEchoOn", "DRUM DELAY ON", "DDO"},
        {"knobPadToneX", "TONE DARK / BRIGHT", "TOX"},
        {"knobPadToneY", "TONE SOFT / HARD", "TOY"},
        {"knobPadSpaceX", "SPACE DRY / WET", "SPX"},
        {"knobPadSpaceY", "SPACE NARROW / WIDE", "SPY"},
        {"knobPadMotionX", "MOTION STILL / MOVING", "MOX"},
        {"knobPadMotionY", "MOTION SLOW / FAST", "MOY"},
        {"knobPadShapeX", "SHAPE SHORT / LONG", "SHX"},
        {"knobPadShapeY", "SHAPE SOFT / SHARP", "SHY"},
    };
    AutoRig rig;
    Tavrin& hub = rig.make();
    ASSERT_EQ(hub.automation().paramOrder().size(), std::size(rows));
    ASSERT_EQ(hub.automation().params().size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        EXPECT_EQ(hub.automation().paramOrder()[i], r.id);
        const tv8::model::AutoParam& p = hub.automation().params().at(r.id);
        // Each parameter's full name is its group and label joined by one space; the next line
        // checks the stored name against the same text.
        EXPECT_EQ(p.group + " " + p.label, r.name) << r.id;
        EXPECT_EQ(p.name, r.name) << r.id;
        EXPECT_EQ(p.shortName, r.shortName) << r.id;
        // The parameter must hold the very knob object the knob table returns, not a copy with the
        // same id.
        EXPECT_EQ(p.knob, hub.knobs().knob(r.id)) << r.id;
    }
}

TEST(Automation, WrappedKnobsStillDoTheirOwnWork)
{
    AutoRig rig;
    Tavrin& hub = rig.make();
    hub.startAudio();
    hub.knobs().setKnobById("knobDrumEchoOn", 1);
    // The call that switches the echo on is dropped here, so only the wet change is counted.
    rig.port.calls.clear();
    hub.knobs().setKnobById("knobDrumEchoWet", 0.4);
    EXPECT_EQ(rig.port.texts("drumEcho"), (std::vector<std::string>{"drumEcho(4,0.4)"}));
    EXPECT_EQ(rig.store.getItem("v3-bench:drumEchoWet"), "0.4");
}

TEST(Automation, LaneHuesAndColoursMatchNode)
{
    // Each line of the vector file is a script of draws, then " | ", then the expected colours for
    // all 16 lanes joined by ';'.
    std::ifstream in(std::string(TV8_TEST_DATA_DIR) + "/app/lane_hue_vectors.txt");
    ASSERT_TRUE(in) << "lane_hue_vectors.txt";
    std::string line;
    int scripts = 0;
    while (std::getline(in, line)) {
        const auto bar = line.find(" | ");
        ASSERT_NE(bar, std::string::npos) << line;
        AutoRig rig;
        std::istringstream draws(line.substr(0, bar));
        // Reads doubles until the first text that is not a number, which ends the draw script.
        for (double r; draws >> r;)
            rig.draws.push_back(r);
        Tavrin& hub = rig.make();
        std::string colours;
        for (const std::string& id : hub.automation().paramOrder()) {
            ASSERT_TRUE(hub.automation().addAutomationLane(id)) << id;
            colours += (colours.empty() ? "" : ";") + hub.automation().lanes().back().color;
            // A lane's colour is always its hue, written as a JSON number, inside the fixed hsl
            // text.
            EXPECT_EQ(hub.automation().lanes().back().color,
                      "hsl(" + tv8::json::jsNumber(hub.automation().lanes().back().hue) + ", 72%, 62%)");
        }
        EXPECT_EQ(colours, line.substr(bar + 3)) << line;
        ++scripts;
    }
    // Guards against a short or empty vector file passing without checking anything.
    EXPECT_EQ(scripts, 3);
}

TEST(Automation, ASecondLaneTooCloseInHueMovesOnAndStays)
{
    AutoRig rig;
    // The first draw gives 0.5 × 360 = 180. The second gives 190.5, which the test treats as too
    // close to 180. The second lane ends at 237 and keeps it.
    rig.draws = {0.5, 190.5 / 360};
    Tavrin& hub = rig.make();
    ASSERT_TRUE(hub.automation().addAutomationLane("knobModWheel"));
    ASSERT_TRUE(hub.automation().addAutomationLane("knobPitchBend"));
    EXPECT_EQ(hub.automation().lanes()[0].hue, 180);
    EXPECT_EQ(hub.automation().lanes()[1].hue, 237);
    EXPECT_EQ(hub.automation().lanes()[1].color, "hsl(237, 72%, 62%)");
    // A new lane starts in "step" mode with lastWrite 0.
    EXPECT_EQ(hub.automation().lanes()[1].mode, "step");
    EXPECT_EQ(hub.automation().lanes()[1].lastWrite, 0);
}

TEST(Automation, OneLanePerRegisteredParameter)
{
    AutoRig rig;
    Tavrin& hub = rig.make();
    EXPECT_TRUE(hub.automation().addAutomationLane("knobModWheel"));
    // A duplicate, a knob outside the parameter table and an unknown id are all refused. None of
    // them adds a lane, redraws or draws a hue.
    EXPECT_FALSE(hub.automation().addAutomationLane("knobModWheel"));
    EXPECT_FALSE(hub.automation().addAutomationLane("knobTempo")); // a knob, but not automatable
    EXPECT_FALSE(hub.automation().addAutomationLane("nothing"));
    EXPECT_EQ(hub.automation().lanes().size(), 1u);
    EXPECT_EQ(rig.hooks.log, (std::vector<std::string>{"renderAutoLanes"}));
    EXPECT_EQ(rig.drawn, 1u); // refused lanes draw no hue

    hub.automation().toggleLaneMode("knobModWheel");
    EXPECT_EQ(hub.automation().findLane("knobModWheel")->mode, "smooth");
    hub.automation().toggleLaneMode("knobModWheel");
    EXPECT_EQ(hub.automation().findLane("knobModWheel")->mode, "step");
    // A mode other than "step" or "smooth" is not kept as it is. The next toggle turns it into
    // "smooth".
    hub.automation().findLane("knobModWheel")->mode = "odd";
    hub.automation().toggleLaneMode("knobModWheel");
    EXPECT_EQ(hub.automation().findLane("knobModWheel")->mode, "smooth");
    hub.automation().toggleLaneMode("knobPitchBend"); // no lane: only the redraw
    EXPECT_EQ(hub.automation().lanes().size(), 1u);
    // One redraw from the add plus one for each of the four toggles. The toggle on a parameter
    // with no lane still redraws.
    EXPECT_EQ(rig.hooks.log.size(), 5u);
}

// ------ Values between points

TEST(Automation, ValueAtStepHoldsOrGlidesRoundThePattern)
{
    // Builds 16 points with values only at the given indices. Every other step stays empty.
    auto pts = [](std::map<int, double> at) {
        Points p;
        for (const auto& [i, v] : at)
            p[static_cast<std::size_t>(i)] = v;
        return p;
    };
    struct Case {
        const char* name;
        Points points;
        const char* mode;
        int index;
        std::optional<double> want;
    };
    // The "before the first point" case: the points are 3 and 7, and index 1 is read as 17. That
    // lies 10 of the 12 steps from 7 round to 19, giving 0.8 × 10/12. Indices 21 and −11 both wrap
    // to 5. Mode names are case-sensitive.
    const Case cases[] = {
        {"between 0.8 at 3 and 0.0 at 7, smooth", pts({{3, 0.8}, {7, 0.0}}), "smooth", 5, 0.4},
        {"the same held", pts({{3, 0.8}, {7, 0.0}}), "step", 5, 0.8},
        {"a point itself", pts({{3, 0.8}, {7, 0.0}}), "smooth", 7, 0.0},
        {"before the first point: from the last, round the end", pts({{3, 0.8}, {7, 0.0}}), "smooth", 1,
         0.0 + (0.8 - 0.0) * 10 / 12},
        {"points 0 and 8, smooth: midway", pts({{0, 0.2}, {8, 0.6}}), "smooth", 4, 0.4},
        {"points 0 and 8, smooth: midway back round", pts({{0, 0.2}, {8, 0.6}}), "smooth", 12, 0.4},
        {"points 0 and 8, step: the first half", pts({{0, 0.2}, {8, 0.6}}), "step", 7, 0.2},
        {"points 0 and 8, step: the second half", pts({{0, 0.2}, {8, 0.6}}), "step", 15, 0.6},
        {"a single point in smooth holds", pts({{10, 0.3}}), "smooth", 2, 0.3},
        {"an unknown mode holds", pts({{3, 0.8}, {7, 0.0}}), "Smooth", 5, 0.8},
        {"index 21 is index 5", pts({{3, 0.8}, {7, 0.0}}), "smooth", 21, 0.4},
        {"index -11 is index 5", pts({{3, 0.8}, {7, 0.0}}), "smooth", -11, 0.4},
        {"no points: no value", pts({}), "smooth", 5, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto v = tv8::model::automationValueAtStep(c.points, c.mode, c.index);
        // Presence is asserted first, so an empty result never gets dereferenced for the value
        // comparison.
        ASSERT_EQ(v.has_value(), c.want.has_value()) << c.name;
        if (v) {
            EXPECT_DOUBLE_EQ(*v, *c.want) << c.name;
        }
    }
    // With one point, step mode gives that point's value at every index. This includes those
    // before it, which wrap round from the end.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(tv8::model::automationValueAtStep(pts({{10, 0.3}}), "step", i), 0.3) << i;
}

// ------ Painting and playback

TEST(Automation, APaintedSmoothLaneSetsTheWheelButNotTheStoredWheel)
{
    AutoRig rig;
    Tavrin& hub = rig.make();
    hub.startAudio();
    // Written before the lane plays, so the final check can show playback leaves the stored wheel
    // at 0.1.
    rig.store.setItem("v3-bench:modWheel", "0.1");
    hub.automation().addAutomationLane("knobModWheel");
    hub.automation().paintLanePointIn("knobModWheel", 2, 3, 0.8);
    hub.automation().paintLanePointIn("knobModWheel", 2, 7, 0.0);
    hub.automation().toggleLaneMode("knobModWheel");
    rig.port.calls.clear();
    rig.hooks.log.clear();

    // Steps count from 1, so step 6 reads index 5, halfway between 0.8 at index 3 and 0.0 at index
    // 7: 0.4.
    hub.automation().applyAutomationForStep(2, 6); // index 5
    EXPECT_DOUBLE_EQ(rig.knob("knobModWheel"), 0.4);
    EXPECT_EQ(hub.panel().modWheelPercent(), 40);
    EXPECT_EQ(rig.port.texts("synthPost"), (std::vector<std::string>{"synthPost(0,6,0,0.4,0)"}));
    EXPECT_EQ(rig.hooks.log, (std::vector<std::string>{"knob knobModWheel"}));
    EXPECT_EQ(rig.store.getItem("v3-bench:modWheel"), "0.1");
    // The applying flag is set only while a value is being applied, and is false again once the
    // call returns.
    EXPECT_FALSE(hub.applyingAutomation);

    // Other patterns have nothing; a step outside 1..16 plays nothing.
    for (const double step : {0.0, 17.0, 2.5, double(NAN)})
        hub.automation().applyAutomationForStep(2, step);
    // Pattern 1 has no lane data, so the knob keeps the 0.4 from pattern 2.
    hub.automation().applyAutomationForStep(1, 6);
    EXPECT_DOUBLE_EQ(rig.knob("knobModWheel"), 0.4);
}

TEST(Automation, AnEchoDivisionValueOfAHalfIsTheEighthTriplet)
{
    AutoRig rig;
    Tavrin& hub = rig.make();
    hub.automation().addAutomationLane("knobDrumEchoDiv");
    hub.automation().paintLanePointIn("knobDrumEchoDiv", 1, 0, 0.5);
    hub.automation().applyAutomationForStep(1, 1);
    const tv8::app::Knob& k = *hub.knobs().knob("knobDrumEchoDiv");
    // The lane value 0.5 becomes the knob value 2.5, which the knob's own formatter shows as
    // "1/8T".
    EXPECT_EQ(k.value, 2.5);
    EXPECT_EQ(k.format(k.value), "1/8T");
}

TEST(Automation, LaneDataOutsidePatterns1To16AndSteps0To15IsLeftAlone)
{
    AutoRig rig;
    Tavrin& hub = rig.make();
    hub.automation().addAutomationLane("knobModWheel");
    // Zero, 17, a fraction, a negative number, NaN and a huge number are each refused as pattern
    // numbers, by every lane call below.
    const double badPatterns[] = {0, 17, 2.5, -1, NAN, 1e300};
    for (double n : badPatterns) {
        SCOPED_TRACE(n);
        EXPECT_EQ(hub.automation().ensureLaneData(n, "knobModWheel"), nullptr);
        EXPECT_EQ(hub.automation().laneData(n, "knobModWheel"), nullptr);
        EXPECT_FALSE(hub.automation().laneHasData(n, "knobModWheel"));
        hub.automation().paintLanePointIn("knobModWheel", n, 0, 0.5);
        hub.automation().clearAutomationLaneIn("knobModWheel", n);
        // The selected pattern, as a damaged session might hold it.
        hub.editingSeq = n;
        hub.automation().paintLanePoint("knobModWheel", 0, 0.5);
        hub.automation().clearAutomationLane("knobModWheel");
        hub.automation().applyAutomationForStep(n, 1);
        hub.automation().tv8BackgroundAutomation(n);
    }
    // Steps −1 and 16 lie outside 0..15 and are dropped even for a valid pattern.
    hub.automation().paintLanePointIn("knobModWheel", 1, -1, 0.5);
    hub.automation().paintLanePointIn("knobModWheel", 1, 16, 0.5);
    for (int p = 1; p <= 16; ++p)
        EXPECT_TRUE(rig.pattern(p).automation.empty()) << p;
    // Patterns 1 and 16 and steps 0 and 15 are taken.
    hub.editingSeq = 16;
    hub.automation().paintLanePoint("knobModWheel", 15, 0.25);
    hub.automation().paintLanePointIn("knobModWheel", 1, 0, 0.75);
    EXPECT_EQ(rig.pattern(16).autoLane("knobModWheel")->points[15], 0.25);
    EXPECT_EQ(rig.pattern(1).autoLane("knobModWheel")->points[0], 0.75);
    EXPECT_TRUE(hub.automation().laneHasData(16, "knobModWheel"));
    hub.automation().clearAutomationLane("knobModWheel");
    // Clearing the selected pattern's lane removes its data entirely, not just its values.
    EXPECT_EQ(hub.automation().laneData(16, "knobModWheel"), nullptr);
}

TEST(Automation, RemovingALaneKeepsOtherSlotsValuesForWhenItReturns)
{
    AutoRig rig;
    Tavrin& hub = rig.make();
    hub.automation().addAutomationLane("knobModWheel");
    hub.automation().paintLanePointIn("knobModWheel", 1, 0, 0.7);
    hub.selectSlot(1);
    hub.automation().paintLanePointIn("knobModWheel", 1, 0, 0.2);
    // Removing the lane drops the data of the selected slot, here slot 1, and keeps slot 0's
    // point.
    hub.automation().removeAutomationLane("knobModWheel");
    EXPECT_EQ(hub.automation().findLane("knobModWheel"), nullptr);
    EXPECT_EQ(rig.pattern(1, 1).autoLane("knobModWheel"), nullptr);
    ASSERT_NE(rig.pattern(1, 0).autoLane("knobModWheel"), nullptr);

    hub.selectSlot(0);
    hub.automation().applyAutomationForStep(1, 1);
    // Slot 0 still holds 0.7, but without a lane in the list nothing is applied.
    EXPECT_EQ(rig.knob("knobModWheel"), 0); // nothing plays without the lane
    hub.automation().addAutomationLane("knobModWheel");
    hub.automation().applyAutomationForStep(1, 1);
    EXPECT_EQ(rig.knob("knobModWheel"), 0.7);
}

// ------ Recording

TEST(Automation, WithRecMovingAPadMakesItsLaneButTheWheelNeedsOne)
{
    AutoRig rig;
    Tavrin& hub = rig.make();
    hub.input().setRecArmed(true);
    hub.startSequencer();
    // Step 3 is index 2, the point that the REC writes below land on.
    rig.toStep(3);
    rig.hooks.log.clear();
    hub.knobs().setKnobById("knobPadToneX", 0.5);
    const AutoLane* lane = hub.automation().findLane("knobPadToneX");
    ASSERT_NE(lane, nullptr);
    // lastWrite is the loop's wall base plus the current loop time, rounded down to a whole
    // millisecond.
    EXPECT_EQ(lane->lastWrite, rig.loop.wallBase + std::floor(rig.loop.now));
    // A pad value runs from −1 to 1 and is stored as 0..1: (0.5 + 1) / 2 = 0.75, and −1 becomes
    // 0.0.
    EXPECT_EQ(rig.pattern(1).autoLane("knobPadToneX")->points[2], 0.75); // (v + 1) / 2
    hub.knobs().setKnobById("knobPadToneX", -1);
    EXPECT_EQ(rig.pattern(1).autoLane("knobPadToneX")->points[2], 0.0);
    EXPECT_EQ(rig.hooks.log, (std::vector<std::string>{"renderAutoLanes", "visual knobPadToneX first",
                                                       "knob knobPadToneX", "visual knobPadToneX",
                                                       "knob knobPadToneX"}));

    // Unlike a pad, the wheel makes no lane of its own while REC is armed.
    hub.knobs().setKnobById("knobModWheel", 0.3);
    EXPECT_EQ(hub.automation().findLane("knobModWheel"), nullptr);
    EXPECT_EQ(rig.pattern(1).autoLane("knobModWheel"), nullptr);

    // With a lane, a MIDI wheel records too while REC is armed.
    hub.automation().addAutomationLane("knobModWheel");
    // A MIDI control change on channel 1 for controller 1, at its top value 127, is stored as 1.0.
    const unsigned char cc[] = {0xB0, 1, 127};
    hub.input().handleMIDIMessage(cc, 3);
    EXPECT_EQ(rig.pattern(1).autoLane("knobModWheel")->points[2], 1.0);
}

TEST(Automation, WithoutRecOnlyAHeldControlWritesAtEachStepChange)
{
    AutoRig rig;
    Tavrin& hub = rig.make();
    hub.automation().addAutomationLane("knobModWheel");
    // Every step holds 0.1, so any written step shows up against it.
    rig.points("knobModWheel", 1) = filled(0.1);
    hub.startSequencer();
    rig.toStep(2);

    // Turned by MIDI only: nothing is written.
    const unsigned char cc[] = {0xB0, 1, 127};
    hub.input().handleMIDIMessage(cc, 3);
    EXPECT_EQ(rig.knob("knobModWheel"), 1);
    // Without REC or a hold, the MIDI move changes only the knob, not the lane.
    EXPECT_EQ(rig.pattern(1).autoLane("knobModWheel")->points, filled(0.1));

    // Held, the control writes step 2 at once and steps 3, 4 and 5 as they come, while
    // playback leaves it alone.
    hub.knobs().setKnobById("knobModWheel", 0.6);
    hub.automation().automationTouch("knobModWheel", true);
    EXPECT_EQ(rig.hooks.log.back(), "visual knobModWheel");
    rig.toStep(5);
    EXPECT_EQ(rig.knob("knobModWheel"), 0.6);
    hub.automation().automationTouch("knobModWheel", false);
    // Releasing the hold removes the parameter from the touched set. From then on playback writes
    // the knob again, as step 8 shows.
    EXPECT_EQ(hub.automation().touched().count("knobModWheel"), 0u);
    rig.toStep(8);
    Points want = filled(0.1);
    // Indices 1 to 4 are steps 2 to 5, the steps passed while the control was held.
    for (int i = 1; i <= 4; ++i)
        want[static_cast<std::size_t>(i)] = 0.6;
    EXPECT_EQ(rig.pattern(1).autoLane("knobModWheel")->points, want);
    EXPECT_EQ(rig.knob("knobModWheel"), 0.1);
}

TEST(Automation, StoppedTheHeldControlOnlyStampsTheLane)
{
    AutoRig rig;
    Tavrin& hub = rig.make();
    hub.automation().addAutomationLane("knobPitchBend");
    rig.loop.advanceTo(1234.5);
    hub.automation().automationTouch("knobPitchBend", true);
    // With the transport stopped, the hold stamps floor(1234.5) = 1234 ms after the wall base. It
    // writes no point, so the pattern holds no lane data.
    EXPECT_EQ(hub.automation().findLane("knobPitchBend")->lastWrite, rig.loop.wallBase + 1234);
    EXPECT_TRUE(rig.pattern(1).automation.empty());
}

TEST(Automation, PlaybackLeavesALaneAloneForAQuarterSecondAfterARecWrite)
{
    AutoRig rig;
    Tavrin& hub = rig.make();
    hub.automation().addAutomationLane("knobModWheel");
    rig.points("knobModWheel", 1) = filled(0.9);
    hub.input().setRecArmed(true);
    hub.startSequencer();
    rig.toStep(2);
    EXPECT_EQ(rig.knob("knobModWheel"), 0.9);

    hub.knobs().setKnobById("knobModWheel", 0.2);
    // The loop time of the REC write. The quarter-second window below is measured from here.
    const double written = rig.loop.now;
    EXPECT_EQ(rig.pattern(1).autoLane("knobModWheel")->points[1], 0.2);
    int held = 0;
    while (rig.loop.now < written + 250) {
        const double step = hub.transport().engineState()->playback.currentStepIndex;
        rig.ticks(1);
        // Only step changes inside the 250 ms window count. At each of them the knob must still
        // hold the recorded 0.2, not the lane's 0.9.
        if (hub.transport().engineState()->playback.currentStepIndex != step && rig.loop.now < written + 250) {
            ++held;
            EXPECT_EQ(rig.knob("knobModWheel"), 0.2) << rig.loop.now - written;
        }
    }
    EXPECT_GE(held, 1);
    // The first step change after the window applies the lane again.
    rig.toStep(hub.transport().engineState()->playback.currentStepIndex + 1);
    EXPECT_EQ(rig.knob("knobModWheel"), 0.9);
}

TEST(Automation, RecordedAndPaintedValuesGoToTheShownSetPlaybackReadsThePlayingOne)
{
    AutoRig rig;
    Tavrin& hub = rig.make();
    hub.automation().addAutomationLane("knobModWheel");
    rig.points("knobModWheel", 1) = filled(0.8);
    // Switches the shown set to "build". build[0] is pattern 1 of that set, while playback goes on
    // from the original set.
    ASSERT_TRUE(hub.sets().setView("build"));
    tv8::model::Pattern& build = *hub.slots[0].sets->build[0];

    hub.automation().paintLanePointIn("knobModWheel", 1, 0, 0.3);
    EXPECT_EQ(build.autoLane("knobModWheel")->points[0], 0.3);
    hub.startSequencer();
    rig.toStep(3);
    // Playback reads 0.8 from the original pattern, not the 0.3 painted into build.
    EXPECT_EQ(rig.knob("knobModWheel"), 0.8); // from ORIGINAL, which plays

    hub.automation().automationTouch("knobModWheel", true);
    // The hold writes the knob's current 0.8 at index 2 of the build pattern only. The original
    // lane stays all 0.8.
    EXPECT_EQ(build.autoLane("knobModWheel")->points[2], 0.8);
    EXPECT_EQ(rig.pattern(1).autoLane("knobModWheel")->points, filled(0.8));
}

// ------ Playback with the transport

TEST(Automation, AnEchoWetLaneSetsTheWetLevelStepByStep)
{
    AutoRig rig;
    Tavrin& hub = rig.make();
    hub.knobs().setKnobById("knobDrumEchoOn", 1);
    hub.automation().addAutomationLane("knobDrumEchoWet");
    Points& p = rig.points("knobDrumEchoWet", 1);
    // Points only at even indices, valued index / 16. Odd steps are empty and, in step mode, hold
    // the point before them.
    for (int i = 0; i < 16; i += 2)
        p[static_cast<std::size_t>(i)] = i / 16.0;
    hub.startSequencer();
    rig.port.calls.clear();
    rig.toStep(16);
    // Playing through step 16 and on to step 1 of the next pass records the wrap-around as well.
    rig.toStep(1);

    std::vector<std::string> wet;
    for (const std::string& t : rig.port.texts("drumEcho"))
        if (t.rfind("drumEcho(4,", 0) == 0)
            wet.push_back(t);
    // Steps 2 to 16, then step 1 of the next pass; "step" mode holds the odd steps.
    std::vector<std::string> want;
    for (int step = 2; step <= 17; ++step) {
        // For step 2, index 1 holds index 0, giving 0. For step 17, which is step 1 of the next
        // pass, (16 / 2 × 2) % 16 gives index 0 again.
        const int i = ((step - 1) / 2 * 2) % 16;
        want.push_back("drumEcho(4," + tv8::json::jsNumber(i / 16.0) + ")");
    }
    EXPECT_EQ(wet, want);
    EXPECT_EQ(rig.store.getItem("v3-bench:drumEchoWet"), std::nullopt); // never persisted

    // Played events carry each applied value.
    std::vector<Tavrin::PlayedEvent> played;
    // Only kind 5 events are kept, the kind this test expects for applied automation values.
    hub.playedHook = [&](const Tavrin::PlayedEvent& e) {
        if (e.kind == 5)
            played.push_back(e);
    };
    rig.toStep(2);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].kind, 5);
    EXPECT_EQ(played[0].text, "knobDrumEchoWet");
    // Step 2 is index 1, which holds index 0's value of 0.
    EXPECT_EQ(played[0].value, 0);
    // The event is timed at the tick that applied the value.
    EXPECT_EQ(played[0].time, hub.transport().lastTickTime());
}

TEST(Automation, APadLaneMovesTheOtherSlotsPadsButNotTheKnobs)
{
    AutoRig rig(true);
    Tavrin& hub = rig.make();
    hub.startAudio();
    hub.automation().addAutomationLane("knobPadToneX");
    // Slot index 2, the third slot, gets the brightest value. Slot index 3 gets 0.0, which as a
    // pad value would be −1, and is then switched off.
    rig.points("knobPadToneX", 1, 2)[0] = 1.0; // slot 3: bright
    rig.points("knobPadToneX", 1, 3)[0] = 0.0; // slot 4 is OFF
    hub.mix().setSlotOff(3, true);
    // The engine that plays the third slot's current sound, found through the slot sounds' engine
    // index.
    tv8::synths::SynthEngine& engine = *rig.hosts[2]->engines[static_cast<std::size_t>(
        hub.slotSounds().engineIndexOf(hub.slots[2].sound))];
    std::vector<double> before;
    for (std::size_t i = 0; i < engine.params.size(); ++i)
        before.push_back(engine.get(engine.params[i].id));

    hub.startSequencer();
    rig.toStep(3);
    EXPECT_EQ(hub.slots[2].sound.pads[0].x, 1);
    EXPECT_EQ(hub.slots[3].sound.pads[0].x, 0);
    EXPECT_EQ(hub.slots[0].sound.pads[0].x, 0);
    // Slot 0 has no points and its pad stays at 0. The knob is also left at 0, while the other
    // slots' pads move.
    EXPECT_EQ(rig.knob("knobPadToneX"), 0);
    int changed = 0;
    for (std::size_t i = 0; i < engine.params.size(); ++i)
        changed += engine.get(engine.params[i].id) != before[i];
    EXPECT_GT(changed, 0);
}

// ------ Lanes read from files

TEST(Automation, ALaneReadFromAFileKeepsItsOwnMembersThroughEveryEdit)
{
    // A lane with a colour and an unknown "ext" member next to its points. Both must survive
    // painting, clearing, REC writes and removal of the lane.
    const std::string laneText =
        R"({"color":"#ff0000","points":[0.5,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null],"ext":{"k":[1,"x"]}})";
    tv8::json::Value v;
    ASSERT_TRUE(tv8::json::parse(R"({"automation":{"knobModWheel":)" + laneText + "}}", v, nullptr));
    auto extrasOf = [](const tv8::model::Pattern& p) {
        // Serialises the pattern and lists every lane member except points, in the object's own
        // order, so a lost or reordered member shows as a changed string.
        tv8::json::Value lane = *tv8::model::toJson(p, false).get("automation")->get("knobModWheel");
        std::string out;
        for (const auto& [key, member] : lane.obj)
            if (key != "points")
                out += key + "=" + tv8::json::stringify(member, 0) + ";";
        return out;
    };

    AutoRig rig;
    Tavrin& hub = rig.make();
    ASSERT_TRUE(tv8::model::fromJson(v, rig.pattern(1)));
    const std::string extras = extrasOf(rig.pattern(1));
    ASSERT_EQ(extras, R"(color="#ff0000";ext={"k":[1,"x"]};)");
    hub.automation().addAutomationLane("knobModWheel");

    hub.automation().paintLanePointIn("knobModWheel", 1, 4, 0.25);
    EXPECT_EQ(extrasOf(rig.pattern(1)), extras);
    hub.automation().clearAutomationLaneIn("knobModWheel", 1);
    EXPECT_EQ(extrasOf(rig.pattern(1)), extras);
    // After the clear the lane holds no data, but its extra members stay in the pattern.
    EXPECT_FALSE(hub.automation().laneHasData(1, "knobModWheel"));
    hub.input().setRecArmed(true);
    hub.startSequencer();
    rig.toStep(2);
    hub.knobs().setKnobById("knobModWheel", 1);
    EXPECT_EQ(extrasOf(rig.pattern(1)), extras);
    EXPECT_EQ(rig.pattern(1).autoLane("knobModWheel")->points[1], 1.0);
    hub.automation().removeAutomationLane("knobModWheel");
    EXPECT_EQ(extrasOf(rig.pattern(1)), extras);
    EXPECT_FALSE(hub.automation().laneHasData(1, "knobModWheel"));
}

// ------ Heard through the live port

TEST(Automation, TheHarnessEchoFollowsAWetLaneStepByStep)
{
    tv8::app::OfflineHarness h;
    h.start();
    Tavrin& hub = *h.hub;
    std::array<double, 16> lane{};
    {
        // Every hub change is made under the hub's mutex, which the harness also takes to play.
        std::lock_guard lock(hub.mutex);
        hub.knobs().setKnobById("knobDrumEchoOn", 1);
        hub.automation().addAutomationLane("knobDrumEchoWet");
        Points& p = hub.slots[0].song[0]->ensureAutoLane("knobDrumEchoWet").points;
        for (std::size_t i = 0; i < 16; ++i)
            p[i] = lane[i] = 0.1 + 0.05 * static_cast<double>(i);
        hub.startSequencer();
    }
    // The echo's setting and its wet gain at the last quantum of each step.
    std::map<int, std::pair<double, float>> atStepEnd;
    float l[tv8::app::OfflineHarness::kQuantum], r[tv8::app::OfflineHarness::kQuantum];
    // Runs 16 × 125 = 2000 ms of harness time, one quantum per pass.
    while (h.timeMs() < 16 * 125) {
        h.step(l, r);
        // Locked while the playing step and the echo state are read.
        std::lock_guard lock(hub.mutex);
        const int step = static_cast<int>(hub.transport().engineState()->playback.currentStepIndex);
        // Overwritten at every quantum, so each step keeps the values from its last quantum.
        atStepEnd[step] = {h.engine->echo->wet, h.engine->echo->wetGain->gain.timeline.lastComputedValue()};
    }
    // Step 1 of the first pass plays before any step change.
    for (int s = 2; s <= 16; ++s) {
        SCOPED_TRACE(s);
        ASSERT_TRUE(atStepEnd.count(s));
        EXPECT_EQ(atStepEnd[s].first, lane[static_cast<std::size_t>(s - 1)]);
        // The gain is checked within 0.005 of the lane value rather than for exact equality.
        EXPECT_NEAR(atStepEnd[s].second, lane[static_cast<std::size_t>(s - 1)], 0.005);
    }
}
