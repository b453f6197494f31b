// EVOLVE and CAPTURE: the settings and curve shapes (shapes against node), the FORM EVOLVE
// writes, the drum signature, the SURE? confirmation on loop time, the drum development with
// its undo, CAPTURE, and goldens of two developments on a fixed song.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "app/TavrinTestUtil.h"
#include "app/GoldenFile.h"
#include "app/drums/Drums.h"
#include "app/files/Files.h"
#include "app/gen/Gen.h"
#include "app/lens/Lens.h"
#include "app/sets/Sets.h"
#include "app/transport/Selection.h"
#include "app/twist/Twist.h"
#include "chaos/ChRand.h"
#include "chaos/TwistRun.h"
#include "model/PatternJson.h"
#include "model/Segment.h"

using tv8::model::Note;
using tv8::seq::Segment;

namespace {

// Used to check that the setters ignore a NaN input.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Builds a note of length 1 with a default velocity of 0.8.
Note note(double s, double p, double v = 0.8)
{
    Note n;
    n.s = s;
    n.l = 1;
    n.p = p;
    n.v = v;
    return n;
}

// Slot 1 (and 2) with notes in every ORIGINAL pattern; the drums of pattern 1 hold a beat.
struct Rig : tv8test::HubRig {
    // Bound in the initialiser list to the hub that make() builds, before the constructor body
    // fills the patterns.
    tv8::app::Tavrin& hub;
    Rig() : hub(make())
    {
        // Pattern i of slots 0 and 1 gets notes at steps 0, 4, 8 and 12 with pitches raised by i,
        // so every pattern differs from the others.
        for (std::size_t slot = 0; slot < 2; ++slot)
            for (int i = 0; i < 16; ++i) {
                auto& p = *hub.slots[slot].song[static_cast<std::size_t>(i)];
                p.part.notes = tv8::chaos::toPtrs({note(0, 60 + i), note(4, 64 + i), note(8, 67 + i), note(12, 62 + i)});
                p.part.usesNotes = true;
            }
        // drumSetStep takes a 1-based pattern, a lane and a step. Pattern 1 gets lane 0 on the
        // quarters, lane 1 on 4 and 12, and lane 7 on every even step.
        for (int s : {0, 4, 8, 12})
            hub.drums().drumSetStep(1, 0, s, true);
        for (int s : {4, 12})
            hub.drums().drumSetStep(1, 1, s, true);
        for (int s = 0; s < 16; s += 2)
            hub.drums().drumSetStep(1, 7, s, true);
        // A loop of 1..4 is the range EVOLVE develops unless a test sets another.
        hub.selection().putLoop(1, 4);
    }
    tv8::app::TavrinSlot& slot(int i = 0) { return hub.slots[static_cast<std::size_t>(i)]; }
    // Takes the pattern number from 1, matching drumSetStep and drumSigOf.
    tv8::model::DrumKit& kit(int n) { return hub.slots[0].song[static_cast<std::size_t>(n) - 1]->drums; }
    std::vector<tv8::model::DrumKit> kits()
    {
        std::vector<tv8::model::DrumKit> out;
        for (int n = 1; n <= 16; ++n)
            out.push_back(kit(n));
        return out;
    }
    // Concatenates each FORM segment's JSON followed by ';'. It gives an empty string when the
    // slot has no sets, so two calls compare whole forms.
    std::string formText(int i = 0)
    {
        std::string out;
        if (slot(i).sets)
            for (const auto& s : slot(i).sets->segments)
                out += tv8::json::stringify(tv8::seq::toJson(s), 0) + ";";
        return out;
    }
    // Uses a 1-based pattern number. The slot must already have sets, or the dereference fails.
    std::vector<Note> captured(int n, int i = 0) { return tv8::chaos::notesVal(slot(i).sets->captured[static_cast<std::size_t>(n) - 1]->part.notes); }
};

// Compares lane presence, and for each present lane its pattern and velocity arrays. It walks a's
// sizes, so b needs at least as many kits and lanes as a.
bool sameKits(const std::vector<tv8::model::DrumKit>& a, const std::vector<tv8::model::DrumKit>& b)
{
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t k = 0; k < a[i].size(); ++k) {
            if (a[i][k].has_value() != b[i][k].has_value())
                return false;
            if (a[i][k] && (a[i][k]->pattern != b[i][k]->pattern || a[i][k]->velocity != b[i][k]->velocity))
                return false;
        }
    return true;
}

} // namespace

