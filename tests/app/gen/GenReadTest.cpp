// Reading the idea from a hub: roles, bar count, lengths, categories and free slots, and
// the promise that a read changes nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "app/TavrinTestUtil.h"
#include "app/gen/Gen.h"
#include "model/NotePitch.h"
#include "app/gen/GenIdeaTestUtil.h"
#include "model/PatternJson.h"

namespace {

using tv8::app::Tavrin;
using tv8::app::gen::Proj;
using tv8test::addHit;
using tv8test::addNote;

// Each case names itself for SCOPED_TRACE, edits a cleared hub in setUp, and checks the projection
// read from it.
struct Case {
    const char* name;
    std::function<void(Tavrin&)> setUp;
    std::function<void(const Proj&)> check;
};

void names(Tavrin& hub, const char* a, const char* b, const char* c, const char* d)
{
    hub.slots[0].name = a;
    hub.slots[1].name = b;
    hub.slots[2].name = c;
    hub.slots[3].name = d;
}

} // namespace

TEST(GenRead, IdeasReadAsTheyPlay)
{
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"four empty unnamed slots: no bars, free slots chords, melody, pad, bass",
         [](Tavrin& h) { names(h, "A", "B", "C", "D"); },
         [](const Proj& p) {
             // An idea with nothing in it gives zero bars, no category with content, and free
             // slots handed out as chords 0, melody 1, pad 2, bass 3, with drums on 0. A slot
             // named "A" gets no role.
             EXPECT_EQ(p.nBars, 0);
             for (const auto& [k, c] : p.cats)
                 EXPECT_FALSE(c.has) << k;
             EXPECT_EQ(p.cats.at("chords").slot, 0);
             EXPECT_EQ(p.cats.at("melody").slot, 1);
             EXPECT_EQ(p.cats.at("pad").slot, 2);
             EXPECT_EQ(p.cats.at("bass").slot, 3);
             EXPECT_EQ(p.cats.at("drums").slot, 0);
             EXPECT_EQ(p.slots[0].role, "");
         }},
        {"default names give the roles whatever the content",
         [](Tavrin& h) { addNote(h, 0, 0, 0, 1, 80); },
         [](const Proj& p) {
             // clearIdea keeps the default names, so slot 0 is bass even though its note is pitch
             // 80. One note in pattern 0 makes one bar.
             EXPECT_EQ(p.slots[0].role, "bass");
             EXPECT_EQ(p.cats.at("bass").slot, 0);
             EXPECT_EQ(p.cats.at("chords").slot, 1);
             EXPECT_EQ(p.cats.at("melody").slot, 2);
             EXPECT_EQ(p.cats.at("pad").slot, 3);
             EXPECT_EQ(p.nBars, 1);
         }},
        {"names upper-case ASCII only: bass, keys; Bass 2 by its notes",
         [](Tavrin& h) {
             // "bass", "Keys" and "pAd" give bass, chords and pad by name. "Bass 2" gets no role
             // from its name, so its single pitch-70 note makes it melody.
             names(h, "bass", "Keys", "Bass 2", "pAd");
             addNote(h, 2, 0, 0, 1, 70);
         },
         [](const Proj& p) {
             EXPECT_EQ(p.slots[0].role, "bass");
             EXPECT_EQ(p.slots[1].role, "chords");
             EXPECT_EQ(p.slots[2].role, "melody");
             EXPECT_EQ(p.slots[3].role, "pad");
         }},
        {"roles by notes: chords, bass, pad, melody",
         [](Tavrin& h) {
             names(h, "A", "B", "C", "D");
             // Slot 0 has three onsets of three high notes each (chords). Slot 1 has two notes at
             // pitch 40, a mean below 48 (bass). Slot 2 has length-6 notes, a mean length of at
             // least 4 (pad). Slot 3 has a mean length of (1 + 3.9) / 2 = 2.45 at pitch 60
             // (melody).
             for (double s : {0.0, 4.0, 8.0}) // three-note chords, high
                 for (double pitch : {72.0, 76.0, 79.0})
                     addNote(h, 0, 0, s, 1, pitch);
             for (double s : {0.0, 4.0})
                 addNote(h, 1, 0, s, 1, 40);
             addNote(h, 2, 0, 0, 6, 60);
             addNote(h, 2, 1, 1, 6, 60); // onset keys are shared by all patterns
             addNote(h, 3, 0, 0, 1, 60);
             addNote(h, 3, 0, 2, 3.9, 60);
         },
         [](const Proj& p) {
             EXPECT_EQ(p.slots[0].role, "chords");
             EXPECT_EQ(p.slots[1].role, "bass");
             EXPECT_EQ(p.slots[2].role, "pad");
             EXPECT_EQ(p.slots[3].role, "melody");
         }},
        {"notes only in P5: five bars, first = last = 5",
         [](Tavrin& h) { addNote(h, 2, 4, 0, 1, 70); },
         [](const Proj& p) {
             // Pattern index 4 is bar 5; bars are counted from 1, and the bar count reaches the
             // last bar with content.
             EXPECT_EQ(p.nBars, 5);
             EXPECT_TRUE(p.cats.at("melody").has);
             EXPECT_EQ(p.cats.at("melody").first, 5);
             EXPECT_EQ(p.cats.at("melody").last, 5);
             EXPECT_FALSE(p.cats.at("bass").has);
         }},
        {"an HC hit alone in P3 is percussion",
         [](Tavrin& h) { addHit(h, 2, "HC", 5); },
         [](const Proj& p) {
             // Pattern index 2 makes three bars. The projection's drum grid for that bar has row 6
             // on at step 5 and row 0 off there.
             EXPECT_EQ(p.nBars, 3);
             EXPECT_TRUE(p.cats.at("perc").has);
             EXPECT_EQ(p.cats.at("perc").first, 3);
             EXPECT_EQ(p.cats.at("perc").last, 3);
             EXPECT_FALSE(p.cats.at("drums").has);
             EXPECT_TRUE(p.drums[2][6].on[5]);
             EXPECT_FALSE(p.drums[2][0].on[5]);
         }},
        {"lengths: 0 and NaN read 16, 24 reads 16, 0.5 reads 1, -3 reads 1",
         [](Tavrin& h) {
             // From these cases, lengths read as follows: 0 or NaN read 16, above 16 clamp to 16,
             // below 1 clamp to 1, and 7 stays 7. len is indexed by pattern.
             h.slots[0].song[2]->length = 0;
             h.slots[0].song[3]->length = 24;
             h.slots[0].song[4]->length = 0.5;
             h.slots[0].song[5]->length = std::nan("");
             h.slots[0].song[6]->length = -3;
             h.slots[0].song[7]->length = 7;
         },
         [](const Proj& p) {
             EXPECT_EQ(p.len[2], 16);
             EXPECT_EQ(p.len[3], 16);
             EXPECT_EQ(p.len[4], 1);
             EXPECT_EQ(p.len[5], 16);
             EXPECT_EQ(p.len[6], 1);
             EXPECT_EQ(p.len[7], 7);
         }},
        {"a second slot of one role is listed; the category's slot stays the first",
         [](Tavrin& h) {
             // Both slots 0 and 2 are named LEAD. The category keeps slot 0 as its slot and lists
             // the other LEAD slot, 2, whose note in pattern 1 makes first equal 2.
             names(h, "LEAD", "B", "LEAD", "D");
             addNote(h, 2, 1, 0, 1, 70);
         },
         [](const Proj& p) {
             const auto& m = p.cats.at("melody");
             EXPECT_EQ(m.slots, std::vector<int>{2});
             EXPECT_EQ(m.slot, 0);
             EXPECT_EQ(m.first, 2);
         }},
        {"sounding pitches come from the unbaked pattern's scale and offset",
         [](Tavrin& h) {
             // The note is read as it sounds: the scale quantises pitch 61, then noteOffset adds
             // 12. Velocity keeps addNote's default of 0.8.
             auto& pat = *h.slots[1].song[0];
             pat.part.scale = 1; // major
             pat.part.noteOffset = 12;
             addNote(h, 1, 0, 0, 1, 61);
         },
         [](const Proj& p) {
             ASSERT_EQ(p.slots[1].notes[0].size(), 1u);
             EXPECT_EQ(p.slots[1].notes[0][0].pitch,
                       tv8::model::tv8ScaleQ(61, 1) + 12);
             EXPECT_EQ(p.slots[1].notes[0][0].velocity, 0.8);
         }},
        {"bad numbers read without a crash",
         [inf](Tavrin& h) {
             names(h, "A", "B", "C", "D");
             // Each bad value goes in turn into start, length, pitch and velocity. All the notes
             // sit in pattern 0, so the read still reports one bar.
             for (double x : {std::nan(""), inf, -inf, 1e300, -1e300, -5.0}) {
                 addNote(h, 0, 0, x, 1, 60);
                 addNote(h, 0, 0, 1, x, 60);
                 addNote(h, 0, 0, 1, 1, x);
                 addNote(h, 0, 0, 1, 1, 60, x);
             }
         },
         [](const Proj& p) { EXPECT_EQ(p.nBars, 1); }},
    };
    // Each case gets its own hub, cleared first, so no case sees another's edits. Every read has
    // exactly six categories.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tv8test::HubRig rig;
        auto& hub = rig.make();
        tv8test::clearIdea(hub);
        c.setUp(hub);
        const auto proj = hub.gen().genReadImpl();
        ASSERT_TRUE(proj);
        EXPECT_EQ(proj->cats.size(), 6u);
        c.check(*proj);
    }
}

