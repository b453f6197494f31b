// Song FORM render: the signature against BigInt vectors, the recipe over segment layouts,
// RANDOM passes against direct calls of the driver and the shaping, the render's choice of
// positions with the lens carry, and the recipe-signature cache.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/base/Bake.h"
#include "app/edit/Edit.h"
#include "app/lens/Lens.h"
#include "app/sets/RenderSig.h"
#include "app/sets/Sets.h"
#include "app/twist/Twist.h"
#include "chaos/TwistRun.h"
#include "app/TavrinTestUtil.h"
#include "chaos/ChRand.h"
#include "model/Energy.h"
#include "model/Groove.h"
#include "model/LensUndo.h"
#include "model/PatternJson.h"

using tv8::app::tv8Bake;
using tv8::model::Note;
using tv8::model::Pattern;
using tv8::seq::Segment;

namespace {

// Builds a note at step s with pitch p, length l (1 unless given) and velocity 0.8.
Note nt(double s, double p, double l = 1)
{
    Note n;
    n.s = s;
    n.p = p;
    n.l = l;
    n.v = 0.8;
    return n;
}

// ORIGINAL pattern i of the slot: four notes a step apart in pitch from its neighbours.
void fillOriginal(tv8::app::TavrinSlot& slot)
{
    // Pitches 60+i, 64+i, 67+i and 62+i sit at steps 0, 4, 8 and 12, with lengths 2, 1, 2 and 1.
    // Position 1 starts at 60 and position 16 at 75.
    for (int i = 0; i < 16; ++i) {
        auto& p = *slot.song[static_cast<std::size_t>(i)];
        p.part.notes = tv8::chaos::toPtrs({nt(0, 60 + i, 2), nt(4, 64 + i), nt(8, 67 + i, 2), nt(12, 62 + i)});
        p.part.usesNotes = true;
    }
}

Segment seg(int at, const std::string& kind, int src = 0)
{
    Segment s;
    s.at = at;
    s.kind = kind;
    s.src = src;
    return s;
}

// Returns compact JSON of a pattern through toJson(p, false), used as the equality key throughout.
std::string jsonOf(const Pattern& p)
{
    return tv8::json::stringify(tv8::model::toJson(p, false), 0);
}

std::vector<std::string> jsonsOf(const tv8::model::PatternRow& row)
{
    std::vector<std::string> out;
    for (const auto& p : row)
        out.push_back(jsonOf(*p));
    return out;
}

// Copies the note values out of their shared pointers, so comparisons are by value rather than by
// pointer.
std::vector<Note> valuesOf(const Pattern& p)
{
    std::vector<Note> out;
    for (const auto& n : p.part.notes)
        out.push_back(*n);
    return out;
}

struct Rig : tv8test::HubRig {
    tv8::app::Tavrin& hub;
    tv8::app::TavrinSlot& slot;
    Rig() : hub(make()), slot(hub.slots[0]) { fillOriginal(slot); }
    // Returns the JSON of ORIGINAL position p baked without a run, which is what a plain position
    // of the recipe must match.
    std::string plain(int p) { return jsonOf(*tv8Bake(*slot.song[static_cast<std::size_t>(p)], p)); }
};

} // namespace

// ------ The signature

TEST(SetsRender, SignatureMatchesBigIntVectors)
{
    // Two fixed vectors are checked first. After that, each file row holds hex-encoded text, a tab
    // and the expected signature.
    EXPECT_EQ(tv8::app::renderSigOfText("abc"), "e16801510db89efd");
    EXPECT_EQ(tv8::app::renderSigOfText(""), "14650fb0739d0383");
    std::ifstream in(TV8_TEST_DATA_DIR "/app/render_sig.tsv");
    ASSERT_TRUE(in.good());
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        const auto tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos);
        std::string text;
        // Decodes the hex pairs before the tab into bytes; the i + 1 < tab test keeps a trailing
        // odd digit from being read.
        for (std::size_t i = 0; i + 1 < tab; i += 2)
            text.push_back(static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16)));
        EXPECT_EQ(tv8::app::renderSigOfText(text), line.substr(tab + 1)) << line;
        ++rows;
    }
    // Checks that all 30 rows were read, so a short or truncated file fails instead of passing.
    EXPECT_EQ(rows, 30);
}