// ------ Settings and shapes

TEST(LensEvolve, SettersRoundToTheStepAndIgnoreWhatTheyCannotTake)
{
    // Each case gives an input and the expected amount and curve point. Values round to steps of 5
    // (12.5 → 15, 7.4 → 5, 62.5 → 65) and cap at 100. The amount's floor is 5, while a point's
    // floor is 0, so -2.5 and 2 give 5 and 0.
    struct Case {
        double in, amount, point;
    };
    const Case cases[] = {
        {12.5, 15, 15}, {7.4, 5, 5}, {-2.5, 5, 0}, {2, 5, 0}, {62.5, 65, 65}, {200, 100, 100},
        {std::numeric_limits<double>::infinity(), 100, 100},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.hooks.count.clear();
        rig.hub.sets().setDevelopAmount(c.in);
        rig.hub.sets().setDevelopEnergy(16, c.in);
        rig.hub.sets().setDevelopGroove(1, c.in);
        EXPECT_EQ(rig.hub.sets().developAmount(), c.amount) << c.in;
        EXPECT_EQ(rig.hub.sets().developEnergy()[15], c.point) << c.in;
        EXPECT_EQ(rig.hub.sets().developGroove()[0], c.point) << c.in;
        // Each of the three setters redraws once when its value changes.
        EXPECT_EQ(rig.hooks.count["renderAll"], 3);
    }
    Rig rig;
    rig.hooks.count.clear();
    // NaN is ignored, and so are points 0 and 17, which lie outside 1..16. The defaults of 25 and
    // 50 stay, and nothing redraws.
    rig.hub.sets().setDevelopAmount(kNaN);
    rig.hub.sets().setDevelopEnergy(3, kNaN);
    rig.hub.sets().setDevelopEnergy(0, 80);
    rig.hub.sets().setDevelopGroove(17, 80);
    EXPECT_EQ(rig.hub.sets().developAmount(), 25);
    for (int k = 0; k < 16; ++k)
        EXPECT_TRUE(rig.hub.sets().developEnergy()[k] == 50 && rig.hub.sets().developGroove()[k] == 50) << k;
    EXPECT_EQ(rig.hooks.count["renderAll"], 0) << "nothing changed, nothing redrawn";

    // RESEED draws until the seed differs: the rig's source always gives 2500.
    rig.hub.sets().developReseed();
    EXPECT_EQ(rig.hub.sets().developSeed(), 2500);
    rig.hub.sets().developReseed();
    EXPECT_NE(rig.hub.sets().developSeed(), 2500);
    // Asked for a seed unlike 7, the first draw of 2500 already differs and is returned.
    EXPECT_EQ(rig.hub.sets().chNewSeed(7), 2500);
    rig.hub.sets().setDevelopDrums(false);
    rig.hub.sets().setDevelopPattern(false);
    EXPECT_FALSE(rig.hub.sets().developDrums() || rig.hub.sets().developPattern());
}

