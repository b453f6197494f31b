// MIDI import into a hub: files mido and csvmidi wrote, with the results
// tests/data/midi/import/make_import.py works out from what mido reads in them; exported
// track names finding their slots; what the import does to the patterns, the transport and
// the loop; and failures and damaged files that must leave the work as it was.
#include "app/TavrinTestUtil.h"
#include "app/drums/Drums.h"
#include "app/edit/Edit.h"
#include "app/files/Files.h"
#include "app/input/Input.h"
#include "app/sets/Sets.h"
#include "app/transport/Selection.h"
#include "app/transport/Tempo.h"
#include "app/transport/Transport.h"
#include "midi/MidiFile.h"
#include "midi/MidiTestUtil.h" // tests/midi
#include "model/Json.h"
#include "model/PatternJson.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using tv8::app::Files;
using tv8::app::Tavrin;
using tv8::json::jsNumber;

// Fixture names read from expected.txt are appended to this folder path.
const std::string kDir = TV8_TEST_DATA_DIR "/midi/import/";

// The import's result and the music it placed, in the line format of make_import.py.
std::vector<std::string> describe(Tavrin& hub, const Files::MidiImportInfo& info)
{
    // A failed import is reduced to one "error" line. The hub's music is then not listed, because
    // a failure must leave it unchanged, which other tests check.
    if (!info.ok)
        return {"error " + info.error};
    std::vector<std::string> out;
    for (const auto& l : info.lines)
        out.push_back("line " + l);
    out.push_back("patterns " + std::to_string(info.patterns));
    out.push_back("tempo " + jsNumber(info.tempo));
    // Notes are listed by slot (1 to 4), then pattern (1 to 16), then in stored order. Each line
    // reads "note slot pattern s l p v".
    for (int s = 0; s < 4; ++s) {
        const auto& song = hub.slots[static_cast<std::size_t>(s)].song;
        for (std::size_t k = 0; k < song.size(); ++k)
            for (const auto& n : song[k]->part.notes)
                out.push_back("note " + std::to_string(s + 1) + " " + std::to_string(k + 1) + " "
                              + jsNumber(n->s) + " " + jsNumber(n->l) + " " + jsNumber(n->p) + " "
                              + jsNumber(n->v));
    }
    // Drum hits are read only from slot 0's song. Each line reads "hit pattern key step velocity".
    const auto& drums = hub.slots[0].song;
    for (std::size_t k = 0; k < drums.size(); ++k)
        for (int v = 0; v < tv8::model::kDrumLaneCount; ++v) {
            const auto& lane = drums[k]->drums[static_cast<std::size_t>(v)];
            // A lane that was reset (an empty optional) adds no hits rather than being
            // dereferenced.
            for (std::size_t st = 0; lane && st < 16; ++st)
                if (lane->pattern[st])
                    out.push_back("hit " + std::to_string(k + 1) + " "
                                  + tv8::model::kDrumKeys[static_cast<std::size_t>(v)] + " "
                                  + std::to_string(st) + " " + jsNumber(lane->velocity[st]));
        }
    return out;
}

// Everything an import could change: the store, the session, every pattern of every set, the transport,
// tempo, loop and selection.
std::string workDigest(Tavrin& hub)
{
    // Store and session JSON come first. Together with the per-slot patterns below, any change an
    // import makes shows up as a string difference.
    std::string d = hub.store.toJson() + tv8::json::stringify(hub.files().sessionToJson(), 0);
    for (const auto& slot : hub.slots) {
        for (const auto& p : slot.song)
            d += tv8::json::stringify(tv8::model::toJson(*p, false), 0);
        // Slots whose sets were never created are skipped. FailuresChangeNothing creates slot 2's
        // sets before taking a digest so that its captured list is covered.
        if (slot.sets) {
            for (const auto& p : slot.sets->captured)
                d += tv8::json::stringify(tv8::model::toJson(*p, false), 0);
            d += slot.sets->src + slot.sets->view;
        }
    }
    // The flags are appended only when set, so turning one on or off changes the text.
    d += " " + jsNumber(hub.tempo().bpm()) + " " + jsNumber(hub.selection().loopLo()) + " " + jsNumber(hub.selection().loopHi()) + " "
        + jsNumber(hub.editingSeq) + " " + jsNumber(hub.selection().selLo()) + (hub.selection().nextChain() ? " chain" : "")
        + (hub.transport().seqRunning() ? " running" : "") + (hub.input().recArmed() ? " armed" : "");
    return d;
}

