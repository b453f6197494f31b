// The transport on a clock driven by the test's event loop: the scheduler's plan, start,
// stop and rewind, the choice of the next pattern, the drum lanes and the random draws.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/TransportTestUtil.h"
#include "app/core/Conductor.h"
#include "app/drums/Drums.h"
#include "app/edit/Edit.h"
#include "app/gen/Gen.h"
#include "app/input/Input.h"
#include "app/sets/Sets.h"
#include "app/transport/Selection.h"
#include "app/transport/Transport.h"
#include "model/Pattern.h"

using tv8test::TransportRig;
using tv8test::note;

namespace {

constexpr double kTick = 60.0 / 120 / 24; // seconds per tick at 120 BPM
constexpr double kStep = 6 * kTick;       // one step at clock division 6

// The patterns entered in turn: kind-4 events' pattern numbers with repeats folded.
std::vector<double> patternsPlayed(const TransportRig& rig)
{
    std::vector<double> out;
    for (const auto& e : rig.playedOf(4))
        if (out.empty() || out.back() != e.a)
            out.push_back(e.a);
    return out;
}

// Every pattern of the list one step long, so that each step completes a pass.
void oneStepPatterns(tv8::model::PatternRow& row)
{
    for (auto& p : row)
        p->length = 1;
}

} // namespace

TEST(Conductor, TheFirstSchedulerStepPlansFiveTicksAndLaterOnesOneOrTwo)
{
    TransportRig rig;
    auto& hub = rig.make();
    hub.startSequencer();

    ASSERT_EQ(hub.transport().tickTimers().size(), 5u);
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(rig.loop.timers.at(hub.transport().tickTimers()[i]).due, 1000 * kTick * double(i), 1e-9) << i;

    double planned = 5;
    for (int k = 0; k < 80; ++k) {
        const double before = std::round(hub.transport().nextTickTime() / kTick);
        rig.run(25);
        const double now = std::round(hub.transport().nextTickTime() / kTick);
        EXPECT_TRUE(now - before == 1 || now - before == 2) << "scheduler step " << k;
        planned = now;
    }
    // Every planned tick that is due has run, and no more.
    EXPECT_EQ(hub.transport().tickCount() + double(hub.transport().tickTimers().size()), planned);
    EXPECT_LE(hub.transport().tickTimers().size(), 5u);
}

TEST(Conductor, ALateSchedulerPlansEveryMissedTickAtOnceAndRunsThemInOrder)
{
    TransportRig rig;
    auto& hub = rig.make();
    for (int s = 0; s < 16; ++s)
        hub.edit().putNote(0, 1, note(s, 60 + s));
    hub.startSequencer();
    rig.run(25); // ticks at 0 and 0.0208 run

    // The run thread was held off: the engine clock moved 300 ms before the loop's next pass.
    rig.port.loop = nullptr;
    rig.port.time = 0.325;
    const double runBefore = hub.transport().tickCount();
    rig.loop.advanceTo(50);

    const double planned = std::round(hub.transport().nextTickTime() / kTick);
    EXPECT_EQ(planned, std::ceil((0.325 + 0.1) / kTick)); // everything up to now + look-ahead
    // The missed ticks (t < 0.325) had delay 0 and ran at this pass.
    EXPECT_EQ(hub.transport().tickCount() - runBefore, std::ceil(0.325 / kTick) - 2);

    std::vector<double> onTimes;
    for (const auto& m : rig.posts(0))
        if (m[0] == static_cast<double>(tv8::app::SlotMessage::NoteOn))
            onTimes.push_back(m[3]);
    ASSERT_EQ(onTimes.size(), 3u); // steps 1, 2, 3 begin at 0, 0.125, 0.25
    for (std::size_t i = 0; i < onTimes.size(); ++i)
        EXPECT_NEAR(onTimes[i], double(i) * kStep + 0.03, 1e-12) << i;
}

