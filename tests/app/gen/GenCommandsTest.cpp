// The generator's commands: OPEN's ticks and status lines, the gates on the open flag,
// GENERATE's replay, selecting, STOP after a double-click, CONVERT and UNDO CONVERT, and
// one whole session in virtual time with the transport playing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/TransportTestUtil.h"
#include "app/gen/Gen.h"
#include "app/gen/GenIdeaTestUtil.h"
#include "app/genmath/GenStatus.h"
#include "app/input/Input.h"
#include "app/transport/Transport.h"
#include "model/PatternJson.h"

namespace {

using tv8::app::Tavrin;
using tv8test::TransportRig;

// The line OPEN shows when the idea has no notes or hits. Both kGenNothingStatus and the status
// after a refused GENERATE are compared against it.
const std::string kNothing = "Nothing to develop yet \xE2\x80\x94 make an idea in Tavrin first.";

// A bass line of `bars` bars in slot 0, the other slots and the drums empty.
Tavrin& bassHub(TransportRig& rig, int bars = 4)
{
    // clearIdea runs first so that only the notes added below form the idea. With the default of
    // four bars, the idea spans P1 to P4, which is the span the OPEN and CONVERT status lines
    // later expect.
    Tavrin& hub = rig.make();
    tv8test::clearIdea(hub);
    for (int b = 0; b < bars; ++b) {
        // Pitches 36 and 43 are the only ones in slot 0. The virtual-time session expects to hear
        // exactly these again after UNDO CONVERT.
        tv8test::addNote(hub, 0, b, 0, 4, 36);
        tv8test::addNote(hub, 0, b, 8, 4, 43);
    }
    return hub;
}

// Open, generated: eight variations on a two-bar bass line.
Tavrin& generatedHub(TransportRig& rig)
{
    // Two bars keeps each run small, and the key line must then report "2 bars.". OPEN has to come
    // before GENERATE, because a closed panel ignores genGo.
    Tavrin& hub = bassHub(rig, 2);
    hub.gen().genOpen();
    hub.gen().genGo();
    return hub;
}

// Flattens every slot's song list into JSON texts in slot order. Two calls compare equal only when
// every pattern and its place match, which is how CONVERT's change and UNDO's restore are proven.
std::vector<std::string> songJson(const Tavrin& hub)
{
    std::vector<std::string> out;
    for (const auto& s : hub.slots)
        for (const auto& p : s.song)
            out.push_back(tv8::json::stringify(tv8::model::toJson(*p, false), 0));
    return out;
}

// What a command may change, as one comparable text.
std::string stateText(const Tavrin& hub)
{
    // Joins status, selection, playing index, the open, nothing, preview and undo flags, variation
    // count, each tick, transport state, overlay presence and all song JSON. One string comparison
    // then catches any change a command makes. The bools come out of to_string as 0 or 1, so they
    // need no separators.
    const auto& st = hub.gen();
    std::string t = st.status() + "|" + std::to_string(st.selected()) + "|" +
                    std::to_string(st.playing()) + "|" + std::to_string(st.isOpen()) +
                    std::to_string(st.nothing()) + std::to_string(st.previewPlaying()) +
                    std::to_string(st.hasUndo()) + std::to_string(st.vars().size()) + "|";
    // Each category key is written with + or -, so a single flipped tick changes the text.
    for (const auto& [k, on] : st.dev())
        t += k + (on ? "+" : "-");
    t += "|" + std::to_string(hub.transport().seqRunning()) + std::to_string(hub.gen().overlay().has_value());
    for (const auto& s : songJson(hub))
        t += s;
    return t;
}

} // namespace