// Every range of 1..16 and every shape against node's Math.round(v / 5) * 5.
TEST(LensEvolve, CurveShapesMatchNodeOverEveryRange)
{
    // Each line holds a shape, a from and to range, and one digit per point inside the range. A
    // digit's position in `digits` is the point divided by 5, so 'k' is 100.
    std::ifstream in(TV8_TEST_DATA_DIR "/app/evolve_shapes.txt");
    ASSERT_TRUE(in.good());
    const std::string digits = "0123456789abcdefghijk";
    int lines = 0;
    std::string shape, want;
    int from = 0, to = 0;
    while (in >> shape >> from >> to >> want) {
        ++lines;
        Rig rig;
        std::array<double, 16> curve;
        // Starting every point at 35 shows whether a shape wrote outside its range.
        curve.fill(35);
        rig.hub.sets().putDevelopEnergy(curve);
        rig.hub.sets().putDevelopGroove(curve);
        rig.hub.selection().putLoop(from, to);
        rig.hub.sets().developEnergyShape(shape);
        rig.hub.sets().developGrooveShape(shape);
        std::string got;
        for (int i = 1; i <= 16; ++i) {
            const double e = rig.hub.sets().developEnergy()[static_cast<std::size_t>(i) - 1];
            const double g = rig.hub.sets().developGroove()[static_cast<std::size_t>(i) - 1];
            ASSERT_EQ(e, g);
            if (i < from || i > to)
                ASSERT_EQ(e, 35) << "outside the range " << shape << " " << from << ".." << to;
            else
                got += digits[static_cast<std::size_t>(e / 5)];
        }
        EXPECT_EQ(got, want) << shape << " " << from << ".." << to;
    }
    // There are four shapes over 136 ranges, which is every from ≤ to pair in 1..16 (16·17/2).
    EXPECT_EQ(lines, 4 * 136);

    // The range is read from LOOP as whole numbers; 6..2 acts as 6..6.
    Rig rig;
    // The loop 6.9..2 becomes 6..2, and since to is below from it is treated as 6..6. "rise" on
    // that single point writes 50 at index 5.
    rig.hub.selection().putLoop(6.9, 2);
    rig.hub.sets().putDevelopEnergy(std::array<double, 16>{});
    rig.hub.sets().developEnergyShape("rise");
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(rig.hub.sets().developEnergy()[k], k == 5 ? 50 : 0) << k;
}

// ------ The drum signature

TEST(LensEvolve, DrumSignatureRoundsVelocitiesHalfAwayFromZero)
{
    Rig rig;
    auto& hub = rig.hub;
    // A range with no hits gives an empty signature, not a string of separators.
    EXPECT_EQ(hub.lens().drumSigOf(2, 16), "") << "no hits anywhere";
    EXPECT_EQ(hub.lens().drumSigOf(3, 2), "");

    // The example: BD at steps 0 and 8, velocities 1 and 0.85, nothing else.
    rig.kit(2) = {};
    hub.drums().drumSetStep(2, 0, 0, true);
    hub.drums().drumSetStep(2, 0, 8, true);
    hub.drums().drumSetVelocity(2, 0, 8, 0.85);
    // Each hit appears as step:velocity×1000, so 1 gives 1000 and 0.85 gives 850, and lanes are
    // separated by '|'. Widening to 2..3 adds only separators, because pattern 3 has no hits.
    EXPECT_EQ(hub.lens().drumSigOf(2, 2), "|0:1000,8:850,||||||||||");
    EXPECT_EQ(hub.lens().drumSigOf(2, 3), "|0:1000,8:850," + std::string(21, '|')) << "pattern 3 has no lanes";

    // Halves of a thousandth: a transcription that rounds the printed decimal half away.
    for (int k = -3; k <= 40; ++k) {
        // Puts the velocity near a half thousandth. For example, k = 5 gives 0.0055 and round(5.5)
        // = 6, and k = -3 gives round(-2.5) = -3, because std::round takes halves away from zero.
        const double v = k / 1000.0 + 0.0005;
        rig.kit(2)[0]->velocity[8] = v;
        std::ostringstream text;
        text << "|0:1000,8:" << static_cast<long long>(std::round(v * 1000)) << ",||||||||||";
        EXPECT_EQ(hub.lens().drumSigOf(2, 2), text.str()) << v;
    }
}

// ------ EVOLVE

