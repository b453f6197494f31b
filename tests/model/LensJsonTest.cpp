/*
 * Checks the JSON mapping in model/PatternJson.h for the lens snapshot XfSnap, the variation
 * settings ChaosSet and the variation state ChaosState, which nests a ChaosSet, four stored
 * variation slots, undo lists and a result. Writer cases pin the exact member order and which
 * members are left out. Reader cases show what a member of the wrong kind or a missing member
 * turns into, and that a non-object top level makes fromJson return false with the target
 * untouched. Round trips through compact text check that the two directions agree.
 */
#include <gtest/gtest.h>

#include "JsonTestUtil.h"
#include "model/PatternJson.h"

using namespace tv8::model;
using tv8::json::Value;
using tv8::testutil::compact;
using tv8::testutil::keysOf;
using tv8::testutil::parsed;

namespace {

// Other note fields keep their defaults, which the writer shows as "l":1 and "v":1.
Note mk(double s, double p)
{
    Note n;
    n.s = s;
    n.p = p;
    return n;
}

// Starts with one note and a t of 1, so the test can see the reader drop both when the text lacks
// them.
XfSnap readSnap(const std::string& text)
{
    XfSnap s;
    s.notes = {mk(9, 9)};
    s.t = 1;
    EXPECT_TRUE(fromJson(parsed(text), s));
    return s;
}

TEST(SnapshotJson, WriterMembers)
{
    XfSnap s;
    EXPECT_EQ(compact(toJson(s)), R"({"notes":[],"density":100,"prob":100,"seed":1,"dir":3})");
    s.notes = {mk(1, 60)};
    s.div = 4;
    s.divVel = {{7, 0.5}, {2, 1}};
    s.dir = 0;
    s.t = 12;
    EXPECT_EQ(compact(toJson(s)), R"({"notes":[{"s":1,"l":1,"p":60,"v":1}],"density":100,"prob":100,"seed":1,)"
                                  R"("div":4,"divVel":[[2,1],[7,0.5]],"dir":0,"t":12})");
    s.hasDir = false;
    s.t.reset();
    s.div = 1;
    s.divVel.clear();
    // Without hasDir, and with div 1, an empty divVel and no t, only the four members that are
    // always written remain.
    EXPECT_EQ(keysOf(toJson(s)), (std::vector<std::string>{"notes", "density", "prob", "seed"}));
}

TEST(SnapshotJson, ReaderRules)
{
    XfSnap s;
    s.prob = 40;
    s.dir = 0;
    s.div = 4;
    s.density = 30;
    s.seed = 8;
    const XfSnap back = readSnap(compact(toJson(s)));
    // prob reads back as 100 though 40 was set, and dir as 3 with hasDir true though 0 was
    // written.
    EXPECT_EQ(back.prob, 100);
    EXPECT_TRUE(back.hasDir);
    EXPECT_EQ(back.dir, 3);
    EXPECT_EQ(back.div, 4);
    EXPECT_EQ(back.density, 30);
    EXPECT_EQ(back.seed, 8);
    EXPECT_TRUE(back.notes.empty()); // the earlier notes are gone
    EXPECT_FALSE(back.t);

    // Only a number under "dir" sets hasDir, and in each case here dir reads as 3.
    const std::pair<const char*, bool> dirs[] = {
        {R"({})", false}, {R"({"dir":"0"})", false}, {R"({"dir":null})", false}, {R"({"dir":2})", true}};
    for (const auto& [text, hasDir] : dirs) {
        const XfSnap r = readSnap(text);
        EXPECT_EQ(r.hasDir, hasDir) << text;
        EXPECT_EQ(r.dir, 3) << text;
    }
    for (double div : {0.0, 1.0}) {
        XfSnap d;
        d.div = div;
        // Whether div was 0 or 1 when written, it reads back as 0.
        EXPECT_EQ(readSnap(compact(toJson(d))).div, 0);
    }
    EXPECT_EQ(readSnap(R"({"t":"5"})").t, std::nullopt);
    EXPECT_EQ(readSnap(R"({"t":5})").t, 5);
    // The null element is dropped, leaving two notes; a density or seed of the wrong kind falls
    // back to 100 or 1.
    EXPECT_EQ(readSnap(R"({"notes":[{"p":1},null,{"p":2}],"density":"x","seed":[]})").notes.size(), 2u);
    EXPECT_EQ(readSnap(R"({"density":"x","seed":[]})").density, 100);
    EXPECT_EQ(readSnap(R"({"density":"x","seed":[]})").seed, 1);

    XfSnap untouched;
    untouched.seed = 5;
    EXPECT_FALSE(fromJson(parsed("[1]"), untouched));
    EXPECT_EQ(untouched.seed, 5);
}

TEST(SnapshotJson, DivisionVelocities)
{
    // An entry counts only as exactly two numbers with a slot from 0 to below 16; a fractional
    // slot truncates (3.9 to 3, 15.99 to 15), and a later entry for a slot wins, so 0.5 becomes
    // 0.7. -0.5, -1, 16, NaN and 1e300 are dropped, and an object gives no entries.
    const std::pair<const char*, std::map<int, double>> cases[] = {
        {R"([[3,0.5],[3.9,0.7],[16,1],[-1,1],[2],"x"])", {{3, 0.7}}},
        {R"([[0,0.1],[15.99,0.2],[-0.5,1],[1,"x"],["1",1],[1,2,3],[NaN,1],[1e300,1]])", {{0, 0.1}, {15, 0.2}}},
        {R"({"3":0.5})", {}},
    };
    for (const auto& [text, want] : cases) {
        const XfSnap s = readSnap(std::string(R"({"divVel":)") + text + "}");
        ASSERT_EQ(s.divVel.size(), want.size()) << text;
        for (const auto& [slot, vel] : want)
            EXPECT_EQ(s.divVel.at(slot), vel) << text;
    }
}

TEST(SettingsJson, WriterAndDefaults)
{
    ChaosSet set;
    EXPECT_EQ(compact(toJson(set)), R"({"groups":{"rhythm":false,"melody":false,"motif":false},)"
                                    R"("algo":{"rhythm":"auto","melody":"auto","motif":"auto"},"amount":50,)"
                                    R"("keep":{"pitch":false,"contour":false,"range":false,"ends":false}})");
    // listen is left out while true and written last once false.
    set.listen = false;
    EXPECT_EQ(keysOf(toJson(set)).back(), "listen");
    EXPECT_EQ(compact(*toJson(set).get("listen")), "false");

    // {} through the reader: every default, whatever the record held.
    ChaosSet full;
    full.groups = {true, true, true};
    full.algo = {"a", "b", "c"};
    full.amount = 3;
    full.keep = {true, true, true, true};
    full.listen = false;
    ChaosSet read = full;
    ASSERT_TRUE(fromJson(parsed("{}"), read));
    EXPECT_EQ(compact(toJson(read)), compact(toJson(ChaosSet{})));

    // {} filled into an existing record (the variation state's settings): only amount changes.
    ChaosState st;
    st.set = full;
    ASSERT_TRUE(fromJson(parsed(R"({"set":{}})"), st));
    ChaosSet want = full;
    want.amount = 50;
    EXPECT_EQ(compact(toJson(st.set)), compact(toJson(want)));

    EXPECT_FALSE(fromJson(parsed("7"), full));
    EXPECT_EQ(full.amount, 3);
}

TEST(SettingsJson, ReaderMemberKinds)
{
    struct Case {
        const char* text;
        std::array<bool, 3> groups;
        std::array<std::string, 3> algo;
        double amount;
        std::array<bool, 4> keep;
        bool listen;
    };
    // A member counts only in its expected kind: 1 is no group flag, 7 no algo name, "9" no amount
    // and "yes" no keep flag, and a whole group given as an array or string keeps its defaults.
    // listen stays true when absent or true, but 0 makes it false; amount takes 0 and 12.5 as
    // given.
    const Case cases[] = {
        {R"({"groups":{"rhythm":1,"melody":true}})", {false, true, false}, {"auto", "auto", "auto"}, 50,
         {false, false, false, false}, true},
        {R"({"algo":{"melody":7,"motif":"echo"},"amount":"9"})", {false, false, false}, {"auto", "auto", "echo"},
         50, {false, false, false, false}, true},
        {R"({"groups":[true,true],"algo":"swap","keep":{"ends":true,"pitch":"yes"},"amount":0,"listen":0})",
         {false, false, false}, {"auto", "auto", "auto"}, 0, {false, false, false, true}, false},
        {R"({"listen":true,"keep":[true],"amount":12.5})", {false, false, false}, {"auto", "auto", "auto"}, 12.5,
         {false, false, false, false}, true},
    };
    for (const auto& k : cases) {
        ChaosSet s;
        ASSERT_TRUE(fromJson(parsed(k.text), s));
        EXPECT_EQ(s.groups, k.groups) << k.text;
        EXPECT_EQ(s.algo, k.algo) << k.text;
        EXPECT_EQ(s.amount, k.amount) << k.text;
        EXPECT_EQ(s.keep, k.keep) << k.text;
        EXPECT_EQ(s.listen, k.listen) << k.text;
    }
}

// Every written member differs from a fresh state's, including an out that is present but empty,
// two stored variations and a result with an error.
ChaosState richState()
{
    ChaosState st;
    st.base = {mk(0, 60), mk(1, 62)};
    st.committed = {mk(2, 64)};
    st.out = std::vector<Note>{};
    st.live = true;
    st.set.groups[1] = true;
    st.set.algo[0] = "swap";
    st.set.amount = 80;
    st.seed = 321;
    st.vars[0] = ChaosVar{};
    st.vars[3] = ChaosVar{st.set, 5, "[{},5]"};
    st.undo = {{}, {mk(3, 3)}};
    st.res = ChaosRes{};
    st.res->hasError = true;
    st.res->error = "Too few notes here for TWIST IT (it needs at least 3).";
    return st;
}

TEST(VariationStateJson, WriterMembersAndRoundTrip)
{
    const ChaosState empty;
    // A fresh state writes out and res as null and vars as four nulls, one per slot.
    EXPECT_EQ(compact(toJson(empty)),
              R"({"base":[],"committed":[],"out":null,"live":false,"set":)" + compact(toJson(ChaosSet{})) +
                  R"(,"seed":1,"vars":[null,null,null,null],"undo":[],"res":null})");

    const std::string text = compact(toJson(richState()));
    ChaosState back;
    ASSERT_TRUE(fromJson(parsed(text), back));
    // Equal text after the round trip needs the empty out to stay present rather than null.
    EXPECT_EQ(compact(toJson(back)), text);
    ASSERT_TRUE(back.out);
    EXPECT_TRUE(back.out->empty());
    EXPECT_EQ(back.vars[3]->key, "[{},5]");
    EXPECT_EQ(back.vars[3]->set.amount, 80);
    EXPECT_FALSE(back.vars[1]);
    EXPECT_EQ(back.undo.size(), 2u);
    EXPECT_TRUE(back.res->hasError);
    EXPECT_FALSE(back.res->hasNotes);

    ChaosState only2;
    only2.vars[2] = ChaosVar{};
    const Value vars = *toJson(only2).get("vars");
    EXPECT_EQ(compact(vars), R"([null,null,{"set":)" + compact(toJson(ChaosSet{})) + R"(,"seed":1,"key":""},null])");
}

TEST(VariationStateJson, StoredVariationSlots)
{
    const std::string var = R"({"seed":7,"key":"k"})";
    {
        ChaosState st;
        // Array elements map to slots by index.
        ASSERT_TRUE(fromJson(parsed(R"({"vars":[null,null,)" + var + "]}"), st));
        EXPECT_FALSE(st.vars[0]);
        EXPECT_FALSE(st.vars[1]);
        ASSERT_TRUE(st.vars[2]);
        EXPECT_EQ(st.vars[2]->seed, 7);
        EXPECT_FALSE(st.vars[3]);
    }
    {
        // Elements that are not objects, and slots past the array, keep what they held.
        ChaosState st = richState();
        ASSERT_TRUE(fromJson(parsed(R"({"vars":[3,)" + var + "]}"), st));
        ASSERT_TRUE(st.vars[0]);
        EXPECT_EQ(st.vars[0]->key, "");
        EXPECT_EQ(st.vars[1]->key, "k");
        EXPECT_EQ(st.vars[3]->key, "[{},5]");
    }
    {
        std::string six = "[";
        for (int i = 0; i < 6; ++i)
            six += (i ? "," : "") + std::string(R"({"seed":)") + std::to_string(i + 10) + R"(,"key":5,"set":7})";
        ChaosState st;
        ASSERT_TRUE(fromJson(parsed(R"({"vars":)" + six + "]}"), st));
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(st.vars[i]);
            EXPECT_EQ(st.vars[i]->seed, i + 10);
            EXPECT_EQ(st.vars[i]->key, "");
            EXPECT_EQ(st.vars[i]->set.amount, 50);
        }
    }
}

