// Set clicks and ACCEPT BUILD: CAPTURED brought up to date on a click, the steps a click
// pushes, a set row click that keeps its set, and ACCEPT BUILD with its one step back.
#include <gtest/gtest.h>

#include <string>

#include "app/TavrinTestUtil.h"
#include "app/sets/Sets.h"
#include "app/transport/Transport.h"
#include "chaos/TwistRun.h"
#include "model/LensPlay.h"
#include "model/LensUndo.h"
#include "model/PatternJson.h"

using tv8::model::Note;
using tv8::model::Pattern;

namespace {

Note nt(double s, double p)
{
    Note n;
    n.s = s;
    n.p = p;
    n.v = 0.8;
    return n;
}

// Replaces the pattern's notes with the pointers tv8::chaos::toPtrs makes from the given values,
// and sets usesNotes so the pattern counts as one with notes.
void give(Pattern& p, std::vector<Note> notes)
{
    p.part.notes = tv8::chaos::toPtrs(notes);
    p.part.usesNotes = true;
}

// Serialises each pattern of the row on its own line, so whole rows compare as one string; the
// undo check below relies on this to compare ORIGINAL, CAPTURED and BUILD together.
std::string jsonOf(const tv8::model::PatternRow& row)
{
    std::string out;
    for (const auto& p : row)
        out += tv8::json::stringify(tv8::model::toJson(*p, false), 0) + "\n";
    return out;
}

// Counting hooks that also record the transport's keep-set-on-bank-click flag at each renderAll.
// The test can then see the value the flag had during a click's render, even though the click has
// reset it by the time it returns.
struct RenderHooks : tv8test::CountingHooks {
    tv8::app::Tavrin* hub = nullptr;
    // Gets one entry for each renderAll that runs after hub has been assigned.
    std::vector<bool> keepFlagAtRender;
    void renderAll() override
    {
        CountingHooks::renderAll();
        if (hub) // not during construction
            keepFlagAtRender.push_back(hub->transport().keepSetOnBankClick());
    }
};

} // namespace

TEST(SetsClicks, TheFirstCapturedClickCreatesRendersPlaysAndShows)
{
    tv8test::HubRig rig;
    auto& hub = rig.make();
    auto& slot = hub.slots[0];
    // Gives ORIGINAL position 1 two notes, so the first capture has something to copy.
    give(*slot.song[0], {nt(0, 60), nt(4, 62)});
    ASSERT_FALSE(slot.sets.has_value());
    hub.sets().setLabelClick("cap");
    ASSERT_TRUE(slot.sets.has_value());
    EXPECT_EQ(slot.sets->src, "cap");
    EXPECT_EQ(slot.sets->view, "cap");
    EXPECT_EQ(hub.viewSong, &slot.sets->captured);
    EXPECT_EQ(slot.sets->captured[0]->part.notes.size(), 2u);
    EXPECT_TRUE(slot.sets->undo.empty()) << "nothing filled was there to lose";
    EXPECT_GE(rig.hooks.count["renderAll"], 1);

    // A filled pattern replaced: one step first.
    slot.song[0]->part.notes[0]->p = 65;
    hub.sets().setLabelClick("cap");
    EXPECT_EQ(slot.sets->undo.size(), 1u);
    EXPECT_EQ(slot.sets->captured[0]->part.notes[0]->p, 65);
    // Up to date: no further step.
    hub.sets().setLabelClick("cap");
    EXPECT_EQ(slot.sets->undo.size(), 1u);
}

TEST(SetsClicks, ABuildRowClickKeepsBuildAndViewsThePattern)
{
    tv8test::HubRig rig;
    RenderHooks hooks;
    // Builds the hub directly instead of through rig.make(), so that RenderHooks receives its
    // renders; hooks.hub is assigned only after construction.
    rig.hub = std::make_unique<tv8::app::Tavrin>(rig.port, rig.loop, rig.store, &hooks, [] { return 0.25; });
    auto& hub = *rig.hub;
    hooks.hub = &hub;
    // One BUILD row click both selects the set and sets the edited sequence to 5.
    hub.sets().setRowClick("build", 5, false);
    auto& sets = *hub.slots[0].sets;
    EXPECT_EQ(sets.src, "build");
    EXPECT_EQ(sets.view, "build");
    EXPECT_EQ(hub.editingSeq, 5);
    EXPECT_EQ(hub.viewSong, &sets.build);
    // The flag is false once the click returns, while the last render inside it saw it true.
    EXPECT_FALSE(hub.transport().keepSetOnBankClick());
    ASSERT_FALSE(hooks.keepFlagAtRender.empty());
    EXPECT_TRUE(hooks.keepFlagAtRender.back()) << "raised during bankClick";

    // CAP row clicks with index 0, 17, 2.5 or NaN leave the view on BUILD and the edited sequence
    // at 5.
    for (double n : {0.0, 17.0, 2.5, std::nan("")}) {
        hub.sets().setRowClick("cap", n, false);
        EXPECT_EQ(sets.view, "build") << n;
        EXPECT_EQ(hub.editingSeq, 5) << n;
    }
}

