/*
 * Tests how a Segment is written to and read from JSON with tv8::seq::toJson and fromJson. Output
 * is compared as compact text. sentinel fills fields with values that differ from the defaults, so
 * a rejected read can be shown to leave the segment untouched. The cases cover which at and kind
 * values are accepted, how src and the overrides are read, and the vary recipe: its round trip,
 * its lenient reading of bad members, and its equality. The last test checks that fromJson
 * survives any JSON value placed at any node of a full segment.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "JsonTestUtil.h"
#include "model/PatternJson.h"
#include "model/Segment.h"

using tv8::json::Kind;
using tv8::json::Value;
using tv8::seq::Segment;
using tv8::seq::Vary;
using tv8::testutil::compact;
using tv8::testutil::parsed;

namespace {

std::string write(const Segment& s) { return compact(tv8::seq::toJson(s)); }

// A default Segment writes only at 1 and kind plain, so each field set here shows up in the
// written text if a failed read changes it.
Segment sentinel()
{
    Segment s;
    s.at = 9;
    s.kind = "playback";
    s.src = 4;
    s.seed = 1;
    s.vary = Vary{};
    return s;
}

TEST(SegmentJson, AcceptsOnlyKnownKindsAndPositions)
{
    struct Case {
        const char* text;
        // An accepted at is truncated (16.9 gives 16) and must fall within 1..16. 0 is never
        // accepted, so it can stand for "rejected".
        int at; // 0 = rejected
    };
    const Case cases[] = {
        {R"({"at":16.9,"kind":"plain"})", 16},
        {R"({"at":1,"kind":"playback"})", 1},
        {R"({"at":17,"kind":"plain"})", 0},
        {R"({"at":0.5,"kind":"plain"})", 0},
        {R"({"at":-0.5,"kind":"plain"})", 0},
        {R"({"at":1e300,"kind":"plain"})", 0},
        {R"({"at":NaN,"kind":"plain"})", 0},
        {R"({"at":"3","kind":"plain"})", 0},
        {R"({"kind":"plain"})", 0},
        {R"({"at":3,"kind":"Plain"})", 0},
        {R"({"at":3,"kind":"random"})", 0},
        {R"({"at":3,"kind":1})", 0},
        {R"({"at":3})", 0},
        {R"([3,"plain"])", 0},
        {R"(null)", 0},
    };
    for (const auto& k : cases) {
        Segment s = sentinel();
        const std::string before = write(s);
        const bool ok = tv8::seq::fromJson(parsed(k.text), s);
        EXPECT_EQ(ok, k.at != 0) << k.text;
        if (ok) {
            EXPECT_EQ(s.at, k.at) << k.text;
        } else {
            // A rejected document must leave every field exactly as it was, compared through the
            // written text.
            EXPECT_EQ(write(s), before) << k.text;
        }
    }
}

TEST(SegmentJson, SourceAndOverrides)
{
    // Each src here still lets the segment read successfully. Values outside 0..16 and non-numbers
    // become 0, and fractions are truncated, so 16.5 gives 16.
    const std::pair<const char*, int> srcs[] = {
        {"17", 0}, {"-2", 0}, {"16", 16}, {"16.5", 16}, {"-0.5", 0}, {"5", 5}, {"\"5\"", 0}, {"1e300", 0}, {"NaN", 0}};
    for (const auto& [text, want] : srcs) {
        Segment s = sentinel();
        ASSERT_TRUE(tv8::seq::fromJson(parsed(std::string(R"({"at":3,"kind":"playback","src":)") + text + "}"), s));
        EXPECT_EQ(s.src, want) << text;
    }

    Segment s;
    s.at = 5;
    s.kind = "playback";
    s.src = 2;
    s.seed = 7;
    s.prob = 50;
    s.dir = 0;
    EXPECT_EQ(write(s), R"({"at":5,"kind":"playback","src":2,"seed":7,"prob":50,"dir":0})");
    Segment back = sentinel();
    ASSERT_TRUE(tv8::seq::fromJson(parsed(write(s)), back));
    EXPECT_EQ(back.at, 5);
    EXPECT_EQ(back.kind, "playback");
    EXPECT_EQ(back.src, 2);
    // Members missing from the text are cleared rather than kept from the sentinel's seed 1 and
    // vary.
    EXPECT_FALSE(back.seed);
    EXPECT_FALSE(back.prob);
    EXPECT_FALSE(back.dir);
    EXPECT_FALSE(back.vary); // replaced as a whole
    // A default segment writes no src and no overrides.
    EXPECT_EQ(write(Segment{}), R"({"at":1,"kind":"plain"})");
}

TEST(SegmentJson, Recipe)
{
    Segment s;
    s.at = 2;
    s.vary = Vary{};
    // Even an empty recipe writes its whole set together with seed 1.
    EXPECT_EQ(write(s), R"({"at":2,"kind":"plain","vary":{"set":)" + compact(tv8::model::toJson(tv8::model::ChaosSet{})) +
                            R"(,"seed":1}})");

    s.vary->walk = true;
    s.vary->seed = 99;
    s.vary->set.groups[2] = true;
    s.vary->set.algo[2] = "echo";
    s.vary->energy = {0, 0.5, -1};
    s.vary->groove = {0.25};
    const std::string text = write(s);
    Segment back;
    ASSERT_TRUE(tv8::seq::fromJson(parsed(text), back));
    // Writing the segment that was read back must give the same text, so nothing is lost or
    // reordered on the round trip.
    EXPECT_EQ(write(back), text);
    ASSERT_TRUE(back.vary);
    EXPECT_TRUE(*back.vary == *s.vary);

    struct Case {
        const char* vary;
        std::vector<double> energy;
        double seed;
        bool walk;
        double amount;
    };
    // Bad members never reject the segment. Energy entries are clamped to [-1, 1], and
    // non-numbers, NaN and null become 0. An energy, seed, walk or set of the wrong type falls
    // back to the defaults (seed 1, walk false, amount 50), while a set object still supplies its
    // amount.
    const Case cases[] = {
        {R"({"energy":[2,-3,"x",0.25,NaN,null]})", {1, -1, 0, 0.25, 0, 0}, 1, false, 50},
        {R"({"energy":{},"seed":"5","walk":1,"set":[1]})", {}, 1, false, 50},
        {R"({"seed":-4,"walk":true,"set":{"amount":10}})", {}, -4, true, 10},
    };
    for (const auto& k : cases) {
        Segment r;
        ASSERT_TRUE(tv8::seq::fromJson(parsed(std::string(R"({"at":1,"kind":"plain","vary":)") + k.vary + "}"), r));
        ASSERT_TRUE(r.vary) << k.vary;
        EXPECT_EQ(r.vary->energy, k.energy) << k.vary;
        EXPECT_TRUE(r.vary->groove.empty());
        EXPECT_EQ(r.vary->seed, k.seed) << k.vary;
        EXPECT_EQ(r.vary->walk, k.walk) << k.vary;
        EXPECT_EQ(r.vary->set.amount, k.amount) << k.vary;
    }
    Segment none;
    // A vary that is not an object leaves no recipe, yet the segment itself is accepted.
    ASSERT_TRUE(tv8::seq::fromJson(parsed(R"({"at":1,"kind":"plain","vary":[{}]})"), none));
    EXPECT_FALSE(none.vary);
}

TEST(SegmentJson, RecipeEquality)
{
    const Vary base = [] {
        Vary v;
        v.energy = {0.5};
        v.groove = {0.25, 0};
        return v;
    }();
    // Each change touches a single member, so equality must compare every one of them in both
    // directions.
    const std::function<void(Vary&)> changes[] = {
        [](Vary& v) { v.set.algo[2] = "echo"; },
        [](Vary& v) { v.groove.push_back(0); },
        [](Vary& v) { v.seed = 2; },
        [](Vary& v) { v.walk = true; },
        [](Vary& v) { v.energy[0] = 0.4; },
        [](Vary& v) { v.set.groups[0] = true; },
        [](Vary& v) { v.set.amount = 49; },
        [](Vary& v) { v.set.keep[3] = true; },
        [](Vary& v) { v.set.listen = false; },
    };
    EXPECT_TRUE(base == Vary(base));
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        Vary other = base;
        changes[i](other);
        EXPECT_FALSE(base == other) << i;
        EXPECT_FALSE(other == base) << i;
    }
    Vary nan = base;
    nan.seed = std::numeric_limits<double>::quiet_NaN();
    // A NaN seed makes a Vary unequal to itself, so seeds are compared as doubles.
    EXPECT_FALSE(nan == nan);
}

TEST(SegmentJson, ReaderSurvivesEveryKindInEveryMember)
{
    Segment s;
    s.at = 4;
    s.kind = "playback";
    s.src = 3;
    s.seed = 2;
    s.vary = Vary{};
    s.vary->energy = {0.5, 1};
    s.vary->groove = {-0.5};
    s.vary->walk = true;
    const Value full = tv8::seq::toJson(s);
    std::vector<Value*> nodes;
    // Records a pointer to every node of the tree, root first, then array elements and object
    // members depth first.
    std::function<void(Value&)> collect = [&](Value& v) {
        nodes.push_back(&v);
        for (Value& e : v.arr)
            collect(e);
        for (auto& m : v.obj)
            collect(m.second);
    };
    for (const char* junk : {"null", "true", "0", "-1", "17", "1e300", "NaN", "-Infinity", "\"plain\"", "[]",
                             "[null,{},[1]]", "{}", R"({"at":1,"kind":"plain"})"}) {
        const Value j = parsed(junk);
        Value probe = full;
        nodes.clear();
        collect(probe);
        // probe only supplies the node count. Each target gets a fresh copy, and collect runs
        // again on that copy so the pointers address doc rather than probe.
        for (std::size_t target = 0; target < nodes.size(); ++target) {
            Value doc = full;
            nodes.clear();
            collect(doc);
            *nodes[target] = j;
            Segment out;
            tv8::seq::fromJson(doc, out); // must not throw or crash
            Segment again;
            // Whatever fromJson made of the damaged document must still write JSON that fromJson
            // accepts.
            EXPECT_TRUE(tv8::seq::fromJson(parsed(write(out)), again)) << junk;
        }
    }
}

} // namespace
