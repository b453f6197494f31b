// The state snapshot: which area names give what (and null for the rest), the transport
// before and after its first start, the busy hub's areas against a committed reference,
// the lens and sets members, the store's order, the roll's switch to notes, and numbers
// that are not finite.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

#include "app/files/BusyHubTestUtil.h"
#include "app/TavrinTestUtil.h"
#include "app/drums/Drums.h"
#include "app/files/Files.h"
#include "app/gen/Gen.h"
#include "app/transport/Tempo.h"
#include "app/transport/Transport.h"
#include "model/PatternJson.h"

namespace {

using tv8::app::Tavrin;

std::string text(const tv8::json::Value& v)
{
    return tv8::json::stringify(v, 0);
}

} // namespace

TEST(StateSnapshot, AreaNames)
{
    tv8test::HubRig rig;
    Tavrin& hub = rig.make();
    const struct {
        const char* area;
        bool null;
    } cases[] = {
        {"transport", true}, // never started
        {"sets2", true},     // no sets yet
        {"Roll", true}, {"EDITOR", true}, {"", true}, {"sets", true}, {"setsx", true},
        {"sets9", true}, {"song4", true}, {"song-1", true}, {"songx", true}, {"gen ", true},
        {"song", false}, {"song0", false}, {"song3", false}, {"song 2", false}, {"gen", false},
        {"roll", false}, {"editor", false}, {"drums", false}, {"storage", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hub.files().snapshot(c.area).kind == tv8::json::Kind::Null, c.null) << '"' << c.area << '"';

    EXPECT_EQ(text(hub.files().snapshot("song")), text(hub.files().snapshot("song0")));
    EXPECT_EQ(hub.files().snapshot("song3").arr.size(), 16u);
    EXPECT_EQ(text(hub.files().snapshot("song 2")), text(hub.files().snapshot("song2")));
    EXPECT_EQ(text(hub.files().snapshot("gen")), text(hub.gen().genSnapshot()));

    // A pattern without a lens: "xf" null; no "automation" when its own JSON has none.
    const auto first = hub.files().snapshot("song1").arr.at(0);
    EXPECT_EQ(first.get("xf")->kind, tv8::json::Kind::Null);
    ASSERT_TRUE(first.get("automation"));
    hub.slots[1].song[0]->hasAutomation = false;
    EXPECT_FALSE(hub.files().snapshot("song1").arr.at(0).get("automation"));
    std::vector<std::string> keys;
    for (const auto& [k, v] : first.obj)
        keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"start", "length", "loop", "direction", "next", "part", "xf",
                                              "automation"}));

    hub.startSequencer();
    EXPECT_EQ(hub.files().snapshot("transport").kind, tv8::json::Kind::Object);
    hub.stopSequencer();
    EXPECT_EQ(text(hub.files().snapshot("transport")), text(tv8::seq::toJson(*hub.transport().engineState())));
}

// The busy hub's small areas and one pattern of each list, against the committed text. On
// a difference the text is written to state-snapshot.json in the working folder.
TEST(StateSnapshot, BusyHubMatchesTheReference)
{
    tv8test::HubRig rig;
    Tavrin& hub = rig.make();
    tv8test::makeBusy(hub);
    // A lens with history, a memory and a pending step on a CAPTURED pattern of slot 1,
    // and a variation state on its BUILD pattern.
    auto& xf = hub.slots[1].sets->captured[0]->xf.emplace();
    xf.density = 60;
    xf.prob = 80;
    xf.seed = 7;
    xf.undo.resize(2);
    xf.dumps[2].emplace();
    xf.pending.emplace();
    hub.slots[1].sets->build[0]->chaos.emplace();
    auto fm1 = hub.drums().fm()[1];
    fm1.engine = tv8::mix::kDrumFm;
    hub.drums().putFm(1, fm1);
    auto fm2 = hub.drums().fm()[2];
    fm2.engine = tv8::mix::kDrumHybrid;
    hub.drums().putFm(2, fm2);
    hub.drums().putVoiceMute(3, true);
    hub.drums().putVoiceSolo(10, true);
    auto bd = hub.drums().params()[0];
    bd.tune = -2;
    hub.drums().putParams(0, bd);

    tv8::json::Value out;
    for (const char* area : {"editor", "drums", "roll"})
        out.set(area, hub.files().snapshot(area));
    out.set("song0[0]", hub.files().snapshot("song0").arr.at(0));
    tv8::json::Value sets = hub.files().snapshot("sets1");
    for (const char* list : {"orig", "captured", "build"}) {
        tv8::json::Value* row = sets.get(list);
        ASSERT_EQ(row->arr.size(), 16u) << list;
        row->arr.resize(1);
    }
    out.set("sets1", sets);

    const std::string got = text(out);
    std::ifstream in(std::string(TV8_TEST_DATA_DIR) + "/project/state_snapshot.json", std::ios::binary);
    std::string want((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!want.empty() && (want.back() == '\n' || want.back() == '\r'))
        want.pop_back();
    if (got != want)
        std::ofstream("state-snapshot.json", std::ios::binary) << got;
    EXPECT_EQ(got, want);
}

TEST(StateSnapshot, StorageInByteOrderOfKeyCommaValue)
{
    tv8test::HubRig rig;
    Tavrin& hub = rig.make();
    rig.store.clear();
    rig.store.setItem("a", "b");
    rig.store.setItem("a!", "x"); // "a!,x" sorts before "a,b": '!' is below ','
    rig.store.setItem("Z", "1");
    rig.store.setItem("\xC3\xA9", "2"); // UTF-8 bytes sort after ASCII
    EXPECT_EQ(text(hub.files().snapshot("storage")), "[[\"Z\",\"1\"],[\"a!\",\"x\"],[\"a\",\"b\"],[\"\xC3\xA9\",\"2\"]]");
}

TEST(StateSnapshot, RollReadsItsNotesAndSwitchesAStepPattern)
{
    tv8test::HubRig rig;
    Tavrin& hub = rig.make();
    auto pattern = hub.rollSeqPtr();
    ASSERT_TRUE(pattern);
    pattern->part.usesNotes = false;
    const auto roll = hub.files().snapshot("roll");
    EXPECT_TRUE(pattern->part.usesNotes);
    EXPECT_EQ(roll.get("n")->num, static_cast<double>(pattern->part.notes.size()));
    EXPECT_EQ(roll.get("view")->num, hub.rollViewNum());
    EXPECT_FALSE(roll.get("drag")->b);
}

TEST(StateSnapshot, NumbersThatAreNotFiniteComeOutAsNull)
{
    tv8test::HubRig rig;
    Tavrin& hub = rig.make();
    auto& p = *hub.slots[0].song[0];
    p.length = std::numeric_limits<double>::infinity();
    p.part.usesNotes = true;
    p.part.notes.push_back(std::make_shared<tv8::model::Note>(
        tv8::model::Note{std::nan(""), -std::numeric_limits<double>::infinity(), 60, 0.5}));
    hub.tempo().putTempo(std::nan(""));
    const std::string song = text(hub.files().snapshot("song0"));
    EXPECT_EQ(song.find("\"length\":null"), song.find("\"length\""));
    EXPECT_NE(song.find("{\"s\":null,\"l\":null,\"p\":60"), std::string::npos);
    EXPECT_NE(text(hub.files().snapshot("editor")).find("\"bpm\":null"), std::string::npos);
    EXPECT_NE(text(hub.files().snapshot("roll")).find("null"), std::string::npos);
}
