// MIDI export by offline rendering: songs built on a hub, played on the private hub and
// read back with our reader, mido and midicsv; the live hub left as it was.
#include "app/TavrinTestUtil.h"
#include "app/automation/Automation.h"
#include "app/drums/Drums.h"
#include "app/edit/Edit.h"
#include "app/files/Files.h"
#include "app/slots/Mix.h"
#include "app/transport/Selection.h"
#include "app/transport/Transport.h"
#include "midi/MidiFile.h"
#include "midi/MidiOracleCases.h" // tests/midi
#include "midi/MidiTestUtil.h" // tests/midi
#include "model/PatternJson.h"
#include "project/Project.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using tv8::app::Files;
using tv8::app::Tavrin;

// Holds the export's bytes and info together with the file read back from those bytes. When the
// export gives no bytes, file stays default-constructed and has no tracks.
struct Exported {
    std::string bytes;
    Files::MidiExportInfo info;
    tv8::midi::File file;
};

// Runs the live hub's export and reads the bytes back with the project's own reader. A failed read
// is recorded as a test failure, but the struct is still returned, so callers check info.error and
// the track count themselves.
Exported exportOf(Tavrin& hub)
{
    Exported e;
    e.bytes = hub.files().midiExport(&e.info);
    std::string error;
    // Empty bytes are the export's failure case. The reader is not run on them, so a failed export
    // never adds a second, misleading read error.
    if (!e.bytes.empty()) {
        EXPECT_TRUE(tv8::midi::read(e.bytes, e.file, error)) << error;
    }
    return e;
}

// A hub whose patterns hold nothing: the default beat's hits are taken out.
Tavrin& emptyHub(tv8test::HubRig& rig)
{
    Tavrin& hub = rig.make();
    // Only slot 0's song is reset, since the default beat's lanes live there. Melodic parts are
    // left untouched and hold nothing to begin with.
    for (auto& p : hub.slots[0].song)
        for (auto& lane : p->drums)
            lane.reset();
    return hub;
}

// "start+length:pitch" of each note of a track.
std::string notesOf(const tv8::midi::Track& t)
{
    std::string s;
    // For example, three notes of one step each, one per pattern, give "0+120:62 1920+120:63
    // 3840+120:64".
    for (const auto& n : t.notes)
        s += (s.empty() ? "" : " ") + std::to_string(n.start) + "+" + std::to_string(n.length) + ":"
            + std::to_string(n.pitch);
    return s;
}

TEST(MidiExport, OnePatternIsTwoSecondsAndOneBarWithItsHitsOnTheSteps)
{
    tv8test::HubRig rig;
    Tavrin& hub = emptyHub(rig);
    // Fills drum lane 7 on all 16 steps, so every step of the single pattern carries one hit.
    for (int s = 0; s < 16; ++s)
        hub.drums().drumSetStep(1, 7, s, true);
    const Exported e = exportOf(hub);
    ASSERT_TRUE(e.info.error.empty()) << e.info.error;
    EXPECT_NEAR(e.info.seconds, 2.0, 1e-9); // tick times are sums of tick intervals
    // 16 steps of 120 ticks make 1920 ticks, which is one 4/4 bar at 480 ticks per quarter.
    EXPECT_EQ(e.info.bars, 1.0);
    EXPECT_EQ(e.info.drumHits, 16);
    EXPECT_EQ(e.info.ccEvents, 0);
    EXPECT_TRUE(e.info.lines.empty());

    // Type 1, the conductor first, five named tracks on their channels.
    ASSERT_EQ(e.file.format, 1);
    EXPECT_EQ(e.file.division, 480);
    EXPECT_EQ(e.file.timeSigNum, 4);
    EXPECT_EQ(e.file.timeSigDen, 4);
    ASSERT_EQ(e.file.tempos.size(), 1u);
    EXPECT_EQ(e.file.tempos[0].tick, 0);
    EXPECT_EQ(e.file.tempos[0].bpm, 120);
    ASSERT_EQ(e.file.tracks.size(), 6u);
    const char* names[] = {"Tavrin 8", "SLOT 1 BASS", "SLOT 2 CHORDS", "SLOT 3 LEAD", "SLOT 4 PAD", "DRUMS"};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(e.file.tracks[i].name, names[i]);
    const auto& drums = e.file.tracks[5].notes;
    ASSERT_EQ(drums.size(), 16u);
    for (std::size_t i = 0; i < 16; ++i) {
        // Four steps fit in a quarter note, so step i starts at 480 / 4 * i = 120 * i ticks and
        // lasts one step.
        EXPECT_EQ(drums[i].start, 120 * static_cast<std::int64_t>(i)) << i;
        EXPECT_EQ(drums[i].length, 120) << i;
        // Channel 9 counted from zero is General MIDI drum channel 10, and drum lane 7 comes out
        // as key 42.
        EXPECT_EQ(drums[i].channel, 9);
        EXPECT_EQ(drums[i].pitch, 42);
    }
}