TEST(Conductor, StartStopRewindAndThePlayClick)
{
    TransportRig rig;
    auto& hub = rig.make();

    hub.startSequencer();
    const std::int32_t timer = hub.transport().schedulerTimer();
    hub.startSequencer(); // the second start does nothing
    EXPECT_EQ(hub.transport().schedulerTimer(), timer);
    EXPECT_TRUE(hub.transport().playing());

    hub.conductor().seqPlayClick();
    EXPECT_FALSE(hub.transport().seqRunning());
    EXPECT_FALSE(hub.transport().playing());
    EXPECT_EQ(hub.transport().schedulerTimer(), 0);
    EXPECT_TRUE(hub.transport().tickTimers().empty());
    // Only the hub's own two repeating timers, and the note display's after the release.
    EXPECT_EQ(rig.loop.timers.size() - rig.loop.timers.count(hub.input().noteDisplayTimer()), 2u);
    hub.conductor().seqPlayClick();
    EXPECT_TRUE(hub.transport().seqRunning());
    EXPECT_TRUE(hub.transport().playing());
    hub.conductor().seqPlayClick();
    EXPECT_FALSE(hub.transport().seqRunning());
}

TEST(Conductor, StopThenStartResumesThePlayingPatternAndRewindStartsAtOne)
{
    TransportRig rig;
    auto& hub = rig.make();
    hub.editingSeq = 3;
    hub.startSequencer();
    rig.run(500);
    hub.editingSeq = 5; // queued, but the stop comes before pattern 3 completes
    rig.run(100);
    hub.stopSequencer();
    EXPECT_EQ(hub.transport().engineState()->playback.currentSequenceNumber, 3);

    rig.played.clear();
    hub.startSequencer();
    rig.run(10);
    ASSERT_FALSE(rig.playedOf(4).empty());
    EXPECT_EQ(rig.playedOf(4)[0].a, 3);
    EXPECT_EQ(rig.playedOf(4)[0].b, 0); // at its start

    hub.stopSequencer();
    hub.resetSequencer();
    EXPECT_FALSE(hub.transport().seqRunning()); // rewind keeps the stopped condition
    EXPECT_EQ(hub.editingSeq, 1);
    rig.played.clear();
    hub.startSequencer();
    rig.run(10);
    EXPECT_EQ(rig.playedOf(4)[0].a, 1);

    // A rewind while running goes on ticking from pattern 1.
    rig.run(500);
    hub.resetSequencer();
    EXPECT_TRUE(hub.transport().seqRunning());
    rig.played.clear();
    rig.run(150);
    EXPECT_EQ(rig.playedOf(4)[0].a, 1);
    EXPECT_EQ(rig.playedOf(4)[0].b, 0);
}

