// The preview overlay in virtual time on the recording port (play, swap, stop, the bar
// count's wrap, the seed preview) and CONVERT with its one level of undo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/TransportTestUtil.h"
#include "app/gen/Gen.h"
#include "app/gen/GenIdeaTestUtil.h"
#include "app/transport/Transport.h"
#include "model/PatternJson.h"

namespace {

using tv8::app::Tavrin;
using tv8::app::gen::GenVariation;
using tv8test::TransportRig;

// A variation of `bars` bars whose every slot plays `pitch` on step 0 of each pattern.
std::shared_ptr<GenVariation> variationOf(double pitch, int bars)
{
    // Every row of songs gets its own fresh set of patterns, and each pattern is switched to note
    // mode with one note added, so whichever pattern the preview reaches has something to post.
    auto v = std::make_shared<GenVariation>();
    for (auto& row : v->songs) {
        row = tv8::model::freshSet();
        for (auto& p : row) {
            p->part.usesNotes = true;
            p->part.notes.push_back(
                std::make_shared<tv8::model::Note>(tv8test::note(0, pitch, 1, 0.9)));
        }
    }
    // The drums get a separate fresh set, and drum lane 0 is switched on at step 0 of each
    // pattern, so drum playback also has material.
    v->drums = tv8::model::freshSet();
    for (auto& p : v->drums)
        tv8::model::ensureDrumLane(p->drums, 0).pattern[0] = true;
    // The bar count is what the preview wraps on; TwoBarsCycleAndTheChainsWake checks that a value
    // of 2 plays bar 1, bar 2, then bar 1 again.
    v->bars = bars;
    return v;
}

// Posts of the slot are scanned from index `from`, comparing each post's second element with the
// pitch. Passing a mark taken earlier means only posts made after that moment count, as the swap
// and stop checks need.
bool posted(const TransportRig& rig, int slot, double pitch, std::size_t from = 0)
{
    const auto all = rig.posts(slot);
    for (std::size_t i = from; i < all.size(); ++i)
        if (all[i][1] == pitch)
            return true;
    return false;
}

// Slot 0 gets a pitch-50 note in patterns 0 and 1, so the idea reads as two bars (GenConvert
// asserts nBars == 2). genEnsure creates the generator state first, then the fresh read is stored
// as the current projection.
Tavrin& ideaHub(TransportRig& rig)
{
    Tavrin& hub = rig.make();
    tv8test::clearIdea(hub);
    for (int b = 0; b < 2; ++b)
        tv8test::addNote(hub, 0, b, 0, 1, 50);
    hub.gen().genEnsure();
    hub.gen().putProj(hub.gen().genReadImpl());
    return hub;
}

// Each pattern of each slot is written compactly, slot by slot in pattern order, so index k × 16 +
// i is slot k's pattern i as the convert test counts them.
std::vector<std::string> songJson(const Tavrin& hub)
{
    std::vector<std::string> out;
    for (const auto& s : hub.slots)
        for (const auto& p : s.song)
            out.push_back(tv8::json::stringify(tv8::model::toJson(*p, false), 0));
    return out;
}

// The first pattern (slot × 16 + index) whose text differs, -1 when none.
int firstDiff(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    // At the first differing pattern, c becomes the length of the common prefix, and 120
    // characters starting 40 before it are reported; for example, c = 100 shows characters 60 to
    // 179 of both texts.
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) {
            std::size_t c = 0;
            while (c < a[i].size() && c < b[i].size() && a[i][c] == b[i][c])
                ++c;
            ADD_FAILURE() << a[i].substr(c > 40 ? c - 40 : 0, 120) << "\n  vs "
                          << b[i].substr(c > 40 ? c - 40 : 0, 120);
            return static_cast<int>(i);
        }
    // When every shared entry matches, only a size difference is reported, at the shorter length.
    return a.size() == b.size() ? -1 : static_cast<int>(std::min(a.size(), b.size()));
}

} // namespace

