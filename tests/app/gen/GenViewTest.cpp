// The generator's view model: the fresh and empty forms, the rows after GENERATE, ticks
// read from the map, and a built view that keeps its copy.
#include <gtest/gtest.h>

#include "app/TransportTestUtil.h"
#include "app/gen/Gen.h"
#include "app/gen/GenIdeaTestUtil.h"

namespace {

using tv8::app::Tavrin;
using tv8test::TransportRig;

} // namespace

TEST(GenView, AFreshHubIsClosedWithNoRowsAndGetsAState)
{
    TransportRig rig;
    Tavrin& hub = rig.make();
    // The view of a hub whose generator was never opened: flags read false, counts read zero and
    // both indices read -1. Building the view still leaves a generator state behind, as the last
    // check shows.
    const auto v = hub.gen().genView();
    EXPECT_FALSE(v.open);
    EXPECT_FALSE(v.nothing);
    EXPECT_FALSE(v.canGo);
    EXPECT_FALSE(v.undoable);
    EXPECT_EQ(v.status, "");
    EXPECT_EQ(v.bars, 0);
    EXPECT_EQ(v.selected, -1);
    EXPECT_EQ(v.playing, -1);
    EXPECT_TRUE(v.cats.empty());
    EXPECT_TRUE(v.vars.empty());
    EXPECT_TRUE(hub.gen().hasState());
}

TEST(GenView, AnEmptyIdeaGivesSixDisabledRows)
{
    TransportRig rig;
    Tavrin& hub = rig.make();
    // With the idea cleared there is nothing to develop, so opening sets the nothing flag and the
    // explaining status instead of enabling GENERATE.
    tv8test::clearIdea(hub);
    hub.gen().genOpen();
    const auto v = hub.gen().genView();
    EXPECT_TRUE(v.open);
    EXPECT_TRUE(v.nothing);
    EXPECT_FALSE(v.canGo);
    EXPECT_EQ(v.status, "Nothing to develop yet \xE2\x80\x94 make an idea in Tavrin first.");
    // Rows come in a fixed order of six keys with their labels. With an empty idea every row is
    // both disabled and without content.
    ASSERT_EQ(v.cats.size(), 6u);
    const char* keys[6] = {"bass", "chords", "melody", "pad", "perc", "drums"};
    const char* labels[6] = {"Bass", "Chords", "Melody", "Pad", "Perc", "Drums"};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(v.cats[i].key, keys[i]);
        EXPECT_EQ(v.cats[i].label, labels[i]);
        EXPECT_FALSE(v.cats[i].enabled) << keys[i];
        EXPECT_FALSE(v.cats[i].has) << keys[i];
    }
}

TEST(GenView, RowsFollowTheIdeaTheTicksAndTheVariations)
{
    TransportRig rig;
    Tavrin& hub = rig.make();
    tv8test::clearIdea(hub);
    // Notes go into bars 1 and 2 only, yet the expectations below read three bars and a bass span
    // of first 2 to last 3.
    for (int b = 1; b < 3; ++b)
        tv8test::addNote(hub, 0, b, 0, 4, 36);
    // This one hit is all that gives the drums row its content.
    tv8test::addHit(hub, 0, "SD", 4);
    hub.gen().genOpen();
    auto dev = hub.gen().dev();
    dev.erase("pad"); // an absent key reads unticked
    // putDev stores the whole edited map, so the erased key is absent when the view is built.
    hub.gen().putDev(dev);
    // GENERATE fills the variation list and selects the first one, which is why the view reads
    // selected 0.
    hub.gen().genGo();
    const auto v = hub.gen().genView();
    EXPECT_EQ(v.bars, 3);
    EXPECT_EQ(v.selected, 0);
    ASSERT_EQ(v.cats.size(), 6u);
    const auto& bass = v.cats[0];
    EXPECT_TRUE(bass.has);
    // Bass has notes and is enabled but reads unticked, so ticked does not follow has.
    EXPECT_FALSE(bass.ticked);
    EXPECT_TRUE(bass.enabled);
    EXPECT_EQ(bass.slot, 0);
    EXPECT_EQ(bass.first, 2);
    EXPECT_EQ(bass.last, 3);
    EXPECT_EQ(bass.slots, std::vector<int>{0});
    EXPECT_FALSE(v.cats[3].ticked); // pad
    EXPECT_TRUE(v.cats[1].ticked);  // chords
    EXPECT_TRUE(v.cats[5].has);     // drums: the SD hit
    EXPECT_EQ(v.cats[5].slot, 0);

    const auto& st = hub.gen();
    // Each view variation mirrors the state's entry at the same index. Its similarity is known
    // only when toIdea holds a value, and reads -1 otherwise.
    ASSERT_EQ(v.vars.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        const auto& pick = st.vars()[i];
        EXPECT_EQ(v.vars[i].words, pick.variation->words) << i;
        EXPECT_FALSE(v.vars[i].words.empty()) << i;
        EXPECT_EQ(v.vars[i].simKnown, pick.toIdea.has_value()) << i;
        EXPECT_EQ(v.vars[i].sim, pick.toIdea.value_or(-1)) << i;
        EXPECT_EQ(v.vars[i].minor, pick.variation->minor) << i;
        EXPECT_EQ(v.vars[i].flipped, pick.variation->flipped) << i;
    }
}

TEST(GenView, ABuiltViewKeepsItsCopy)
{
    TransportRig rig;
    Tavrin& hub = rig.make();
    tv8test::clearIdea(hub);
    tv8test::addNote(hub, 0, 0, 0, 4, 36);
    hub.gen().genOpen();
    hub.gen().genGo();
    // Everything after this line changes the generator: it plays variation 2, unticks chords,
    // empties the variations, sets a status, closes, adds a bar and updates the project. Each
    // expectation then shows that the built view still holds what it read at build time.
    const auto v = hub.gen().genView();
    const auto words = v.vars.at(0).words;
    hub.gen().genPlayVar(2);
    hub.gen().genSetDev("chords", false);
    hub.gen().putVars({});
    hub.gen().putStatus("changed");
    hub.gen().genClose();
    tv8test::addNote(hub, 0, 1, 0, 4, 36);
    hub.gen().genSetProj();
    EXPECT_TRUE(v.open);
    EXPECT_EQ(v.selected, 0);
    EXPECT_EQ(v.playing, -1);
    EXPECT_EQ(v.bars, 1);
    EXPECT_TRUE(v.cats.at(1).ticked);
    EXPECT_EQ(v.vars.size(), 8u);
    EXPECT_EQ(v.vars[0].words, words);
    // This only requires the view not to have picked up the later status, so it names no
    // particular text.
    EXPECT_NE(v.status, "changed");
}