// A hub with music everywhere the import clears or keeps.
void dirty(Tavrin& hub)
{
    // A note in pattern 3 of every slot, with pitch 50 + s. If the import failed to clear these,
    // describe would list them as extra "note" lines.
    for (int s = 0; s < 4; ++s)
        hub.edit().putNote(s, 3, {2, 1, 50.0 + s, 0.5, 0, false, false});
    // Tempo 133, loop 3 to 7 and edited pattern 4 are all values the import must reset or keep, as
    // its tests check.
    hub.drums().drumSetStep(5, 0, 4, true);
    hub.tempo().setTempo(133);
    hub.selection().setLoopRange(3, 7);
    hub.editingSeq = 4;
}

TEST(MidiImport, FixturesImportAsMidoReadsThem)
{
    std::ifstream in(kDir + "expected.txt");
    ASSERT_TRUE(in) << kDir;
    std::vector<std::pair<std::string, std::vector<std::string>>> blocks;
    // A "== name" line opens a block for that fixture. Other lines are added to the latest block;
    // blank lines and text before the first header are dropped.
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("== ", 0) == 0)
            blocks.push_back({line.substr(3), {}});
        else if (!blocks.empty() && !line.empty())
            blocks.back().second.push_back(line);
    }
    // Nine blocks are expected, so a truncated expected.txt fails here instead of passing with
    // fewer cases.
    ASSERT_EQ(blocks.size(), 9u);
    for (const auto& [name, expected] : blocks) {
        SCOPED_TRACE(name);
        tv8test::HubRig rig;
        Tavrin& hub = rig.make();
        // Each fixture imports over a dirtied hub. Leftover music or tempo would therefore show up
        // in the description.
        dirty(hub);
        const auto info = hub.files().midiImport(tv8test::readBinary(kDir + name));
        EXPECT_EQ(describe(hub, info), expected);
    }
}

TEST(MidiImport, ExportedTrackNamesReturnToTheirSlotsInAnyOrder)
{
    // As the export names and places them, shuffled, with one foreign track first.
    struct Track {
        const char* name;
        int channel;
        int pitch;
    };
    // "slot 1 bass" in lower case still finds slot 1. "SLOT 1 AGAIN" finds no place, since slot 1
    // is claimed by the earlier-listed name. "SLOT 9" names a slot that does not exist.
    const Track tracks[] = {{"Keys", 5, 70}, {"SLOT 3 LEAD", 2, 72}, {"DRUMS", 9, 36},
                            {"slot 1 bass", 0, 36}, {"SLOT 4 PAD", 3, 60}, {"SLOT 1 AGAIN", 6, 40},
                            {"SLOT 9", 7, 41}};
    tv8::midi::File f;
    for (const Track& t : tracks)
        f.tracks.push_back({t.name, {{0, 120, t.channel, t.pitch, 100}}, {}, {}});
    tv8test::HubRig rig;
    Tavrin& hub = rig.make();
    const auto info = hub.files().midiImport(tv8::midi::write(f));
    ASSERT_TRUE(info.ok) << info.error;
    auto pitchOf = [&hub](int s) {
        const auto& notes = hub.slots[static_cast<std::size_t>(s)].song[0]->part.notes;
        // -1 marks a slot that did not get exactly one note.
        return notes.size() == 1 ? notes[0]->p : -1;
    };
    // Named slots first; then "Keys" takes the lowest free one, and the rest find none.
    EXPECT_EQ(pitchOf(0), 36);
    EXPECT_EQ(pitchOf(1), 70);
    EXPECT_EQ(pitchOf(2), 72);
    EXPECT_EQ(pitchOf(3), 60);
    // Lines for left-out tracks come first, then slots 1 to 4 in order, then the drum count.
    const std::vector<std::string> lines = {
        "\"SLOT 1 AGAIN\" left out (Tavrin has 4 slots)", "\"SLOT 9\" left out (Tavrin has 4 slots)",
        "SLOT 1: \"slot 1 bass\", 1 notes", "SLOT 2: \"Keys\", 1 notes",
        "SLOT 3: \"SLOT 3 LEAD\", 1 notes", "SLOT 4: \"SLOT 4 PAD\", 1 notes", "DRUMS: 1 hits"};
    EXPECT_EQ(info.lines, lines);
}