TEST(SetsClicks, AcceptBuildWritesTheFilledPatternsAndOneStepTakesItAllBack)
{
    tv8test::HubRig rig;
    auto& hub = rig.make();
    auto& slot = hub.slots[0];
    auto& sets = hub.sets().tv8Sets(slot);
    // With no filled BUILD pattern, accept returns false and pushes no step.
    EXPECT_FALSE(hub.sets().tv8AcceptBuild(slot)) << "nothing filled";
    EXPECT_TRUE(sets.undo.empty());

    // Positions 3 and 7 get one ORIGINAL note and next 12, then a BUILD copy whose notes are
    // replaced: pitches 72 and 74 at position 3, and 76 and 78 at position 7.
    for (int i : {2, 6}) {
        give(*slot.song[static_cast<std::size_t>(i)], {nt(0, 40)});
        slot.song[static_cast<std::size_t>(i)]->next = 12;
        sets.build[static_cast<std::size_t>(i)] = hub.sets().tv8CopyForBuild(
            Pattern{}, i); // filled, then given notes
        give(*sets.build[static_cast<std::size_t>(i)], {nt(0, 70 + i), nt(8, 72 + i)});
    }
    // BUILD 7 has DIV 3 and PROB 50.
    auto& b7 = tv8::seq::xfOf(*sets.build[6]);
    // Position 7's BUILD pattern has two notes, so DIV 3 is expected to arrive as the 6 notes
    // checked after accept.
    b7.div = 3;
    b7.prob = 50;
    // Position 4 has ORIGINAL notes but no filled BUILD pattern, so accept must leave it as it is.
    give(*slot.song[3], {nt(0, 50)});
    // The extra segment and the CAP and BUILD selections are state that accept must reset and undo
    // must restore.
    sets.segments.emplace_back();
    sets.src = "cap";
    sets.view = "build";
    hub.viewSong = &sets.build;
    // The drum hit on ORIGINAL position 3 checks that accept keeps the drums when it writes the
    // notes.
    tv8::model::ensureDrumLane(slot.song[2]->drums, 3).pattern[5] = true;
    // Snapshot of all three rows taken before accept; the single undo step must give back exactly
    // this string.
    const std::string before = jsonOf(slot.song) + jsonOf(sets.captured) + jsonOf(sets.build);
    // Returns the serialised drum section of a pattern, or an empty string when its JSON has none.
    const auto drumsOf = [](const Pattern& p) {
        const auto v = tv8::model::toJson(p, false);
        return v.get("drums") ? tv8::json::stringify(*v.get("drums"), 0) : std::string();
    };
    const std::string drums2 = drumsOf(*slot.song[2]);
    ASSERT_FALSE(drums2.empty());

    hub.sets().acceptClick();
    EXPECT_EQ(slot.song[2]->part.notes.size(), 2u);
    // 72 is the first BUILD pitch at position 3 (70 + 2), while next and drums stay as ORIGINAL
    // had them.
    EXPECT_EQ(slot.song[2]->part.notes[0]->p, 72);
    EXPECT_EQ(slot.song[2]->next, 12);
    EXPECT_EQ(drumsOf(*slot.song[2]), drums2);
    EXPECT_FALSE(slot.song[2]->tv8Filled);
    EXPECT_EQ(slot.song[3]->part.notes[0]->p, 50) << "unfilled BUILD positions keep ORIGINAL";
    // DIV 3 arrives cut, with DIV off and PROB in force.
    EXPECT_EQ(slot.song[6]->part.notes.size(), 6u);
    EXPECT_EQ(slot.song[6]->xf->div, 0);
    EXPECT_EQ(slot.song[6]->xf->prob, 50);
    // Accept returns both selections to ORIGINAL, clears the segments and shows the song row.
    EXPECT_EQ(sets.src, "orig");
    EXPECT_EQ(sets.view, "orig");
    EXPECT_TRUE(sets.segments.empty());
    EXPECT_EQ(hub.viewSong, &slot.song);
    for (const auto& p : sets.build)
        EXPECT_FALSE(hub.sets().tv8Filled(p.get()));
    // All of accept's writes share this one undo step.
    EXPECT_EQ(sets.undo.size(), 1u);

    // That single step restores the three rows, the segment and the CAP source.
    ASSERT_TRUE(hub.sets().tv8SetsUndo(slot));
    EXPECT_EQ(jsonOf(slot.song) + jsonOf(sets.captured) + jsonOf(sets.build), before);
    EXPECT_EQ(sets.segments.size(), 1u);
    EXPECT_EQ(sets.src, "cap");
}
