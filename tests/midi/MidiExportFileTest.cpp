// The MIDI export's file made of a recording: closing notes, drum lengths, automation as
// controllers and pitch bend, values that reach a rounding call, the controller report and
// the tick arithmetic (against node and Python in tests/data/midi/export).
#include "midi/ExportControllers.h"
#include "midi/ExportRecording.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Ev = tv8::midi::PlayedEvent;

// Folder holding cc_lines.txt and ticks.txt; the macro is a string literal, so the two join at
// compile time.
const std::string kDir = TV8_TEST_DATA_DIR "/midi/export/";

// Kind 0, the note-on of these cases: slot, time in seconds, pitch and a velocity that is written
// as it stands (100 stays 100).
Ev on(int slot, double t, int note, double velocity)
{
    return {0, slot, t, note, velocity, 0, 0, 0, {}};
}
// Kind 1: the release that closes the slot's open note of that pitch.
Ev off(int slot, double t, int note)
{
    return {1, slot, t, note, 0, 0, 0, 0, {}};
}
// Kind 2: closes every note still open in the slot.
Ev allOff(int slot, double t)
{
    return {2, slot, t, 0, 0, 0, 0, 0, {}};
}
// Kind 3: the drum voice goes where a slot goes, and the velocity is on a 0 to 1 scale: 1 is
// written as 127 and 0.5 as 64.
Ev hit(int voice, double t, double velocity)
{
    return {3, voice, t, 0, velocity, 0, 0, 0, {}};
}
// Kind 5: an automation lane; its value rides in the velocity field and its id in the last field,
// always in slot 0 unless the caller changes it.
Ev lane(double t, const std::string& id, double value)
{
    return {5, 0, t, 0, value, 0, 0, 0, id};
}

// The registry: the fourth field is the name the controller report prints after the number, e.g.
// "PERF MOD WHEEL".
std::map<std::string, tv8::model::AutoParam> params()
{
    return {{"knobModWheel", {"knobModWheel", "MOD WHEEL", "PERF", "PERF MOD WHEEL", "", nullptr}},
            {"knobPitchBend", {"knobPitchBend", "PITCH BEND", "PERF", "PERF PITCH BEND", "", nullptr}},
            {"knobCutoff", {"knobCutoff", "CUTOFF", "VCF", "VCF CUTOFF", "", nullptr}}};
}

// Slot 1's notes, controls and bends and the drum notes, as "n start+length:pitch/velocity",
// "c tick:controller=value", "b tick=value" and "d start+length:pitch/velocity".
std::string describe(const tv8::midi::File& f)
{
    // Every slot's notes land on tracks 0 to 3 and the drums on track 4, so only slot 1 and the
    // drums show here.
    std::ostringstream o;
    for (const auto& n : f.tracks[0].notes)
        o << " n" << n.start << "+" << n.length << ":" << n.pitch << "/" << n.velocity;
    for (const auto& c : f.tracks[0].ccs)
        o << " c" << c.tick << ":" << c.controller << "=" << c.value;
    for (const auto& b : f.tracks[0].bends)
        o << " b" << b.tick << "=" << b.value;
    for (const auto& n : f.tracks[4].notes)
        o << " d" << n.start << "+" << n.length << ":" << n.pitch << "/" << n.velocity;
    // Drops the leading space, so a file with no events describes as "".
    const std::string s = o.str();
    return s.empty() ? s : s.substr(1);
}