TEST(GenStatusText, LinesAndKeyNamesByteForByte)
{
    using namespace tv8::app::gen;
    // genIdeaStatus(4) names the idea's span from the first pattern up to pattern 4.
    EXPECT_EQ(genIdeaStatus(4),
              "Your idea: P1\xE2\x80\x93P4. Tick what may be developed, then GENERATE.");
    EXPECT_EQ(kGenNothingStatus, kNothing);
    // Key 0 with minor true gives C minor, and a bar count of 2 gives the plural "bars".
    EXPECT_EQ(genKeyStatus(0, true, 2),
              "Key C minor \xC2\xB7 2 bars. 1 stays closest to your idea, 8 goes furthest. "
              "Double-click a variation to play it.");
    // With one bar the word stays singular. The first 21 bytes cover the key name through "1
    // bar.".
    EXPECT_EQ(genKeyStatus(0, false, 1).substr(0, 21), "Key C major \xC2\xB7 1 bar.");
    EXPECT_EQ(genConvertStatus(0, 4),
              "Variation 1 is now ORIGINAL (P1\xE2\x80\x93P4). UNDO CONVERT takes it back.");
    EXPECT_EQ(kGenUndoneStatus, "Back to how it was before CONVERT.");

    // Pitch-class names in index order 0 to 11. genKeyStatus(k, ...) must start with the k-th
    // entry.
    const char* names[12] = {"C",      "C\xE2\x99\xAF", "D", "E\xE2\x99\xAD", "E", "F",
                             "F\xE2\x99\xAF", "G", "A\xE2\x99\xAD", "A", "B\xE2\x99\xAD", "B"};
    // Each k is tried both whole and at k + 0.999, so 4.999 must read as E, not F.
    for (int k = 0; k < 12; ++k) {
        // A root just below the next whole number truncates to this one.
        for (double key : {double(k), k + 0.999}) {
            const std::string want = std::string("Key ") + names[k] + " major \xC2\xB7";
            EXPECT_EQ(genKeyStatus(key, false, 3).substr(0, want.size()), want) << key;
        }
    }
    // Out of the table's range, a key still names C rather than reading outside it.
    for (double bad : {-1.0, 12.0, std::nan("")})
        EXPECT_EQ(genKeyStatus(bad, false, 1).substr(0, 6), "Key C ") << bad;
}

// A hub that was never opened has no generator state, so GENERATE is unavailable.
TEST(GenCommands, AFreshHubCannotGoAndMakesNoState)
{
    TransportRig rig;
    Tavrin& hub = rig.make();
    EXPECT_FALSE(hub.gen().genCanGo());
    EXPECT_FALSE(hub.gen().hasState());
}

TEST(GenCommands, OpenOnAnEmptyIdeaRefusesEveryTick)
{
    TransportRig rig;
    Tavrin& hub = rig.make();
    tv8test::clearIdea(hub);
    // OPEN on a cleared idea still opens the panel, but it marks the state as nothing and shows
    // the nothing line.
    hub.gen().genOpen();
    const auto& st = hub.gen();
    EXPECT_TRUE(st.isOpen());
    EXPECT_TRUE(st.nothing());
    EXPECT_EQ(st.status(), kNothing);
    EXPECT_FALSE(hub.gen().genCanGo());
    // The default names give every category a slot, so all six start ticked.
    for (const auto& key : tv8::app::gen::G_CATS[0])
        EXPECT_TRUE(st.dev().at(key)) << key;
    // With nothing to develop, unticking is refused: every tick is still true after genSetDev(key,
    // false).
    for (const auto& key : tv8::app::gen::G_CATS[0]) {
        hub.gen().genSetDev(key, false);
        EXPECT_TRUE(st.dev().at(key)) << key;
    }
    hub.gen().genGo(); // no bars: nothing runs, the line stays
    EXPECT_TRUE(st.vars().empty());
    EXPECT_EQ(st.status(), kNothing);
}

TEST(GenCommands, OpenTicksThePartsTheIdeaLacks)
{
    // Each case adds at most one drum hit to pattern 1, then checks whether OPEN ticks drums.
    struct Case {
        const char* name;
        const char* lane; // a drum hit in pattern 1, or none
        bool drumsTicked;
    };
    const Case cases[] = {
        {"no drum hits", nullptr, true},
        {"a BD hit", "BD", false},
        {"an OH hit", "OH", false},
    };
    // A fresh rig for each case, so one case's hit never reaches the next.
    for (const auto& c : cases) {
        TransportRig rig;
        Tavrin& hub = bassHub(rig);
        if (c.lane)
            tv8test::addHit(hub, 0, c.lane, 0);
        hub.gen().genOpen();
        const auto& st = hub.gen();
        EXPECT_EQ(st.status(),
                  "Your idea: P1\xE2\x80\x93P4. Tick what may be developed, then GENERATE.")
            << c.name;
        EXPECT_FALSE(st.nothing()) << c.name;
        // bassHub already holds bass, so OPEN leaves bass unticked, while the four absent parts
        // are ticked.
        EXPECT_FALSE(st.dev().at("bass")) << c.name;
        for (const char* key : {"chords", "melody", "pad", "perc"})
            EXPECT_TRUE(st.dev().at(key)) << c.name << " " << key;
        // Any drum hit, BD or OH, counts as drums present, so drums then stays unticked.
        EXPECT_EQ(st.dev().at("drums"), c.drumsTicked) << c.name;
        EXPECT_TRUE(hub.gen().genCanGo()) << c.name;
    }
}