TEST(LensEvolve, FirstPressWithDefaultSettings)
{
    Rig rig;
    auto& hub = rig.hub;
    const auto kits = rig.kits();
    rig.hooks.count.clear();
    // The defaults are the loop 1..4, amount 25, and the seed drawn once from the rig's source.
    hub.lens().developRangeClick();
    EXPECT_EQ(rig.draws, 1);
    EXPECT_EQ(hub.sets().developSeed(), 2500);
    const auto& form = hub.sets().formSegments();
    // The expected FORM is a plain playback of pattern 1 at 1, a varied walk from source 1 at 2
    // covering 2..4, and a plain segment at 5 that resumes after the range.
    ASSERT_EQ(form.size(), 3u);
    EXPECT_EQ(form[0].at, 1);
    EXPECT_EQ(form[0].kind, "playback");
    EXPECT_EQ(form[0].src, 1);
    EXPECT_FALSE(form[0].vary.has_value());
    EXPECT_EQ(form[1].at, 2);
    EXPECT_EQ(form[1].src, 1);
    ASSERT_TRUE(form[1].vary.has_value());
    EXPECT_TRUE(form[1].vary->walk);
    EXPECT_EQ(form[1].vary->set.amount, 25);
    EXPECT_EQ(form[1].vary->seed, 2500);
    EXPECT_TRUE(form[1].vary->energy.empty() && form[1].vary->groove.empty());
    EXPECT_TRUE(form[1].vary->set.listen);
    EXPECT_EQ(form[2].at, 5);
    EXPECT_EQ(form[2].kind, "plain");

    auto& sets = *rig.slot().sets;
    EXPECT_EQ(sets.view, "cap");
    EXPECT_EQ(sets.src, "cap");
    // A single undo step holds all 16 drum kits, so one UNDO can restore them.
    EXPECT_EQ(sets.undo.size(), 1u);
    EXPECT_EQ(sets.undo.back().drums.size(), 16u);
    for (int n = 1; n <= 4; ++n)
        EXPECT_FALSE(rig.captured(n).empty()) << n;
    // CAPTURED receives the song's notes as they stood when the press was made.
    EXPECT_EQ(rig.captured(1), tv8::chaos::notesVal(rig.slot().song[0]->part.notes));
    EXPECT_EQ(rig.captured(5), tv8::chaos::notesVal(rig.slot().song[4]->part.notes));

    // Drums 2..4 developed from pattern 1, every lane present; 5.. and 1 untouched.
    const auto after = rig.kits();
    // Pattern 1 is the motif and 5..16 lie outside the range, so their drums must be unchanged.
    EXPECT_TRUE(sameKits({after[0]}, {kits[0]}));
    EXPECT_TRUE(sameKits({after.begin() + 4, after.end()}, {kits.begin() + 4, kits.end()}));
    for (int n = 2; n <= 4; ++n)
        for (const auto& lane : rig.kit(n))
            EXPECT_TRUE(lane.has_value()) << n;
    EXPECT_FALSE(hub.sets().drumSig().empty());
    // The stored signature is the signature of the freshly developed patterns 2..4. The next press
    // compares against it.
    EXPECT_EQ(hub.sets().drumSig(), hub.lens().drumSigOf(2, 4));
    EXPECT_EQ(rig.hooks.count["renderAll"], 1);

    // Unchanged drums and no work: the next press goes ahead at once.
    hub.lens().developRangeClick();
    EXPECT_EQ(hub.lens().sureTimer(), 0);
    EXPECT_EQ(sets.undo.size(), 2u);
}

TEST(LensEvolve, WhatAPressDevelopsDependsOnSlotRangeAndFlags)
{
    struct Case {
        const char* name;
        int slot;
        double lo, hi;
        bool drums, pattern;
        // Each segment appears as its at value, then 'p' or '.' for a non-plain or plain kind,
        // then '*' when it varies.
        std::string form;   // ats and kinds; "-" when nothing changed
        bool drumsChange;
    };
    const Case cases[] = {
        {"slot 2 develops no drums", 1, 1, 4, true, true, "1p 2p* 5.", false},
        {"one pattern: no RANDOM segment, drums stay", 0, 3, 3, true, true, "3p 4.", false},
        {"6..2 acts as 6..6", 0, 6, 2, true, true, "6p 7.", false},
        {"16..16 has no continuation", 0, 16, 16, true, true, "16p", false},
        {"drums alone", 0, 1, 4, true, false, "", true},
        {"drums alone where none can be developed", 1, 1, 4, true, false, "-", false},
        {"neither", 0, 1, 4, false, false, "-", false},
        {"pattern alone", 0, 1, 4, false, true, "1p 2p* 5.", false},
    };
    for (const auto& c : cases) {
        Rig rig;
        auto& hub = rig.hub;
        hub.selectSlot(c.slot);
        hub.selection().putLoop(c.lo, c.hi);
        hub.sets().putDevelopDrums(c.drums);
        hub.sets().putDevelopPattern(c.pattern);
        const auto before = rig.kits();
        hub.lens().developRangeClick();
        std::string form = "-";
        if (rig.slot(c.slot).sets) {
            form.clear();
            for (const auto& s : rig.slot(c.slot).sets->segments)
                form += (form.empty() ? "" : " ") + std::to_string(s.at) + (s.kind == "plain" ? "." : "p") +
                        (s.vary ? "*" : "");
        }
        EXPECT_EQ(form, c.form) << c.name;
        // The expected value says whether any drum step or velocity in the 16 patterns changed.
        EXPECT_EQ(!sameKits(before, rig.kits()), c.drumsChange) << c.name;
        EXPECT_EQ(hub.lens().sureTimer(), 0) << c.name;
    }
}