TEST(MidiExportFile, RecordedEventsBecomeNotesHitsAndControllers)
{
    // 120 BPM from a first step at 0: one second is 960 ticks, the song 2 s (L = 1920).
    struct Case {
        const char* name;
        std::vector<Ev> events;
        const char* expected;
    };
    const Case cases[] = {
        {"a note released in the tick it started lasts 1 tick", {on(0, 0.5, 60, 100), off(0, 0.5, 60)},
         "n480+1:60/100"},
        {"a release after the end closes at the end", {on(0, 1.5, 60, 100), off(0, 2.4, 60)},
         "n1440+480:60/100"},
        {"a retrigger ends the earlier note", {on(0, 0, 60, 90), on(0, 0.25, 60, 80), off(0, 0.3, 60), off(0, 1, 60)},
         "n0+240:60/90 n240+48:60/80"},
        {"slot notes off closes every open note", {on(0, 0, 64, 10), on(0, 0, 60, 20), allOff(0, 0.125)},
         "n0+120:60/20 n0+120:64/10"},
        {"notes still open are cut at the end", {on(0, 1.75, 61, 127)}, "n1680+240:61/127"},
        {"before the first step or after the end: dropped", {on(0, -0.1, 60, 90), on(0, 2, 62, 90), hit(0, -0.01, 1), hit(0, 2, 1)},
         ""},
        {"note numbers and velocities are limited", {on(0, 0, 200, 300), on(0, 0.5, -4, 0.2)}, "n0+1920:127/127 n480+1440:0/1"},
        {"a velocity that is not a number is written as 1", {on(0, 0, 60, NAN), hit(1, 0, NAN), hit(2, 0, INFINITY)},
         "n0+1920:60/1 d0+120:38/1 d0+120:45/1"},
        {"an event at a time that is not a number is dropped", {on(0, NAN, 60, 100), hit(0, NAN, 1), lane(NAN, "knobModWheel", 1)},
         ""},
        {"drum notes are one step long, cut at the end", {hit(0, 0, 1), hit(10, 1.95, 0.5)}, "d0+120:36/127 d1872+48:51/64"},
        {"slots and voices outside the kit are ignored", {on(4, 0, 60, 90), on(-1, 0, 60, 90), hit(11, 0, 1)}, ""},
        {"the mod wheel is controller 1, the bend knob pitch bend",
         {lane(0, "knobModWheel", 0.5), lane(0, "knobPitchBend", 0.5), lane(0.5, "knobPitchBend", 1.0),
          lane(1, "knobPitchBend", 0)},
         "c0:1=64 b0=8192 b480=16383 b960=0"},
        {"a constant lane writes one event", {lane(0, "knobCutoff", 0.25), lane(0.125, "knobCutoff", 0.25), lane(1.5, "knobCutoff", 0.25)},
         "c0:14=32"},
        {"a lane value that is not a number is skipped", {lane(0, "knobCutoff", NAN), lane(0.5, "knobCutoff", 2)}, "c480:14=127"},
        {"the value at the end also starts the pass", {lane(1, "knobCutoff", 0.2), lane(2, "knobCutoff", 0.7), lane(2, "knobCutoff", 0.1)},
         "c0:14=89 c960:14=25"},
    };
    // Each case gets a fresh Recording, so nothing carries over between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tv8::midi::Recording rec;
        // A single step start, which the case comment reads as 120 BPM from 0 s; with none at all,
        // exportFile fails (see the last test).
        rec.stepStarts = {{4, 0, 0, 0, 0, 1, 0, 0, {}}};
        // The end in seconds: 2 s gives 1920 ticks, where open notes and drum steps are cut and
        // which info.bars reports as one bar.
        rec.end = 2;
        rec.events = c.events;
        // Roles are upper-cased into track names; an empty role leaves the plain "SLOT 3".
        rec.roles = {"bass", "Chords", "", "PAD"};
        tv8::midi::File f;
        tv8::midi::MidiExportInfo info;
        ASSERT_TRUE(tv8::midi::exportFile(rec, params(), {"knobModWheel", "knobPitchBend", "knobCutoff"}, f, info));
        EXPECT_EQ(describe(f), c.expected);
        // Five tracks even when every event was dropped: four slots, then the drums.
        ASSERT_EQ(f.tracks.size(), 5u);
        EXPECT_EQ(f.tracks[0].name, "SLOT 1 BASS");
        EXPECT_EQ(f.tracks[2].name, "SLOT 3");
        EXPECT_EQ(info.notes[0], static_cast<int>(f.tracks[0].notes.size()));
        // ccEvents counts controller and bend events together.
        EXPECT_EQ(info.ccEvents, static_cast<int>(f.tracks[0].ccs.size() + f.tracks[0].bends.size()));
        EXPECT_EQ(info.bars, 1.0);
    }
}