TEST(GenCommands, TicksAndAnUnknownKey)
{
    TransportRig rig;
    Tavrin& hub = bassHub(rig);
    hub.gen().genOpen();
    const auto& st = hub.gen();
    // Ticking a part the idea already has is allowed. Contrast the empty idea, where unticking was
    // ignored.
    hub.gen().genSetDev("bass", true); // the idea has it: may be developed
    EXPECT_TRUE(st.dev().at("bass"));
    // With every category unticked there is nothing to develop, so genCanGo turns false.
    for (const auto& key : tv8::app::gen::G_CATS[0])
        hub.gen().genSetDev(key, false);
    EXPECT_FALSE(hub.gen().genCanGo());
    const std::string before = stateText(hub);
    // Keys match case-sensitively: "Bass" and the empty key name no category.
    hub.gen().genSetDev("Bass", true); // names no category: nothing, and nothing thrown
    hub.gen().genSetDev("", true);
    EXPECT_EQ(stateText(hub), before);
}

TEST(GenCommands, OpenDisarmsRecAndStopsAPreview)
{
    TransportRig rig;
    Tavrin& hub = generatedHub(rig);
    // A preview and an armed recording are set up first, so OPEN has both to undo.
    hub.gen().genPlayVar(1);
    hub.input().setRecArmed(true);
    ASSERT_TRUE(hub.input().recArmed());
    // OPEN on an already generated hub also drops the variations and the selection, not only
    // playback.
    hub.gen().genOpen();
    EXPECT_FALSE(hub.input().recArmed());
    EXPECT_FALSE(hub.transport().seqRunning());
    EXPECT_FALSE(hub.gen().overlay());
    EXPECT_EQ(hub.gen().playing(), -1);
    EXPECT_TRUE(hub.gen().vars().empty());
    EXPECT_EQ(hub.gen().selected(), -1);
}

TEST(GenCommands, WhileClosedThePanelCommandsDoNothing)
{
    using Cmd = std::pair<const char*, std::function<void(Tavrin&)>>;
    // Every panel command, each run in turn against the same closed hub. None may change stateText
    // or val.
    const Cmd cmds[] = {
        {"genSetDev", [](Tavrin& h) { h.gen().genSetDev("drums", false); }},
        {"genGo", [](Tavrin& h) { h.gen().genGo(); }},
        {"genSeed", [](Tavrin& h) { h.gen().genSeed(); }},
        {"genStop", [](Tavrin& h) { h.gen().genStop(); }},
        {"genSelect", [](Tavrin& h) { h.gen().genSelect(3); }},
        {"genPlayVar", [](Tavrin& h) { h.gen().genPlayVar(3); }},
        {"genPlay", [](Tavrin& h) { h.gen().genPlay(); }},
        {"genConvertClick", [](Tavrin& h) { h.gen().genConvertClick(); }},
        {"genUndoClick", [](Tavrin& h) { h.gen().genUndoClick(); }},
        {"genSetVal", [](Tavrin& h) { h.gen().genSetVal(50); }},
        {"genClose", [](Tavrin& h) { h.gen().genClose(); }},
    };
    TransportRig rig;
    Tavrin& hub = generatedHub(rig);
    // CONVERT before closing makes hasUndo true, so genUndoClick would visibly restore the slots
    // if the closed gate failed.
    hub.gen().genConvertClick();
    hub.gen().genClose();
    ASSERT_FALSE(hub.gen().isOpen());
    ASSERT_TRUE(hub.gen().hasUndo());
    for (const auto& [name, run] : cmds) {
        const std::string before = stateText(hub);
        // val is checked on its own because stateText leaves it out; genSetVal(50) is the command
        // that targets it.
        const double val = hub.gen().val();
        run(hub);
        EXPECT_EQ(stateText(hub), before) << name;
        EXPECT_EQ(hub.gen().val(), val) << name;
    }
}