TEST(MidiImport, ReceivingPatternsAreMadeReadyForNotesAndTheOthersCleared)
{
    tv8test::HubRig rig;
    Tavrin& hub = rig.make();
    dirty(hub);
    std::vector<tv8::model::Pattern*> before;
    // Slot 1's patterns are given non-default settings, a lens, a variation state and a div view.
    // This shows a slot that gets no part is fully reset.
    for (auto& p : hub.slots[1].song) {
        before.push_back(p.get());
        p->part.scale = 3;
        p->part.noteOffset = 5;
        p->part.usesNotes = false;
        p->start = 3;
        p->length = 7;
        p->loop = 1;
        p->direction = 1;
        p->xf.emplace();
        p->chaos.emplace();
        p->divView = std::make_shared<tv8::model::DivView>();
    }
    // Creates slot 3's sets and gives its captured pattern a note, so the check below shows
    // captured sets are cleared too.
    hub.sets().tv8Sets(hub.slots[3]).captured[0]->part.notes.push_back(
        std::make_shared<tv8::model::Note>(tv8::model::Note{0, 1, 60, 1, 0, false, false}));

    // One melodic part on channel 2 (slot 1) and drums; slots 2 to 4 get nothing.
    tv8::midi::File f;
    // Velocity 127 on the Lead track and on the drum hit. The first melodic track goes to slot 1
    // whatever its channel.
    f.tracks.push_back({"Lead", {{0, 240, 1, 64, 127}}, {}, {}});
    // Tick 480 is step 4 (120 ticks a step). Key 42 on channel 9 lands in drum lane 7, matching
    // the step check below.
    f.tracks.push_back({"Kit", {{480, 10, 9, 42, 127}}, {}, {}});
    const auto info = hub.files().midiImport(tv8::midi::write(f));
    ASSERT_TRUE(info.ok);

    for (std::size_t k = 0; k < 16; ++k) {
        SCOPED_TRACE(k);
        const tv8::model::Pattern& mine = *hub.slots[0].song[k];
        EXPECT_TRUE(mine.part.usesNotes);
        EXPECT_EQ(mine.part.notes.size(), k == 0 ? 1u : 0u);
        EXPECT_EQ(mine.part.scale, 0);
        EXPECT_EQ(mine.part.noteOffset, 0);
        EXPECT_EQ(mine.start, 1);
        EXPECT_EQ(mine.length, 16);
        EXPECT_EQ(mine.loop, 0);
        EXPECT_EQ(mine.direction, 3);
        for (int v = 0; v < tv8::model::kDrumLaneCount; ++v) {
            const auto& lane = mine.drums[static_cast<std::size_t>(v)];
            ASSERT_TRUE(lane.has_value()) << v;
            for (std::size_t st = 0; st < 16; ++st) {
                EXPECT_EQ(lane->pattern[st], k == 0 && v == 7 && st == 4) << v << " " << st;
                // Every drum step holds velocity 1.0, whether or not it is set, so the 127 hit is
                // stored as 1.0.
                EXPECT_EQ(lane->velocity[st], 1.0);
            }
        }
        // A slot without a part keeps the same pattern objects, as the reset leaves them.
        const tv8::model::Pattern& other = *hub.slots[1].song[k];
        EXPECT_EQ(&other, before[k]);
        const auto fresh = tv8::model::makeDefaultSequence(static_cast<int>(k));
        // The drums are copied across before comparing. This way the JSON check covers everything
        // else a default pattern holds.
        fresh->drums = other.drums;
        EXPECT_EQ(tv8::json::stringify(tv8::model::toJson(other, false), 0),
                  tv8::json::stringify(tv8::model::toJson(*fresh, false), 0));
        EXPECT_FALSE(other.xf.has_value());
        EXPECT_FALSE(other.chaos.has_value());
        EXPECT_EQ(other.divView, nullptr);
        EXPECT_TRUE(hub.slots[2].song[k]->part.notes.empty());
        EXPECT_TRUE(hub.slots[3].sets->captured[k]->part.notes.empty());
    }
    // After the import, the view song must point at the active slot's view.
    EXPECT_EQ(hub.viewSong, &hub.tv8ViewSong(hub.slots[static_cast<std::size_t>(hub.activeSlot)]));
}

