// Transport settings: the LOOP range's rounding and redraws, the clock division's refusal
// of values the divider cannot complete, the pattern selection, the bank click while
// running and stopped, and the chain toggle's dropped queue.
#include <gtest/gtest.h>

#include <cmath>

#include "app/RecordTestUtil.h"
#include "app/transport/Selection.h"
#include "app/transport/Tempo.h"
#include "app/transport/Transport.h"

using tv8test::RecRig;

TEST(TransportSettings, LoopRangeRoundsClampsOrdersAndRedrawsOnlyAChange)
{
    struct Case {
        const char* name;
        double a, b;
        double lo, hi;
        bool redraw;
    };
    // Run in order on one hub: each row starts from the range the row before left.
    const Case cases[] = {
        {"halves round up and the ends are ordered", 5.5, 2.2, 2, 6, true},
        {"the same values again redraw nothing", 5.5, 2.2, 2, 6, false},
        {"clamped to the bank", 0, 40, 1, 16, true},
        {"a value that is not a number keeps the range", NAN, 3, 1, 16, false},
        {"an infinity clamps", -INFINITY, INFINITY, 1, 16, false},
        {"one pattern", 7.49, 6.5, 7, 7, true},
    };
    RecRig rig;
    auto& hub = rig.make();
    for (const Case& c : cases) {
        rig.hooks.log.clear();
        hub.selection().setLoopRange(c.a, c.b);
        EXPECT_EQ(hub.selection().loopLo(), c.lo) << c.name;
        EXPECT_EQ(hub.selection().loopHi(), c.hi) << c.name;
        EXPECT_EQ(rig.hooks.saw("renderRecUi"), c.redraw) << c.name;
    }
}

TEST(TransportSettings, ClockDivisionTakesTheSixValuesAndRefusesTheRest)
{
    RecRig rig;
    auto& hub = rig.make();
    hub.tempo().setClockDiv(3);
    hub.tempo().setClockDiv(6);
    EXPECT_EQ(hub.tempo().clockDiv(), 6);
    EXPECT_EQ(rig.store.getItem("v3-bench:seqClockDiv"), "6");

    for (const double bad : {5.0, 0.0, -6.0, 6.5, double(NAN), double(INFINITY)}) {
        hub.tempo().setClockDiv(bad);
        EXPECT_EQ(hub.tempo().clockDiv(), 6) << bad;
        EXPECT_EQ(rig.store.getItem("v3-bench:seqClockDiv"), "6") << bad;
    }

    // A refused value leaves a running transport completing its steps.
    hub.startSequencer();
    hub.tempo().setClockDiv(7);
    rig.ticks(13);
    EXPECT_EQ(hub.transport().engineState()->playback.currentStepIndex, 3);
}

TEST(TransportSettings, TempoGoesThroughTheKnobAndIsClamped)
{
    RecRig rig;
    auto& hub = rig.make();
    hub.tempo().setTempo(300);
    EXPECT_EQ(hub.tempo().bpm(), 220);
    EXPECT_TRUE(rig.hooks.saw("knob knobTempo"));
    hub.tempo().setTempo(NAN);
    EXPECT_EQ(hub.tempo().bpm(), 220);
}

TEST(TransportSettings, PatternSelectionIsOrderedAndListsItsPatterns)
{
    RecRig rig;
    auto& hub = rig.make();
    hub.selection().setPatternSelection(9, 3);
    EXPECT_EQ(hub.selection().patternSelection(), (std::vector<double>{3, 4, 5, 6, 7, 8, 9}));
    hub.selection().setPatternSelection(NAN, 3);
    EXPECT_TRUE(std::isnan(hub.selection().selLo()) && std::isnan(hub.selection().selHi()));
    EXPECT_TRUE(hub.selection().patternSelection().empty());
    hub.selection().setPatternSelection(1, INFINITY);
    EXPECT_EQ(hub.selection().patternSelection().size(), 65536u); // bounded, not endless
}

