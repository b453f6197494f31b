// The project record's defaults and the file writer: the committed texts (checked
// against node by tests/data/project/check_files.mjs) and one table of the
// writer's rules.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <limits>

#include "project/Project.h"
#include "project/ProjectWriter.h"
#include "ProjectTestUtil.h"

namespace {

using namespace tv8test;
using tv8::project::Project;

// These tests check a default Project's field values, that copies of a Project share their pattern
// objects, and that tv8::project::serialize gives the committed fixture texts. They also check a
// table of the writer's rules, each case being a small edit to a fresh default record followed by
// substring checks on the text. expectFile either compares a fixture or, when the variable is set,
// rewrites it. The last test checks that stripNoteFlags drops the rec and _fresh flags from
// note-like objects at any depth, while the live pattern keeps its flags.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Set TV8_WRITE_PROJECT_FIXTURES=1 to rewrite the generated files after a
// deliberate format change; check them with node before committing.
void expectFile(const std::string& name, const std::string& text)
{
    // Only the presence of the variable is tested, so any value, "0" included, rewrites the file
    // and skips the comparison, and the test then passes whatever the writer produced.
    if (std::getenv("TV8_WRITE_PROJECT_FIXTURES")) {
        // Binary mode keeps the line endings exactly as serialize made them, so a later
        // byte-for-byte comparison against readProjectData still matches.
        std::ofstream(projectDataPath(name), std::ios::binary) << text;
        return;
    }
    // The fixture name is streamed into the failure message, so a mismatch says which file
    // differs.
    EXPECT_EQ(text, readProjectData(name)) << name;
}

TEST(ProjectRecord, DefaultsAreTheFactoryValues)
{
    const Project p;
    EXPECT_EQ(p.meta.name, "Untitled");
    EXPECT_EQ(p.meta.engineDrums, 1);
    EXPECT_EQ(p.meta.engineSeq, 1);
    EXPECT_EQ(p.music.tempo, 120);
    EXPECT_EQ(p.music.clockDiv, 6);
    EXPECT_EQ(p.music.loopFrom, 1);
    EXPECT_EQ(p.music.loopTo, 16);
    EXPECT_EQ(p.music.master, 100);
    EXPECT_EQ(p.music.drums.volume, 70);
    EXPECT_EQ(p.music.drums.kit, "Tavrin");
    EXPECT_EQ(p.music.random.kind, Kind::Object);
    EXPECT_EQ(p.extensions.kind, Kind::Object);
    for (const auto& s : p.music.slots) {
        EXPECT_EQ(s.vol, 1.0);
        EXPECT_EQ(s.sets.playing, "orig");
        EXPECT_EQ(s.sound.kind, Kind::Null);
        EXPECT_EQ(s.voice.kind, Kind::Null);
        EXPECT_EQ(s.chip.kind, Kind::Null);
        EXPECT_EQ(s.reverb.kind, Kind::Null);
        EXPECT_TRUE(s.sets.original.empty());
        EXPECT_EQ(s.sets.form.segments.kind, Kind::Array);
    }
    for (const auto& v : p.music.drums.voices) {
        EXPECT_EQ(v.fm.engine, tv8::mix::kDrumAnalog);
        EXPECT_EQ(v.fm.fmAmt, 0.3); // not DrumFmState{}'s 0
        EXPECT_EQ(v.fm.pTime, 0.01);
    }
    for (const auto& s : p.editor.slots)
        EXPECT_EQ(s.view, "orig");
    EXPECT_EQ(p.editor.editingSeq, 1);
    EXPECT_EQ(p.editor.selectedStep, 1);
    EXPECT_EQ(p.editor.selectionLo, 1);
    EXPECT_EQ(p.editor.selectionHi, 1);
}

TEST(ProjectRecord, CopiesShareTheirPatterns)
{
    Project a = factoryLike();
    Project b = a;
    // captured[5] is reached through a pointer, so the copy in b points at the same pattern as a;
    // writing one step through b is seen through a, and a caller who needs independent patterns
    // must clone them.
    b.music.slots[2].sets.captured[5]->part.steps[3] = 60;
    EXPECT_EQ(a.music.slots[2].sets.captured[5]->part.steps[3], 60);
}

TEST(ProjectWriter, DefaultRecordGivesTheCommittedText)
{
    // default.json is written by hand from the format's description, not by this writer.
    EXPECT_EQ(tv8::project::serialize(Project{}), readProjectData("default.json"));
}

TEST(ProjectWriter, BusyRecordGivesTheCommittedText)
{
    // Unlike default.json, this fixture is produced by the writer and can be regenerated through
    // expectFile.
    expectFile("busy.json", tv8::project::serialize(busyProject(6, 2)));
}

TEST(ProjectWriter, EdgeCasesGiveTheCommittedText)
{
    Project p;
    p.meta.migratedFrom = "elsewhere";
    p.music.tempo = kNaN;
    p.music.master = -kInf;
    // The second lane is value-initialised, so it checks how the writer handles a lane whose
    // fields are all defaults.
    p.music.lanes = {{"knobA", "step", kInf, "red"}, {}};
    p.music.drums.echo = {{"knobDrumEchoWow", kNaN}, {"knobDrumEchoDiv", -0.0}};
    p.music.random = stringValue("r");
    p.extensions = parsed("[1]");
    // A null pattern sits before a real one, so the text must hold null for the first entry and a
    // full pattern for the second.
    p.music.slots[1].sets.original = {nullptr, tv8::model::makeDefaultSequence(1)};
    p.music.slots[2].sets.form.segments = parsed("{\"at\":1}");
    p.music.slots[3].sound = numberValue(1);
    p.editor.generatorEn = kNaN;
    expectFile("edges.json", tv8::project::serialize(p));
}

TEST(ProjectWriter, Rules)
{
    struct Case {
        const char* name;
        std::function<void(Project&)> edit;
        std::vector<std::string> present; // fragments of the text
        std::vector<std::string> absent;
    };
    // With no sound settings written, a default slot's text runs straight from an empty role to
    // mix; the fragment therefore appears only when every sound key was left out.
    const std::string plainSlot = "{\"role\":\"\",\"mix\":{";
    const Case cases[] = {
        {"null sound settings are left out", [](Project&) {}, {"\"slots\":[" + plainSlot}, {"\"sound\"", "\"voice\"", "\"reverb\""}},
        {"sound settings that are not objects are left out",
         [](Project& p) {
             p.music.slots[0].sound = numberValue(3);
             p.music.slots[0].voice = parsed("[1]");
             p.music.slots[0].chip = stringValue("x");
             p.music.slots[0].reverb = boolValue(true);
             p.music.drums.chip = parsed("[]");
         },
         {"\"slots\":[" + plainSlot, "\"kit\":\"Tavrin\"}"},
         {"\"sound\"", "\"voice\"", "\"reverb\"", "\"chip\""}},
        {"sound settings go out as sound, voice, chip, reverb",
         [](Project& p) {
             // The four settings are assigned in reverse, so the expected fragment proves that the
             // writer fixes the output order to sound, voice, chip, reverb, whatever order they
             // were set in.
             p.music.slots[1].reverb = parsed("{\"r\":1}");
             p.music.slots[1].chip = parsed("{\"c\":1}");
             p.music.slots[1].voice = parsed("{\"v\":1}");
             p.music.slots[1].sound = parsed("{\"format\":\"tavrin8.sound\"}");
         },
         {"{\"role\":\"\",\"sound\":{\"format\":\"tavrin8.sound\"},\"voice\":{\"v\":1},\"chip\":{\"c\":1},"
          "\"reverb\":{\"r\":1},\"mix\""},
         {}},
        {"empty migratedFrom is left out, the other texts are always written", [](Project&) {},
         {"\"meta\":{\"name\":\"Untitled\",\"created\":\"\",\"modified\":\"\",\"app\":\"\",\"engine\":{\"drums\":1,\"seq\":1}}"},
         {"migratedFrom"}},
        {"migratedFrom comes last when set", [](Project& p) { p.meta.migratedFrom = "x"; },
         {"\"engine\":{\"drums\":1,\"seq\":1},\"migratedFrom\":\"x\"}"}, {}},
        {"non-finite numbers are null",
         [](Project& p) {
             p.music.tempo = kNaN;
             p.music.lanes.push_back({"knobA", "step", kInf, "red"});
             p.music.drums.echo["knobDrumEchoFb"] = -kInf;
         },
         {"\"tempo\":null,", "{\"id\":\"knobA\",\"mode\":\"step\",\"hue\":null,\"color\":\"red\"}",
          "\"echo\":{\"knobDrumEchoFb\":null}"},
         {}},
        {"a null pattern is null, an empty song is []",
         [](Project& p) {
             // The expected ",null],\"captured\"" shows that the null second entry is written as
             // the array's last element, while the untouched captured and build lists go out as
             // [].
             p.music.slots[0].sets.original = {tv8::model::makeDefaultSequence(0), nullptr};
         },
         {"\"captured\":[],\"build\":[]", ",null],\"captured\""}, {}},
        {"opaque members of the wrong kind are written empty",
         [](Project& p) {
             // Each of these values has the wrong kind for its slot, so each is replaced by its
             // slot's empty form: {} where an object belongs and [] where an array belongs.
             p.extensions = parsed("[1,2]");
             p.music.random = stringValue("r");
             p.music.slots[3].sets.form.segments = parsed("{\"at\":1}");
         },
         {"\"random\":{}}", "\"extensions\":{}}", "\"form\":{\"segments\":[],"}, {"[1,2]", "\"at\""}},
        {"echo keys in byte order",
         [](Project& p) {
             // "Z" comes first in the expected text because an uppercase letter has a lower byte
             // value than the lowercase "k" that starts the other keys.
             p.music.drums.echo = {{"knobDrumEchoWow", 1}, {"knobDrumEchoWet", 2}, {"knobDrumEchoTone", 3},
                                   {"knobDrumEchoOn", 4}, {"knobDrumEchoFb", 5}, {"knobDrumEchoDiv", 6}, {"Z", 7}};
         },
         {"\"echo\":{\"Z\":7,\"knobDrumEchoDiv\":6,\"knobDrumEchoFb\":5,\"knobDrumEchoOn\":4,\"knobDrumEchoTone\":3,"
          "\"knobDrumEchoWet\":2,\"knobDrumEchoWow\":1}"},
         {}},
        {"the FM engine is not written",
         [](Project& p) { p.music.drums.voices[0].fm.engine = tv8::mix::kDrumHybrid; },
         {"\"BD\":{\"params\":{\"level\":1,\"tune\":0,\"tone\":0.5,\"decay\":0.5,\"send\":0},\"fm\":{\"algo\":0,\"pEnv\":0,"},
         {"engine\":2", "\"engine\":{\"drums\":1,\"seq\":1}}}"}},
    };
    // Every case begins from a new default Project, so one case's edit never leaks into the next.
    for (const auto& c : cases) {
        Project p;
        c.edit(p);
        const std::string text = tv8::project::serialize(p);
        for (const auto& f : c.present)
            EXPECT_NE(text.find(f), std::string::npos) << c.name << ": missing " << f;
        for (const auto& f : c.absent)
            EXPECT_EQ(text.find(f), std::string::npos) << c.name << ": holds " << f;
    }
}

TEST(ProjectWriter, StripsNoteFlagsAtAnyDepth)
{
    // Flagged notes in the part, in lens snapshots and in the variation state;
    // an object that only looks partly like a note keeps its members.
    auto p = tv8::model::makeDefaultSequence(0);
    // These arguments show up in the text as s 1, l 1, p 60, v 0.5 and r 2, which is the fragment
    // counted below.
    tv8::model::Note flagged = note(1, 1, 60, 0.5, 2);
    flagged.rec = true;
    flagged._fresh = true;
    p->part.usesNotes = true;
    p->part.notes.push_back(std::make_shared<tv8::model::Note>(flagged));
    p->xf.emplace().undo.push_back({});
    p->xf->undo[0].notes = {flagged};
    // dumps[5] creates a snapshot at index 5 only, so exactly one dump note is written.
    p->xf->dumps[5].emplace().notes = {flagged};
    p->chaos.emplace().base = {flagged};
    p->chaos->undo = {{flagged, flagged}};
    p->chaos->res.emplace().hasNotes = true;
    p->chaos->res->notes = {flagged};
    // This object has s, l and p but no v, so it only partly looks like a note and keeps its rec
    // member, as the check for "rec\":true,\"points\"" shows.
    p->ensureAutoLane("knobA").extra = parsed("{\"s\":1,\"l\":1,\"p\":1,\"rec\":true}");

    Project project;
    project.music.slots[0].sets.original = {p};
    const std::string text = tv8::project::serialize(project);
    EXPECT_EQ(text.find("\"_fresh\""), std::string::npos);
    // The absence of rec right after r shows that no flagged note kept its flag.
    EXPECT_EQ(text.find("\"r\":2,\"rec\""), std::string::npos);
    // Part, undo, dump, base, two undo notes, result.
    std::size_t notes = 0;
    // Each search restarts one character past the previous match. The seven matches are the part
    // note, the xf undo, the dump, the chaos base, two chaos undo notes and the result.
    for (std::size_t at = 0; (at = text.find("{\"s\":1,\"l\":1,\"p\":60,\"v\":0.5,\"r\":2}", at)) != std::string::npos; ++at)
        ++notes;
    EXPECT_EQ(notes, 7u);
    EXPECT_NE(text.find("{\"s\":1,\"l\":1,\"p\":1,\"rec\":true,\"points\":"), std::string::npos);
    // The pattern itself is untouched.
    EXPECT_TRUE(p->part.notes[0]->rec);

    // The object under "a" has s, l, p and v, so it is treated as a note even inside an array and
    // an object: rec and _fresh are removed while the unknown x is kept.
    Value loose = parsed("[{\"a\":{\"s\":0,\"l\":1,\"p\":2,\"v\":3,\"rec\":false,\"x\":1,\"_fresh\":true}}]");
    tv8::project::stripNoteFlags(loose);
    EXPECT_EQ(tv8::json::stringify(loose, 0), "[{\"a\":{\"s\":0,\"l\":1,\"p\":2,\"v\":3,\"x\":1}}]");
}

} // namespace
