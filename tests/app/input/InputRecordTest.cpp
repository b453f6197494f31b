// Live and step recording with the transport on the test's clock: where a key lands under
// quantize, how long a held key makes its note, how "replace" and "overdub" treat what a
// step holds, and how step entry moves the selected step.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "app/RecordTestUtil.h"
#include "app/edit/Edit.h"
#include "app/input/Input.h"
#include "app/slots/Panel.h"
#include "app/transport/Selection.h"
#include "app/transport/Transport.h"

using tv8test::RecRig;

namespace {

using Notes = std::vector<std::vector<double>>;

// A running transport with REC armed, `before` ticks into pattern 1.
void runTo(RecRig& rig, int before)
{
    // REC is armed before the sequencer starts, so the ticks that follow run with recording on.
    rig.hub->input().setRecArmed(true);
    rig.hub->startSequencer();
    rig.ticks(before);
}

} // namespace

// A step is six ticks. A key pressed once half a step or more has played goes to the next step: 3
// of 6 is 0.5 and moves on, 2 of 6 does not. After 11 ticks, step index 1 has played 5 of 6, so
// the key lands on s 2.
TEST(InputRecord, QuantizeSendsLateKeysToTheNextStep)
{
    struct Case {
        const char* name;
        int ticks;        // played before the press, from the start
        double direction; // 3 forward, 2 random
        bool quantize;
        double s;
    };
    const Case cases[] = {
        {"2 of 6 ticks played: the current step", 2, 3, true, 0},
        {"3 of 6 (0.5): the next step", 3, 3, true, 1},
        {"the step ran out (divCount 0): the next step", 6, 3, true, 1},
        {"5 of 6 in step 2: step 3", 11, 3, true, 2},
        {"quantize off keeps the current step", 3, 3, false, 0},
        {"a random walk keeps late notes on the current step", 3, 2, true, 0},
    };
    for (const Case& c : cases) {
        RecRig rig;
        auto& hub = rig.make();
        rig.pattern(1).direction = c.direction;
        hub.input().putRecQuantize(c.quantize);
        runTo(rig, c.ticks);
        const double playing = hub.transport().engineState()->playback.currentStepIndex;
        hub.input().recordNoteLive(60, false, 0.5);
        ASSERT_EQ(rig.pattern(1).part.notes.size(), 1u) << c.name;
        const auto& n = *rig.pattern(1).part.notes[0];
        // A random walk's next step can't be known ahead, so the expectation is the playing index
        // minus one, read from the engine just before the press.
        if (c.direction == 2)
            EXPECT_EQ(n.s, playing - 1) << c.name;
        else
            EXPECT_EQ(n.s, c.s) << c.name;
        EXPECT_EQ(n.p, 60) << c.name;
        EXPECT_EQ(n.v, 0.5) << c.name;
        // recordNoteLive alone leaves the note marked rec, since no release has come yet.
        EXPECT_TRUE(n.rec) << c.name;
    }
}

TEST(InputRecord, TheReleaseGivesTheHeldLengthInStepsWithinThePattern)
{
    struct Case {
        const char* name;
        int before; // ticks played before the press
        int held;   // ticks the key is held
        double s, l;
    };
    // The held ticks divided by 6 are rounded: 13/6 = 2.17 gives 2, 15/6 = 2.5 gives 3, and 0
    // gives the minimum of one step. In the last case, 85 ticks put the press on s 14. Its 30 held
    // ticks are five steps, but only two steps are left before step 16 ends, so l is 2.
    const Case cases[] = {
        {"13 ticks: 2.17 steps", 1, 13, 0, 2},
        {"15 ticks: 2.5 rounds up", 1, 15, 0, 3},
        {"released at once: one step", 1, 0, 0, 1},
        {"at s 14, held 5 steps: stops at step 16", 14 * 6 + 1, 30, 14, 2},
    };
    for (const Case& c : cases) {
        RecRig rig;
        auto& hub = rig.make();
        runTo(rig, c.before);
        hub.input().noteInputDown(64);
        rig.ticks(c.held);
        // Clearing the hook log makes sure the "roll" checked below comes from the release.
        rig.hooks.log.clear();
        hub.input().noteInputUp(64);
        const auto& n = *rig.pattern(1).part.notes.at(0);
        EXPECT_EQ(n.s, c.s) << c.name;
        EXPECT_EQ(n.l, c.l) << c.name;
        EXPECT_FALSE(n.rec) << c.name;
        EXPECT_TRUE(rig.hooks.saw("roll")) << c.name;
        EXPECT_TRUE(hub.input().recHeld().empty()) << c.name;
    }
}

