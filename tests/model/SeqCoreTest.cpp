/*
 * Drives the sequencer core through processTick one tick at a time and checks playback position,
 * pass counts, the clock divider, the gate and the note events. Tests start from freshSet, edit
 * pattern fields, then call seqInitialState. run feeds each TickResult's state back into the
 * EngineState so ticks chain, and ticksWith turns events into 1-based tick numbers. Randomness
 * comes from noDraws, from a ScriptedRng that records the bounds it was asked for, or from the
 * pattern's own seeded draws, which draw reproduces. Other tests call the lower-level steps
 * directly: advanceClockDivider, planTicks, advanceStep, queueNextSequence and phRng.
 */
#include "model/SeqCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "SeqTestRng.h"
#include "model/Pattern.h"
#include "model/XfHash.h"

using namespace tv8::seq;
using tv8::model::Pattern;
using tv8::test::noDraws;
using tv8::test::ScriptedRng;

namespace {

// What one tick produced, reduced to what the scenarios look at.
struct Tick {
    // These fields are copied from playback after each tick, so they describe the position the
    // tick left behind.
    double seq, n, step, passes;
    std::vector<SeqEvent> events;
};

// The state is taken by reference and overwritten each tick, so callers can see where playback
// ended up after the run.
std::vector<Tick> run(Song& song, EngineState& s, int ticks, double clockDiv = 6,
                      const Rng& rng = noDraws()) {
    std::vector<Tick> out;
    for (int i = 0; i < ticks; ++i) {
        TickResult r = processTick(song, clockDiv, s, rng);
        s = r.state;
        out.push_back(Tick{s.playback.currentSequenceNumber, s.playback.n, s.playback.currentStepIndex,
                           s.playback.passesPlayed, r.events});
    }
    return out;
}

// Ticks (1-based) that carried a note-on / note-off.
std::vector<int> ticksWith(const std::vector<Tick>& t, bool on) {
    std::vector<int> out;
    for (std::size_t i = 0; i < t.size(); ++i)
        for (const auto& e : t[i].events)
            if (e.on == on) out.push_back(static_cast<int>(i) + 1);
    return out;
}

// Gives the k-th draw below bound for a seed, found by flooring the hash times bound.
// PatternSeededDraws checks that phRng produces the same values.
double draw(double seed, int k, double bound) { return std::floor(xfHash(seed, 24301, k, 0) * bound); }

} // namespace

TEST(SeqCore, ClockBasics) {
    // Each expectation equals 60 / bpm / 24. At 120 that is 1/48 s.
    EXPECT_EQ(tickIntervalSeconds(120), 1.0 / 48);
    EXPECT_EQ(tickIntervalSeconds(60), 60.0 / 60 / 24);

    // The count goes up by one and wraps to 0 once it reaches the length. The length is the step's
    // own value when nonzero, else the clock divider. For example, 5+1 reaches 6 and wraps, and
    // 2+1 reaches a step length of 3 and wraps. A NaN length is never reached.
    EXPECT_EQ(advanceClockDivider({0}, 0, 6).divCount, 1);
    EXPECT_EQ(advanceClockDivider({5}, 0, 6).divCount, 0);
    EXPECT_EQ(advanceClockDivider({2}, 3, 6).divCount, 0); // the step's own length wins
    EXPECT_EQ(advanceClockDivider({2}, 0, 1).divCount, 0);
    const double nan = std::nan("");
    EXPECT_EQ(advanceClockDivider({40}, nan, 6).divCount, 41); // never wraps
    EXPECT_EQ(advanceClockDivider({40}, 0, nan).divCount, 41);
}

TEST(SeqCore, PlanTicks) {
    // The ticks listed fall before 0.95 + 0.1 = 1.05, starting at 1.0 and spaced 0.02 apart, and
    // next is the first tick beyond them. In the second case 2.0 already lies past 1.1, so nothing
    // is listed and next stays 2.0.
    const TickPlan a = planTicks(1.0, 0.95, 0.1, 0.02);
    ASSERT_EQ(a.ticks.size(), 3u);
    EXPECT_DOUBLE_EQ(a.ticks[0], 1.0);
    EXPECT_DOUBLE_EQ(a.ticks[1], 1.02);
    EXPECT_DOUBLE_EQ(a.ticks[2], 1.04);
    EXPECT_DOUBLE_EQ(a.next, 1.06);

    const TickPlan b = planTicks(2.0, 1.0, 0.1, 0.02);
    EXPECT_TRUE(b.ticks.empty());
    EXPECT_EQ(b.next, 2.0);
}