TEST(MidiExport, AChainPlaysItsRangeOnceFromItsFirstPattern)
{
    struct Case {
        const char* name;
        double lo;
        double hi;
        const char* notes;
        double seconds;
    };
    const Case cases[] = {
        {"2 to 4", 2, 4, "0+120:62 1920+120:63 3840+120:64", 6},
        {"4 to 4 plays pattern 4 alone", 4, 4, "0+120:64", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tv8test::HubRig rig;
        Tavrin& hub = emptyHub(rig);
        // Pattern k of slot 0 gets a one-step note at step 0 with pitch 60 + k. Each pattern is
        // therefore identifiable by its pitch in the output.
        for (int k = 1; k <= 16; ++k)
            hub.edit().putNote(0, k, {0, 1, 60.0 + k, 0.8, 0, false, false});
        hub.selection().toggleChain();
        hub.selection().setLoopRange(c.lo, c.hi);
        // The edited pattern lies outside the range. The render must still start at the range's
        // low end, not at the pattern being edited.
        hub.editingSeq = 7;
        const Exported e = exportOf(hub);
        ASSERT_TRUE(e.info.error.empty()) << e.info.error;
        EXPECT_EQ(notesOf(e.file.tracks[1]), c.notes);
        // Three patterns of 2 s each give 6 s; the range 4 to 4 gives one pattern and 2 s.
        EXPECT_NEAR(e.info.seconds, c.seconds, 1e-9);
    }
}

TEST(MidiExport, HeldNotesAreCutAtTheEndAndARetriggerEndsTheEarlierNote)
{
    tv8test::HubRig rig;
    Tavrin& hub = emptyHub(rig);
    hub.edit().putNote(1, 1, {0, 4, 50, 0.5, 0, false, false});
    hub.edit().putNote(1, 1, {2, 1, 50, 1, 0, false, false});  // retriggers the sounding 50
    hub.edit().putNote(1, 1, {14, 8, 55, 1, 0, false, false}); // still held at the end
    const Exported e = exportOf(hub);
    ASSERT_TRUE(e.info.error.empty()) << e.info.error;
    // The first 50 runs from tick 0 but is ended at step 2 (240 ticks) when the second 50 starts.
    // The note at step 14 (1680) would last 8 steps, but it is cut at the pattern's end, 1920,
    // leaving 240 ticks.
    EXPECT_EQ(notesOf(e.file.tracks[2]), "0+240:50 240+120:50 1680+240:55");
    EXPECT_EQ(e.info.notes[1], 3);
}

TEST(MidiExport, MutedSoloedAwayAndOffSlotsAndMutedDrumsStillExport)
{
    tv8test::HubRig rig;
    Tavrin& hub = emptyHub(rig);
    for (int s = 0; s < 4; ++s)
        hub.edit().putNote(s, 1, {0, 1, 40.0 + s, 1, 0, false, false});
    hub.drums().drumSetStep(1, 0, 0, true);
    hub.drums().drumSetStep(1, 1, 4, true);
    // Solo, mute, off and both drum mutes are live mix settings. The counts below show the render
    // ignores them all, and the checks after show the export leaves them set.
    hub.mix().setSlotSolo(0, true);
    hub.mix().setSlotMute(1, true);
    hub.mix().setSlotOff(2, true);
    hub.drums().drumToggleMute(0);
    hub.drums().efmToggleDrumMute();
    const Exported e = exportOf(hub);
    ASSERT_TRUE(e.info.error.empty()) << e.info.error;
    EXPECT_EQ((std::array<int, 4>{1, 1, 1, 1}), e.info.notes);
    EXPECT_EQ(e.info.drumHits, 2);
    // The live mix is as it was.
    EXPECT_TRUE(hub.slots[1].muted);
    EXPECT_TRUE(hub.slots[2].off);
    EXPECT_TRUE(hub.drums().mutes()[0]);
}

TEST(MidiExport, TheModWheelIsController1AndTheBendKnobPitchBend)
{
    tv8test::HubRig rig;
    Tavrin& hub = emptyHub(rig);
    ASSERT_TRUE(hub.automation().addAutomationLane("knobModWheel"));
    ASSERT_TRUE(hub.automation().addAutomationLane("knobPitchBend"));
    for (int st = 0; st < 16; ++st)
        hub.automation().paintLanePointIn("knobModWheel", 1, st, 0.5);
    hub.automation().paintLanePointIn("knobPitchBend", 1, 0, 0.5);
    // 0.5 at step 0 is the centre bend, 8192. 1.0 at step 8 (tick 960) is the top of the 14-bit
    // range, 16383.
    hub.automation().paintLanePointIn("knobPitchBend", 1, 8, 1.0);
    const Exported e = exportOf(hub);
    ASSERT_TRUE(e.info.error.empty()) << e.info.error;
    const std::vector<std::string> lines = {"SLOT 1:  pitch bend  PERF BEND", "SLOT 1:  CC   1  PERF MOD WHEEL"};
    EXPECT_EQ(e.info.lines, lines);
    const auto& t = e.file.tracks[1];
    ASSERT_EQ(t.ccs.size(), 1u); // a constant lane writes one event
    EXPECT_EQ(t.ccs[0].tick, 0);
    EXPECT_EQ(t.ccs[0].controller, 1);
    EXPECT_EQ(t.ccs[0].value, 64);
    ASSERT_EQ(t.bends.size(), 2u);
    EXPECT_EQ(t.bends[0].tick, 0);
    EXPECT_EQ(t.bends[0].value, 8192);
    EXPECT_EQ(t.bends[1].tick, 960);
    EXPECT_EQ(t.bends[1].value, 16383);
    // One controller event plus two bends gives three.
    EXPECT_EQ(e.info.ccEvents, 3);
}

TEST(MidiExport, EmptyPatternsExportEmptyTracks)
{
    tv8test::HubRig rig;
    Tavrin& hub = emptyHub(rig);
    const Exported e = exportOf(hub);
    ASSERT_TRUE(e.info.error.empty()) << e.info.error;
    EXPECT_EQ((std::array<int, 4>{}), e.info.notes);
    EXPECT_EQ(e.info.drumHits, 0);
    EXPECT_EQ(e.info.ccEvents, 0);
    // Even with no events, one pattern still spans its full two seconds.
    EXPECT_NEAR(e.info.seconds, 2.0, 1e-9); // tick times are sums of tick intervals
    ASSERT_EQ(e.file.tracks.size(), 6u);
    // The conductor track is included in this loop, so it too must carry no notes, controllers or
    // bends.
    for (const auto& t : e.file.tracks)
        EXPECT_TRUE(t.notes.empty() && t.ccs.empty() && t.bends.empty()) << t.name;
}

TEST(MidiExport, TheLiveHubIsOnlyReadAndTheRenderIsRepeatable)
{
    tv8test::HubRig rig;
    Tavrin& hub = rig.make();
    hub.edit().putNote(0, 1, {0, 2, 40, 0.7, 0, false, false});
    hub.edit().putNote(3, 1, {8, 4, 72, 0.3, 0, false, false});
    hub.startAudio();
    hub.editingSeq = 1;
    // Everything the export could touch is recorded first: the store, the session, each song
    // pattern's JSON, the port call count and the random draw count.
    const std::string store = rig.store.toJson();
    const std::string session = tv8::json::stringify(hub.files().sessionToJson(), 0);
    std::string songs;
    for (const auto& s : hub.slots)
        for (const auto& p : s.song)
            songs += tv8::json::stringify(tv8::model::toJson(*p, false), 0);
    const std::size_t calls = rig.port.calls.size();
    const int draws = rig.draws;

    Files::MidiExportInfo info;
    const std::string bytes = hub.files().midiExport(&info);
    ASSERT_FALSE(bytes.empty()) << info.error;
    // A null info pointer is accepted, and a second export gives the same bytes.
    EXPECT_EQ(hub.files().midiExport(nullptr), bytes);
    // Rendering a fresh capture directly gives the same bytes as midiExport. Here the export's
    // output depends on the captured project alone.
    EXPECT_EQ(Files::midiRender(hub.files().projectCapture(), nullptr), bytes);

    EXPECT_EQ(rig.store.toJson(), store);
    EXPECT_EQ(tv8::json::stringify(hub.files().sessionToJson(), 0), session);
    std::string after;
    for (const auto& s : hub.slots)
        for (const auto& p : s.song)
            after += tv8::json::stringify(tv8::model::toJson(*p, false), 0);
    EXPECT_EQ(after, songs);
    EXPECT_EQ(rig.port.calls.size(), calls);
    EXPECT_EQ(rig.draws, draws);
    // The export neither fires the played hook nor starts the live sequencer.
    EXPECT_FALSE(hub.playedHook);
    EXPECT_FALSE(hub.transport().seqRunning());
}

TEST(MidiExport, AProjectWithoutPatternsPlaysTheSongsItWasAppliedOver)
{
    // A song list that is not 16 patterns long is not taken by the session reader, so the
    // private hub keeps its own songs (the default beat) and something plays.
    tv8test::HubRig rig;
    Tavrin& hub = rig.make();
    tv8::project::Project p = hub.files().projectCapture();
    for (auto& s : p.music.slots)
        s.sets.original.clear();
    Files::MidiExportInfo info;
    EXPECT_FALSE(Files::midiRender(p, &info).empty());
    EXPECT_EQ(info.error, "");
    EXPECT_GT(info.drumHits, 0);
}

TEST(MidiExport, MidoAndMidicsvReadTheExportAsOurReaderDoes)
{
    tv8test::HubRig rig;
    Tavrin& hub = rig.make(); // the default beat
    hub.edit().putNote(0, 1, {0, 2, 40, 0.7, 0, false, false});
    hub.edit().putNote(2, 1, {3.5, 0.25, 79, 1, 0, false, false});
    const auto t0 = std::chrono::steady_clock::now();
    const Exported e = exportOf(hub);
    ASSERT_TRUE(e.info.error.empty()) << e.info.error;

    // What the bytes must hold: the read-back tracks without the conductor, written again.
    tv8::midi::File music = e.file;
    music.tracks.erase(music.tracks.begin());
    const std::vector<std::string> expected = tv8test::expectedEvents(music);
    // A folder of this process's own: two test runs on one machine must not write each
    // other's files.
    const auto dir = std::filesystem::path(testing::TempDir()) / ("tv8-midi-export-" + std::to_string(getpid()));
    // The folder is created before the write, because std::ofstream does not create missing
    // folders.
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "song.mid").string();
    std::ofstream(path, std::ios::binary) << e.bytes;
    for (const std::string reader : {"mido", "midicsv"}) {
        // The file path is put in single quotes so a temp folder with spaces survives the shell.
        // 2>&1 sends the script's errors into the same text, so a failure shows them.
        const std::string cmd = "/usr/bin/python3 " TV8_TEST_DATA_DIR "/midi/oracle_events.py " + reader
            + " '" + path + "' 2>&1";
        FILE* pipe = popen(cmd.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string all;
        char buf[4096];
        // Reads until fread returns 0, which happens at end of output or on an error.
        while (std::size_t n = fread(buf, 1, sizeof buf, pipe))
            all.append(buf, n);
        // pclose returns the script's exit status. It is nonzero when the script fails or a reader
        // library is missing.
        ASSERT_EQ(pclose(pipe), 0) << reader << " failed (install python3-mido and midicsv): " << all;
        // The script prints a "== path" header, then one line per event, in the same line form as
        // expectedEvents.
        std::string want = "== " + path + "\n";
        for (const auto& l : expected)
            want += l + "\n";
        EXPECT_EQ(all, want) << reader;
    }
    std::filesystem::remove_all(dir);
    // The time is only printed, never checked, so a slow machine cannot fail the test.
    std::printf("export and both outside readers: %.0f ms\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
}

} // namespace