TEST(LensEvolve, CurvesReachTheRandomSegmentFromThePatternAfterTheMotif)
{
    struct Case {
        const char* name;
        // A point above the default of 50 shows up as (55 − 50) / 50 = 0.1 for pattern 3 only. A
        // point on the motif or outside the range leaves the energy list empty.
        int point;   // 0: none
        std::vector<double> energy;
    };
    const Case cases[] = {
        {"flat", 0, {}},
        {"55 at pattern 3", 3, {0, 0.1, 0}},
        {"55 at the motif alone", 1, {}},
        {"55 past the range", 5, {}},
    };
    for (const auto& c : cases) {
        Rig rig;
        if (c.point)
            rig.hub.sets().setDevelopEnergy(c.point, 55);
        rig.hub.lens().developRangeClick();
        const auto& vary = rig.hub.sets().formSegments()[1].vary;
        ASSERT_TRUE(vary.has_value()) << c.name;
        EXPECT_EQ(vary->energy, c.energy) << c.name;
        EXPECT_TRUE(vary->groove.empty()) << c.name;
    }
}

TEST(LensEvolve, TheFormCarriesOnAfterTheRange)
{
    Rig rig;
    auto& hub = rig.hub;
    // A RANDOM segment with src 0 whose span 3..11 the new range 5..8 cuts through.
    Segment random;
    random.at = 3;
    random.kind = "playback";
    random.src = 0;
    random.vary.emplace();
    random.vary->seed = 9;
    Segment playback;
    playback.at = 12;
    playback.kind = "playback";
    playback.src = 2;
    ASSERT_TRUE(hub.sets().tv8FormCommit(rig.slot(), {random, playback}));
    hub.sets().putDevelopSeed(40);
    // The RANDOM segment at 3 spanned 5..8: it restarts at 9 with its source made explicit.
    const auto form = hub.sets().tv8FormRange(rig.slot(), 5, 8);
    ASSERT_EQ(form.size(), 5u);
    EXPECT_EQ(form[0].at, 3);
    EXPECT_EQ(form[1].at, 5);
    EXPECT_EQ(form[2].at, 6);
    EXPECT_EQ(form[3].at, 9);
    EXPECT_EQ(form[3].src, 3);
    ASSERT_TRUE(form[3].vary.has_value());
    EXPECT_EQ(form[3].vary->seed, 9);
    EXPECT_EQ(form[4].at, 12);
    // A range that ends right before a segment needs no continuation.
    EXPECT_EQ(hub.sets().tv8FormRange(rig.slot(), 9, 11).size(), 4u);
}

// ------ The confirmation