// Pitch bend comes first in the report although its lane was recorded second. The unregistered
// knob is named by its id, and slot 2 reuses number 14, so numbers are given out per slot.
TEST(MidiExportFile, TheControllerReportNamesEachKnobsNumber)
{
    tv8::midi::Recording rec;
    rec.stepStarts = {{4, 0, 0, 0, 0, 1, 0, 0, {}}};
    rec.end = 2;
    rec.events = {lane(0, "knobCutoff", 0.5), lane(0, "knobPitchBend", 0.5), lane(0, "knobModWheel", 0.5),
                  lane(0.5, "knobOther", 1)};
    // Moves the unregistered lane to slot index 1, reported as SLOT 2.
    rec.events.back().slot = 1;
    tv8::midi::File f;
    tv8::midi::MidiExportInfo info;
    ASSERT_TRUE(tv8::midi::exportFile(rec, params(), {"knobModWheel", "knobPitchBend", "knobCutoff"}, f, info));
    const std::vector<std::string> lines = {"SLOT 1:  pitch bend  PERF PITCH BEND", "SLOT 1:  CC   1  PERF MOD WHEEL",
                                            "SLOT 1:  CC  14  VCF CUTOFF", "SLOT 2:  CC  14  knobOther"};
    EXPECT_EQ(info.lines, lines);
    // Four lanes, each with one value, give one event apiece.
    EXPECT_EQ(info.ccEvents, 4);
}

// There are 48 knobs that need a controller number (knob01 to knob47 plus knobZZ) and 47 free
// numbers, so one goes without.
TEST(MidiExportFile, FortyEightKnobsLeaveTheLastWithoutAController)
{
    std::map<std::string, tv8::model::AutoParam> reg = params();
    std::vector<std::string> order = {"knobModWheel", "knobPitchBend"};
    char id[16];
    char name[32];
    // Registered from 47 down to 1, so the order list puts knob47 first.
    for (int n = 47; n >= 1; --n) {
        std::snprintf(id, sizeof id, "knob%02d", n);
        std::snprintf(name, sizeof name, "FX KNOB %02d", n);
        reg[id] = {id, "", "FX", name, "", nullptr};
        order.push_back(id);
    }
    std::vector<std::string> knobs;
    // This list runs upward, yet knob47 gets 14 and knob01 gets 119. That shows the numbers follow
    // the registry order, not this list. knobZZ appears in no order and gets none.
    for (int n = 1; n < 48; ++n) {
        std::snprintf(id, sizeof id, "knob%02d", n);
        knobs.push_back(id);
        if (n == 23) {
            knobs.push_back("knobZZ");
            knobs.push_back("knobPitchBend");
        }
    }
    knobs.push_back("knobModWheel");
    const tv8::midi::CcPlan plan = tv8::midi::planControllers(3, knobs, reg, order);

    std::ifstream in(kDir + "cc_lines.txt");
    ASSERT_TRUE(in) << kDir;
    std::vector<std::string> expected;
    for (std::string line; std::getline(in, line);)
        expected.push_back(line);
    EXPECT_EQ(plan.lines, expected);
    EXPECT_EQ(plan.number.at("knob47"), 14);
    EXPECT_EQ(plan.number.at("knob01"), 119);
    EXPECT_EQ(plan.number.at("knobZZ"), tv8::midi::kNoCc);
    // The pool the plan draws from: 47 numbers, one short of the knobs above.
    EXPECT_EQ(tv8::midi::freeCcs().size(), 47u);
}

TEST(MidiExportFile, TicksMatchNodeAt97And133Point3Bpm)
{
    std::ifstream in(kDir + "ticks.txt");
    ASSERT_TRUE(in) << kDir;
    int rows = 0;
    // Each row reads "bpm t0 t tick"; exportTick takes them in the order t, t0, bpm.
    for (std::string line; std::getline(in, line); ++rows) {
        std::istringstream s(line);
        std::string bpm, t0, t;
        long long tick = 0;
        s >> bpm >> t0 >> t >> tick;
        EXPECT_EQ(tv8::midi::exportTick(std::strtod(t.c_str(), nullptr), std::strtod(t0.c_str(), nullptr),
                                        std::strtod(bpm.c_str(), nullptr)),
                  tick)
            << line;
    }
    // The row count guards against a short or empty data file passing silently.
    EXPECT_EQ(rows, 178);
}

TEST(MidiExportFile, NoStepStartedMeansNothingPlayed)
{
    tv8::midi::Recording rec;
    rec.events = {on(0, 0, 60, 100)};
    tv8::midi::File f;
    tv8::midi::MidiExportInfo info;
    // Preset so the check below proves that a failed export resets the count.
    info.ccEvents = 3;
    EXPECT_FALSE(tv8::midi::exportFile(rec, params(), {}, f, info));
    EXPECT_EQ(info.error, "nothing played");
    EXPECT_EQ(info.ccEvents, 0);
}

} // namespace