TEST(TransportSettings, BankClickWhileStoppedWithoutAnEngineStateOnlySelects)
{
    RecRig rig;
    auto& hub = rig.make();
    hub.selectedStep = 7;
    hub.bankClick(4, true);
    EXPECT_EQ(hub.editingSeq, 4);
    EXPECT_EQ(hub.selectedStep, 1);
    EXPECT_EQ(hub.selection().patternSelection(), std::vector<double>{4});
    EXPECT_FALSE(hub.transport().engineState().has_value());
    EXPECT_TRUE(rig.hooks.saw("renderAll"));

    // The next start plays the selected pattern.
    hub.startSequencer();
    EXPECT_EQ(hub.transport().engineState()->playback.currentSequenceNumber, 4);

    // A number outside the bank selects nothing.
    hub.bankClick(0, false);
    hub.bankClick(17, false);
    EXPECT_EQ(hub.editingSeq, 4);
}

TEST(TransportSettings, BankClickQueuedPlaysTheCurrentPatternToItsEnd)
{
    RecRig rig;
    auto& hub = rig.make();
    rig.pattern(1).length = 2;
    hub.startSequencer();
    rig.ticks(1);
    hub.bankClick(4, true);
    EXPECT_EQ(hub.transport().engineState()->playback.queuedSequence, 4.0);
    rig.ticks(6); // step 2 of pattern 1 begins
    EXPECT_EQ(hub.transport().engineState()->playback.currentSequenceNumber, 1);
    EXPECT_EQ(hub.transport().engineState()->playback.currentStepIndex, 2);
    rig.ticks(6); // the pass is done: pattern 4
    EXPECT_EQ(hub.transport().engineState()->playback.currentSequenceNumber, 4);
    EXPECT_EQ(hub.transport().engineState()->playback.currentStepIndex, 1);
}

TEST(TransportSettings, BankClickAtOnceEntersThePatternAndGoesOnWithTheNextTick)
{
    RecRig rig;
    auto& hub = rig.make();
    rig.pattern(4).start = 3;
    hub.startSequencer();
    rig.ticks(8); // step 2, two ticks in
    hub.bankClick(4, false);
    EXPECT_EQ(hub.transport().engineState()->playback.currentSequenceNumber, 4);
    EXPECT_EQ(hub.transport().engineState()->playback.n, -1);
    rig.ticks(5); // the step's last four ticks, then the first tick of 4's first step
    EXPECT_EQ(hub.transport().engineState()->playback.currentSequenceNumber, 4);
    EXPECT_EQ(hub.transport().engineState()->playback.n, 0);
    EXPECT_EQ(hub.transport().engineState()->playback.currentStepIndex, 3);
}

TEST(TransportSettings, ToggleChainDropsTheQueueAndTheNextTickQueuesUnderTheNewRule)
{
    RecRig rig;
    auto& hub = rig.make();
    hub.selection().setLoopRange(1, 3);
    hub.startSequencer();
    rig.ticks(1);
    hub.bankClick(5, true);
    ASSERT_EQ(hub.transport().engineState()->playback.queuedSequence, 5.0);
    rig.hooks.log.clear();
    hub.selection().toggleChain();
    EXPECT_TRUE(hub.selection().nextChain());
    EXPECT_FALSE(hub.transport().engineState()->playback.queuedSequence.has_value());
    EXPECT_TRUE(rig.hooks.saw("renderRecUi") && rig.hooks.saw("kbLabel"));
    rig.ticks(1);
    EXPECT_EQ(hub.transport().engineState()->playback.queuedSequence, 2.0);

    // A changed LOOP range drops the queue too.
    hub.selection().setLoopRange(8, 9);
    EXPECT_FALSE(hub.transport().engineState()->playback.queuedSequence.has_value());
    rig.ticks(1);
    EXPECT_EQ(hub.transport().engineState()->playback.queuedSequence, 8.0);
}