TEST(GenCommands, CloseStopsThePreviewAndRedraws)
{
    TransportRig rig;
    Tavrin& hub = generatedHub(rig);
    hub.gen().genPlayVar(0);
    // The log is cleared after the preview starts, so whatever follows comes from close alone.
    rig.hooks.log.clear();
    hub.gen().genClose();
    EXPECT_FALSE(hub.gen().isOpen());
    EXPECT_FALSE(hub.transport().seqRunning());
    EXPECT_FALSE(hub.gen().overlay());
    EXPECT_EQ(hub.gen().playing(), -1);
    ASSERT_FALSE(rig.hooks.log.empty());
    // renderAll must be the last hook call close makes.
    EXPECT_EQ(rig.hooks.log.back(), "renderAll");
    EXPECT_EQ(hub.gen().vars().size(), 8u); // the state stays for the next OPEN's view
}

TEST(GenCommands, GenerateWritesTheKeyLineAndSelectsTheFirst)
{
    TransportRig rig;
    Tavrin& hub = generatedHub(rig);
    const auto& st = hub.gen();
    ASSERT_EQ(st.vars().size(), 8u);
    EXPECT_EQ(st.selected(), 0);
    EXPECT_FALSE(st.nothing());
    EXPECT_TRUE(st.keyKnown());
    EXPECT_EQ(st.status(), tv8::app::gen::genKeyStatus(st.key(), st.minor(), 2));
    // The two finds agree only if the first separator in the line is the one followed by the
    // two-bar count and the "closest" sentence.
    EXPECT_EQ(st.status().find(" \xC2\xB7 2 bars. 1 stays closest"), st.status().find(" \xC2\xB7 "));
    EXPECT_EQ(st.playing(), -1);
    EXPECT_FALSE(hub.transport().seqRunning());

    // A selection made before the run stays as an index.
    hub.gen().genSelect(5);
    // GENERATE again while open keeps selection index 5 rather than resetting it to 0.
    hub.gen().genGo();
    EXPECT_EQ(st.selected(), 5);
    // Slots changed since OPEN: GENERATE works on them as they are now.
    tv8test::addNote(hub, 0, 2, 0, 4, 36);
    hub.gen().genGo();
    EXPECT_EQ(hub.gen().proj()->nBars, 3);
    EXPECT_NE(st.status().find("3 bars."), std::string::npos);
}

TEST(GenCommands, GenerateReplaysAVariationButLeavesTheSeed)
{
    TransportRig rig;
    Tavrin& hub = generatedHub(rig);
    const auto& st = hub.gen();
    // Variation 2 plays for 700 ms of virtual time. The assertion guards that playback has
    // actually moved, so the restart below is visible.
    hub.gen().genPlayVar(2);
    rig.run(700);
    ASSERT_NE(hub.transport().engineState()->playback.currentStepIndex, 0);
    // GENERATE during a variation rebuilds the list and restarts that index from the new list.
    // Sequence number 1 shows playback began over.
    hub.gen().genGo();
    EXPECT_EQ(st.playing(), 2);
    EXPECT_EQ(st.selected(), 2);
    ASSERT_TRUE(hub.gen().overlay());
    EXPECT_EQ(hub.gen().overlay()->songs[0][0], st.vars()[2].variation->songs[0][0]); // the new list
    EXPECT_TRUE(hub.transport().seqRunning());
    EXPECT_EQ(hub.transport().engineState()->playback.currentSequenceNumber, 1);
    // Right after a restart the preview flag is still false, as after a double-click.
    EXPECT_FALSE(st.previewPlaying());

    // The seed (the idea itself) plays, marked by playing == -2.
    hub.gen().genSeed();
    EXPECT_EQ(st.playing(), -2);
    const auto seedFirst = hub.gen().overlay()->songs[0][0];
    rig.run(300);
    // GENERATE leaves seed playback alone: the overlay's first pattern is unchanged and the
    // preview flag is recomputed true.
    hub.gen().genGo();
    EXPECT_EQ(st.playing(), -2);
    EXPECT_EQ(hub.gen().overlay()->songs[0][0], seedFirst);
    EXPECT_TRUE(hub.transport().seqRunning());
    EXPECT_TRUE(st.previewPlaying()); // recomputed: the seed still plays
}

