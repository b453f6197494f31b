// Documents with a value of every JSON kind in every member the session carries: the reader
// never throws, and every member ends at its current value, its stated default or a value
// inside its range, while the members it was not given stay as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "app/files/BusyHubTestUtil.h"
#include "app/TavrinTestUtil.h"
#include "app/automation/Automation.h"
#include "app/edit/Edit.h"
#include "app/files/Files.h"
#include "app/sets/Sets.h"
#include "app/transport/Selection.h"
#include "app/transport/Tempo.h"
#include "model/Json.h"
#include "model/StepPitch.h"

using tv8::app::Tavrin;
using tv8::json::Kind;
using tv8::json::Value;

namespace {

const char* const kKinds[] = {
    "null", "true", "false", "0", "-1", "2.5", "1e300", "-1e300", "NaN", "Infinity", "-Infinity",
    "\"\"", "\"x\"", "[]", "[1,\"x\",null,{}]", "{}", "{\"at\":1,\"id\":\"x\"}",
};

// Parses the text and, when the parser refuses it, marks the current test failed without stopping
// it; the caller then gets whatever `v` holds after the failed parse.
Value parsed(const std::string& t)
{
    Value v;
    EXPECT_TRUE(tv8::json::parse(t, v, nullptr)) << t;
    return v;
}

// Values are compared as compact text throughout, so two members count as equal exactly when they
// stringify the same.
std::string str(const Value& v)
{
    return tv8::json::stringify(v, 0);
}

// Both ends are inclusive; a NaN fails both comparisons, so `inRange` is false for it.
bool inRange(double x, double lo, double hi)
{
    return x >= lo && x <= hi;
}

// A NaN fails the equality, but an infinity passes because its floor is itself; callers pair this
// with `inRange` to bound it.
bool whole(double x)
{
    return std::floor(x) == x;
}

// The hub's numbers that the tick code and the views index with.
void expectSane(Tavrin& h)
{
    // `activeSlot` indexes `slots` further down, so anything outside 0..3 would read past the
    // array.
    EXPECT_TRUE(h.activeSlot >= 0 && h.activeSlot <= 3);
    EXPECT_TRUE(inRange(h.edit().keyRoot(), 0, 11) && whole(h.edit().keyRoot())) << h.edit().keyRoot();
    // Zero is allowed on its own; any other scale must be a whole key of `kScaleIntervals`.
    EXPECT_TRUE(h.edit().keyScale() == 0 ||
                (tv8::seq::kScaleIntervals.count(static_cast<int>(h.edit().keyScale())) && whole(h.edit().keyScale())));
    // All six are step or pattern positions, each a whole number from 1 to 16.
    for (double v : {h.editingSeq, h.selectedStep, h.selection().selLo(), h.selection().selHi(), h.selection().loopLo(), h.selection().loopHi()})
        EXPECT_TRUE(inRange(v, 1, 16) && whole(v)) << v;
    // The selection must contain the edited pattern, and the LOOP ends must be in order.
    EXPECT_LE(h.selection().selLo(), h.editingSeq);
    EXPECT_GE(h.selection().selHi(), h.editingSeq);
    EXPECT_LE(h.selection().loopLo(), h.selection().loopHi());
    EXPECT_TRUE(inRange(h.tempo().bpm(), 40, 220));
    // Only these six clock divisions are accepted.
    EXPECT_TRUE(h.tempo().clockDiv() == 24 || h.tempo().clockDiv() == 12 || h.tempo().clockDiv() == 8 || h.tempo().clockDiv() == 6 ||
                h.tempo().clockDiv() == 4 || h.tempo().clockDiv() == 3);
    EXPECT_TRUE(inRange(h.sets().developAmount(), 5, 100));
    EXPECT_TRUE(h.sets().developSeed() >= 0 && std::isfinite(h.sets().developSeed()));
    for (std::size_t k = 0; k < 16; ++k)
        EXPECT_TRUE(inRange(h.sets().developEnergy()[k], 0, 100) && inRange(h.sets().developGroove()[k], 0, 100));
    // Each lane must name a registered parameter, and no two lanes may share one.
    // `insert(...).second` is false on a repeat.
    std::set<std::string> laneIds;
    for (const auto& l : h.automation().lanes()) {
        EXPECT_TRUE(h.automation().params().count(l.param));
        EXPECT_TRUE(laneIds.insert(l.param).second);
        EXPECT_TRUE(std::isfinite(l.hue));
    }
    // After any read, `viewSong` must point at the view song of the slot that is now active.
    EXPECT_EQ(h.viewSong, &h.tv8ViewSong(h.slots[static_cast<std::size_t>(h.activeSlot)]));
    for (const auto& s : h.slots) {
        EXPECT_TRUE(inRange(s.volume, 0, 1.25));
        EXPECT_EQ(s.song.size(), 16u);
        if (s.sets) {
            EXPECT_EQ(s.sets->captured.size(), 16u);
            EXPECT_EQ(s.sets->build.size(), 16u);
            // Segments must be in strictly increasing position, so two segments never share a
            // position.
            for (std::size_t i = 1; i < s.sets->segments.size(); ++i)
                EXPECT_LT(s.sets->segments[i - 1].at, s.sets->segments[i].at);
        }
    }
}

// Members of the document that reading one member may change besides itself.
std::set<std::string> partners(const std::string& key)
{
    // The edited pattern and the selection ends are adjusted together when read. Changing any one
    // of them may therefore move the other two.
    if (key == "editingSeq" || key == "selLo" || key == "selHi")
        return {"editingSeq", "selLo", "selHi"};
    if (key == "loopLo" || key == "loopHi")
        return {"loopLo", "loopHi"};
    // Synced delays follow the tempo.
    if (key == "bpm")
        return {"bpm", "slots"};
    return {key};
}

// A named object inside the document and the member keys to try there. `at` finds that object in a
// fresh copy of the busy document on each run.
struct Place {
    std::string name;
    std::function<Value*(Value&)> at; // the object that holds the member
    std::vector<std::string> keys;
};

} // namespace