TEST(InputRecord, ReplaceKeepsTheChordBeingPlayedAndClearsWhatTheStepHeld)
{
    RecRig rig;
    auto& hub = rig.make();
    // With length 2, one pass of the pattern is 12 ticks.
    rig.pattern(1).length = 2; // a pass is 12 ticks
    hub.edit().putNote(0, 1, tv8::model::Note{0, 1, 50, 1, 0, false, false});
    hub.input().toggleRecMode();
    ASSERT_EQ(hub.input().recMode(), "replace");
    runTo(rig, 1);
    for (const int k : {60, 64, 67})
        hub.input().noteInputDown(k);
    rig.ticks(2);
    for (const int k : {60, 64, 67})
        hub.input().noteInputUp(k);
    // In replace, the first key of the chord clears the stored pitch 50 from step 0. The other two
    // keys, pressed while it is held, join it.
    EXPECT_EQ(rig.notes(1), (Notes{{0, 60, 1}, {0, 64, 1}, {0, 67, 1}}));

    // 1 + 2 + 10 = 13 ticks is one tick into the second pass. A new key there replaces the earlier
    // chord, and the replace group holds only that key.
    rig.ticks(10); // one pass later, one tick into step 1 again
    hub.input().noteInputDown(72);
    EXPECT_EQ(rig.notes(1), (Notes{{0, 72, 1}}));
    EXPECT_EQ(hub.input().recReplaceGroup().size(), 1u);
}

TEST(InputRecord, OverdubKeepsOneNotePerPitchOnAStep)
{
    RecRig rig;
    auto& hub = rig.make();
    hub.edit().putNote(0, 1, tv8::model::Note{0, 1, 50, 1, 0, false, false});
    runTo(rig, 1);
    // In overdub, the stored 50 stays. Recording 60 twice leaves one 60, and 62 is added beside
    // it.
    hub.input().recordNoteLive(60, false, 1);
    hub.input().tv8RecRelease(60);
    hub.input().recordNoteLive(60, false, 1);
    hub.input().tv8RecRelease(60);
    hub.input().recordNoteLive(62, false, 1);
    hub.input().tv8RecRelease(62);
    EXPECT_EQ(rig.notes(1), (Notes{{0, 50, 1}, {0, 60, 1}, {0, 62, 1}}));
}

TEST(InputRecord, KeysPlayOnlyWhenNotArmedAndRecordWhenArmed)
{
    RecRig rig;
    auto& hub = rig.make();
    // Unarmed, a key lights up and sounds but writes nothing and leaves the selected step at 1.
    hub.input().noteInputDown(60);
    EXPECT_TRUE(hub.panel().highlightedKeys().count(60));
    hub.input().noteInputUp(60);
    EXPECT_FALSE(hub.panel().highlightedKeys().count(60));
    EXPECT_TRUE(rig.pattern(1).part.notes.empty());
    EXPECT_EQ(hub.selectedStep, 1);

    // Armed and running: heard and written; the release is both.
    runTo(rig, 1);
    // Armed and running, the note is written on the press, not on the release.
    hub.input().noteInputDown(62);
    EXPECT_TRUE(hub.panel().highlightedKeys().count(62));
    EXPECT_EQ(rig.notes(1), (Notes{{0, 62, 1}}));
    hub.input().noteInputUp(62);
    EXPECT_FALSE(hub.panel().highlightedKeys().count(62));

    // A note offset is taken off the stored pitch.
    rig.pattern(1).part.noteOffset = 5;
    // Key 70 with noteOffset 5 is stored as 65.
    hub.input().noteInputDown(70);
    hub.input().noteInputUp(70);
    EXPECT_EQ(rig.pattern(1).part.notes.back()->p, 65);
}