TEST(LensEvolve, WorkInTheRangeAsksFirstAndTheAskEndsAfter2500Ms)
{
    Rig rig;
    auto& hub = rig.hub;
    hub.lens().developRangeClick();
    // Live chaos on CAPTURED 2 counts as work inside the range, so the next press must ask first.
    hub.twist().chState(*rig.slot().sets->captured[1]).live = true;
    const std::string form = rig.formText();
    const std::size_t steps = rig.slot().sets->undo.size();
    // A new amount makes the evolved form differ from the current one.
    hub.sets().putDevelopAmount(60);
    const int redraws = rig.hooks.count["renderAll"];

    hub.lens().developRangeClick();
    EXPECT_NE(hub.lens().sureTimer(), 0);
    EXPECT_TRUE(hub.lens().sureEvolve());
    EXPECT_EQ(rig.formText(), form) << "the press only asked";
    EXPECT_EQ(rig.slot().sets->undo.size(), steps);
    // Only asking still redraws once, to show the SURE? state.
    EXPECT_EQ(rig.hooks.count["renderAll"], redraws + 1);

    // At 2499 ms the confirmation window is still open.
    rig.loop.advanceTo(2499);
    hub.lens().developRangeClick();
    EXPECT_EQ(hub.lens().sureTimer(), 0);
    EXPECT_NE(rig.formText(), form) << "the second press within 2500 ms evolves";
    EXPECT_EQ(rig.slot().sets->undo.size(), steps + 1);

    // After 2500 ms a press only asks again.
    hub.twist().chState(*rig.slot().sets->captured[1]).live = true;
    hub.sets().putDevelopAmount(80);
    const std::string second = rig.formText();
    hub.lens().developRangeClick();
    EXPECT_NE(hub.lens().sureTimer(), 0);
    // The armed timer fires at 2500 ms and clears sureTimer.
    rig.loop.advanceTo(rig.loop.now + 2500);
    EXPECT_EQ(hub.lens().sureTimer(), 0);
    hub.lens().developRangeClick();
    EXPECT_NE(hub.lens().sureTimer(), 0);
    EXPECT_EQ(rig.formText(), second);

    // CAPTURE arms its own kind afresh; forgetting the work drops the arming.
    hub.lens().captureClick();
    EXPECT_NE(hub.lens().sureTimer(), 0);
    EXPECT_FALSE(hub.lens().sureEvolve());
    hub.lens().developRangeClick();
    EXPECT_TRUE(hub.lens().sureEvolve()) << "EVOLVE asks again instead of going ahead";
    EXPECT_EQ(rig.formText(), second);
    const std::int32_t armed = hub.lens().sureTimer();
    // Forgetting the project clears the ask and removes its timer from the loop.
    hub.files().projectForget();
    EXPECT_EQ(hub.lens().sureTimer(), 0);
    EXPECT_EQ(rig.loop.timers.count(armed), 0u);
}

TEST(LensEvolve, DrumsEditedSinceTheLastDevelopmentAsk)
{
    Rig rig;
    auto& hub = rig.hub;
    // With pattern development off, only the drums decide whether the press asks.
    hub.sets().putDevelopPattern(false);
    hub.drums().drumSetStep(3, 2, 5, true);
    hub.lens().developRangeClick();
    // The hit written directly into pattern 3 differs from any signature a development recorded.
    EXPECT_NE(hub.lens().sureTimer(), 0) << "hits in 2..4 that no development wrote";
    hub.lens().developRangeClick();
    EXPECT_EQ(hub.lens().sureTimer(), 0);
    const std::string sig = hub.sets().drumSig();
    ASSERT_EQ(sig, hub.lens().drumSigOf(2, 4));

    hub.lens().developRangeClick();
    EXPECT_EQ(hub.lens().sureTimer(), 0) << "the drums are what the last development wrote";
    const auto developed = rig.kits();
    // Toggles one step in pattern 4. That lane exists because development filled every lane of
    // 2..4.
    hub.drums().drumSetStep(4, 9, 15, !rig.kit(4)[9]->pattern[15]);
    hub.lens().developRangeClick();
    EXPECT_NE(hub.lens().sureTimer(), 0) << "an edit since then";
    EXPECT_FALSE(sameKits(developed, rig.kits()));
}

// ------ Undo, preview, CAPTURE

TEST(LensEvolve, OneUndoTakesBackFormCapturedDrumsAndSignature)
{
    Rig rig;
    auto& hub = rig.hub;
    // Widening the loop to 1..6 brings CAPTURED 2 into the range.
    hub.selection().putLoop(hub.selection().loopLo(), 6);
    hub.sets().setLabelClick("cap");
    hub.editingSeq = 2;
    // A DIV on CAPTURED 2 first; EVOLVE's sets step is newer, so UNDO takes it first.
    hub.lens().xfDivClick(2);
    ASSERT_TRUE(rig.slot().sets->captured[1]->xf.has_value());
    const std::string form = rig.formText();
    const auto cap3 = rig.captured(3);
    const auto kits = rig.kits();
    const std::string sig = hub.sets().drumSig();
    hub.lens().developRangeClick();
    ASSERT_NE(hub.lens().sureTimer(), 0) << "the DIV is work";
    hub.lens().developRangeClick();
    ASSERT_NE(rig.formText(), form);
    ASSERT_FALSE(sameKits(kits, rig.kits()));

    // One UNDO restores form, CAPTURED, drums and signature together, and leaves the earlier DIV
    // in place.
    hub.twistUndoClick();
    EXPECT_EQ(rig.formText(), form);
    EXPECT_EQ(rig.captured(3), cap3);
    EXPECT_TRUE(sameKits(kits, rig.kits()));
    EXPECT_EQ(hub.sets().drumSig(), sig);
    EXPECT_EQ(rig.slot().sets->captured[1]->xf->undo.size(), 1u) << "the DIV is still there";
    hub.twistUndoClick();
    EXPECT_TRUE(rig.slot().sets->captured[1]->xf->undo.empty()) << "the next UNDO takes back the DIV";
}