TEST(MidiImport, ThePatternsFilledSetTheLoopAndChainingOnlyPastOnePattern)
{
    struct Case {
        const char* name;
        std::int64_t lastTick;
        bool chainBefore;
        int patterns;
        bool chainAfter;
    };
    // 1920 is the first tick of pattern 2; 1800 is step 15 of pattern 1; 8 * 1920 + 120 is step 1
    // of pattern 9. The pattern count is taken from the last note's start.
    const Case cases[] = {
        {"two patterns switch chaining on", 1920, false, 2, true},
        {"two patterns leave chaining on", 1920, true, 2, true},
        {"one pattern leaves chaining off", 1800, false, 1, false},
        {"one pattern leaves chaining on", 1800, true, 1, true},
        {"a drum hit in pattern 9 counts", 8 * 1920 + 120, false, 9, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tv8test::HubRig rig;
        Tavrin& hub = rig.make();
        dirty(hub);
        if (c.chainBefore)
            hub.selection().toggleChain();
        tv8::midi::File f;
        // Only the case whose name starts with 'a' moves its last note to channel 9. That shows a
        // drum hit alone can extend the count.
        f.tracks.push_back({"Bass", {{0, 120, 0, 40, 90}, {c.lastTick, 120, c.name[0] == 'a' ? 9 : 0, 36, 90}}, {}, {}});
        const auto info = hub.files().midiImport(tv8::midi::write(f));
        ASSERT_TRUE(info.ok);
        EXPECT_EQ(info.patterns, c.patterns);
        EXPECT_EQ(hub.selection().loopLo(), 1);
        // The loop covers exactly the patterns filled. Chaining is switched on past one pattern,
        // and with one pattern it is left as it was.
        EXPECT_EQ(hub.selection().loopHi(), c.patterns);
        EXPECT_EQ(hub.selection().nextChain(), c.chainAfter);
        EXPECT_EQ(hub.editingSeq, 1);
        EXPECT_EQ(hub.selection().selLo(), 1);
        EXPECT_EQ(hub.selection().selHi(), 1);
    }
}

TEST(MidiImport, ImportingStopsTheTransportAndDisarmsRecording)
{
    tv8test::HubRig rig;
    rig.port.loop = &rig.loop;
    Tavrin& hub = rig.make();
    hub.startAudio();
    hub.editingSeq = 5;
    hub.startSequencer();
    // The sequencer has run 400 ms of loop time with recording armed, so the import must stop a
    // transport that is really playing.
    rig.loop.advanceTo(400);
    hub.input().setRecArmed(true);
    ASSERT_TRUE(hub.transport().seqRunning());
    tv8::midi::File f;
    f.tracks.push_back({"Bass", {{0, 120, 0, 40, 90}}, {}, {}});
    const auto info = hub.files().midiImport(tv8::midi::write(f));
    ASSERT_TRUE(info.ok);
    EXPECT_FALSE(hub.transport().seqRunning());
    EXPECT_FALSE(hub.transport().playing());
    EXPECT_FALSE(hub.input().recArmed());
    // The stopped playhead waits at the start of pattern 1.
    ASSERT_TRUE(hub.transport().engineState().has_value());
    EXPECT_EQ(hub.transport().engineState()->playback.currentSequenceNumber, 1);
}

TEST(MidiImport, FailuresChangeNothing)
{
    tv8::midi::File controlsOnly;
    // One track holding a controller and a bend but no notes.
    controlsOnly.tracks.push_back({"Ctl", {}, {{0, 0, 1, 64}}, {{10, 0, 9000}}});
    struct Case {
        const char* name;
        std::string bytes;
        const char* error;
    };
    // Header-only data has zero tracks. A division with its top bit set marks SMPTE timing in a
    // standard MIDI file. The conductor case holds only a tempo meta event.
    const Case cases[] = {
        {"empty", "", "not a MIDI file"},
        {"text", "hello, world", "not a MIDI file"},
        {"header only", tv8test::mthd(1, 0, 480), "the MIDI file has no tracks"},
        {"SMPTE", tv8test::mthd(0, 1, 0xE728) + tv8test::mtrk("00 FF 2F 00"),
         "SMPTE time (not bars and beats) is not supported"},
        {"a conductor track only", tv8test::smf({"00 FF 51 03 07 A1 20 00 FF 2F 00"}),
         "the MIDI file has no notes"},
        {"controls and bends only", tv8::midi::write(controlsOnly), "the MIDI file has no notes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tv8test::HubRig rig;
        Tavrin& hub = rig.make();
        dirty(hub);
        // Recording is armed and slot 2's sets are created before the digest, so the digest also
        // covers the armed flag and that captured list.
        hub.input().setRecArmed(true);
        hub.sets().tv8Sets(hub.slots[2]);
        const std::string before = workDigest(hub);
        const std::size_t calls = rig.port.calls.size();
        const auto info = hub.files().midiImport(c.bytes);
        EXPECT_FALSE(info.ok);
        EXPECT_EQ(info.error, c.error);
        EXPECT_TRUE(info.lines.empty());
        EXPECT_EQ(workDigest(hub), before);
        // A failed import makes no port calls, so the live output is left alone too.
        EXPECT_EQ(rig.port.calls.size(), calls);
    }
}

TEST(MidiImport, HugeTicksAndLengthsAreLimitedOnTheDouble)
{
    // Four maximal delta times put the last notes near 2^30 ticks; the one held across them
    // is cut at the pattern's end.
    const std::string maxDelta = "FF FF FF 7F ";
    // FF FF FF 7F is the largest variable-length delta. Pitch 3C starts at 0, 3E one maximal delta
    // later, and the channel 10 drum two deltas later. All note-offs come four deltas in, near
    // 2^30 ticks.
    const std::string body = "00 90 3C 64 " + maxDelta + "90 3E 64 " + maxDelta + "99 24 64 "
        + maxDelta + maxDelta + "80 3C 40 00 80 3E 40 00 89 24 40 00 FF 2F 00";
    tv8test::HubRig rig;
    Tavrin& hub = rig.make();
    hub.tempo().setTempo(133);
    const auto info = hub.files().midiImport(tv8test::smf({body.c_str()}, 0));
    ASSERT_TRUE(info.ok);
    const std::vector<std::string> lines = {"SLOT 1: \"channel 1\", 2 notes", "DRUMS: 0 hits",
                                            "2 notes after pattern 16 left out"};
    EXPECT_EQ(info.lines, lines);
    ASSERT_EQ(hub.slots[0].song[0]->part.notes.size(), 1u);
    // The note held from tick 0 is cut at the end of pattern 1, a length of 16 steps. The other
    // two notes start past pattern 16 and are left out.
    EXPECT_EQ(hub.slots[0].song[0]->part.notes[0]->l, 16);
    EXPECT_EQ(info.patterns, 1);
    EXPECT_EQ(info.tempo, 133); // no tempo in the file: the work's stays
}

TEST(MidiImport, DamagedFilesNeverCrashAndFailuresLeaveTheWork)
{
    const std::string bytes = tv8test::readBinary(kDir + "edges.mid");
    ASSERT_FALSE(bytes.empty());
    std::vector<std::string> corpus;
    // Every prefix of the file, from empty to whole, is tried.
    for (std::size_t n = 0; n <= bytes.size(); ++n)
        corpus.push_back(bytes.substr(0, n));
    // Each byte is flipped in four ways, changing the low bit, bit 6, the top bit, or all bits.
    for (std::size_t at = 0; at < bytes.size(); ++at)
        for (int mask : {0x01, 0x40, 0x80, 0xFF}) {
            std::string d = bytes;
            d[at] = static_cast<char>(d[at] ^ mask);
            corpus.push_back(d);
        }
    // An xorshift32 generator with a fixed seed, so the random mutations are the same on every
    // run.
    std::uint32_t seed = 54;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    for (int i = 0; i < 400; ++i) {
        std::string d = bytes;
        for (int k = 0, edits = 1 + static_cast<int>(next() % 8); k < edits; ++k)
            d[14 + next() % (d.size() - 14)] = static_cast<char>(next());
        corpus.push_back(d);
    }

    tv8test::HubRig rig;
    Tavrin& hub = rig.make();
    int imported = 0;
    std::string before = workDigest(hub);
    // One hub takes the whole corpus in turn. After each success the digest is refreshed, so each
    // failure is measured against the last good import.
    for (std::size_t i = 0; i < corpus.size(); ++i) {
        const auto info = hub.files().midiImport(corpus[i]);
        if (info.ok) {
            ++imported;
            before = workDigest(hub);
            EXPECT_GE(info.patterns, 1) << i;
            EXPECT_LE(info.patterns, 16) << i;
            // A successful import always leaves a tempo between 40 and 220 BPM and between 1 and
            // 16 patterns, whatever the damaged file held.
            EXPECT_GE(info.tempo, 40) << i;
            EXPECT_LE(info.tempo, 220) << i;
        } else {
            EXPECT_FALSE(info.error.empty()) << i;
            EXPECT_EQ(workDigest(hub), before) << i;
        }
    }
    // More than 100 successes show that the corpus also exercises imports that succeed, not just
    // failures.
    EXPECT_GT(imported, 100);
}

} // namespace