// Step entry: toggleRecMode turns on replace, REC is armed and the sequencer is stopped.
// selectedStep 3 writes at s 2. The first key clears the stored 50 and the second joins it. The
// notes are not marked rec, and the step moves on only when the last held key is released.
TEST(InputRecord, StepEntryChordClearsOnTheFirstKeyAndMovesAfterTheLast)
{
    RecRig rig;
    auto& hub = rig.make();
    hub.edit().putNote(0, 1, tv8::model::Note{2, 1, 50, 1, 0, false, false});
    hub.input().toggleRecMode();
    hub.input().setRecArmed(true);
    hub.selectedStep = 3;
    hub.input().noteInputDown(60);
    hub.input().noteInputDown(64);
    EXPECT_EQ(rig.notes(1), (Notes{{2, 60, 1}, {2, 64, 1}}));
    EXPECT_FALSE(rig.pattern(1).part.notes[0]->rec);
    hub.input().noteInputUp(60);
    EXPECT_EQ(hub.selectedStep, 3);
    hub.input().noteInputUp(64);
    EXPECT_EQ(hub.selectedStep, 4);
    hub.input().tv8StepEntryUp(64); // not held: nothing
    EXPECT_EQ(hub.selectedStep, 4);
}

TEST(InputRecord, AdvancingTheSelectedStepFollowsTheWindowAndTheChain)
{
    struct Case {
        const char* name;
        double pattern, step;
        double start, length; // of the selected pattern
        bool chain;
        double toPattern, toStep;
    };
    // The window runs from start for length steps and wraps past 16: start 14 with length 6 covers
    // 14, 15, 16, 1, 2, 3. From inside the window, the last step wraps to start, or goes to the
    // next pattern's start when chain is on. Pattern 16 has no next pattern and wraps in itself.
    // From outside the window the step moves one on, with 16 going to 1.
    const Case cases[] = {
        {"inside the window", 1, 5, 1, 16, false, 1, 6},
        {"the window wraps past 16", 1, 16, 14, 6, false, 1, 1},
        {"the last window step wraps to the start", 1, 3, 14, 6, false, 1, 14},
        {"the last window step with chain goes to the next pattern", 1, 16, 1, 16, true, 2, 5},
        {"pattern 16 with chain wraps in the pattern", 16, 16, 9, 8, true, 16, 9},
        {"outside the window: one on", 1, 8, 1, 4, false, 1, 9},
        {"outside the window at 16: step 1", 1, 16, 1, 4, false, 1, 1},
    };
    for (const Case& c : cases) {
        RecRig rig;
        auto& hub = rig.make();
        rig.pattern(static_cast<int>(c.pattern)).start = c.start;
        rig.pattern(static_cast<int>(c.pattern)).length = c.length;
        rig.pattern(2).start = 5;
        hub.editingSeq = c.pattern;
        hub.selectedStep = c.step;
        hub.selection().putChain(c.chain);
        hub.input().advanceSelectedStep();
        EXPECT_EQ(hub.editingSeq, c.toPattern) << c.name;
        EXPECT_EQ(hub.selectedStep, c.toStep) << c.name;
    }
}

TEST(InputRecord, ChainedStepEntryMovesAStoppedPlayheadToTheNextPattern)
{
    RecRig rig;
    auto& hub = rig.make();
    // Pattern 2 starts at step 5, which is where the chained move lands.
    rig.pattern(2).start = 5;
    hub.startSequencer();
    rig.ticks(3);
    hub.stopSequencer();
    hub.selection().toggleChain();
    hub.input().setRecArmed(true);
    hub.selectedStep = 16;
    hub.input().noteInputDown(60);
    hub.input().noteInputUp(60);
    // Selected step 16 writes at s 15. The chain then moves the selection and the stopped playhead
    // to pattern 2, and the engine's n is expected to read -1.
    EXPECT_EQ(rig.notes(1), (Notes{{15, 60, 1}}));
    EXPECT_EQ(hub.editingSeq, 2);
    EXPECT_EQ(hub.selectedStep, 5);
    EXPECT_EQ(hub.transport().engineState()->playback.currentSequenceNumber, 2);
    EXPECT_EQ(hub.transport().engineState()->playback.n, -1);
}