TEST(GenRead, ASlotPlayingCapturedIsReadFromCaptured)
{
    tv8test::HubRig rig;
    auto& hub = rig.make();
    tv8test::clearIdea(hub);
    // Slot 1's own song has a note in pattern 0. The read must ignore it because the slot plays
    // its captured set.
    tv8test::addNote(hub, 1, 0, 0, 1, 60);
    hub.slots[1].sets.emplace();
    hub.slots[1].sets->captured = tv8::model::freshSet();
    hub.slots[1].sets->build = tv8::model::freshSet();
    hub.slots[1].sets->src = "cap";
    auto& cap = *hub.slots[1].sets->captured[3];
    cap.part.usesNotes = true;
    cap.part.notes.push_back(std::make_shared<tv8::model::Note>(tv8::model::Note{2, 1, 67, 0.5}));
    // The captured pattern at index 3 gives four bars. The projection points at that captured
    // pattern object itself rather than at a copy.
    const auto proj = hub.gen().genReadImpl();
    EXPECT_EQ(proj->slots[1].songSet, "cap");
    EXPECT_TRUE(proj->slots[1].notes[0].empty());
    ASSERT_EQ(proj->slots[1].notes[3].size(), 1u);
    EXPECT_EQ(proj->slots[1].notes[3][0].pitch, 67);
    EXPECT_EQ(proj->nBars, 4);
    EXPECT_EQ(proj->slots[1].patterns[3].get(), hub.slots[1].sets->captured[3].get());
}