TEST(LensEvolve, AGeneratorPreviewDoesNotTakeTheDrums)
{
    Rig rig;
    auto& hub = rig.hub;
    tv8::app::Gen::GenPreview overlay;
    // freshSet has every lane empty. The press must develop the song's drums and leave the
    // overlay's lanes absent.
    overlay.drums = tv8::model::freshSet();
    hub.gen().putOverlay(overlay);
    hub.lens().developRangeClick();
    for (const auto& p : hub.gen().overlay()->drums)
        for (const auto& lane : p->drums)
            EXPECT_FALSE(lane.has_value());
    EXPECT_TRUE(rig.kit(2)[0].has_value());
    EXPECT_EQ(hub.sets().drumSig(), hub.lens().drumSigOf(2, 4));
}

TEST(LensEvolve, CaptureRendersEverythingAndStepsOnlyWhenSomethingIsLost)
{
    Rig rig;
    auto& hub = rig.hub;
    hub.lens().captureClick();
    auto& sets = *rig.slot().sets;
    // With CAPTURED and FORM empty, nothing is lost, so no undo step is pushed.
    EXPECT_TRUE(sets.undo.empty()) << "an empty CAPTURED and FORM lose nothing";
    EXPECT_EQ(sets.view, "cap");
    for (int n = 1; n <= 16; ++n)
        EXPECT_EQ(rig.captured(n), tv8::chaos::notesVal(rig.slot().song[static_cast<std::size_t>(n) - 1]->part.notes)) << n;

    // Filled now: the next CAPTURE is one step; a FORM marked from16 is dropped.
    sets.segments = hub.sets().tv8FormRange(rig.slot(), 1, 4);
    sets.from16 = true;
    hub.lens().captureClick();
    EXPECT_EQ(sets.undo.size(), 1u);
    EXPECT_TRUE(sets.segments.empty());
    EXPECT_FALSE(sets.from16);

    // Work anywhere in CAPTURED asks; the second press replaces it.
    hub.twist().chState(*sets.captured[9]).live = true;
    hub.lens().captureClick();
    EXPECT_NE(hub.lens().sureTimer(), 0);
    EXPECT_TRUE(sets.captured[9]->chaos->live);
    hub.lens().captureClick();
    EXPECT_EQ(hub.lens().sureTimer(), 0);
    EXPECT_FALSE(sets.captured[9]->chaos.has_value());
    EXPECT_EQ(sets.undo.size(), 2u);
}

// ------ Goldens

