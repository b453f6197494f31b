// The generator's read-out: the empty form, "playing" during the previews, "dna" when the
// idea has nothing to compare, the drum lanes a pattern lacks, and the members' order.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "app/TavrinTestUtil.h"
#include "app/gen/Gen.h"
#include "app/gen/GenIdeaTestUtil.h"

namespace {

using tv8::app::Tavrin;

// Compact output, so results can be compared character for character with the expected strings.
std::string text(const tv8::json::Value& v)
{
    return tv8::json::stringify(v, 0);
}

// One kept variation of one bar: a note in slot 0, BD on step 0, no RD lane.
std::shared_ptr<tv8::app::gen::GenVariation> oneBar()
{
    // In the snapshot this note shows as s 0, l 2, p 60, v 0.5. The mood fields show as val and
    // en, and minor as given.
    auto v = std::make_shared<tv8::app::gen::GenVariation>();
    for (auto& row : v->songs)
        row = tv8::model::freshSet();
    v->songs[0][0]->part.notes.push_back(
        std::make_shared<tv8::model::Note>(tv8::model::Note{0, 2, 60, 0.5}));
    v->drums = tv8::model::freshSet();
    tv8::model::ensureDrumLane(v->drums[0]->drums, 0).pattern[0] = true;
    v->words = {"Bass: walking"};
    v->valence = 0.25;
    v->energy = -0.5;
    v->minor = true;
    v->bars = 1;
    return v;
}

} // namespace

TEST(GenSnapshot, EmptyPlayingDnaAndOrder)
{
    tv8test::HubRig rig;
    Tavrin& hub = rig.make();
    // A fresh hub has no state; genSnapshot creates it while returning the empty form.
    EXPECT_FALSE(hub.gen().hasState());
    EXPECT_EQ(text(hub.gen().genSnapshot()), R"({"n":0,"sel":-1,"playing":-1,"vars":[]})");
    EXPECT_TRUE(hub.gen().hasState());

    // No read idea: the song lists and the drums are empty.
    hub.gen().putVars({{-0.5, oneBar(), {}, std::nullopt, 0.25}});
    EXPECT_EQ(text(hub.gen().genSnapshot()),
              R"({"n":0,"sel":-1,"playing":-1,"vars":[{"dna":null,"maxSim":0.25,"score":-0.5,)"
              R"("words":["Bass: walking"],"flipped":false,"minor":true,"mood":{"val":0.25,"en":-0.5},)"
              R"("song":[[],[],[],[]],"drum":[]}]})");

    tv8test::clearIdea(hub);
    tv8test::addNote(hub, 0, 0, 0, 1, 48);
    // A one-bar read sets n to 1 and gives each slot one bar in the song lists. toIdea of 0.75
    // shows as dna, and playing -2 is written as "seed".
    hub.gen().putProj(hub.gen().genReadImpl());
    auto picks = hub.gen().vars();
    picks[0].toIdea = 0.75;
    hub.gen().putVars(picks);
    hub.gen().putPlaying(-2);
    hub.gen().putSelected(0);
    const std::string t = text(hub.gen().genSnapshot());
    // Every lane that a pattern lacks, RD included, is written as all-off steps with velocity 1,
    // in the fixed key order BD through RD.
    const std::string off = R"({"pattern":[false,false,false,false,false,false,false,false,false,false,false,false,false,false,false,false],"velocity":[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1]})";
    const std::string bd = R"({"pattern":[true,false,false,false,false,false,false,false,false,false,false,false,false,false,false,false],"velocity":[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1]})";
    std::string drum = R"({"BD":)" + bd;
    for (const char* k : {"SD", "CH", "OH", "LT", "MT", "HT", "RS", "HC", "CY", "RD"})
        drum += std::string(",\"") + k + "\":" + off;
    drum += "}";
    EXPECT_EQ(t, R"({"n":1,"sel":0,"playing":"seed","vars":[{"dna":0.75,"maxSim":0.25,"score":-0.5,)"
                 R"("words":["Bass: walking"],"flipped":false,"minor":true,"mood":{"val":0.25,"en":-0.5},)"
                 R"("song":[[[1,16,3,1,0,[{"s":0,"l":2,"p":60,"v":0.5}]]],[[1,16,3,1,0,[]]],)"
                 R"([[1,16,3,1,0,[]]],[[1,16,3,1,0,[]]]],"drum":[)" + drum + "]}]}");
    // A variation index is written as a plain number.
    hub.gen().putPlaying(3);
    EXPECT_NE(text(hub.gen().genSnapshot()).find(R"("playing":3,)"), std::string::npos);
}