TEST(GenCommands, SelectingSwapsOnlyAPlayingVariation)
{
    TransportRig rig;
    Tavrin& hub = generatedHub(rig);
    const auto& st = hub.gen();
    const std::string before = stateText(hub);
    // Indices 8 and -1 fall outside 0 to 7 and change nothing.
    hub.gen().genSelect(8); // one past the list
    hub.gen().genSelect(-1);
    EXPECT_EQ(stateText(hub), before);

    hub.gen().genSelect(3); // nothing plays: only the selection
    EXPECT_EQ(st.selected(), 3);
    EXPECT_EQ(st.playing(), -1);
    EXPECT_FALSE(hub.gen().overlay());

    hub.gen().genPlayVar(1);
    rig.run(500);
    // The timer and playback position are captured before selecting, to prove the swap does not
    // restart anything.
    const auto timer = hub.transport().schedulerTimer();
    const auto pb = hub.transport().engineState()->playback;
    // Selecting while a variation plays swaps the overlay in place. The timer and step index stay
    // the same, so the music carries on.
    hub.gen().genSelect(4);
    EXPECT_EQ(st.playing(), 4);
    EXPECT_EQ(hub.gen().overlay()->songs[1][0], st.vars()[4].variation->songs[1][0]);
    EXPECT_EQ(hub.transport().schedulerTimer(), timer);
    EXPECT_EQ(hub.transport().engineState()->playback.currentStepIndex, pb.currentStepIndex);
    EXPECT_TRUE(st.previewPlaying());

    hub.gen().genSeed(); // the seed plays: a click only selects
    const auto seedFirst = hub.gen().overlay()->songs[0][0];
    hub.gen().genSelect(6);
    EXPECT_EQ(st.selected(), 6);
    EXPECT_EQ(st.playing(), -2);
    EXPECT_EQ(hub.gen().overlay()->songs[0][0], seedFirst);
}

TEST(GenCommands, StopWaitsForTheFlagAfterADoubleClick)
{
    TransportRig rig;
    Tavrin& hub = generatedHub(rig);
    const auto& st = hub.gen();
    // A double-click selects and plays but leaves the preview flag false. genStop reads that flag,
    // so the first stop is ignored.
    hub.gen().genPlayVar(1);
    EXPECT_EQ(st.selected(), 1);
    EXPECT_FALSE(st.previewPlaying());
    hub.gen().genStop(); // kept as designed: the flag is not yet recomputed
    EXPECT_TRUE(hub.transport().seqRunning());
    EXPECT_EQ(st.playing(), 1);
    // genPaint(false) returns true here, and afterwards the second genStop takes effect.
    EXPECT_TRUE(hub.gen().genPaint(false));
    hub.gen().genStop();
    EXPECT_FALSE(hub.transport().seqRunning());
    EXPECT_FALSE(hub.gen().overlay());
    EXPECT_EQ(st.playing(), -1);
    EXPECT_FALSE(st.previewPlaying());

    // Index 8 is past the list, so the transport stays stopped.
    hub.gen().genPlayVar(8); // out of range
    EXPECT_FALSE(hub.transport().seqRunning());
    hub.gen().genSelect(2);
    // genPlay plays the current selection, index 2.
    hub.gen().genPlay();
    EXPECT_EQ(st.playing(), 2);
}

TEST(GenCommands, ConvertAndOneLevelOfUndo)
{
    TransportRig rig;
    Tavrin& hub = bassHub(rig, 4);
    // The songs are captured before OPEN, so the check after UNDO proves a full restore.
    const auto before = songJson(hub);
    hub.gen().genOpen();
    // Undo with nothing converted leaves OPEN's "Your idea:" line in place.
    hub.gen().genUndoClick(); // nothing to undo yet
    EXPECT_EQ(hub.gen().status().substr(0, 10), "Your idea:");
    hub.gen().genGo();
    const auto& st = hub.gen();
    hub.gen().genPlayVar(0);
    // Converting variation 0 during its preview stops playback but keeps the list and the
    // selection. The status counts from 1, so index 0 reads "Variation 1", and the four bars read
    // as P1 to P4.
    hub.gen().genConvertClick();
    EXPECT_EQ(st.status(),
              "Variation 1 is now ORIGINAL (P1\xE2\x80\x93P4). UNDO CONVERT takes it back.");
    EXPECT_TRUE(st.hasUndo());
    EXPECT_EQ(st.playing(), -1);
    EXPECT_FALSE(hub.transport().seqRunning());
    EXPECT_EQ(st.vars().size(), 8u);
    EXPECT_EQ(st.selected(), 0);
    EXPECT_NE(songJson(hub), before);
    EXPECT_TRUE(hub.gen().genView().undoable);
    // The idea is now the converted material.
    EXPECT_EQ(hub.gen().proj()->slots[0].patterns[0], hub.slots[0].song[0]);

    // A single level of undo restores every song's JSON and clears undoable.
    hub.gen().genUndoClick();
    EXPECT_EQ(st.status(), "Back to how it was before CONVERT.");
    EXPECT_EQ(songJson(hub), before);
    EXPECT_FALSE(hub.gen().genView().undoable);
    // A marker status shows that the second, empty undo leaves the line untouched.
    hub.gen().putStatus("marker");
    hub.gen().genUndoClick(); // a second UNDO does nothing
    EXPECT_EQ(st.status(), "marker");
    EXPECT_EQ(songJson(hub), before);
}