TEST(SeqCore, StoppedEngineDoesNothing) {
    Song song = tv8::model::freshSet();
    song[0]->part.steps[0] = 10;
    song[0]->drawCount = 9;
    EngineState s = seqInitialState(song, 1, false);
    s.gate = Gate{true, 5};
    // drawCount is set again after seqInitialState, so the check sees only what processTick does.
    song[0]->drawCount = 9;
    const TickResult r = processTick(song, 6, s, noDraws());
    EXPECT_TRUE(r.events.empty());
    EXPECT_EQ(r.state.playback.n, -1);
    EXPECT_EQ(r.state.gate.gateTimeCount, 5);
    EXPECT_EQ(r.state.clockDivider.divCount, 0);
    EXPECT_EQ(song[0]->drawCount, 9);
}

TEST(SeqCore, DefaultPatternAdvancesEverySixTicks) {
    Song song = tv8::model::freshSet();
    EngineState s = seqInitialState(song, 1, true);
    EXPECT_EQ(s.playback.n, -1);
    EXPECT_FALSE(s.gate.gateOn);

    // The first tick enters step 1 with n 0 and starts the divider at 1. freshSet's default steps
    // produce no events.
    TickResult first = processTick(song, 6, s, noDraws());
    EXPECT_TRUE(first.events.empty());
    EXPECT_EQ(first.state.playback.n, 0);
    EXPECT_EQ(first.state.playback.currentStepIndex, 1);
    EXPECT_EQ(first.state.clockDivider.divCount, 1);

    s = seqInitialState(song, 1, true);
    const auto t = run(song, s, 13);
    // With a divider of 6, ticks 1–6 play step 1, ticks 7–12 step 2, and tick 13 moves to step 3.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(t[i].step, 1) << "tick " << i + 1;
    for (int i = 6; i < 12; ++i) EXPECT_EQ(t[i].step, 2) << "tick " << i + 1;
    EXPECT_EQ(t[12].step, 3);
    EXPECT_TRUE(ticksWith(t, true).empty());
    EXPECT_TRUE(ticksWith(t, false).empty());
}

TEST(SeqCore, GateScenarios) {
    struct Case {
        const char* name;
        // As the case names say, 255 marks a rest and 254 a hold. A note opens a gate that closes
        // after gateLength ticks, so note-off tick = note tick + gateLength, for example 7 + 12 =
        // 19.
        std::vector<double> steps; // leading steps; the rest are rests
        double gateLength;
        std::vector<int> ons, offs;
    };
    const std::vector<Case> cases = {
        // The gate runs out at tick 7; the rest there adds no second note-off.
        {"note then rests, gate 6", {10, 255, 255, 255, 255, 255}, 6, {1}, {7}},
        // The rest closes a longer gate at the step boundary with one note-off.
        {"gate 12 cut by a rest", {10, 255}, 12, {1}, {7}},
        // A new note restarts the open gate without a note-off; it then runs out.
        {"two notes, gate 12", {10, 12, 254, 255}, 12, {1, 7}, {19}},
        // A hold keeps the gate counting.
        {"note then hold, gate 9", {10, 254, 255}, 9, {1}, {10}},
        {"gate 1 closes on the next tick", {10}, 1, {1}, {2}},
    };
    for (const auto& c : cases) {
        Song song = tv8::model::freshSet();
        for (std::size_t i = 0; i < c.steps.size(); ++i) song[0]->part.steps[i] = c.steps[i];
        song[0]->part.gateLength = c.gateLength;
        EngineState s = seqInitialState(song, 1, true);
        const auto t = run(song, s, 30);
        EXPECT_EQ(ticksWith(t, true), c.ons) << c.name;
        EXPECT_EQ(ticksWith(t, false), c.offs) << c.name;
        for (const auto& tick : t) {
            // A tick holds at most one note-off and one note-on. Every note-off has pitch 0 and
            // velocity 1.
            EXPECT_LE(tick.events.size(), 2u);
            for (const auto& e : tick.events)
                if (!e.on) {
                    EXPECT_EQ(e.pitch, 0) << c.name;
                    EXPECT_EQ(e.velocity, 1.0) << c.name;
                }
        }
    }
}

