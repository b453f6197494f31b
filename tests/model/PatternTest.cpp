/*
 * Unit tests for the pattern model: default values of a pattern and the records it holds, the
 * drum-key lookup, the ordered list of automation lanes, and the ways a pattern is copied. A plain
 * member copy shares note objects and the divView pointer but deep-copies xf and chaos. jsonClone
 * and melodicClone make new notes and reset drawCount and divView; melodicClone also cleans the
 * notes. assignMelodic overwrites a target but keeps its next, drawCount and drums. The helpers
 * note and busyPattern build the inputs, and busyPattern gives every copied field a non-default
 * value so that any lost field shows.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "model/Pattern.h"

using namespace tv8::model;

namespace {

// Builds a shared Note with only s, p, r, rec and _fresh set; every other field keeps its default,
// so l and v stay at 1.
std::shared_ptr<Note> note(double s, double p, double r = 0, bool rec = false, bool fresh = false)
{
    auto n = std::make_shared<Note>();
    n->s = s;
    n->p = p;
    n->r = r;
    n->rec = rec;
    n->_fresh = fresh;
    return n;
}

// A pattern with something non-default in every column of the copy table.
Pattern busyPattern()
{
    Pattern p;
    p.start = 3;
    p.length = 8;
    p.loop = 2;
    p.direction = 0;
    p.next = 9;
    p.stepLength[4] = 12;
    p.part.steps[0] = 60;
    p.part.gateLength = 12;
    p.part.scale = 2;
    p.part.usesNotes = false;
    // The first note has r=3 and both flags set, the second r=1. A cleaned copy keeps 3, drops 1
    // to 0 and clears the flags, while an exact copy keeps all of these.
    p.part.notes = {note(0, 60, 3, true, true), note(4, 62, 1)};
    ensureDrumLane(p.drums, 0).pattern[0] = true;
    p.ensureAutoLane("cutoff").points[2] = 0.25;
    p.xf.emplace();
    p.xf->density = 40;
    // One undo entry lets the copy tests see whether clearing the copy's undo list also reaches
    // the source.
    p.xf->undo.emplace_back();
    p.chaos.emplace();
    p.chaos->seed = 77;
    p.tv8Filled = true;
    p.drawCount = 5;
    // drawCount 5 and a non-null divView are the values the clone functions reset, so they must
    // differ from the defaults here.
    p.divView = std::make_shared<DivView>();
    return p;
}

TEST(PatternModel, DefaultsAndFreshSet)
{
    // Each pattern must be its own object, which the set of addresses checks. Pattern k chains to
    // k+1 through next, so the last one gives 16.
    const PatternRow row = freshSet();
    ASSERT_EQ(row.size(), 16u);
    std::set<const Pattern*> distinct;
    for (int k = 0; k < 16; ++k) {
        const Pattern& p = *row[static_cast<std::size_t>(k)];
        distinct.insert(&p);
        EXPECT_EQ(p.next, k + 1);
        EXPECT_EQ(p.start, 1);
        EXPECT_EQ(p.length, 16);
        EXPECT_EQ(p.loop, 0);
        EXPECT_EQ(p.direction, 3);
        EXPECT_TRUE(p.hasAutomation);
        EXPECT_FALSE(p.tv8Filled);
        EXPECT_FALSE(p.xf);
        EXPECT_FALSE(p.chaos);
        EXPECT_EQ(p.divView, nullptr);
        EXPECT_EQ(p.drawCount, 0);
        EXPECT_TRUE(p.automation.empty());
        // Every one of the 16 steps starts at 255 with velocity 1.0, no accent or slide, and
        // stepLength 0.
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(p.part.steps[i], 255);
            EXPECT_EQ(p.part.velocities[i], 1.0);
            EXPECT_FALSE(p.part.accents[i]);
            EXPECT_FALSE(p.part.slides[i]);
            EXPECT_EQ(p.stepLength[i], 0);
        }
        EXPECT_EQ(p.part.gateLength, 6);
        EXPECT_EQ(p.part.scale, 0);
        EXPECT_EQ(p.part.octaveSpan, 4);
        EXPECT_EQ(p.part.noteOffset, 0);
        EXPECT_FALSE(p.part.usesNotes);
        EXPECT_TRUE(p.part.notes.empty());
        for (const auto& lane : p.drums)
            EXPECT_FALSE(lane);
    }
    EXPECT_EQ(distinct.size(), 16u);
    // makeDefaultSequence(k) gives the same next as pattern k of freshSet: 6 gives 7.
    EXPECT_EQ(makeDefaultSequence(6)->next, 7);
}

TEST(PatternModel, RecordDefaults)
{
    const Note n;
    // The brace order is s, l, p, v, r, rec, _fresh, as the cleaned-note checks below also show. A
    // default Note has l and v at 1 and everything else zero or false.
    EXPECT_EQ(n, (Note{0, 1, 0, 1, 0, false, false}));

    DrumKit kit;
    // ensureDrumLane creates lane 4 when it is absent and returns a reference to it. The new lane
    // has no hits and velocity 1.0 on every step.
    DrumLane& lane = ensureDrumLane(kit, 4);
    ASSERT_TRUE(kit[4]);
    for (int i = 0; i < 16; ++i) {
        EXPECT_FALSE(lane.pattern[i]);
        EXPECT_EQ(lane.velocity[i], 1.0);
    }
    lane.pattern[3] = true;
    ensureDrumLane(kit, 4); // an existing lane keeps its hits
    EXPECT_TRUE(kit[4]->pattern[3]);

    const Xf xf;
    EXPECT_EQ(xf.density, 100);
    EXPECT_EQ(xf.prob, 100);
    EXPECT_EQ(xf.seed, 1);
    EXPECT_EQ(xf.div, 0);
    EXPECT_TRUE(xf.divVel.empty());
    EXPECT_TRUE(xf.undo.empty());
    EXPECT_FALSE(xf.orig);
    EXPECT_FALSE(xf.pending);
    for (const auto& d : xf.dumps)
        EXPECT_FALSE(d);

    // XfSnap shares the numeric defaults of xf and adds hasDir set with dir 3, the same direction
    // a fresh pattern has.
    const XfSnap snap;
    EXPECT_TRUE(snap.hasDir);
    EXPECT_EQ(snap.dir, 3);
    EXPECT_FALSE(snap.t);
    EXPECT_EQ(snap.density, 100);
    EXPECT_EQ(snap.prob, 100);
    EXPECT_EQ(snap.seed, 1);
    EXPECT_EQ(snap.div, 0);

    // Each of the three groups has its own algo entry, so the loop checks them by index. The name
    // tables kChGroups and kChKeep are checked at one index each.
    const ChaosSet set;
    for (int g = 0; g < 3; ++g) {
        EXPECT_FALSE(set.groups[g]);
        EXPECT_EQ(set.algo[g], "auto");
    }
    for (bool k : set.keep)
        EXPECT_FALSE(k);
    EXPECT_EQ(set.amount, 50);
    EXPECT_TRUE(set.listen);
    EXPECT_STREQ(kChGroups[2], "motif");
    EXPECT_STREQ(kChKeep[3], "ends");

    const ChaosState st;
    EXPECT_EQ(st.seed, 1);
    EXPECT_FALSE(st.live);
    EXPECT_FALSE(st.out);
    EXPECT_FALSE(st.res);
    for (const auto& v : st.vars)
        EXPECT_FALSE(v);
}

TEST(PatternModel, DrumKeyIndex)
{
    // A key matches only when both characters are exactly right. Lower or mixed case, extra
    // characters, short or empty keys and unknown pairs all give -1.
    const std::pair<const char*, int> cases[] = {
        {"BD", 0}, {"SD", 1}, {"OH", 8}, {"RD", 10}, {"bd", -1}, {"Bd", -1},
        {"BDX", -1}, {"RDa", -1}, {"", -1}, {"B", -1}, {"XX", -1},
    };
    for (const auto& [key, idx] : cases)
        EXPECT_EQ(drumKeyIndex(key), idx) << key;
    // A three-character string with an embedded NUL must not match "BD". The lookup therefore has
    // to use the full string length and cannot stop at the NUL.
    EXPECT_EQ(drumKeyIndex(std::string("BD\0", 3)), -1);
}

TEST(PatternModel, AutomationLanes)
{
    // ensureAutoLane appends a named lane when it is missing and sets hasAutomation even when the
    // name already exists. Lanes keep insertion order, so automation[2] is "c".
    Pattern p;
    p.hasAutomation = false;
    AutoLaneData& a = p.ensureAutoLane("a");
    EXPECT_TRUE(p.hasAutomation);
    a.points[0] = 0.5;
    p.ensureAutoLane("b");
    p.ensureAutoLane("c");

    p.hasAutomation = false;
    AutoLaneData& again = p.ensureAutoLane("a"); // existing: nothing added, flag still set
    EXPECT_TRUE(p.hasAutomation);
    EXPECT_EQ(p.automation.size(), 3u);
    EXPECT_EQ(again.points[0], 0.5);
    EXPECT_EQ(&again, p.autoLane("a"));
    for (const auto& pt : p.autoLane("b")->points)
        EXPECT_FALSE(pt);
    // A new lane's points are all empty and its extra JSON value is Null.
    EXPECT_EQ(p.autoLane("b")->extra.kind, tv8::json::Kind::Null);
    // Lookup is case-sensitive: "A" does not find "a".
    EXPECT_EQ(p.autoLane("A"), nullptr);
    // The const overload returns the very object stored in the vector entry.
    EXPECT_EQ(static_cast<const Pattern&>(p).autoLane("c"), &p.automation[2].second);

    p.hasAutomation = false;
    // Erasing an unknown name changes nothing. Erasing "b" keeps the remaining order a, c.
    p.eraseAutoLane("zzz");
    EXPECT_EQ(p.automation.size(), 3u);
    p.eraseAutoLane("b");
    ASSERT_EQ(p.automation.size(), 2u);
    EXPECT_EQ(p.automation[0].first, "a");
    EXPECT_EQ(p.automation[1].first, "c");
    EXPECT_FALSE(p.hasAutomation); // erasing never touches the flag
}

TEST(PatternModel, MemberCopySharesNotesAndCacheButNotLensOrVariation)
{
    // Both the copy constructor and copy assignment are checked. Note pointers and divView stay
    // shared, so an edit to a copied note shows in the source. xf and chaos are separate copies:
    // edits to them leave the source's density 40, its one undo entry and seed 77.
    const Pattern src = busyPattern();
    for (int viaAssign = 0; viaAssign < 2; ++viaAssign) {
        Pattern c;
        if (viaAssign)
            c = src;
        else
            c = Pattern(src);
        EXPECT_EQ(c.part.notes[0], src.part.notes[0]); // same note objects
        EXPECT_EQ(c.divView, src.divView);
        EXPECT_EQ(c.drawCount, 5);
        EXPECT_EQ(c.next, 9);
        EXPECT_TRUE(c.drums[0]->pattern[0]);
        c.part.notes[0]->p = 40; // visible through the source
        EXPECT_EQ(src.part.notes[0]->p, 40);
        // Restores the shared note so the second pass starts from the same source.
        c.part.notes[0]->p = 60;

        c.xf->density = 10;
        c.xf->undo.clear();
        c.chaos->seed = 1;
        EXPECT_EQ(src.xf->density, 40);
        EXPECT_EQ(src.xf->undo.size(), 1u);
        EXPECT_EQ(src.chaos->seed, 77);
    }
}

TEST(PatternModel, JsonAndMelodicClones)
{
    const Pattern src = busyPattern();
    // Each case pairs a clone function with whether it cleans notes. Cleaning sets usesNotes true,
    // clears rec and _fresh and turns the second note's r of 1 into 0. An r of 3 survives either
    // way.
    struct Case {
        const char* name;
        std::shared_ptr<Pattern> (*fn)(const Pattern&);
        bool cleaned;
    };
    for (const Case& k : {Case{"jsonClone", &jsonClone, false}, Case{"melodicClone", &melodicClone, true}}) {
        SCOPED_TRACE(k.name);
        // Both functions give new note objects, drawCount 0 and a null divView, and leave the
        // source as it was.
        auto c = k.fn(src);
        ASSERT_EQ(c->part.notes.size(), 2u);
        EXPECT_NE(c->part.notes[0], src.part.notes[0]);
        c->part.notes[0]->p = 10;
        EXPECT_EQ(src.part.notes[0]->p, 60);
        EXPECT_EQ(c->drawCount, 0);
        EXPECT_EQ(c->divView, nullptr);
        EXPECT_EQ(c->part.usesNotes, k.cleaned);
        EXPECT_EQ(c->part.notes[0]->r, 3);
        EXPECT_EQ(c->part.notes[0]->rec, !k.cleaned);
        EXPECT_EQ(c->part.notes[0]->_fresh, !k.cleaned);
        EXPECT_EQ(c->part.notes[1]->r, k.cleaned ? 0 : 1);
        // Everything else copied.
        EXPECT_EQ(c->start, 3);
        EXPECT_EQ(c->length, 8);
        EXPECT_EQ(c->loop, 2);
        EXPECT_EQ(c->direction, 0);
        EXPECT_EQ(c->next, 9);
        EXPECT_EQ(c->stepLength[4], 12);
        EXPECT_EQ(c->part.steps[0], 60);
        EXPECT_EQ(c->part.gateLength, 12);
        EXPECT_TRUE(c->drums[0]->pattern[0]);
        ASSERT_NE(c->autoLane("cutoff"), nullptr);
        EXPECT_EQ(c->autoLane("cutoff")->points[2], 0.25);
        EXPECT_EQ(c->xf->density, 40);
        EXPECT_EQ(c->chaos->seed, 77);
        EXPECT_TRUE(c->tv8Filled);
        EXPECT_EQ(src.drawCount, 5); // the source is untouched
        EXPECT_NE(src.divView, nullptr);
    }
}

TEST(PatternModel, CloneNotesCleansRatchetsAndFlags)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Pairs of input r and cleaned r. 0, 1, 0.5, -3 and NaN become 0, while 1.5 and 3 are kept, so
    // only values above 1 survive.
    const std::pair<double, double> ratchets[] = {{0, 0}, {1, 0}, {1.5, 1.5}, {0.5, 0}, {-3, 0}, {nan, 0}, {3, 3}};
    for (const auto& [in, want] : ratchets) {
        auto n = note(2, 64, in, true, true);
        n->l = 0.5;
        n->v = 0.25;
        // cloneNotes keeps s, l, p and v, clears both flags and cleans r.
        const auto cleaned = cloneNotes({n});
        // jsonCloneNotes copies every field as it is, NaN included. NaN never equals itself, so
        // that case is compared with isnan.
        const auto exact = jsonCloneNotes({n});
        ASSERT_EQ(cleaned.size(), 1u);
        EXPECT_EQ(*cleaned[0], (Note{2, 0.5, 64, 0.25, want, false, false})) << in;
        EXPECT_EQ(exact[0]->s, 2);
        EXPECT_EQ(exact[0]->l, 0.5);
        EXPECT_TRUE(exact[0]->rec);
        EXPECT_TRUE(exact[0]->_fresh);
        EXPECT_TRUE(exact[0]->r == in || (std::isnan(in) && std::isnan(exact[0]->r)));
        EXPECT_NE(exact[0], n);
    }
}

TEST(PatternModel, AssignMelodicKeepsDrumsChainAndCounter)
{
    Pattern target;
    // The target's next, drawCount, drum lane 1 and divView are the values assignMelodic must keep
    // or drop.
    target.next = 5;
    target.drawCount = 11;
    ensureDrumLane(target.drums, 1).pattern[7] = true;
    target.divView = std::make_shared<DivView>();
    target.part.notes = {note(9, 30)};

    Pattern src = busyPattern();
    src.next = 9;
    // The source has no drums and usesNotes false. The result therefore shows that drums come from
    // the target and that usesNotes is set by the cleaning.
    src.drums = DrumKit{};
    src.part.usesNotes = false;
    src.hasAutomation = false;

    // Everything except next, drawCount and drums is taken from the source as a deep copy. divView
    // ends up null, and the notes are cleaned new copies.
    assignMelodic(target, src);
    EXPECT_EQ(target.next, 5);
    EXPECT_EQ(target.drawCount, 11);
    EXPECT_TRUE(target.drums[1]->pattern[7]);
    EXPECT_FALSE(target.drums[0]);
    EXPECT_EQ(target.divView, nullptr);
    EXPECT_TRUE(target.part.usesNotes);
    ASSERT_EQ(target.part.notes.size(), 2u);
    EXPECT_NE(target.part.notes[0], src.part.notes[0]);
    // The cleaned first note keeps r 3 and loses its flags. l and v are 1 because note() never
    // sets them.
    EXPECT_EQ(*target.part.notes[0], (Note{0, 1, 60, 1, 3, false, false}));
    EXPECT_EQ(target.part.notes[1]->r, 0);
    // Taken from the source.
    EXPECT_EQ(target.start, 3);
    EXPECT_EQ(target.direction, 0);
    EXPECT_EQ(target.part.gateLength, 12);
    EXPECT_FALSE(target.hasAutomation);
    EXPECT_EQ(target.xf->density, 40);
    EXPECT_EQ(target.chaos->seed, 77);
    EXPECT_TRUE(target.tv8Filled);
    target.xf->density = 1; // deep copy, not shared
    EXPECT_EQ(src.xf->density, 40);

    // Assigning a pattern to itself still cleans its notes and keeps its place.
    assignMelodic(src, src);
    // With target and source the same object, next and drawCount stay, divView is dropped and the
    // notes come out cleaned.
    EXPECT_EQ(src.next, 9);
    EXPECT_EQ(src.drawCount, 5);
    EXPECT_EQ(src.divView, nullptr);
    EXPECT_EQ(src.part.notes[0]->rec, false);
}

TEST(PatternModel, VariationStateCopiesAreDeep)
{
    // Copying ChaosState copies base, set, vars, res and out by value, so edits to b never reach
    // a.
    ChaosState a;
    a.base = {Note{0, 1, 60, 1, 0, false, false}};
    a.vars[1].emplace();
    a.vars[1]->key = "k";
    a.res.emplace();
    a.res->used = {{"rhythm", "swap"}};
    a.out = std::vector<Note>{Note{}};

    ChaosState b = a;
    b.base[0].p = 1;
    b.set.groups[0] = true;
    b.vars[1]->key = "z";
    b.res->used.clear();
    b.out->clear();
    EXPECT_EQ(a.base[0].p, 60);
    EXPECT_FALSE(a.set.groups[0]);
    EXPECT_EQ(a.vars[1]->key, "k");
    EXPECT_EQ(a.res->used.size(), 1u);
    EXPECT_EQ(a.out->size(), 1u);
}

} // namespace