TEST(InputRecord, ASelectedPatternOrStepOutsideTheBankWritesNothing)
{
    // Patterns or steps that are out of range, fractional or NaN must leave all 16 patterns empty,
    // including after the press, the release and setSelectedStepValue.
    const double bad[][2] = {{17, 1}, {0, 1}, {1.5, 1}, {NAN, 1}, {1, 0}, {1, 17}, {1, 2.5}, {1, NAN}};
    for (const auto& b : bad) {
        RecRig rig;
        auto& hub = rig.make();
        hub.input().putRecArmed(true);
        hub.editingSeq = b[0];
        hub.selectedStep = b[1];
        hub.input().noteInputDown(60);
        hub.input().noteInputUp(60);
        hub.edit().setSelectedStepValue(40);
        for (int p = 1; p <= 16; ++p)
            EXPECT_TRUE(rig.pattern(p).part.notes.empty()) << b[0] << " " << b[1];
        EXPECT_TRUE(hub.input().stepEntryKeys().empty());
    }
}

TEST(InputRecord, ArmingAndTheToggles)
{
    RecRig rig;
    auto& hub = rig.make();
    hub.input().toggleRecMode();
    EXPECT_EQ(hub.input().recMode(), "replace");
    hub.input().toggleRecMode();
    EXPECT_EQ(hub.input().recMode(), "overdub");
    // An unknown mode toggles to replace, as overdub does.
    hub.input().putRecMode("anything");
    hub.input().toggleRecMode();
    EXPECT_EQ(hub.input().recMode(), "replace");

    rig.hooks.log.clear();
    hub.input().toggleQuantize();
    hub.input().toggleVelocityMode();
    EXPECT_FALSE(hub.input().recQuantize());
    EXPECT_FALSE(hub.input().velocityMode());
    // Quantize and velocity mode both start on, so one toggle turns each off. toggleQuantize logs
    // renderRecUi, and toggleVelocityMode logs kbLabel then renderRecUi.
    EXPECT_EQ(rig.hooks.log, (std::vector<std::string>{"renderRecUi", "kbLabel", "renderRecUi"}));

    // Disarming with the chain set drops a queued pattern.
    hub.startSequencer();
    // Disarming with chain on drops the queued pattern.
    hub.input().setRecArmed(true);
    hub.selection().toggleChain();
    rig.ticks(1);
    ASSERT_TRUE(hub.transport().engineState()->playback.queuedSequence.has_value());
    hub.input().setRecArmed(false);
    EXPECT_FALSE(hub.transport().engineState()->playback.queuedSequence.has_value());
}

TEST(InputRecord, AKeyHeldAcrossAStopStillGetsItsLength)
{
    RecRig rig;
    auto& hub = rig.make();
    runTo(rig, 1);
    // Status 0x90 at velocity 127 records v as 1.0.
    hub.input().handleMIDIMessage(std::array<unsigned char, 3>{0x90, 60, 127}.data(), 3);
    rig.ticks(12);
    // Stopping disarms REC. Even so, the later note-off still gives the held note its length: 12
    // ticks make 2 steps, and rec is cleared.
    hub.stopSequencer();
    EXPECT_FALSE(hub.input().recArmed());
    hub.input().handleMIDIMessage(std::array<unsigned char, 3>{0x80, 60, 0}.data(), 3);
    const auto& n = *rig.pattern(1).part.notes.at(0);
    EXPECT_EQ(n.l, 2);
    EXPECT_FALSE(n.rec);
    EXPECT_EQ(n.v, 1.0);
}
