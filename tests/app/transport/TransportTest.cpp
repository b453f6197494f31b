// Which list a slot plays, shows and the drums read; where a slot's playhead stands; the
// bank refreshes' selection rule and drum view.
#include <gtest/gtest.h>

#include <set>

#include "app/TransportTestUtil.h"
#include "app/core/Conductor.h"
#include "app/gen/Gen.h"
#include "app/sets/Sets.h"
#include "app/transport/Selection.h"
#include "app/transport/Transport.h"

using tv8test::TransportRig;

TEST(Transport, ListsFollowThePlayingAndShownSetsAndThePreview)
{
    TransportRig rig;
    auto& hub = rig.make();
    auto& slot = hub.slots[2];
    EXPECT_EQ(&hub.tv8PlaySong(slot), &slot.song); // no sets yet: ORIGINAL everywhere
    EXPECT_EQ(&hub.tv8SetArr(slot, "cap"), &slot.song);

    auto& sets = hub.sets().tv8Sets(slot);
    struct Case {
        const char* src;
        const char* view;
        const tv8::model::PatternRow* play;
        const tv8::model::PatternRow* shown;
    };
    const Case cases[] = {
        {"cap", "build", &sets.captured, &sets.build},
        {"build", "orig", &sets.build, &slot.song},
        {"orig", "cap", &slot.song, &sets.captured},
        {"nonsense", "", &slot.song, &slot.song},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.src);
        sets.src = c.src;
        sets.view = c.view;
        EXPECT_EQ(&hub.tv8PlaySong(slot), c.play);
        EXPECT_EQ(&hub.tv8ViewSong(slot), c.shown);
    }

    hub.gen().putOverlay(tv8::app::Gen::GenPreview{}); // clang rejects emplace() here
    EXPECT_EQ(&hub.tv8PlaySong(slot), &hub.gen().overlay()->songs[2]);
    EXPECT_EQ(&hub.tv8ViewSong(slot), &slot.song); // the preview is heard, not shown
    EXPECT_EQ(&hub.tv8DrumArr(), &hub.gen().overlay()->drums);
    hub.gen().putOverlay(std::nullopt);
    EXPECT_EQ(&hub.tv8DrumArr(), &hub.slots[0].song);
}

TEST(Transport, PlayheadsFollowEachSlotsDirection)
{
    TransportRig rig;
    auto& hub = rig.make();
    rig.pattern(1, 1).direction = 0; // backward: follows the shared position
    rig.pattern(2, 1).direction = 2; // random: keeps the slot's own step
    rig.pattern(2, 1).start = 5;
    hub.startSequencer();
    rig.run(1000 * 0.125 * 2 + 1); // three steps: n = 2

    EXPECT_EQ(hub.transport().tv8SlotStepAt(0), 3);
    EXPECT_EQ(hub.transport().tv8SlotStepAt(1), 15); // 1, 16, 15
    EXPECT_EQ(hub.transport().tv8SlotStepAt(2), hub.slots[2].step);
    EXPECT_EQ(hub.transport().tv8SlotStepAt(3), 3);

    hub.selectSlot(1);
    EXPECT_EQ(hub.transport().activeStepAtPlayhead(rig.pattern(1, 1)), 15);
    hub.slots[2].step = 0;
    hub.selectSlot(2);
    EXPECT_EQ(hub.transport().activeStepAtPlayhead(rig.pattern(2, 1)), 5); // no step yet: the start
}

TEST(Transport, BankRefreshesKeepTheSelectionAroundTheSelectedPattern)
{
    struct Case {
        double selected, lo, hi, expectLo, expectHi;
    };
    const Case cases[] = {{5, 1, 1, 5, 5}, {3, 2, 6, 2, 6}, {1, 2, 6, 1, 1}, {7, 2, 6, 7, 7}};
    for (const Case& c : cases) {
        TransportRig rig;
        auto& hub = rig.make();
        hub.editingSeq = c.selected;
        hub.selection().putSelection(c.lo, c.hi);
        hub.renderBank();
        EXPECT_EQ(hub.selection().selLo(), c.expectLo) << c.selected;
        EXPECT_EQ(hub.selection().selHi(), c.expectHi) << c.selected;
    }

    TransportRig rig;
    auto& hub = rig.make();
    hub.editingSeq = 4;
    hub.renderAll();
    EXPECT_EQ(hub.transport().drumViewNum(), 4); // stopped and never started: the selected pattern
    hub.editingSeq = 2;
    hub.startSequencer();
    hub.editingSeq = 9;
    hub.renderAll();
    EXPECT_EQ(hub.transport().drumViewNum(), 2); // following playback
    hub.transport().putDrumSync(false);
    hub.renderAll();
    EXPECT_EQ(hub.transport().drumViewNum(), 9);
}