TEST(SetsRender, SignatureFollowsTheDrumLanesAndNext)
{
    Rig rig;
    Pattern& p = *rig.slot.song[3];
    // Setting next and then adding a drum hit must each change the signature; the signature here
    // is 16 characters long.
    const std::string a = rig.hub.sets().tv8RenderSig(p);
    p.next = 9;
    const std::string b = rig.hub.sets().tv8RenderSig(p);
    tv8::model::ensureDrumLane(p.drums, 4).pattern[2] = true;
    const std::string c = rig.hub.sets().tv8RenderSig(p);
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_EQ(a.size(), 16u);
}

// ------ The recipe

TEST(SetsRender, SegmentLayoutsGiveEachPositionItsBake)
{
    struct Case {
        const char* name;
        bool sets;
        std::vector<Segment> segments;
        // Per position 1..16: 0 plain, k > 0 pass k of playback source `src`.
        std::vector<int> passes;
        // The 1-based position of the PLAYBACK source, used as song[src - 1].
        int src;
    };
    const std::vector<int> allPlain(16, 0);
    // With a PLAYBACK at 3 and a PLAIN at 7, positions 3 to 6 take passes 1 to 4 of source 3. In
    // the out-of-order case, the PLAYBACK at 6, listed after the one at 10, runs through 16 as
    // passes 1 to 11 of source 2. In the last case every position is plain.
    const Case cases[] = {
        {"no sets", false, {}, allPlain, 0},
        {"no segments", true, {}, allPlain, 0},
        {"a plain segment at 5", true, {seg(5, "plain")}, allPlain, 0},
        {"playback at 3 then plain at 7", true, {seg(3, "playback"), seg(7, "plain")},
         {0, 0, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 3},
        {"out of order: a later segment in the list wins", true,
         {seg(3, "plain"), seg(10, "playback", 1), seg(6, "playback", 2)},
         {0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 2},
        {"a segment whose next lies before it covers nothing", true,
         {seg(9, "playback", 4), seg(2, "plain")}, allPlain, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        if (c.sets)
            rig.hub.sets().tv8Sets(rig.slot).segments = c.segments;
        const auto got = jsonsOf(rig.hub.sets().tv8RenderRecipe(rig.slot));
        // Shares one BakeRun across the positions in order, so the k-th pass is the k-th bake
        // through run; plain positions bake without one.
        tv8::app::BakeRun run;
        for (int p = 0; p < 16; ++p) {
            std::string want = rig.plain(p);
            if (c.passes[static_cast<std::size_t>(p)] > 0)
                want = jsonOf(*tv8Bake(*rig.slot.song[static_cast<std::size_t>(c.src - 1)], p, &run));
            EXPECT_EQ(got[static_cast<std::size_t>(p)], want) << "position " << p + 1;
        }
    }
}

TEST(SetsRender, RandomPassesUseTheirSeedsAndAWalkStartsFromThePassBeforeItsShaping)
{
    Rig rig;
    rig.hub.slots[1].song[1]->part.notes = tv8::chaos::toPtrs({nt(0, 40, 4), nt(8, 45, 4)}); // heard at 2
    auto& sets = rig.hub.sets().tv8Sets(rig.slot);
    // A PLAIN segment at 2 carries a walking vary and is ended by the PLAIN at 5, so positions 2
    // to 4 are three RANDOM passes.
    Segment s = seg(2, "plain");
    s.vary.emplace();
    s.vary->set.groups = {false, true, false};
    s.vary->set.amount = 80;
    s.vary->seed = 77;
    s.vary->walk = true;
    // Groove 0.6 shapes only pass 1 and energy -0.8 only pass 2; the zero entries leave the other
    // passes unshaped.
    s.vary->groove = {0.6, 0};
    s.vary->energy = {0, -0.8};
    sets.segments = {s, seg(5, "plain")};
    const auto recipe = rig.hub.sets().tv8RenderRecipe(rig.slot);

    // The same passes by direct calls.
    const auto corpus = tv8::chaos::chCorpusOf(rig.slot.song);
    std::vector<Note> walked;
    // Replays passes 1 to 3 for positions 2 to 4, which are indices 1 to 3.
    for (int k = 0; k < 3; ++k) {
        const int p = 1 + k;
        auto baked = tv8Bake(*rig.slot.song[static_cast<std::size_t>(p)], p);
        // Because walk is on, pass 1 starts from the bake and each later pass from the previous
        // pass's unshaped notes.
        const std::vector<Note> input = k > 0 ? walked : valuesOf(*baked);
        auto ctx = rig.hub.chContextOf(0, p, *baked);
        ASSERT_EQ(ctx.role, "BASS");
        auto run = tv8::chaos::chRunWindowed(
            input, *baked, tv8::chaos::chOptionsOf(s.vary->set, tv8::chaos::chSeedOf(77, k + 1, 31325), corpus, ctx));
        std::vector<Note> notes = input;
        // If the run's result has no notes, the input passes through unchanged; otherwise ratchets
        // are ridden from the input onto the run's notes.
        if (run.result.hasNotes) {
            notes = run.notes;
            tv8::chaos::chRideRatchets(notes, input);
        }
        // The notes are saved before shaping, since the next pass walks from the unshaped notes.
        walked = notes;
        if (k == 0)
            notes = tv8::seq::groove::apply(notes, 0.6, "BASS", 16, tv8::chaos::chSeedOf(77, 1, 28160));
        if (k == 1)
            notes = tv8::seq::energy::apply(notes, -0.8, "BASS", 16, tv8::chaos::chSeedOf(77, 2, 59366));
        EXPECT_EQ(valuesOf(*recipe[static_cast<std::size_t>(p)]), notes) << "pass " << k + 1;
        if (k < 2) {
            EXPECT_NE(notes, walked) << "pass " << k + 1 << " is shaped";
        }
    }
    // Position 5, after the PLAIN at 5, is plain again.
    EXPECT_EQ(jsonOf(*recipe[4]), rig.plain(4));
}

TEST(SetsRender, AShortEnergyListShapesOnlyTheFirstPositions)
{
    Rig rig;
    Segment s = seg(1, "plain");
    s.vary.emplace();
    // With no groups on, the runs leave the notes as baked, so only energy can change anything.
    s.vary->set.groups = {false, false, false}; // the runs change nothing
    s.vary->seed = 5;
    // Only pass 1 has a nonzero entry. Pass 2 has 0 and later passes have no entry, so positions 2
    // to 16 equal the plain bake.
    s.vary->energy = {0.9, 0};
    rig.hub.sets().tv8Sets(rig.slot).segments = {s};
    const auto recipe = rig.hub.sets().tv8RenderRecipe(rig.slot);
    const auto first = tv8Bake(*rig.slot.song[0], 0);
    EXPECT_EQ(valuesOf(*recipe[0]),
              tv8::seq::energy::apply(valuesOf(*first), 0.9, "BASS", 16, tv8::chaos::chSeedOf(5, 1, 59366)));
    EXPECT_NE(valuesOf(*recipe[0]), valuesOf(*first));
    for (int p = 1; p < 16; ++p)
        EXPECT_EQ(valuesOf(*recipe[static_cast<std::size_t>(p)]),
                  valuesOf(*tv8Bake(*rig.slot.song[static_cast<std::size_t>(p)], p)))
            << p;
}

// ------ The render

TEST(SetsRender, ReplacesOnlyOutOfDatePositionsWithoutWorkAndCarriesTheLens)
{
    Rig rig;
    auto& hub = rig.hub;
    auto& sets = hub.sets().tv8Sets(rig.slot);
    // On the first render every position comes out plain; nothing filled is replaced, so no step
    // is pushed, and recLock is set.
    ASSERT_TRUE(hub.sets().tv8Render(rig.slot, false, true, 0, -1));
    EXPECT_TRUE(sets.undo.empty()) << "nothing filled was lost";
    EXPECT_TRUE(sets.recLock);
    for (int p = 0; p < 16; ++p)
        EXPECT_EQ(jsonOf(*sets.captured[static_cast<std::size_t>(p)]), rig.plain(p));

    // Up to date: nothing changes, no step.
    hub.edit().setRollNote(sets.captured[0]->part.notes[0]);
    EXPECT_FALSE(hub.sets().tv8Render(rig.slot, false, true, 0, -1));
    EXPECT_TRUE(sets.undo.empty());
    EXPECT_TRUE(hub.edit().rollNote());

    // Position 2 has DENSITY 60 (its notes as rendered); position 3 holds a pending result;
    // positions 5 and 6 hold TWIST IT work but lie in the forced range 4..7.
    {
        auto& p2 = *sets.captured[1];
        tv8::seq::xfOp(p2, [&] { tv8::seq::xfOf(p2).density = 60; }, true, hub.xfStamp);
        for (int i : {2, 4, 5}) {
            auto& s = hub.twist().chState(*sets.captured[static_cast<std::size_t>(i)]);
            s.live = true;
            tv8::seq::xfOf(*sets.captured[static_cast<std::size_t>(i)]).density = 40;
        }
    }
    // Raising the first note of ORIGINAL positions 2, 3, 5, 6 and 9 by an octave puts them out of
    // date, while position 1 stays current.
    for (int i : {1, 2, 4, 5, 8})
        rig.slot.song[static_cast<std::size_t>(i)]->part.notes[0]->p += 12;
    const auto kept3 = sets.captured[2];
    // This render replaces positions 2 and 9, forces 5 and 6 despite their work, keeps 3, pushes
    // one step and clears the roll note selection.
    ASSERT_TRUE(hub.sets().tv8Render(rig.slot, false, true, 4, 7));
    EXPECT_EQ(sets.undo.size(), 1u);
    EXPECT_FALSE(hub.edit().rollNote());

    const auto& p2 = *sets.captured[1];
    // Position 2's DENSITY 60 is carried onto the new notes, and orig holds those notes as
    // rendered.
    EXPECT_EQ(p2.xf->density, 60);
    ASSERT_TRUE(p2.xf->orig.has_value());
    EXPECT_EQ(p2.xf->orig->notes, tv8::seq::xfCloneNotes(p2.part.notes));
    EXPECT_EQ(sets.renderSig[1], hub.sets().tv8RenderSig(*tv8Bake(*rig.slot.song[1], 1)))
        << "the signature is the candidate's before the carry";
    EXPECT_EQ(sets.captured[2], kept3) << "TWIST IT work stays";
    for (int i : {4, 5}) {
        EXPECT_EQ(jsonOf(*sets.captured[static_cast<std::size_t>(i)]), rig.plain(i)) << "forced, no carry";
    }
    // Position 9 was out of date with no work, so it is replaced; position 1 was current and still
    // matches.
    EXPECT_EQ(jsonOf(*sets.captured[8]), rig.plain(8));
    EXPECT_EQ(jsonOf(*sets.captured[0]), rig.plain(0));
}

TEST(SetsRender, TheLensCarry)
{
    struct Case {
        const char* name;
        std::vector<double> oldRatchets; // empty: no notes
        bool density60;
        double oldDir;
        bool carried;
        double ratchet; // of every new note
    };
    // The ratchet carries only when every old note shares one value, as 3 and 3 do; DENSITY 60 or
    // a direction different from the new pattern's also counts as something to carry.
    const Case cases[] = {
        {"nothing to carry", {0, 1}, false, 3, false, 0},
        {"one shared ratchet", {3, 3}, false, 3, true, 3},
        {"ratchets differ", {3, 2}, false, 3, false, 0},
        {"an old pattern without notes carries no ratchet", {}, false, 3, false, 0},
        {"DENSITY", {0}, true, 3, true, 0},
        {"the direction", {0}, false, 1, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tv8test::HubRig rig;
        auto& hub = rig.make();
        Pattern old;
        for (double r : c.oldRatchets) {
            Note n = nt(0, 60);
            n.r = r;
            old.part.notes.push_back(std::make_shared<Note>(n));
        }
        if (c.density60)
            tv8::seq::xfOf(old).density = 60;
        old.direction = c.oldDir;
        Pattern neu;
        neu.part.notes = tv8::chaos::toPtrs({nt(0, 50), nt(2, 52)});
        // The snapshot is taken before the carry, so orig can be compared with the new notes as
        // rendered.
        const auto rendered = tv8::seq::xfSnap(neu);
        hub.sets().tv8CarryLens(old, neu);
        EXPECT_EQ(neu.xf.has_value(), c.carried);
        if (!c.carried)
            continue;
        EXPECT_EQ(tv8::seq::xfKey(*neu.xf->orig), tv8::seq::xfKey(rendered));
        // Density is 100 when only a ratchet or the direction was carried.
        EXPECT_EQ(neu.xf->density, c.density60 ? 60 : 100);
        EXPECT_EQ(neu.direction, c.oldDir);
        for (const auto& n : neu.part.notes)
            EXPECT_EQ(n->r, c.ratchet);
    }
}

// ------ The cache

TEST(SetsRender, RecipeSignaturesRunTheRecipeOnlyWhenWhatItReadsChanged)
{
    Rig rig;
    auto& hub = rig.hub;
    auto& sets = hub.sets().tv8Sets(rig.slot);
    Segment s = seg(3, "plain");
    s.vary.emplace();
    sets.segments = {s};
    // Position 1 lies before the segment at 3, so its entry is the signature of its plain bake.
    const auto fresh = hub.sets().tv8RecipeSigs(rig.slot);
    EXPECT_EQ(fresh[0], hub.sets().tv8RenderSig(*tv8Bake(*rig.slot.song[0], 0)));

    // A poisoned cache entry shows whether the recipe ran.
    const auto ran = [&](const std::function<void()>& change) {
        hub.sets().tv8RecipeSigs(rig.slot);
        hub.sets().putCachedRecipeSig(0, 0, "cached");
        change();
        return hub.sets().tv8RecipeSigs(rig.slot)[0] != "cached";
    };
    struct Case {
        const char* name;
        std::function<void()> change;
        bool runs;
    };
    const Case cases[] = {
        {"nothing changed", [] {}, false},
        {"an ORIGINAL edit", [&] { rig.slot.song[7]->part.notes[0]->v = 0.3; }, true},
        {"a segment change", [&] { sets.segments[0].vary->seed = 9; }, true},
        {"another slot's edit while a vary listens", [&] { hub.slots[2].song[0]->length = 8; }, true},
        {"the KEY", [&] { hub.edit().setKey(3, 1); }, true},
        {"a rename", [&] { rig.slot.name = "LEAD"; }, true},
        {"another slot's edit once no vary listens",
         [&] {
             // The last case refills and poisons the cache itself after turning listen off,
             // because turning listen off is a change that runs the recipe.
             sets.segments[0].vary->set.listen = false;
             hub.sets().tv8RecipeSigs(rig.slot);
             hub.sets().putCachedRecipeSig(0, 0, "cached");
             hub.slots[2].song[0]->length = 4;
         },
         false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ran(c.change), c.runs) << c.name;
}

TEST(SetsRender, TheSameInputsGiveTheSameCandidatesEveryTime)
{
    // Builds a fresh rig each time, with a walking vary using all groups, seed 4242, three-pass
    // energy and groove lists, and PLAYBACK from position 4.
    const auto build = [] {
        Rig rig;
        fillOriginal(rig.hub.slots[2]);
        Segment s = seg(1, "playback", 4);
        s.vary.emplace();
        s.vary->set.groups = {true, true, true};
        s.vary->seed = 4242;
        s.vary->walk = true;
        s.vary->energy = {0.8, -0.8, 0.3};
        s.vary->groove = {0.5, 0, -0.5};
        rig.hub.sets().tv8Sets(rig.slot).segments = {s};
        return jsonsOf(rig.hub.sets().tv8RenderRecipe(rig.slot));
    };
    const auto a = build();
    // Two separate builds must give identical candidate JSON.
    EXPECT_EQ(build(), a);
}