TEST(Conductor, TheNextPatternFollowsTheChainTheSelectionOrThePreview)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        bool chain;
        double lo, hi;
        double start;
        double selectAfter; // NaN: the selection stays on the start
        int nextOf4;        // the next pattern written into pattern 4; 0 keeps its own
        bool preview;
        std::vector<double> expect;
    };
    const Case cases[] = {
        {"chain 3..5 runs round", true, 3, 5, 3, nan, 0, false, {3, 4, 5, 3, 4, 5}},
        {"chain from outside goes to the low end", true, 3, 5, 7, nan, 0, false, {7, 3, 4, 5, 3}},
        {"chain 4..4 leaves it to the pattern's next", true, 4, 4, 4, nan, 9, false, {4, 9, 4, 9}},
        {"LOOP 0 queues nothing", true, 0, 5, 2, nan, 0, false, {2}},
        {"LOOP 17 queues nothing past 16", true, 3, 17, 16, nan, 0, false, {16}},
        {"LOOP 2.5 queues nothing", true, 2.5, 5, 1, nan, 0, false, {1}},
        {"without chain the selected pattern follows", false, 1, 16, 2, 5, 0, false, {2, 5}},
        {"the selected pattern playing leaves it to its next", false, 1, 16, 4, nan, 6, false, {4, 6, 4, 6}},
        {"a selection past 16 queues nothing", false, 1, 16, 2, 17, 0, false, {2}},
        {"a fractional selection queues nothing", false, 1, 16, 2, 2.5, 0, false, {2}},
        {"a preview of 8 runs 1..8 and wraps", true, 3, 5, 7, nan, 0, true, {7, 8, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransportRig rig;
        auto& hub = rig.make();
        oneStepPatterns(hub.slots[0].song);
        if (c.nextOf4)
            rig.pattern(0, 4).next = c.nextOf4;
        if (c.preview) {
            tv8::app::Gen::GenPreview pv;
            for (auto& song : pv.songs) {
                song = tv8::model::freshSet();
                oneStepPatterns(song);
            }
            pv.drums = tv8::model::freshSet();
            pv.bars = 8;
            hub.gen().putOverlay(pv);
        }
        hub.selection().putChain(c.chain);
        hub.selection().putLoop(c.lo, c.hi);
        hub.editingSeq = c.start;
        hub.startSequencer();
        if (!std::isnan(c.selectAfter))
            hub.editingSeq = c.selectAfter;
        rig.run(1000 * kStep * (2 * double(c.expect.size()) + 1));
        std::vector<double> got = patternsPlayed(rig);
        if (got.size() > c.expect.size())
            got.resize(c.expect.size());
        EXPECT_EQ(got, c.expect);
    }
}

TEST(Conductor, AStartOnAPatternNumberThatNamesNoPatternPlaysNothing)
{
    for (const double bad : {0.0, 17.0, 2.5, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(bad);
        TransportRig rig;
        auto& hub = rig.make();
        hub.editingSeq = bad;
        hub.startSequencer();
        rig.run(200);
        EXPECT_FALSE(hub.transport().seqRunning());
        EXPECT_TRUE(rig.playedOf(4).empty());

        // A damaged stored state counts as none: the start takes the selected pattern.
        hub.editingSeq = 2;
        {
            tv8::seq::EngineState es;
            es.playback.currentSequenceNumber = bad;
            hub.transport().putEngineState(es);
        }
        hub.startSequencer();
        rig.run(10);
        ASSERT_FALSE(rig.playedOf(4).empty());
        EXPECT_EQ(rig.playedOf(4)[0].a, 2);
    }
}

TEST(Conductor, DrumLanesFireUnlessMutedOrOutsideTheSolo)
{
    struct Case {
        const char* name;
        std::vector<int> muted, soloed;
        std::vector<double> fire;
    };
    const Case cases[] = {
        {"all lanes", {}, {}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"two soloed lanes both fire", {}, {1, 3}, {1, 3}},
        {"a muted lane never fires, also when soloed", {2}, {2, 4}, {4}},
        {"a muted lane", {0}, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransportRig rig;
        auto& hub = rig.make();
        for (int lane = 0; lane < 11; ++lane) {
            auto& l = tv8::model::ensureDrumLane(rig.pattern(0, 1).drums, lane);
            l.pattern[0] = true;
            l.velocity[0] = 0.5;
        }
        for (int m : c.muted)
            hub.drums().putVoiceMute(m, true);
        for (int s : c.soloed)
            hub.drums().putVoiceSolo(s, true);
        hub.startSequencer();
        rig.run(10);
        std::vector<double> fired;
        for (const auto& h : rig.port.of("drumHit")) {
            fired.push_back(h.args[0]);
            EXPECT_NEAR(h.args[1], 0.03, 1e-12);
            EXPECT_EQ(h.args[2], 0.5);
        }
        EXPECT_EQ(fired, c.fire);
        EXPECT_EQ(rig.playedOf(3).size(), c.fire.size());
    }
}

TEST(Conductor, TheDrumStepRunsForwardOverSlotOnesOriginalList)
{
    TransportRig rig;
    auto& hub = rig.make();
    auto& p = rig.pattern(0, 1);
    p.start = 3;
    p.length = 4;
    p.drums = {}; // without the default beat
    auto& bd = tv8::model::ensureDrumLane(p.drums, 0);
    for (int i = 2; i < 6; ++i) {
        bd.pattern[static_cast<std::size_t>(i)] = true;
        bd.velocity[static_cast<std::size_t>(i)] = 0.1 * (i - 1);
    }
    // Slot 1 plays its CAPTURED set backwards; its pattern 1 has no drums at all.
    auto& sets = hub.sets().tv8Sets(hub.slots[0]);
    sets.src = "cap";
    sets.captured[0]->direction = 0;
    sets.captured[0]->start = 3;
    sets.captured[0]->length = 4;

    hub.startSequencer();
    rig.hooks.log.clear();
    rig.run(1000 * kStep * 5 - 1);

    std::vector<double> velocities;
    for (const auto& h : rig.port.of("drumHit"))
        velocities.push_back(h.args[2]);
    const std::vector<double> expect{0.1, 0.2, 0.30000000000000004, 0.4, 0.1};
    EXPECT_EQ(velocities, expect);
    std::vector<std::string> columns;
    for (const auto& s : rig.hooks.log)
        if (s.rfind("drumColumn", 0) == 0)
            columns.push_back(s);
    EXPECT_EQ(columns, (std::vector<std::string>{"drumColumn(2)", "drumColumn(3)", "drumColumn(4)",
                                                 "drumColumn(5)", "drumColumn(2)"}));
}

TEST(Conductor, StopAndRewindClearTheDrumColumnDropPendingAndReleaseSounding)
{
    TransportRig rig;
    auto& hub = rig.make();
    hub.edit().putNote(1, 1, note(0, 48, 4));
    hub.startSequencer();
    rig.run(10);
    ASSERT_EQ(hub.slots[1].sounding.size(), 1u);

    rig.port.calls.clear();
    rig.hooks.log.clear();
    hub.stopSequencer();
    EXPECT_TRUE(hub.slots[1].sounding.empty());
    EXPECT_EQ(rig.hooks.log.back(), "drumColumn(-1)");
    int drops = 0;
    for (const auto& m : rig.port.of("synthPost"))
        drops += m.args[1] == static_cast<double>(tv8::app::SlotMessage::DropPending) && m.args[4] == 0;
    EXPECT_GE(drops, 4); // every ready slot, besides the hushes of the silence
    const auto offs = rig.posts(1);
    ASSERT_FALSE(offs.empty());
    EXPECT_EQ(offs[0], (std::vector<double>{tv8::app::SlotMessage::NoteOff, 48, 0, 0}));

    rig.hooks.log.clear();
    hub.resetSequencer();
    EXPECT_EQ(rig.hooks.log.back(), "drumColumn(-1)");
    EXPECT_FALSE(hub.transport().drumTransport());
}

TEST(Conductor, RandomStepsDrawTheHubSourceAndRandomDirectionsTheirPatterns)
{
    TransportRig rig;
    auto& hub = rig.make();
    // Slot 1: a random step value under a random direction; slot 2: random step values;
    // slot 3: a random direction over rests.
    auto& p0 = rig.pattern(0, 1);
    p0.direction = 2;
    p0.part.steps.fill(253);
    rig.pattern(1, 1).part.steps.fill(253);
    rig.pattern(2, 1).direction = 2;

    hub.startSequencer();
    const std::size_t before = rig.draws;
    rig.run(1000 * kStep * 4 - 1); // four steps

    // One draw of the hub's source per random step value (slots 1 and 2); the directions,
    // the first slot's too, draw from their patterns' own sources, which restart at the
    // pattern's first step.
    EXPECT_EQ(rig.draws - before, 8u);
    EXPECT_EQ(p0.drawCount, 4);
    EXPECT_EQ(rig.pattern(2, 1).drawCount, 4);
    EXPECT_EQ(rig.pattern(1, 1).drawCount, 0);
}

TEST(Conductor, TheSameLensSeedGivesTheSameNotes)
{
    auto render = [](double seed) {
        TransportRig rig;
        auto& hub = rig.make();
        for (int slot = 0; slot < 4; ++slot) {
            auto& p = rig.pattern(slot, 1);
            p.direction = slot == 0 ? 2 : 4 + slot % 3; // random, brown, skip, bounce
            p.xf.emplace();
            p.xf->seed = seed;
            for (int s = 0; s < 16; ++s)
                hub.edit().putNote(slot, 1, note(s, 40 + 12 * slot + s));
        }
        hub.startSequencer();
        rig.run(4000);
        return rig.port.texts("synthPost");
    };
    const auto a = render(7);
    EXPECT_GT(a.size(), 100u);
    EXPECT_EQ(a, render(7));
    EXPECT_NE(a, render(8));
}