TEST(Transport, DrumViewFollowsEveryPatternOfAChainWithoutARedraw)
{
    // P1-P3 chained at 120 BPM: two seconds a pattern, read every 25 ms as the grid's
    // refresh would, with nothing but the scheduler's own ticks in between.
    TransportRig rig;
    auto& hub = rig.make();
    hub.selection().setLoopRange(1, 3);
    hub.selection().toggleChain();
    hub.transport().putDrumSync(true);
    hub.bankClick(1, false);
    hub.startSequencer();
    std::set<double> seen;
    int wrong = 0;
    for (int i = 0; i < 400; ++i) {
        rig.run(25);
        const double playing = hub.transport().engineState()->playback.currentSequenceNumber;
        seen.insert(playing);
        if (hub.transport().drumViewNum() != playing)
            ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(seen, (std::set<double>{1, 2, 3}));

    // Not following: the picked pattern, whichever plays.
    hub.transport().putDrumSync(false);
    for (int i = 0; i < 100; ++i) {
        rig.run(25);
        ASSERT_EQ(hub.transport().drumViewNum(), 1) << hub.transport().engineState()->playback.currentSequenceNumber;
    }
}

// SYNC, from the sequencer or the drum section: the drum view takes the roll's new follow
// flag, even when a restored session had set the two apart, and stores the drum pattern it
// shows under that flag; the views hear roll before renderAll.
TEST(Transport, SyncSwitchesBothFollowFlagsAndStoresTheDrumView)
{
    struct SyncHooks : tv8::app::UiHooks {
        std::vector<std::string> log;
        void roll() override { log.push_back("roll"); }
        void renderAll() override { log.push_back("renderAll"); }
    };
    struct Click {
        bool follow;     // both flags after the click
        double drumView; // drumSyncView after the click
    };
    struct Case {
        const char* name;
        bool play;      // P1-P3 chained, started, a little into P2
        bool drumApart; // drumSync lowered while the roll follows
        std::vector<Click> clicks;
    };
    const Case cases[] = {
        {"stopped: the selected pattern either way", false, false, {{false, 4}, {true, 4}, {false, 4}}},
        {"playing: the selected one, then the playing one", true, false, {{false, 4}, {true, 2}}},
        {"flags apart: the drums join the roll", false, true, {{false, 4}, {true, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tv8test::RecordingIo port;
        tv8::app::EventLoop loop;
        port.loop = &loop;
        tv8::model::Store store{""};
        SyncHooks hooks;
        tv8::app::Tavrin hub(port, loop, store, &hooks, [] { return 0.25; });
        if (c.play) {
            hub.selection().setLoopRange(1, 3);
            hub.selection().toggleChain();
            hub.bankClick(1, false);
            hub.startSequencer();
            loop.advanceTo(loop.now + 2100);
            ASSERT_EQ(hub.transport().engineState()->playback.currentSequenceNumber, 2);
        }
        hub.editingSeq = 4;
        hub.transport().putDrumSync(!c.drumApart);
        ASSERT_TRUE(hub.sets().followPlay());
        for (const Click& k : c.clicks) {
            hooks.log.clear();
            hub.conductor().syncClick();
            EXPECT_EQ(hub.sets().followPlay(), k.follow);
            EXPECT_EQ(hub.transport().drumSync(), k.follow);
            EXPECT_EQ(hub.transport().drumSyncView(), k.drumView);
            EXPECT_EQ(hooks.log, (std::vector<std::string>{"roll", "renderAll"}));
        }
    }
}