TEST(GenPreview, PlaySwapStopInVirtualTime)
{
    TransportRig rig;
    Tavrin& hub = ideaHub(rig);
    const auto ownFirst = hub.slots[0].song[0];

    // Previewing variation 1 starts the sequencer on sequence number 1 and records 1 as playing,
    // while tv8ViewSong still returns the slot's own first pattern object.
    hub.gen().genPlayPreview(variationOf(70, 4), 1);
    EXPECT_TRUE(hub.transport().seqRunning());
    EXPECT_EQ(hub.transport().engineState()->playback.currentSequenceNumber, 1);
    EXPECT_EQ(hub.gen().playing(), 1);
    EXPECT_EQ(hub.tv8ViewSong(hub.slots[0])[0], ownFirst); // the editors keep the slots' own
    // In virtual time, the preview posts the overlay's pitch 70 and none of the idea's pitch 50.
    rig.run(100);
    EXPECT_TRUE(posted(rig, 0, 70));
    EXPECT_FALSE(posted(rig, 0, 50));
    EXPECT_TRUE(hub.gen().genPaint(false));
    EXPECT_FALSE(hub.gen().genPaint(true));

    // Swap: same timer, same place; the next ticks play the other variation.
    const auto timer = hub.transport().schedulerTimer();
    // Playback is copied and the post count marked before the swap, so the checks after it can
    // compare position and ignore earlier pitch-70 posts.
    const auto pb = hub.transport().engineState()->playback;
    const std::size_t mark = rig.posts(0).size();
    // The swap replaces the variation under the running sequencer: the timer, sequence number and
    // step index stay the same, and putPlaying records the new index separately.
    hub.gen().genSwapPreview(*variationOf(74, 4));
    hub.gen().putPlaying(4);
    EXPECT_EQ(hub.transport().schedulerTimer(), timer);
    EXPECT_EQ(hub.transport().engineState()->playback.currentSequenceNumber, pb.currentSequenceNumber);
    EXPECT_EQ(hub.transport().engineState()->playback.currentStepIndex, pb.currentStepIndex);
    rig.run(2000);
    EXPECT_TRUE(posted(rig, 0, 74, mark));

    // Stopping ends the sequencer, drops the overlay and sets playing to -1. Restarting the
    // sequencer afterwards must play the slot's own pitch 50 and no pitch 74 after mark2.
    hub.gen().genStopPreview();
    EXPECT_FALSE(hub.transport().seqRunning());
    EXPECT_FALSE(hub.gen().overlay());
    EXPECT_EQ(hub.gen().playing(), -1);
    const std::size_t mark2 = rig.posts(0).size();
    hub.startSequencer();
    rig.run(2000);
    EXPECT_TRUE(posted(rig, 0, 50, mark2));
    EXPECT_FALSE(posted(rig, 0, 74, mark2));
}

TEST(GenPreview, TwoBarsCycleAndTheChainsWake)
{
    TransportRig rig;
    Tavrin& hub = ideaHub(rig);
    // With every pattern's length set to 1, each bar is short, so a run of 1000 spans several bars
    // and the wrap appears.
    auto v = variationOf(70, 2);
    for (auto& row : v->songs)
        for (auto& p : row)
            p->length = 1;
    for (auto& p : v->drums)
        p->length = 1;
    hub.gen().genPlayPreview(v, 0);
    // All four slots report notes once the preview plays, although the idea itself has notes only
    // in slot 0.
    for (int s = 0; s < 4; ++s)
        EXPECT_TRUE(hub.tv8SlotHasNotes(s)) << s;
    rig.run(1000);
    std::vector<double> seen;
    // Runs of equal values are collapsed, leaving the order in which the values changed; 1, 2, 1
    // shows that two bars wrap back to the first.
    for (const auto& e : rig.playedOf(4))
        if (seen.empty() || seen.back() != e.a)
            seen.push_back(e.a);
    ASSERT_GE(seen.size(), 3u);
    seen.resize(3);
    EXPECT_EQ(seen, (std::vector<double>{1, 2, 1}));
}

TEST(GenPreview, SeedPlaysTheCapturedRowAsItIsNow)
{
    TransportRig rig;
    Tavrin& hub = rig.make();
    tv8test::clearIdea(hub);
    // Slot 1 is given captured and build sets, with src "cap", so it plays its captured row rather
    // than its song.
    hub.slots[1].sets.emplace();
    hub.slots[1].sets->captured = tv8::model::freshSet();
    hub.slots[1].sets->build = tv8::model::freshSet();
    hub.slots[1].sets->src = "cap";
    auto& cap = *hub.slots[1].sets->captured[0];
    cap.part.usesNotes = true;
    cap.part.notes.push_back(std::make_shared<tv8::model::Note>(tv8test::note(0, 64)));
    tv8test::addHit(hub, 0, "SD", 4, 0.5);
    hub.gen().genEnsure();
    hub.gen().putProj(hub.gen().genReadImpl());
    // The pitch changes after the read; the seed must copy the captured row as it is at
    // genSeedPreview time.
    cap.part.notes[0]->p = 66; // changed after the read: the seed plays it as it is now

    // The seed is one bar of copies: the pattern and note objects differ from the captured ones,
    // next is NaN, and every drum lane of pattern 0 exists, not only the SD lane that was hit.
    const auto seed = hub.gen().genSeedPreview();
    ASSERT_TRUE(seed);
    EXPECT_EQ(seed->bars, 1);
    ASSERT_EQ(seed->songs[1].size(), 16u);
    EXPECT_NE(seed->songs[1][0], hub.slots[1].sets->captured[0]);
    ASSERT_EQ(seed->songs[1][0]->part.notes.size(), 1u);
    EXPECT_EQ(seed->songs[1][0]->part.notes[0]->p, 66);
    EXPECT_NE(seed->songs[1][0]->part.notes[0], cap.part.notes[0]);
    EXPECT_TRUE(std::isnan(seed->songs[1][0]->next));
    const auto& sd = seed->drums[0]->drums[1];
    ASSERT_TRUE(sd);
    EXPECT_TRUE(sd->pattern[4]);
    EXPECT_EQ(sd->velocity[4], 0.5);
    for (const auto& lane : seed->drums[0]->drums)
        EXPECT_TRUE(lane);

    // Index -2 marks the seed as playing; GenSnapshot shows that value as "seed".
    hub.gen().genPlayPreview(seed, -2);
    EXPECT_EQ(hub.gen().playing(), -2);
    rig.run(200);
    EXPECT_TRUE(posted(rig, 1, 66));
}