TEST(SessionRobustness, EveryMemberTakesEveryKindOfValue)
{
    tv8test::HubRig rig;
    Tavrin& h = rig.make();
    tv8test::makeBusy(h);
    // The busy hub's own document is the baseline. Each run starts by reading it back, so runs
    // never build on one another.
    const Value busy = h.files().sessionToJson();
    const std::string busyText = str(busy);

    // "v" is left out because changing the version makes the reader refuse the document, while
    // each run expects `ok`. "slots" is left out because it is replaced whole at the end.
    std::vector<std::string> top;
    for (const auto& [k, v] : busy.obj)
        if (k != "v" && k != "slots")
            top.push_back(k);
    // "sets" is skipped here and pushed last, so it is tried exactly once, even if slot 1 lacked
    // it.
    std::vector<std::string> slotKeys;
    for (const auto& [k, v] : busy.get("slots")->arr[1].obj)
        if (k != "sets")
            slotKeys.push_back(k);
    slotKeys.push_back("sets");
    std::vector<std::string> setsKeys;
    for (const auto& [k, v] : busy.get("slots")->arr[1].get("sets")->obj)
        setsKeys.push_back(k);
    // `capFrom`, the older form that the reader turns into a playback segment, is tried as well as
    // the written keys.
    setsKeys.push_back("capFrom");

    // These paths assume the busy document has slot 1 with sets and at least one segment, at least
    // one lane, and a song with a first pattern.
    const std::vector<Place> places = {
        {"document", [](Value& d) { return &d; }, top},
        {"slot 1", [](Value& d) { return &d.get("slots")->arr[1]; }, slotKeys},
        {"slot 1 sets", [](Value& d) { return d.get("slots")->arr[1].get("sets"); }, setsKeys},
        {"slot 1 first segment",
         [](Value& d) { return &d.get("slots")->arr[1].get("sets")->get("segments")->arr[0]; },
         {"at", "kind", "src", "vary"}},
        {"first lane", [](Value& d) { return &d.get("lanes")->arr[0]; }, {"id", "mode", "hue", "color"}},
        {"slot 1 first pattern", [](Value& d) { return &d.get("slots")->arr[1].get("song")->arr[0]; },
         {"part", "drums", "xf", "start", "length"}},
    };

    int runs = 0;
    for (const Place& place : places) {
        for (const std::string& key : place.keys) {
            for (const char* kind : kKinds) {
                SCOPED_TRACE(place.name + " " + key + " = " + kind);
                // Restoring the baseline first means each run differs from it by exactly one
                // member.
                ASSERT_TRUE(h.files().sessionFromJson(busy));
                Value d = busy;
                place.at(d)->set(key, parsed(kind));
                bool ok = false;
                // `ok` is declared outside so the assignment inside `EXPECT_NO_THROW` survives it.
                EXPECT_NO_THROW(ok = h.files().sessionFromJson(d));
                EXPECT_TRUE(ok);
                expectSane(h);
                ++runs;
                const Value after = h.files().sessionToJson();
                // The text reads back as a document.
                EXPECT_TRUE(h.files().sessionFromJson(parsed(str(after))));
                // Only top-level members are checked for staying put. A change inside a slot or
                // lane alters the whole "slots" or "lanes" member, so that comparison would always
                // fail.
                if (place.name != "document")
                    continue;
                const std::set<std::string> mayChange = partners(key);
                // Every written member outside the partner set must match the baseline's text
                // exactly.
                for (const auto& [k, v] : after.obj) {
                    if (!mayChange.count(k)) {
                        EXPECT_TRUE(str(v) == str(*busy.get(k))) << k;
                    }
                }
            }
            // Missing altogether.
            SCOPED_TRACE(place.name + " without " + key);
            ASSERT_TRUE(h.files().sessionFromJson(busy));
            Value d = busy;
            Value* obj = place.at(d);
            // Removes the member by name from the object's list of name-value pairs, so the reader
            // sees it missing rather than null.
            std::erase_if(obj->obj, [&key](const auto& m) { return m.first == key; });
            EXPECT_TRUE(h.files().sessionFromJson(d));
            expectSane(h);
        }
    }
    // A slot of every kind.
    for (const char* kind : kKinds) {
        SCOPED_TRACE(std::string("slot 2 = ") + kind);
        ASSERT_TRUE(h.files().sessionFromJson(busy));
        Value d = busy;
        // The slot count stays at four, so the document is not refused however the slot is
        // replaced.
        d.get("slots")->arr[2] = parsed(kind);
        EXPECT_TRUE(h.files().sessionFromJson(d));
        expectSane(h);
        // An object, even an empty one, brings the role's sound settings; anything else
        // leaves the slot alone.
        if (d.get("slots")->arr[2].kind != Kind::Object) {
            EXPECT_TRUE(str(h.files().sessionToJson().get("slots")->arr[2]) == str(busy.get("slots")->arr[2]));
        }
    }
    // Each key is tried with 17 kinds, so at least 30 keys must have been found across the places,
    // since 30 × 17 = 510.
    EXPECT_GT(runs, 500);
    // After all the runs, the baseline still reads back to its exact original text.
    ASSERT_TRUE(h.files().sessionFromJson(busy));
    EXPECT_EQ(str(h.files().sessionToJson()), busyText);
}