TEST(GenRead, ReadingChangesNothingAndKeepsTheOverlay)
{
    tv8test::HubRig rig;
    auto& hub = rig.make(); // the factory idea, drums and all
    tv8test::addNote(hub, 0, 1, 0, 2, 40);
    // A non-empty xf gives the bake work to do, so the check below also covers a read that bakes.
    hub.slots[0].song[1]->xf.emplace(); // a lens, so the bake has work to do
    std::vector<std::string> before;
    for (auto& s : hub.slots)
        for (auto& p : s.song)
            before.push_back(tv8::json::stringify(tv8::model::toJson(*p, false), 0));

    // An overlay of empty fresh sets is installed before the read. The read must leave that same
    // overlay in place and take notes from the slots, not from it.
    tv8::app::Gen::GenPreview overlay;
    for (auto& row : overlay.songs)
        row = tv8::model::freshSet();
    overlay.drums = tv8::model::freshSet();
    hub.gen().putOverlay(overlay);
    const auto* overlayDrum = hub.gen().overlay()->drums[0].get();

    const auto proj = hub.gen().genReadImpl();
    ASSERT_TRUE(hub.gen().overlay());
    EXPECT_EQ(hub.gen().overlay()->drums[0].get(), overlayDrum);
    ASSERT_EQ(proj->slots[0].notes[1].size(), 1u) << "the slots' own material, not the overlay's";
    EXPECT_GE(proj->nBars, 2);
    // Every pattern's text must match its text from before the read.
    std::size_t i = 0;
    for (auto& s : hub.slots)
        for (auto& p : s.song)
            EXPECT_EQ(tv8::json::stringify(tv8::model::toJson(*p, false), 0), before[i++]);
}