TEST(VariationStateJson, ReaderMembers)
{
    ChaosState st = richState();
    // A missing or non-array base or committed ends empty; out must be an array, live true and
    // seed a number; undo keeps one entry per element, non-arrays becoming empty lists; a missing
    // res is cleared.
    ASSERT_TRUE(fromJson(parsed(R"({"base":5,"out":{},"live":1,"seed":"2","undo":[[{"p":1}],7,null]})"), st));
    EXPECT_TRUE(st.base.empty());
    EXPECT_TRUE(st.committed.empty());
    EXPECT_FALSE(st.out);
    EXPECT_FALSE(st.live);
    EXPECT_EQ(st.seed, 1);
    ASSERT_EQ(st.undo.size(), 3u);
    EXPECT_EQ(st.undo[0].size(), 1u);
    EXPECT_TRUE(st.undo[1].empty());
    EXPECT_FALSE(st.res);
    EXPECT_EQ(st.set.algo[0], "swap"); // settings are filled in place

    ChaosState untouched = richState();
    EXPECT_FALSE(fromJson(parsed("null"), untouched));
    EXPECT_EQ(compact(toJson(untouched)), compact(toJson(richState())));
}

TEST(VariationStateJson, Result)
{
    struct Case {
        const char* res;
        bool same, hasError, hasNotes, hasDesc;
        std::string error, desc;
        std::size_t notes;
        double identity;
    };
    // Each has-flag records only that its member is present, of any kind, while the value is
    // copied only from the right kind: error 5 sets hasError with an empty error. same needs true,
    // and non-object notes are dropped, leaving two of three.
    const Case cases[] = {
        {R"({"error":5})", false, true, false, false, "", "", 0, 0},
        {R"({"notes":"x","identity":0.5})", false, false, true, false, "", "", 0, 0.5},
        {R"({"same":1,"desc":null,"identity":"3"})", false, false, false, true, "", "", 0, 0},
        {R"({"same":true,"error":"E","notes":[{},4,{}],"desc":"D"})", true, true, true, true, "E", "D", 2, 0},
    };
    for (const auto& k : cases) {
        ChaosState st;
        ASSERT_TRUE(fromJson(parsed(std::string(R"({"res":)") + k.res + "}"), st));
        ASSERT_TRUE(st.res) << k.res;
        const ChaosRes& r = *st.res;
        EXPECT_EQ(r.same, k.same) << k.res;
        EXPECT_EQ(r.hasError, k.hasError) << k.res;
        EXPECT_EQ(r.hasNotes, k.hasNotes) << k.res;
        EXPECT_EQ(r.hasDesc, k.hasDesc) << k.res;
        EXPECT_EQ(r.error, k.error) << k.res;
        EXPECT_EQ(r.desc, k.desc) << k.res;
        EXPECT_EQ(r.notes.size(), k.notes) << k.res;
        EXPECT_EQ(r.identity, k.identity) << k.res;
    }

    ChaosRes res;
    res.used = {{"rhythm", "swap"}, {"melody", "markov"}, {"rhythm", "retro"}};
    res.hasNotes = true;
    res.identity = 0.75;
    ChaosState st;
    st.res = res;
    // A repeated used name keeps its first place and its last value, so rhythm comes first with
    // retro.
    EXPECT_EQ(compact(*toJson(st).get("res")),
              R"({"notes":[],"identity":0.75,"used":{"rhythm":"retro","melody":"markov"}})");
    st.res = ChaosRes{};
    // A default result writes nothing but an empty used.
    EXPECT_EQ(compact(*toJson(st).get("res")), R"({"used":{}})");

    ChaosState back;
    ASSERT_TRUE(fromJson(parsed(R"({"res":{"used":{"motif":"echo","rhythm":3}}})"), back));
    ASSERT_EQ(back.res->used.size(), 2u);
    EXPECT_EQ(back.res->used[0], (std::pair<std::string, std::string>{"motif", "echo"}));
    // Reading keeps the object's order, and a non-string value becomes "".
    EXPECT_EQ(back.res->used[1], (std::pair<std::string, std::string>{"rhythm", ""}));
}

} // namespace