TEST(SeqCore, ExpiredGateThenNewNoteGivesOffBeforeOn) {
    Song song = tv8::model::freshSet();
    song[0]->part.steps[0] = 10;
    song[0]->part.steps[1] = 20;
    song[0]->part.accents[1] = true;
    song[0]->part.velocities[1] = 0.5;
    song[0]->part.gateLength = 6;
    EngineState s = seqInitialState(song, 1, true);
    const auto t = run(song, s, 7);
    // On tick 7 the gate of 6 from tick 1 runs out just as step 2's note starts, and the note-off
    // comes before the note-on. The note-on takes step 20 at pitch 32, with that step's accent and
    // velocity.
    ASSERT_EQ(t[6].events.size(), 2u);
    EXPECT_FALSE(t[6].events[0].on);
    EXPECT_TRUE(t[6].events[1].on);
    EXPECT_EQ(t[6].events[1].pitch, 32);
    EXPECT_TRUE(t[6].events[1].accent);
    EXPECT_EQ(t[6].events[1].velocity, 0.5);
}

TEST(SeqCore, StepLengthOverridesTheClockDivider) {
    Song song = tv8::model::freshSet();
    song[0]->stepLength[0] = 3;
    song[0]->stepLength[1] = 1;
    EngineState s = seqInitialState(song, 1, true);
    const auto t = run(song, s, 11);
    // Step 1 lasts 3 ticks and step 2 lasts 1. Step 3 has no length of its own and takes the
    // divider's 6 ticks (5–10), so tick 11 reaches step 4.
    const std::vector<double> steps = {1, 1, 1, 2, 3, 3, 3, 3, 3, 3, 4};
    for (std::size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(t[i].step, steps[i]) << "tick " << i + 1;
}

// On the tick that enters the next pattern, the running gate still counts against the gate
// length of the pattern it was opened in, while the divider already uses the new step's length.
TEST(SeqCore, PatternChangeTickUsesOldGateLengthAndNewStepLength) {
    Song song = tv8::model::freshSet();
    song[0]->length = 1;
    song[0]->next = 2;
    song[0]->part.steps[0] = 10;
    song[0]->part.gateLength = 12;
    song[0]->stepLength[0] = 2;
    song[1]->part.steps[0] = 254; // holds: the gate keeps running into pattern 2
    song[1]->part.steps[1] = 254;
    song[1]->part.gateLength = 2;
    song[1]->stepLength[0] = 1;
    EngineState s = seqInitialState(song, 1, true);
    std::vector<double> div;
    std::vector<std::size_t> eventCounts;
    for (int i = 0; i < 6; ++i) {
        const TickResult r = processTick(song, 6, s, noDraws());
        s = r.state;
        div.push_back(s.clockDivider.divCount);
        eventCounts.push_back(r.events.size());
    }
    EXPECT_EQ(s.playback.currentSequenceNumber, 2);
    // Tick 3 enters pattern 2 with the gate at count 2: no note-off yet (12 ticks in pattern 1),
    // and its one-tick step ends the divider count there. Tick 4 counts the gate to 3 against
    // pattern 2's length of 2 and closes it.
    EXPECT_EQ(eventCounts, (std::vector<std::size_t>{1, 0, 0, 1, 0, 0}));
    // From tick 4 the count rises 1, 2, 3 without wrapping, as it would toward a length of 6.
    EXPECT_EQ(div, (std::vector<double>{1, 0, 0, 1, 2, 3}));
}

TEST(SeqCore, LoopThenNext) {
    Song song = tv8::model::freshSet();
    song[0]->length = 4;
    song[0]->loop = 1;
    song[0]->next = 2;
    song[1]->start = 9;
    EngineState s = seqInitialState(song, 1, true);
    const auto t = run(song, s, 10, 1);
    // With length 4 and loop 1 the pattern plays twice. passes goes up on the last step of each
    // pass, and after the second pass the next tick enters pattern 2 at its start step 9 with
    // passes back at 0.
    const std::vector<double> seq = {1, 1, 1, 1, 1, 1, 1, 1, 2, 2};
    const std::vector<double> step = {1, 2, 3, 4, 1, 2, 3, 4, 9, 10};
    const std::vector<double> passes = {0, 0, 0, 1, 1, 1, 1, 2, 0, 0};
    for (std::size_t i = 0; i < t.size(); ++i) {
        EXPECT_EQ(t[i].seq, seq[i]) << "tick " << i + 1;
        EXPECT_EQ(t[i].step, step[i]) << "tick " << i + 1;
        EXPECT_EQ(t[i].passes, passes[i]) << "tick " << i + 1;
    }
    // The move is pending after the last step of the last pass, and not before.
    Song again = song;
    EngineState s2 = seqInitialState(again, 1, true);
    // s2 is updated through run's reference. After one pass nothing is pending. After the second
    // pass pattern 2 is pending, and n is 7 after eight ticks counted from 0.
    run(again, s2, 4, 1);
    EXPECT_FALSE(s2.playback.pendingEnter);
    run(again, s2, 4, 1);
    ASSERT_TRUE(s2.playback.pendingEnter);
    EXPECT_EQ(*s2.playback.pendingEnter, 2);
    EXPECT_EQ(s2.playback.n, 7);
}

TEST(SeqCore, PongCountsTurnsNotEntry) {
    Song song = tv8::model::freshSet();
    song[0]->direction = 1;
    song[0]->length = 4;
    song[0]->next = 3;
    EngineState s = seqInitialState(song, 1, true);
    const auto t = run(song, s, 5, 1);
    // The turn at step 4 on tick 4 counts as the first pass, and the next tick already moves to
    // pattern 3.
    EXPECT_EQ(t[0].passes, 0); // entering at position 0 is no pass
    EXPECT_EQ(t[3].step, 4);
    EXPECT_EQ(t[3].passes, 1);
    EXPECT_EQ(t[4].seq, 3);
}

TEST(SeqCore, QueuedPatternBeatsTheLoop) {
    Song song = tv8::model::freshSet();
    song[0]->length = 4;
    song[0]->loop = 5;
    song[0]->next = 2;
    EngineState s = seqInitialState(song, 1, true);
    run(song, s, 2, 1);
    // The queue is set on step 2. Steps 3 and 4 still play, then pattern 3 starts at step 1 with
    // passes 0 and the queue emptied, even though loop 5 has passes left.
    s.playback = queueNextSequence(s.playback, 3);
    EXPECT_EQ(*s.playback.queuedSequence, 3);
    const auto t = run(song, s, 3, 1);
    EXPECT_EQ(t[0].seq, 1);
    EXPECT_EQ(t[1].seq, 1);
    EXPECT_EQ(t[1].step, 4);
    EXPECT_FALSE(s.playback.queuedSequence);
    EXPECT_EQ(t[2].seq, 3);
    EXPECT_EQ(t[2].step, 1);
    EXPECT_EQ(t[2].passes, 0);

    // Queuing the playing pattern only empties the queue at the end of the pass.
    EngineState q = seqInitialState(song, 1, true);
    q.playback = queueNextSequence(q.playback, 1);
    const auto u = run(song, q, 6, 1);
    EXPECT_EQ(u[3].passes, 1);
    EXPECT_FALSE(q.playback.queuedSequence);
    EXPECT_FALSE(q.playback.pendingEnter);
    EXPECT_EQ(u[4].seq, 1);
    // n 4 on tick 5 shows playback kept counting in pattern 1 instead of entering it afresh at n
    // 0.
    EXPECT_EQ(u[4].n, 4);
}

TEST(SeqCore, PendingOfZeroKeepsPlaying) {
    Song song = tv8::model::freshSet();
    Playback pb = seqEnterAtStart(song, 1);
    // 0 names no pattern, so advanceStep stays in pattern 1 at step 1. A pending 5 moves to
    // pattern 5, sets n to 0 and clears pendingEnter.
    pb.pendingEnter = 0;
    const StepAdvance a = advanceStep(song, pb);
    EXPECT_EQ(a.sequenceNumber, 1);
    EXPECT_EQ(a.stepIndex, 1);
    EXPECT_EQ(a.playback.n, 0);
    EXPECT_EQ(a.stepIndex, a.playback.currentStepIndex);

    pb.pendingEnter = 5;
    const StepAdvance b = advanceStep(song, pb);
    EXPECT_EQ(b.sequenceNumber, 5);
    EXPECT_EQ(b.playback.n, 0);
    EXPECT_FALSE(b.playback.pendingEnter);
}

// `next` and queued numbers that do not name a pattern of the song never index it.
TEST(SeqCore, TargetsOutsideTheSongAreNoTarget) {
    const double nan = std::nan("");
    // Each value is tried three ways: as next, as a queued number and as a direct pendingEnter. In
    // every case playback must stay in pattern 1.
    for (double target : {17.0, 0.0, -2.0, 2.5, nan, std::numeric_limits<double>::infinity()}) {
        Song song = tv8::model::freshSet();
        song[0]->length = 2;
        song[0]->next = target;
        EngineState s = seqInitialState(song, 1, true);
        const auto t = run(song, s, 5, 1);
        EXPECT_FALSE(s.playback.pendingEnter) << target;
        for (const auto& tick : t) EXPECT_EQ(tick.seq, 1) << target;
        // n 4 after five ticks shows that the pattern kept counting rather than re-entering.
        EXPECT_EQ(t[4].n, 4) << target;

        Song song2 = tv8::model::freshSet();
        song2[0]->length = 2;
        song2[0]->next = 2;
        EngineState q = seqInitialState(song2, 1, true);
        q.playback = queueNextSequence(q.playback, target);
        run(song2, q, 2, 1);
        EXPECT_FALSE(q.playback.pendingEnter) << target;
        EXPECT_FALSE(q.playback.queuedSequence) << target;

        Playback pb = seqEnterAtStart(song2, 1);
        pb.pendingEnter = target;
        EXPECT_EQ(advanceStep(song2, pb).sequenceNumber, 1) << target;
    }
}

TEST(SeqCore, PatternSeededDraws) {
    Pattern p;
    p.drawCount = 7;
    // The draw uses the current count (7) and then increments it to 8.
    Rng later = phRng(p, 3); // a later position keeps counting
    EXPECT_EQ(later(16), draw(1, 7, 16));
    EXPECT_EQ(p.drawCount, 8);

    Rng fresh = phRng(p, 0); // position 0 restarts the count
    EXPECT_EQ(p.drawCount, 0);
    EXPECT_EQ(fresh(100), draw(1, 0, 100));
    EXPECT_EQ(fresh(3), draw(1, 1, 3));
    EXPECT_EQ(p.drawCount, 2);

    // The lens seed drives the draws; without a lens it reads as seed 1.
    EXPECT_EQ(xfPeek(p).seed, 1);
    p.xf.emplace();
    p.xf->seed = 42;
    EXPECT_EQ(&xfPeek(p), &*p.xf);
    // Position -1 also restarts the count, since these draws start again at k 0 rather than 2.
    Rng seeded = phRng(p, -1);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(seeded(1000), draw(42, k, 1000));
    Pattern other;
    // Patterns without a lens share one default object, seen here through its address.
    EXPECT_EQ(&xfPeek(other), &xfPeek(Pattern{}));
}

TEST(SeqCore, RandomDirectionDrawsFromThePattern) {
    Song song = tv8::model::freshSet();
    song[0]->direction = 2;
    song[0]->start = 5;
    song[0]->length = 8;
    // Random direction draws once on entry, picking start plus a draw below length, which leaves
    // drawCount at 1.
    const Playback entered = enterSequence(song, 1);
    EXPECT_EQ(song[0]->drawCount, 1);
    EXPECT_EQ(entered.currentStepIndex, 5 + draw(1, 0, 8));

    // Entered afresh, the same pattern replays the same steps.
    auto steps = [&] {
        EngineState s = seqInitialState(song, 1, true);
        std::vector<double> out;
        for (const auto& t : run(song, s, 20, 1)) out.push_back(t.step);
        return out;
    };
    const auto a = steps();
    EXPECT_EQ(song[0]->drawCount, 20);
    const auto b = steps();
    EXPECT_EQ(a, b);
    for (int k = 0; k < 20; ++k) EXPECT_EQ(a[k], 5 + draw(1, k, 8)) << k;
}

TEST(SeqCore, RandomPitchesUseTheCallersSource) {
    Song song = tv8::model::freshSet();
    for (auto& v : song[0]->part.steps) v = 253;
    EngineState s = seqInitialState(song, 1, true);
    // Every step is set to 253. The three notes, on ticks 1, 7 and 13, each ask the caller's
    // source for a value below 64 and never touch the pattern's own count.
    ScriptedRng rng({50, 10, 63});
    const auto t = run(song, s, 13, 6, rng.fn());
    EXPECT_EQ(rng.bounds, (std::vector<double>{64, 64, 64}));
    EXPECT_EQ(song[0]->drawCount, 0); // the forward playhead never drew
    EXPECT_EQ(t[0].events.at(0).pitch, 12 + 2);
    // On ticks 7 and 13 the note-on is the second event, coming after a note-off.
    EXPECT_EQ(t[6].events.at(1).pitch, 12 + 10);
    EXPECT_EQ(t[12].events.at(1).pitch, 12 + 15);
}