namespace {

std::string drumsText(const tv8::model::DrumKit& kit)
{
    // Writes '-' for an absent lane and otherwise step:velocity for each set step. Velocities use
    // jsNumber, not the thousandths used by the signature.
    std::string out;
    for (const auto& lane : kit) {
        out += '|';
        if (!lane) {
            out += '-';
            continue;
        }
        for (std::size_t j = 0; j < 16; ++j)
            if (lane->pattern[j])
                out += std::to_string(j) + ":" + tv8::json::jsNumber(lane->velocity[j]) + ",";
    }
    return out;
}

// A fixed song: notes that differ per pattern, drums in patterns 1 and 5.
void fixedSong(tv8::app::Tavrin& hub)
{
    const int scale[] = {0, 2, 3, 5, 7, 8, 10};
    for (int i = 0; i < 16; ++i) {
        std::vector<Note> notes;
        // Pattern i gets 6 to 9 notes. Note k sits at step (5k + i) mod 16, half a step later when
        // k mod 3 is 1, one octave up when k is odd, with velocity 0.4..0.9 and length 0.5, 1 or
        // 1.5.
        for (int k = 0; k < 6 + i % 4; ++k) {
            Note n = note((k * 5 + i) % 16 + (k % 3 == 1 ? 0.5 : 0), 48 + scale[(k * 3 + i) % 7] + 12 * (k % 2),
                          0.4 + 0.1 * ((k + i) % 6));
            n.l = 0.5 + (k % 3) * 0.5;
            notes.push_back(n);
        }
        auto& p = *hub.slots[0].song[static_cast<std::size_t>(i)];
        p.part.notes = tv8::chaos::toPtrs(notes);
        p.part.usesNotes = true;
    }
    for (int pat : {1, 5}) {
        for (int s : {0, 6, 8, 11})
            hub.drums().drumSetStep(pat, 0, s, true);
        for (int s : {4, 12})
            hub.drums().drumSetStep(pat, 1, s, true);
        for (int s = 0; s < 16; s += 2) {
            hub.drums().drumSetStep(pat, 7, s, true);
            // Lane 7 velocities rise from 0.5 at step 0 to 0.92 at step 14, so the golden shows
            // how they develop.
            hub.drums().drumSetVelocity(pat, 7, s, 0.5 + 0.03 * s);
        }
        hub.drums().drumSetStep(pat, 8, 14, true);
    }
}

std::string evolveGolden(double lo, double hi)
{
    tv8test::HubRig rig;
    // A fixed chRand source makes the seed and every draw repeat from run to run.
    const auto draw = tv8::chaos::chRand(20261213);
    // Replaces the rig's hub with one built on the fixed source, using the rig's own port, loop,
    // store and hooks.
    rig.hub = std::make_unique<tv8::app::Tavrin>(rig.port, rig.loop, rig.store, &rig.hooks, draw);
    auto& hub = *rig.hub;
    fixedSong(hub);
    hub.selection().setLoopRange(lo, hi);
    hub.sets().setDevelopAmount(60);
    hub.sets().developEnergyShape("arch");
    hub.sets().developGrooveShape("fall");
    hub.lens().developRangeClick();
    if (hub.lens().sureTimer() != 0)
        hub.lens().developRangeClick(); // the other motif's drums lie in the range
    std::ostringstream out;
    const std::string range = tv8::json::jsNumber(lo) + ".." + tv8::json::jsNumber(hi);
    // Every line carries the range as a prefix, so the two developments can share one file.
    out << range << " seed " << tv8::json::jsNumber(hub.sets().developSeed()) << "\n";
    tv8::json::Value form;
    form.kind = tv8::json::Kind::Array;
    for (const auto& s : hub.sets().formSegments())
        form.arr.push_back(tv8::seq::toJson(s));
    out << range << " form " << tv8::json::stringify(form, 0) << "\n";
    for (int n = 1; n <= 16; ++n) {
        tv8::json::Value notes;
        notes.kind = tv8::json::Kind::Array;
        for (const auto& x : hub.slots[0].sets->captured[static_cast<std::size_t>(n) - 1]->part.notes)
            notes.arr.push_back(tv8::model::toJson(*x));
        out << range << " cap " << n << " " << tv8::json::stringify(notes, 0) << "\n";
    }
    for (int n = 1; n <= 16; ++n)
        out << range << " drums " << n << " " << drumsText(hub.slots[0].song[static_cast<std::size_t>(n) - 1]->drums)
            << "\n";
    // Only the signature's length is recorded, not its text.
    out << range << " drumSig " << hub.sets().drumSig().size() << "\n";
    return out.str();
}

} // namespace

// EVOLVE over 1..16 and 5..12 on a fixed song with a fixed random source. The file must
// not depend on compiler or optimisation level. TV8_WRITE_GOLDENS=1 writes it after a
// deliberate change.
TEST(LensEvolve, GoldensOfTwoDevelopments)
{
    const std::string got = evolveGolden(1, 16) + evolveGolden(5, 12);
    const std::string path = TV8_TEST_DATA_DIR "/app/evolve_goldens.txt";
    // When goldenWritten reports that it wrote the file, the test skips instead of comparing
    // against what it just wrote.
    if (tv8test::goldenWritten(path, got))
        GTEST_SKIP() << "written";
    tv8test::expectGoldenLines(path, got);
}