TEST(GenRead, RolesByNotesCountOnsetKeysOfAllPatterns)
{
    using tv8::app::gen::GNote;
    struct Row {
        const char* name;
        std::vector<std::pair<int, GNote>> notes; // pattern, note
        const char* role;
    };
    // Onset keys behave as start × 100 rounded half up: -0.004 gives -0.4, which rounds to -0, the
    // same key as 0; 0.005 gives 0.5, which rounds to 1, a separate key. The "one key" row has one
    // key that is doubled, so it is chords. A mean pitch of (40 + 55) / 2 = 47.5 is bass, while 48
    // is not. A mean length of (2 + 6) / 2 = 4 is pad. A NaN pitch fails the bass test.
    std::vector<Row> rows = {
        {"nothing", {}, ""},
        {"one key across two patterns", {{0, {0, 1, 70, 1}}, {5, {0, 1, 70, 1}}}, "chords"},
        {"R(-0.4) is -0, the key of 0", {{0, {0, 1, 70, 1}}, {0, {-0.004, 1, 70, 1}}, {0, {4, 1, 70, 1}}, {0, {8, 1, 70, 1}}}, "chords"},
        {"halves round up: 0.005 keys 1, apart from 0", {{0, {0, 1, 70, 1}}, {0, {0.005, 1, 70, 1}}, {0, {4, 1, 70, 1}}}, "melody"},
        {"NaN starts share one key", {{0, {std::nan(""), 1, 70, 1}}, {1, {std::nan(""), 1, 70, 1}}}, "chords"},
        {"mean pitch below 48", {{0, {0, 1, 40, 1}}, {0, {4, 1, 55, 1}}}, "bass"},
        {"mean pitch 48 is not bass", {{0, {0, 1, 40, 1}}, {0, {4, 1, 56, 1}}}, "melody"},
        {"mean length 4 is a pad", {{0, {0, 2, 60, 1}}, {0, {4, 6, 60, 1}}}, "pad"},
        {"a NaN pitch makes no bass", {{0, {0, 1, std::nan(""), 1}}}, "melody"},
    };
    // Ten keys, three doubled (0.3) against nine keys, two doubled (0.22).
    Row share{"share 0.3", {}, "chords"}, below{"share 0.22", {}, "bass"};
    for (int k = 0; k < 10; ++k)
        share.notes.push_back({0, {double(k), 0.5, 30, 1}});
    // 0.004, 1.001 and 2.0049 land on keys 0, 100 and 200, doubling three of ten keys (0.3), which
    // makes chords. The next row doubles two of nine keys (about 0.22), so its low pitch of 30
    // makes it bass.
    for (double s : {0.004, 1.001, 2.0049})
        share.notes.push_back({0, {s, 0.5, 30, 1}});
    for (int k = 0; k < 9; ++k)
        below.notes.push_back({0, {double(k), 0.5, 30, 1}});
    for (double s : {3.0, 4.0})
        below.notes.push_back({0, {s, 0.5, 30, 1}});
    rows.push_back(share);
    rows.push_back(below);
    for (const auto& r : rows) {
        std::array<tv8::app::gen::GLine, 16> notes;
        for (const auto& [p, n] : r.notes)
            notes[static_cast<std::size_t>(p)].push_back(n);
        EXPECT_EQ(tv8::app::gen::roleByNotes(notes), r.role) << r.name;
    }
}