// OPEN, tick, GENERATE, double-click, select, CONVERT, UNDO, CLOSE with the transport
// playing: what sounds is the overlay, then the converted slots, then the restored ones.
TEST(GenCommands, ASessionInVirtualTime)
{
    TransportRig rig;
    Tavrin& hub = bassHub(rig, 2);
    // The transport runs 500 ms before OPEN, so OPEN's stop is visible.
    hub.startSequencer();
    rig.run(500);
    hub.gen().genOpen();
    EXPECT_FALSE(hub.transport().seqRunning());
    // Drums are unticked here. The later check only needs two slots to sound.
    hub.gen().genSetDev("drums", false);
    hub.gen().genGo();
    const auto& st = hub.gen();
    ASSERT_EQ(st.vars().size(), 8u);

    // The distinct pitches of the first `bars` patterns of a list.
    auto pitchesOf = [](const tv8::model::PatternRow& row, int bars) {
        // Pitches of every note in the first `bars` patterns, sorted and deduplicated, so order
        // and repeats don't matter when comparing with posts.
        std::vector<double> out;
        for (int b = 0; b < bars; ++b)
            for (const auto& n : row[static_cast<std::size_t>(b)]->part.notes)
                out.push_back(n->p);
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    };
    // The distinct pitches posted to slot s since post number `from`.
    auto postedSince = [&](int s, std::size_t from) {
        std::vector<double> out;
        const auto all = rig.posts(s);
        // Only posts whose first field is 0 are taken, with their second field as the pitch.
        for (std::size_t i = from; i < all.size(); ++i)
            if (all[i][0] == 0)
                out.push_back(all[i][1]);
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    };
    // Per-slot post counts, so later checks see only posts made after the mark.
    std::array<std::size_t, 4> mark{};
    auto markAll = [&] {
        for (int s = 0; s < 4; ++s)
            mark[static_cast<std::size_t>(s)] = rig.posts(s).size();
    };

    markAll();
    hub.gen().genPlayVar(0);
    hub.gen().genSelect(3);
    // Marking again after selecting 3 excludes anything variation 0 posted in between.
    markAll();
    // At 120 BPM a four-beat bar lasts 2 s, so two bars take 4000 ms; the extra 100 ms is margin.
    rig.run(4100); // two bars at 120 BPM, and a little
    const auto& v3 = *st.vars()[3].variation;
    int sounding = 0;
    for (int s = 0; s < 4; ++s) {
        const auto want = pitchesOf(v3.songs[static_cast<std::size_t>(s)], 2);
        const auto got = postedSince(s, mark[static_cast<std::size_t>(s)]);
        EXPECT_EQ(got, want) << "overlay, slot " << s;
        sounding += !want.empty();
    }
    // At least two slots must hold notes, so the check can't pass trivially on empty lists.
    EXPECT_GE(sounding, 2);

    // CONVERT stops the transport, so it is started again by hand.
    hub.gen().genConvertClick();
    EXPECT_FALSE(hub.transport().seqRunning());
    markAll();
    hub.startSequencer();
    rig.run(4100);
    hub.stopSequencer();
    // Without a chain the transport repeats pattern 1, which now holds the variation's bar 1.
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(postedSince(s, mark[static_cast<std::size_t>(s)]),
                  pitchesOf(v3.songs[static_cast<std::size_t>(s)], 1))
            << "converted, slot " << s;

    hub.gen().genUndoClick();
    markAll();
    hub.startSequencer();
    rig.run(4100);
    // After UNDO only slot 0 sounds, with bassHub's 36 and 43; the other slots are silent again.
    EXPECT_EQ(postedSince(0, mark[0]), (std::vector<double>{36, 43}));
    for (int s = 1; s < 4; ++s)
        EXPECT_TRUE(postedSince(s, mark[static_cast<std::size_t>(s)]).empty()) << "restored " << s;

    // Close ends the session: both the state flag and the view report it closed.
    hub.gen().genClose();
    EXPECT_FALSE(st.isOpen());
    EXPECT_FALSE(hub.gen().genView().open);
}