namespace {

// A two-bar variation: notes in every slot's bars, BD in bar 1, bar 2 with every lane but RD.
std::shared_ptr<tv8::app::gen::GenVariation> twoBars(double pitch)
{
    // Slot k plays pitch + 12k, with a note at start 4b in bar b, of length 1.5 and velocity
    // 0.625.
    auto v = std::make_shared<tv8::app::gen::GenVariation>();
    for (std::size_t k = 0; k < 4; ++k) {
        v->songs[k] = tv8::model::freshSet();
        for (std::size_t b = 0; b < 2; ++b) {
            auto& p = *v->songs[k][b];
            p.part.usesNotes = true;
            p.part.notes.push_back(std::make_shared<tv8::model::Note>(
                tv8::model::Note{4.0 * static_cast<double>(b), 1.5, pitch + 12 * static_cast<double>(k), 0.625}));
        }
    }
    v->drums = tv8::model::freshSet();
    tv8::model::ensureDrumLane(v->drums[0]->drums, tv8::model::drumKeyIndex("BD")).pattern[0] = true;
    for (const char* k : {"BD", "SD", "CH", "OH", "LT", "MT", "HT", "RS", "HC", "CY"}) {
        auto& lane = tv8::model::ensureDrumLane(v->drums[1]->drums, tv8::model::drumKeyIndex(k));
        lane.pattern[4] = true;
        lane.velocity[4] = 0.5;
    }
    v->bars = 2;
    return v;
}

} // namespace

// The committed reference, whose member orders tests/data/gen/check_snapshot.mjs checks
// with node. On a difference the text is written to gen-snapshot.json in the working folder.
TEST(GenSnapshot, MatchesTheCommittedReference)
{
    tv8test::HubRig rig;
    Tavrin& hub = rig.make();
    tv8test::clearIdea(hub);
    // Notes in patterns 0 and 1 give the idea its two bars; the reference has one bar per bar of
    // the idea.
    tv8test::addNote(hub, 0, 0, 0, 4, 36);
    tv8test::addNote(hub, 0, 1, 0, 4, 43);
    hub.gen().genEnsure();
    hub.gen().putProj(hub.gen().genReadImpl());
    ASSERT_EQ(hub.gen().proj()->nBars, 2);

    auto a = twoBars(48);
    a->words = {"Bass: octaves", "Drums: four on the floor"};
    a->valence = 0.125;
    a->energy = -0.25;
    a->minor = true;
    auto b = twoBars(50);
    b->words = {"Melody: call & answer"};
    b->flipped = true;
    // Variation a has score 0.5, dna 0.8125 and maxSim 0; b has score -0.25, no dna and maxSim
    // 0.375. Both the selection and the playing index point at b.
    hub.gen().putVars({{0.5, a, {}, 0.8125, 0}, {-0.25, b, {}, std::nullopt, 0.375}});
    hub.gen().putSelected(1);
    hub.gen().putPlaying(1);

    const std::string got = text(hub.gen().genSnapshot());
    std::ifstream in(std::string(TV8_TEST_DATA_DIR) + "/gen/snapshot.json", std::ios::binary);
    std::string want((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Trailing CR and LF are trimmed, so the reference file's final line ending does not affect
    // the comparison.
    while (!want.empty() && (want.back() == '\n' || want.back() == '\r'))
        want.pop_back();
    if (got != want)
        std::ofstream("gen-snapshot.json", std::ios::binary) << got;
    EXPECT_EQ(got, want);
}
