/*
 * These tests check the JSON writer and reader for notes and patterns: which members are written
 * and in what order, neutral values left out, and a round trip that gives the same bytes. They
 * also check how the reader handles bad input: defaults, clamped window numbers, members a file
 * doesn't name, and lens and variation state replaced whole. richPattern supplies a pattern with
 * every written member set, and writeText and readText wrap toJson and fromJson. The last test
 * replaces each node of a full document in turn with values of every kind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "JsonTestUtil.h"
#include "model/PatternJson.h"

using namespace tv8::model;
using tv8::json::Kind;
using tv8::json::Value;
using tv8::testutil::compact;
using tv8::testutil::keysOf;
using tv8::testutil::parsed;

namespace {

// Used as a ratchet to show NaN is written as null.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

Note mk(double s, double p, double r = 0)
{
    Note n;
    n.s = s;
    n.p = p;
    n.r = r;
    return n;
}

// Each copy gets its own seed so tests can tell snapshots apart; t is optional so both forms are
// exercised.
XfSnap snapshot(double seed, std::optional<double> t)
{
    XfSnap s;
    s.notes = {mk(0, 60), mk(2.5, 62, 3)};
    s.density = 70;
    s.seed = seed;
    s.div = 3;
    s.divVel = {{0, 0.5}, {15, 0.25}};
    s.t = t;
    return s;
}

// A pattern with a value in every member that the files carry. Direction 3 and
// PROB 100 everywhere, since the readers always give those back.
Pattern richPattern()
{
    Pattern p = *makeDefaultSequence(3);
    p.start = 2;
    p.length = 12;
    p.loop = 1;
    p.next = 7;
    p.stepLength[0] = 12;
    p.stepLength[15] = 3;
    p.part.steps[0] = 0;
    p.part.steps[5] = 253;
    p.part.gateLength = 18;
    p.part.scale = 3;
    p.part.octaveSpan = 2;
    p.part.noteOffset = -5;
    p.part.accents[1] = true;
    p.part.slides[15] = true;
    p.part.velocities[2] = 0.375;
    p.part.usesNotes = true;
    auto n = std::make_shared<Note>(mk(1, 48, 4));
    n->rec = true;
    n->_fresh = true;
    p.part.notes = {n, std::make_shared<Note>(mk(8.25, 50))};
    // Lanes 0 and 10 are written under the names BD and RD, as MemberOrder checks.
    ensureDrumLane(p.drums, 0).pattern[0] = true;
    ensureDrumLane(p.drums, 10).velocity[3] = 0.5;
    AutoLaneData& lane = p.ensureAutoLane("synth.cutoff");
    lane.points[0] = 0.5;
    lane.points[15] = 1;
    // Members other than points are kept in extra and written before the points.
    lane.extra = parsed(R"({"curve":"lin","meta":{"a":[1,2]}})");
    // A lane with no points set writes sixteen nulls.
    p.ensureAutoLane("pad.x");
    Xf& xf = p.xf.emplace();
    xf.density = 80;
    xf.seed = 17;
    xf.div = 4;
    xf.divVel = {{3, 0.7}};
    xf.undo = {snapshot(2, 5), snapshot(3, std::nullopt)};
    // One step without a direction, so the round trip covers a missing hasDir.
    xf.undo[1].hasDir = false;
    xf.orig = snapshot(4, std::nullopt);
    xf.dumps[1] = snapshot(5, 9);
    xf.pending = snapshot(6, std::nullopt);
    ChaosState& ch = p.chaos.emplace();
    ch.base = {mk(0, 60)};
    ch.committed = {mk(1, 61), mk(2, 62)};
    ch.out = std::vector<Note>{mk(3, 63)};
    ch.live = true;
    ch.set.groups = {true, false, true};
    ch.set.algo[1] = "markov";
    ch.set.amount = 35;
    ch.set.keep[2] = true;
    ch.set.listen = false;
    ch.seed = 4242;
    ch.vars[2] = ChaosVar{ch.set, 9, R"([{"a":1},9])"};
    ch.undo = {{mk(0, 1)}, {}};
    ChaosRes& res = ch.res.emplace();
    res.same = true;
    res.hasNotes = true;
    res.notes = {mk(5, 65)};
    res.identity = 0.625;
    res.hasDesc = true;
    res.desc = "Swapped two beats.";
    res.used = {{"rhythm", "swap"}, {"melody", "markov"}};
    p.tv8Filled = true;
    return p;
}

// compact text of the full pattern, with the chain and drum kit included.
std::string writeText(const Pattern& p) { return compact(toJson(p, false)); }

// fromJson merges into a default sequence at the given position, so anything the text leaves out
// keeps that sequence's values.
Pattern readText(const std::string& text, int position = 3)
{
    auto p = makeDefaultSequence(position);
    EXPECT_TRUE(fromJson(parsed(text), *p));
    return *p;
}

// The writer leaves out r when it is 0, and rec and _fresh when false; s, l, p and v are always
// written.
TEST(NoteJson, WriterLeavesOutNeutralMembers)
{
    Note flags = mk(1.5, 60, 2);
    flags.rec = true;
    flags._fresh = true;
    const std::pair<Note, const char*> cases[] = {
        {mk(0, 60), R"({"s":0,"l":1,"p":60,"v":1})"},
        {mk(0, 60, 2), R"({"s":0,"l":1,"p":60,"v":1,"r":2})"},
        {mk(0, 60, kNaN), R"({"s":0,"l":1,"p":60,"v":1,"r":null})"},
        {flags, R"({"s":1.5,"l":1,"p":60,"v":1,"r":2,"rec":true,"_fresh":true})"},
    };
    for (const auto& [note, text] : cases)
        EXPECT_EQ(compact(toJson(note)), text);
}

// The starting note is non-default everywhere, so each case shows every member overwritten.
// Missing members and members of the wrong kind take the Note{} defaults, and r null gives 0.
TEST(NoteJson, ReaderDefaultsAndWrongKinds)
{
    struct Case {
        const char* text;
        Note want;
    };
    Note flagged = mk(2, 64, 3);
    flagged.l = 0.5;
    flagged.v = 0.25;
    flagged.rec = true;
    flagged._fresh = true;
    const Case cases[] = {
        {R"({})", Note{}},
        {R"({"s":0,"l":1,"p":60,"v":1,"r":null})", mk(0, 60)},
        {R"({"s":"1","l":true,"p":null,"v":[],"r":{},"rec":1,"_fresh":"yes"})", Note{}},
        {R"({"s":2,"l":0.5,"p":64,"v":0.25,"r":3,"rec":true,"_fresh":true})", flagged},
    };
    for (const auto& k : cases) {
        Note n = mk(9, 9, 9);
        n.rec = true;
        ASSERT_TRUE(fromJson(parsed(k.text), n)) << k.text;
        EXPECT_EQ(n, k.want) << k.text;
    }
    // Non-object input returns false and leaves the note exactly as it was.
    Note untouched = mk(9, 9);
    for (const char* text : {"null", "1", "\"x\"", "[]", "true"}) {
        EXPECT_FALSE(fromJson(parsed(text), untouched)) << text;
        EXPECT_EQ(untouched, mk(9, 9));
    }
}

TEST(PatternJson, MemberOrder)
{
    const Value v = toJson(richPattern(), false);
    EXPECT_EQ(keysOf(v), (std::vector<std::string>{"start", "length", "loop", "direction", "next", "stepLength",
                                                   "part", "drums", "automation", "xf", "chaos", "tv8Filled"}));
    EXPECT_EQ(keysOf(*v.get("part")),
              (std::vector<std::string>{"steps", "gateLength", "scale", "octaveSpan", "noteOffset", "accents",
                                        "slides", "velocities", "notes"}));
    EXPECT_EQ(keysOf(*v.get("xf")), (std::vector<std::string>{"density", "prob", "seed", "div", "divVel", "undo",
                                                              "orig", "dumps", "pending"}));
    // Every drum lane writes all sixteen velocities, not only the one set.
    EXPECT_EQ(compact(*v.get("drums")->get("RD")->get("velocity")), "[1,1,1,0.5,1,1,1,1,1,1,1,1,1,1,1,1]");
    EXPECT_EQ(keysOf(*v.get("drums")), (std::vector<std::string>{"BD", "RD"}));
    EXPECT_EQ(compact(*v.get("automation")),
              R"({"synth.cutoff":{"curve":"lin","meta":{"a":[1,2]},"points":[0.5,null,null,null,null,null,)"
              R"(null,null,null,null,null,null,null,null,null,1]},"pad.x":{"points":[null,null,null,null,null,)"
              R"(null,null,null,null,null,null,null,null,null,null,null]}})");
    EXPECT_EQ(compact(*v.get("xf")->get("divVel")), "[[3,0.7]]");

    // A default pattern: no notes, no lens, no variation state, no filled flag.
    const Value d = toJson(*makeDefaultSequence(0), false);
    EXPECT_EQ(keysOf(d), (std::vector<std::string>{"start", "length", "loop", "direction", "next", "stepLength",
                                                   "part", "drums", "automation"}));
    EXPECT_EQ(compact(*d.get("drums")), "{}");
    EXPECT_EQ(compact(*d.get("automation")), "{}");
    EXPECT_EQ(d.get("part")->get("notes"), nullptr);

    // Content signatures leave out exactly the chain and the drum kit.
    const Value c = toJson(richPattern(), true);
    EXPECT_EQ(keysOf(c), (std::vector<std::string>{"start", "length", "loop", "direction", "stepLength", "part",
                                                   "automation", "xf", "chaos", "tv8Filled"}));
}

TEST(PatternJson, LensObjectNeutralValues)
{
    Pattern p;
    p.xf.emplace();
    p.xf->div = 1;
    // div 1 is left out just as 0 is, an empty divVel is left out, and the six memories are
    // written as nulls.
    EXPECT_EQ(compact(*toJson(p, false).get("xf")),
              R"({"density":100,"prob":100,"seed":1,"undo":[],"orig":null,)"
              R"("dumps":[null,null,null,null,null,null],"pending":null})");
}

TEST(PatternJson, RoundTripGivesSameBytes)
{
    const std::string first = writeText(richPattern());
    const Pattern back = readText(first);
    // Writing what was read must give the same bytes, so reading and writing agree member for
    // member.
    EXPECT_EQ(writeText(back), first);
    // The values themselves, not only the text.
    EXPECT_EQ(back.next, 7);
    ASSERT_EQ(back.part.notes.size(), 2u);
    EXPECT_EQ(*back.part.notes[0], *richPattern().part.notes[0]);
    EXPECT_EQ(back.xf->undo[0].t, 5);
    EXPECT_FALSE(back.xf->undo[1].hasDir);
    EXPECT_EQ(back.xf->dumps[1]->divVel, (std::map<int, double>{{0, 0.5}, {15, 0.25}}));
    EXPECT_EQ(back.chaos->vars[2]->key, R"([{"a":1},9])");
    // drawCount is not in the text, so the read copy keeps the default sequence's 0.
    EXPECT_EQ(back.drawCount, 0);

    const std::string def = writeText(*makeDefaultSequence(5));
    EXPECT_EQ(writeText(readText(def, 0)), def);
}

TEST(PatternJson, DirectionAndProbAreNeverReadBack)
{
    Pattern p = richPattern();
    // Direction, prob and div 1 are written, but the reader gives back 3, 100 and 0, whatever the
    // file holds.
    p.direction = 0;
    p.xf->prob = 40;
    p.xf->div = 1;
    p.xf->orig->prob = 40;
    p.xf->orig->dir = 0;
    const Pattern back = readText(writeText(p));
    EXPECT_EQ(back.direction, 3);
    EXPECT_EQ(back.xf->prob, 100);
    EXPECT_EQ(back.xf->div, 0);
    EXPECT_EQ(back.xf->orig->prob, 100);
    EXPECT_EQ(back.xf->orig->dir, 3);
    EXPECT_TRUE(back.xf->orig->hasDir);
    EXPECT_EQ(back.xf->density, 80);
    EXPECT_EQ(back.xf->seed, 17);
}

TEST(PatternJson, ReaderKeepsWhatTheFileDoesNotName)
{
    Pattern target = richPattern();
    target.drawCount = 9;
    auto cache = std::make_shared<DivView>();
    target.divView = cache;
    // Reading an empty object resets the window, automation, lens, variation state and filled
    // flag, and leaves next, step lengths, part, drums, drawCount and divView as they were.
    ASSERT_TRUE(fromJson(parsed("{}"), target));
    // Read with defaults.
    EXPECT_EQ(target.start, 1);
    EXPECT_EQ(target.length, 16);
    EXPECT_EQ(target.loop, 0);
    EXPECT_FALSE(target.hasAutomation);
    EXPECT_TRUE(target.automation.empty());
    EXPECT_FALSE(target.xf);
    EXPECT_FALSE(target.chaos);
    EXPECT_FALSE(target.tv8Filled);
    // Left as they were.
    EXPECT_EQ(target.next, 7);
    EXPECT_EQ(target.stepLength[0], 12);
    EXPECT_EQ(target.part.gateLength, 18);
    EXPECT_TRUE(target.part.usesNotes);
    EXPECT_EQ(target.part.notes.size(), 2u);
    EXPECT_TRUE(target.drums[0]->pattern[0]);
    EXPECT_EQ(target.drawCount, 9);
    EXPECT_EQ(target.divView, cache);

    Pattern untouched = richPattern();
    // Any non-object document returns false and leaves the pattern unchanged, checked through its
    // written text.
    for (const char* text : {"null", "[]", "3", "\"p\""})
        EXPECT_FALSE(fromJson(parsed(text), untouched)) << text;
    EXPECT_EQ(writeText(untouched), writeText(richPattern()));
}

TEST(PatternJson, ArrayElementsOfEveryKind)
{
    Pattern p;
    p.part.steps.fill(100);
    p.part.accents.fill(true);
    p.part.velocities.fill(0.5);
    // Steps keep the old value for null and strings and read true as 1. Accents read null and
    // strings as false, and velocities read false as 0. Velocity index 15 takes the file's
    // sixteenth element, 12, and later elements are ignored.
    ASSERT_TRUE(fromJson(parsed(R"({"part":{"steps":[7,null,"x",true],"accents":[1,null,"x",0],)"
                                R"("velocities":[false,[],0.25,{},1,2,3,4,5,6,7,8,9,10,11,12,13,14]}})"),
                         p));
    EXPECT_EQ(p.part.steps[0], 7);
    EXPECT_EQ(p.part.steps[1], 100);
    EXPECT_EQ(p.part.steps[2], 100);
    EXPECT_EQ(p.part.steps[3], 1);
    for (int i = 4; i < 16; ++i)
        EXPECT_EQ(p.part.steps[i], 100);
    EXPECT_TRUE(p.part.accents[0]);
    EXPECT_FALSE(p.part.accents[1]);
    EXPECT_FALSE(p.part.accents[2]);
    EXPECT_FALSE(p.part.accents[3]);
    for (int i = 4; i < 16; ++i)
        EXPECT_TRUE(p.part.accents[i]);
    EXPECT_EQ(p.part.velocities[0], 0);
    EXPECT_EQ(p.part.velocities[1], 0.5);
    EXPECT_EQ(p.part.velocities[2], 0.25);
    EXPECT_EQ(p.part.velocities[3], 0.5);
    EXPECT_EQ(p.part.velocities[15], 12); // elements past the 16th are ignored

    // NaN counts as a hit.
    ASSERT_TRUE(fromJson(parsed(R"({"part":{"slides":[NaN,0]}})"), p));
    EXPECT_TRUE(p.part.slides[0]);
    EXPECT_FALSE(p.part.slides[1]);
}

TEST(PatternJson, NoteListMember)
{
    struct Case {
        const char* part;
        bool usesNotes;
        std::size_t count;
    };
    // Whenever part is an object, the note list is rebuilt: without an array of notes it is
    // emptied and usesNotes cleared, and array elements that are not objects are dropped, leaving
    // 2 of 4.
    const Case cases[] = {
        {R"({"steps":[]})", false, 0},
        {R"({"notes":[]})", true, 0},
        {R"({"notes":5})", false, 0},
        {R"({"notes":[{"p":60},3,null,{"s":2}]})", true, 2},
    };
    for (const auto& k : cases) {
        Pattern p = richPattern(); // holds two notes before reading
        ASSERT_TRUE(fromJson(parsed(std::string(R"({"part":)") + k.part + "}"), p));
        EXPECT_EQ(p.part.usesNotes, k.usesNotes) << k.part;
        EXPECT_EQ(p.part.notes.size(), k.count) << k.part;
    }
    Pattern p;
    ASSERT_TRUE(fromJson(parsed(R"({"part":{"notes":[{"p":60},{"s":2}]}})"), p));
    // A note naming only s takes the other defaults, so p is 0.
    EXPECT_EQ(*p.part.notes[1], mk(2, 0));
    // Not an object: the part stays as it was.
    Pattern q = richPattern();
    ASSERT_TRUE(fromJson(parsed(R"({"part":[1,2]})"), q));
    EXPECT_EQ(q.part.notes.size(), 2u);
    EXPECT_EQ(q.part.gateLength, 18);
    EXPECT_EQ(compact(*toJson(p.part).get("notes")), R"([{"s":0,"l":1,"p":60,"v":1},{"s":2,"l":1,"p":0,"v":1}])");
}

TEST(PatternJson, DrumLanes)
{
    Pattern p;
    ensureDrumLane(p.drums, 2).pattern[5] = true;  // not named by the file: kept
    ensureDrumLane(p.drums, 0).pattern[9] = true;  // replaced
    ensureDrumLane(p.drums, 1).velocity[0] = 0.1;  // replaced by a non-object member
    // Names match exactly, so "bd" and "BDX" are ignored. A named lane is rebuilt from defaults,
    // so lane 0 loses step 9. A non-object member gives a fresh default lane, and "x" as a
    // velocity reads as 1.
    ASSERT_TRUE(fromJson(parsed(R"({"drums":{"bd":{"pattern":[true,true]},"BD":{"pattern":[true]},)"
                                R"("SD":7,"BDX":{"pattern":[true]},"CY":{"velocity":[0.5,"x"]}}})"),
                         p));
    ASSERT_TRUE(p.drums[0]);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(p.drums[0]->pattern[i], i == 0) << i;
        EXPECT_EQ(p.drums[0]->velocity[i], 1.0);
        EXPECT_FALSE(p.drums[1]->pattern[i]);
        EXPECT_EQ(p.drums[1]->velocity[i], 1.0);
    }
    EXPECT_TRUE(p.drums[2]->pattern[5]);
    EXPECT_EQ(p.drums[9]->velocity[0], 0.5);
    EXPECT_EQ(p.drums[9]->velocity[1], 1.0);
    // Lanes not named and not set before are never created.
    for (int i : {3, 4, 5, 6, 7, 8, 10})
        EXPECT_FALSE(p.drums[i]) << i;

    // "drums" not an object: every lane keeps its state.
    ASSERT_TRUE(fromJson(parsed(R"({"drums":[1]})"), p));
    EXPECT_TRUE(p.drums[2]->pattern[5]);
}

TEST(PatternJson, AutomationLanes)
{
    // With no automation member, hasAutomation stays false and nothing is written until a lane is
    // made.
    Pattern p = readText(R"({"start":1})");
    EXPECT_FALSE(p.hasAutomation);
    EXPECT_EQ(toJson(p, false).get("automation"), nullptr);
    p.ensureAutoLane("x");
    EXPECT_NE(toJson(p, false).get("automation"), nullptr);

    Pattern e = readText(R"({"automation":{}})");
    EXPECT_TRUE(e.hasAutomation);
    EXPECT_EQ(compact(*toJson(e, false).get("automation")), "{}");

    // Points keep only numbers. A lane that is not an object gets an empty extra, and points given
    // as an object leave every point empty. Lanes keep file order.
    Pattern a = readText(R"({"automation":{"k":{"points":[0.5,null,"x",true,7],"mode":"hold"},"j":5,)"
                         R"("m":{"points":{"0":1}}}})");
    ASSERT_EQ(a.automation.size(), 3u);
    const AutoLaneData& k = a.automation[0].second;
    EXPECT_EQ(k.points[0], 0.5);
    EXPECT_FALSE(k.points[1]);
    EXPECT_FALSE(k.points[2]);
    EXPECT_FALSE(k.points[3]);
    EXPECT_EQ(k.points[4], 7);
    EXPECT_EQ(compact(k.extra), R"({"mode":"hold"})");
    EXPECT_EQ(a.automation[1].first, "j");
    EXPECT_EQ(compact(a.automation[1].second.extra), "{}");
    EXPECT_EQ(compact(a.automation[2].second.extra), "{}");
    // The other member comes first when written back, then the points.
    EXPECT_EQ(compact(*toJson(a, false).get("automation")->get("k")),
              R"({"mode":"hold","points":[0.5,null,null,null,7,null,null,null,null,null,null,null,null,null,null,null]})");

    Pattern n = readText(R"({"automation":[1]})");
    EXPECT_FALSE(n.hasAutomation);
}

TEST(PatternJson, LensSnapshotsAndMemories)
{
    // The document mixes good entries with bad ones: prob and a non-number div are ignored, and
    // undo entries that are not objects are dropped, leaving 2. Of eight memories only six are
    // read, and a null stays empty.
    const std::string snap = R"({"seed":3})";
    std::string dumps = "[";
    for (int i = 0; i < 8; ++i)
        dumps += (i ? "," : "") + std::string(i == 2 ? "null" : R"({"seed":)" + std::to_string(i) + "}");
    dumps += "]";
    const Pattern p = readText(R"({"xf":{"prob":5,"div":"x","undo":[)" + snap + R"(,7,null,)" + snap +
                               R"(],"orig":[1],"dumps":)" + dumps + R"(,"pending":)" + snap + "}}");
    ASSERT_TRUE(p.xf);
    EXPECT_EQ(p.xf->prob, 100);
    EXPECT_EQ(p.xf->div, 0);
    EXPECT_EQ(p.xf->undo.size(), 2u);
    EXPECT_FALSE(p.xf->orig);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(p.xf->dumps[i].has_value(), i != 2) << i;
        if (i != 2) {
            EXPECT_EQ(p.xf->dumps[i]->seed, i);
        }
    }
    ASSERT_TRUE(p.xf->pending);
    EXPECT_EQ(p.xf->pending->seed, 3);

    // The lens and the variation state are replaced, not merged.
    Pattern q = richPattern();
    // An object for xf or chaos replaces the old state with defaults plus the file's members. A
    // non-object removes it.
    ASSERT_TRUE(fromJson(parsed(R"({"xf":{},"chaos":{}})"), q));
    EXPECT_TRUE(q.xf->undo.empty());
    EXPECT_EQ(q.xf->seed, 1);
    EXPECT_EQ(q.chaos->seed, 1);
    EXPECT_FALSE(q.chaos->vars[2]);
    ASSERT_TRUE(fromJson(parsed(R"({"xf":5,"chaos":[]})"), q));
    EXPECT_FALSE(q.xf);
    EXPECT_FALSE(q.chaos);
}

// File numbers that would later index the song out of range or divide by zero.
TEST(PatternJson, WindowAndTimingNumbersAreMadeSafe)
{
    struct Case {
        const char* member;
        const char* value;
        double want;
    };
    // Each number is truncated and clamped. start ranges 1 to 16 and loop 0 to 15, while NaN,
    // non-numbers and values below range give the low end. length gives 16 for 0, NaN or above 16,
    // but 1 for -1. next outside 1 to 16 gives 4, e.g. 16.99 becomes 16 and 17 gives 4.
    const Case cases[] = {
        {"start", "0", 1},        {"start", "2.7", 2},     {"start", "-3", 1},     {"start", "1e300", 16},
        {"start", "17", 16},      {"start", "NaN", 1},     {"start", "-Infinity", 1}, {"start", "\"5\"", 1},
        {"start", "0.5", 1},      {"length", "0", 16},     {"length", "3", 3},     {"length", "99", 16},
        {"length", "NaN", 16},    {"length", "-1", 1},     {"loop", "-2", 0},      {"loop", "3.9", 3},
        {"loop", "40", 15},       {"loop", "NaN", 0},      {"loop", "1e300", 15},  {"next", "9", 9},
        {"next", "0", 4},         {"next", "17", 4},       {"next", "2.5", 2},     {"next", "NaN", 4},
        {"next", "1e300", 4},     {"next", "-1e300", 4},   {"next", "true", 4},    {"next", "16.99", 16},
    };
    for (const auto& k : cases) {
        const Pattern p = readText(std::string("{\"") + k.member + "\":" + k.value + "}");
        const double got = std::string(k.member) == "start"    ? p.start
                           : std::string(k.member) == "length" ? p.length
                           : std::string(k.member) == "loop"   ? p.loop
                                                               : p.next;
        EXPECT_EQ(got, k.want) << k.member << " " << k.value;
    }

    // Negative and non-finite step lengths become 0; any finite non-negative value, even 1e300, is
    // kept.
    const Pattern s = readText(R"({"stepLength":[-1,NaN,Infinity,5.5,1e300,0]})");
    EXPECT_EQ(s.stepLength[0], 0);
    EXPECT_EQ(s.stepLength[1], 0);
    EXPECT_EQ(s.stepLength[2], 0);
    EXPECT_EQ(s.stepLength[3], 5.5);
    EXPECT_EQ(s.stepLength[4], 1e300);

    const std::pair<const char*, double> gates[] = {
        {"0", 6}, {"-2", 6}, {"NaN", 6}, {"Infinity", 6}, {"0.5", 0.5}, {"24", 24}};
    for (const auto& [text, want] : gates)
        EXPECT_EQ(readText(std::string(R"({"part":{"gateLength":)") + text + "}}").part.gateLength, want) << text;
}

// Every node of a full pattern replaced in turn by a value of every kind: the
// reader must neither throw nor crash, and must accept any object.
void forEachNode(Value& v, const std::function<void(Value&)>& fn)
{
    // Visits a node before its children in a fixed order, so a running index names the same node
    // in every fresh copy of the document.
    fn(v);
    if (v.kind == Kind::Array)
        for (Value& e : v.arr)
            forEachNode(e, fn);
    if (v.kind == Kind::Object)
        for (auto& m : v.obj)
            forEachNode(m.second, fn);
}

std::vector<Value> junkValues()
{
    std::vector<Value> out;
    // One value of each JSON kind, edge numbers, and an object whose member names match pattern
    // members with wrong kinds.
    for (const char* text : {"null", "true", "false", "0", "-1", "17", "0.5", "1e300", "-1e300", "NaN", "Infinity",
                             "\"x\"", "\"\"", "[]", "[null,true,\"s\",{},[],NaN,-5]", "{}",
                             R"({"a":1,"points":"x","pattern":{},"s":"x"})"})
        out.push_back(parsed(text));
    return out;
}

TEST(PatternJson, ReaderSurvivesEveryKindInEveryMember)
{
    const Value full = toJson(richPattern(), false);
    Value probe = full;
    std::size_t nodes = 0;
    forEachNode(probe, [&](Value&) { ++nodes; });
    // More than 300 nodes shows the full pattern gives the sweep enough to work on.
    ASSERT_GT(nodes, 300u);
    const std::vector<Value> junk = junkValues();
    for (std::size_t target = 0; target < nodes; ++target)
        for (const Value& j : junk) {
            Value doc = full;
            std::size_t at = 0;
            forEachNode(doc, [&](Value& node) {
                if (at++ == target)
                    node = j;
            });
            Pattern p = *makeDefaultSequence(0);
            const bool ok = fromJson(doc, p);
            // Only node 0, the root, can make the document a non-object, and only then may the
            // reader refuse it.
            ASSERT_EQ(ok, doc.kind == Kind::Object) << target;
            // What was read can be written and read again.
            Pattern again = *makeDefaultSequence(0);
            // Whatever was read must write out text the reader accepts again.
            ASSERT_TRUE(fromJson(parsed(compact(toJson(p, false))), again));
        }
}

} // namespace