TEST(GenConvert, WritesBarsInPlaceAndUndoesOneLevel)
{
    TransportRig rig;
    Tavrin& hub = ideaHub(rig);
    // Slot 2 plays its captured set and shows build; CONVERT must reset both src and view to
    // "orig".
    hub.slots[2].sets.emplace();
    hub.slots[2].sets->captured = tv8::model::freshSet();
    hub.slots[2].sets->build = tv8::model::freshSet();
    hub.slots[2].sets->src = "cap";
    hub.slots[2].sets->view = "build";
    tv8test::addHit(hub, 5, "BD", 0);
    // Texts and object pointers are both taken beforehand: CONVERT must keep every pattern object
    // and change only patterns 0 and 1 of each slot, the two bars of the read idea.
    const auto before = songJson(hub);
    std::vector<std::shared_ptr<tv8::model::Pattern>> objects;
    for (const auto& s : hub.slots)
        objects.insert(objects.end(), s.song.begin(), s.song.end());

    ASSERT_EQ(hub.gen().proj()->nBars, 2);
    // A running preview is cleared by CONVERT: afterwards there is no overlay and the sequencer is
    // stopped.
    hub.gen().genPlayPreview(variationOf(70, 2), 0);
    hub.gen().genConvert(*variationOf(70, 2));
    EXPECT_FALSE(hub.gen().overlay());
    EXPECT_FALSE(hub.transport().seqRunning());
    std::size_t o = 0;
    const auto after = songJson(hub);
    for (std::size_t k = 0; k < 4; ++k)
        for (std::size_t i = 0; i < 16; ++i, ++o) {
            EXPECT_EQ(hub.slots[k].song[i], objects[o]);
            EXPECT_EQ(after[o] != before[o], i < 2) << k << " " << i;
        }
    // Converted bars carry every drum lane, even where the variation set only lane 0.
    for (std::size_t i = 0; i < 2; ++i)
        for (const auto& lane : hub.slots[0].song[i]->drums)
            EXPECT_TRUE(lane);
    EXPECT_EQ(hub.slots[0].song[0]->part.notes.at(0)->p, 70);
    EXPECT_EQ(hub.slots[2].sets->src, "orig");
    EXPECT_EQ(hub.slots[2].sets->view, "orig");

    // A second CONVERT, then UNDO: back to the first one's result only.
    hub.slots[1].song[9]->part.notes.clear(); // an edit after CONVERT is replaced by UNDO
    const auto afterEdit = songJson(hub);
    hub.gen().genConvert(*variationOf(72, 2));
    hub.gen().genUndoConvert();
    EXPECT_EQ(firstDiff(songJson(hub), afterEdit), -1);
    EXPECT_FALSE(hub.gen().hasUndo());
    hub.gen().genUndoConvert(); // nothing left: no change
    EXPECT_EQ(firstDiff(songJson(hub), afterEdit), -1);

    // On a new hub, one CONVERT and its undo must restore the text exactly, leave drum lane 0
    // absent, and give slot 2 back its "cap" source and "build" view.
    TransportRig rig2;
    Tavrin& hub2 = ideaHub(rig2);
    hub2.slots[2].sets.emplace();
    hub2.slots[2].sets->captured = tv8::model::freshSet();
    hub2.slots[2].sets->build = tv8::model::freshSet();
    hub2.slots[2].sets->src = "cap";
    hub2.slots[2].sets->view = "build";
    const auto before2 = songJson(hub2);
    hub2.gen().genConvert(*variationOf(70, 2));
    hub2.gen().genUndoConvert();
    EXPECT_EQ(firstDiff(songJson(hub2), before2), -1);
    EXPECT_FALSE(hub2.slots[0].song[0]->drums[0]); // absent again
    EXPECT_EQ(hub2.slots[2].sets->src, "cap");
    EXPECT_EQ(hub2.slots[2].sets->view, "build");
}
