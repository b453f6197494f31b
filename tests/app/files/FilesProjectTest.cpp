// Project capture and apply: the warnings of an apply, what every apply resets, captures of
// slots without sets, the factory record, round trips through project text, opening text
// the reader refuses, and the effects an apply leaves in the store.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/files/BusyHubTestUtil.h"
#include "app/TavrinTestUtil.h"
#include "app/automation/Automation.h"
#include "app/drums/Drums.h"
#include "app/files/Files.h"
#include "app/input/Input.h"
#include "app/sets/Sets.h"
#include "app/slots/Panel.h"
#include "app/transport/Selection.h"
#include "app/transport/Tempo.h"
#include "app/transport/Transport.h"
#include "model/Json.h"
#include "model/PatternJson.h"
#include "project/Project.h"
#include "project/ProjectReader.h"
#include "project/ProjectWriter.h"
#include "sounds/SlotSound.h"
#include "sounds/SoundLibrary.h"
#include "sounds/VoiceMapping.h"

using tv8::app::Files;
using tv8::app::Tavrin;
using tv8::json::Kind;
using tv8::json::Value;
using tv8::project::Project;
using tv8::project::Report;

namespace {

std::string str(const Value& v)
{
    return tv8::json::stringify(v, 0);
}

std::string session(Tavrin& hub)
{
    return str(hub.files().sessionToJson());
}

// On a parse failure the text is reported and the test goes on with whatever v holds.
Value parsed(const std::string& t)
{
    Value v;
    EXPECT_TRUE(tv8::json::parse(t, v, nullptr)) << t;
    return v;
}

// The counter lives in the lambda's capture, so a copied std::function continues on its own;
// values cycle through n/89 for n from 0 to 88.
std::function<double()> countingSource()
{
    return [n = 0]() mutable { return static_cast<double>(n++ % 89) / 89.0; };
}

// A hub with counted hooks and the counting source, on the port, loop and store of HubRig.
struct Rig : tv8test::HubRig {
    Rig()
    {
        hub = std::make_unique<Tavrin>(port, loop, store, &hooks, countingSource());
    }
    Tavrin& h() { return *hub; }
};

} // namespace

TEST(Project, UnknownLanesAndUnreadableSegmentsGiveOneWarningEach)
{
    Rig rig;
    Project p = rig.h().files().projectFactory();
    // The first id busyLaneIds gives is used as a lane the hub knows; "knobNothing" is one it does
    // not.
    const std::string known = tv8test::busyLaneIds(rig.h())[0];
    p.music.lanes.push_back({"knobNothing", "step", 10, "hsl(10, 72%, 62%)"});
    p.music.lanes.push_back({known, "smooth", 20, "hsl(20, 72%, 62%)"});
    // Segments go into slot index 1, which the warning names as slots[2]: warning paths count
    // slots from 1.
    Value& segs = p.music.slots[1].sets.form.segments;
    segs.arr.push_back(parsed("{\"at\":3,\"kind\":\"plain\"}"));
    segs.arr.push_back(parsed("{\"at\":40,\"kind\":\"plain\"}"));
    segs.arr.push_back(parsed("{\"at\":7,\"kind\":\"playback\",\"src\":2}"));
    // Only the segment at 40 is dropped, leaving those at 3 and 7 in their order, and the two
    // warnings must come exactly as listed: the automation one first, then the slot form one.
    const Report r = rig.h().files().projectApply(p);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.warnings, (std::vector<std::string>{
                              "music.automation: lane \"knobNothing\" is not a parameter here, left out",
                              "music.slots[2].sets.form: a segment is unreadable, left out"}));
    ASSERT_EQ(rig.h().automation().lanes().size(), 1u);
    EXPECT_EQ(rig.h().automation().lanes()[0].param, known);
    ASSERT_EQ(rig.h().slots[1].sets->segments.size(), 2u);
    EXPECT_EQ(rig.h().slots[1].sets->segments[0].at, 3);
    EXPECT_EQ(rig.h().slots[1].sets->segments[1].at, 7);
}

TEST(Project, AnApplyResetsEvolveKeepsTheRecordSwitchesAndGivesEverySlotSets)
{
    Rig rig;
    Tavrin& h = rig.h();
    tv8test::makeBusy(h);
    const Project p = h.files().projectFactory();
    // Slot 0's sets are removed before the apply, so the last loop shows the apply gives every
    // slot sets again.
    h.slots[0].sets.reset();
    h.files().projectApply(p);
    // EVOLVE comes back as amount 25, seed 0, both switches on, and 50 in each of the 16 energy
    // and groove steps.
    EXPECT_EQ(h.sets().developAmount(), 25);
    EXPECT_EQ(h.sets().developSeed(), 0);
    EXPECT_TRUE(h.sets().developDrums() && h.sets().developPattern());
    for (int k = 0; k < 16; ++k)
        EXPECT_TRUE(h.sets().developEnergy()[k] == 50 && h.sets().developGroove()[k] == 50);
    EXPECT_EQ(h.input().recMode(), "replace");
    EXPECT_FALSE(h.input().recQuantize());
    EXPECT_FALSE(h.input().velocityMode());
    for (const auto& s : h.slots)
        EXPECT_TRUE(s.sets);
}

TEST(Project, SlotSoundsThatAreNotObjectsGiveTheRolesSoundAndItsVoice)
{
    Rig rig;
    Tavrin& h = rig.h();
    tv8test::makeBusy(h);
    Project p = h.files().projectCapture();
    // A null sound on slot index 1 makes the apply use the default sound for that slot's name.
    p.music.slots[1].sound = Value{};
    // A number where a voice object belongs makes slot index 2 take the voice that voiceOf derives
    // from its sound.
    p.music.slots[2].voice = tv8::json::numberValue(3);
    h.files().projectApply(p);
    EXPECT_EQ(h.slots[1].sound.name, tv8::synths::defaultSoundFor(h.slots[1].name).name);
    const tv8::synths::SlotVoice want = tv8::synths::voiceOf(h.slots[2].sound);
    EXPECT_EQ(str(tv8::synths::voiceToJson(h.slots[2].voice)), str(tv8::synths::voiceToJson(want)));
}

TEST(Project, CapturingASlotWithoutSetsGivesOrigAndFreshLists)
{
    Rig rig;
    Tavrin& h = rig.h();
    // A fresh Rig has no sets on slot 3, and the capture must still write full lists for it.
    ASSERT_FALSE(h.slots[3].sets);
    const Project p = h.files().projectCapture();
    const auto& s = p.music.slots[3].sets;
    EXPECT_EQ(s.playing, "orig");
    EXPECT_EQ(p.editor.slots[3].view, "orig");
    ASSERT_EQ(s.captured.size(), 16u);
    ASSERT_EQ(s.build.size(), 16u);
    for (int i = 0; i < 16; ++i) {
        // Each of the 16 captured patterns must serialise like the matching pattern of freshSet().
        EXPECT_EQ(str(tv8::model::toJson(*s.captured[i], false)),
                  str(tv8::model::toJson(*tv8::model::freshSet()[i], false)));
    }
    EXPECT_TRUE(s.form.segments.arr.empty());
    // The capture shares no pattern with the live hub.
    EXPECT_NE(s.original[0].get(), h.slots[3].song[0].get());
}

TEST(Project, ADefaultChipStateIsNotWrittenAndAppliesAsTheDefault)
{
    Rig rig;
    Tavrin& h = rig.h();
    // Off by default, the drum chip is written as Null; once it is turned on it is written as an
    // object.
    EXPECT_EQ(h.files().projectCapture().music.drums.chip.kind, Kind::Null);
    tv8::mix::DrumChipState on;
    on.on = true;
    h.drums().setDrumChip(on);
    EXPECT_EQ(h.files().projectCapture().music.drums.chip.kind, Kind::Object);
    // Applying the factory record brings the chip back to off with era 0.5.
    h.files().projectApply(h.files().projectFactory());
    EXPECT_FALSE(h.drums().chip().on);
    EXPECT_EQ(h.drums().chip().era, 0.5);
}

TEST(Project, TheFactoryRecordHasTheUntitledMetaWhateverTheLiveHubHolds)
{
    Rig rig;
    Tavrin& h = rig.h();
    // The live meta and extensions are changed, and the factory record must not pick up any of it.
    tv8::project::Meta meta = h.files().meta();
    meta.name = "Song";
    meta.app = "x";
    meta.engineDrums = 7;
    h.files().projectSaved(meta);
    tv8::json::Value extensions = h.files().projectExtensions();
    extensions.set("a", tv8::json::numberValue(1));
    h.files().setProjectExtensions(extensions);
    const Project f = h.files().projectFactory();
    EXPECT_EQ(f.meta.name, "Untitled");
    EXPECT_EQ(f.meta.app, "");
    EXPECT_EQ(f.meta.created, "");
    EXPECT_EQ(f.meta.engineDrums, 1);
    EXPECT_EQ(f.meta.engineSeq, 1);
    EXPECT_TRUE(f.extensions.obj.empty());
    EXPECT_TRUE(f.music.random.obj.empty());
}

TEST(Project, BakeWarningsComeInTheirOrder)
{
    Rig rig;
    Tavrin& h = rig.h();
    Project p = h.files().projectFactory();
    // Both patterns get two notes and an xf, a DIV on one and a DENSITY on the other, so the apply
    // has to turn each into notes and warn.
    auto withNotes = [](tv8::model::Pattern& pat) {
        pat.part.usesNotes = true;
        pat.part.notes = {std::make_shared<tv8::model::Note>(tv8::model::Note{0, 2, 60, 1}),
                          std::make_shared<tv8::model::Note>(tv8::model::Note{4, 1, 62, 1})};
    };
    // Slot index 1, captured pattern index 4, is named slots[2] CAPTURED P5 in the warning; slot
    // 0, original pattern index 2, is named slots[1] P3.
    tv8::model::Pattern& cap = *p.music.slots[1].sets.captured[4];
    withNotes(cap);
    cap.xf.emplace();
    cap.xf->div = 2;
    tv8::model::Pattern& orig = *p.music.slots[0].sets.original[2];
    withNotes(orig);
    orig.xf.emplace();
    orig.xf->density = 50;
    const Report r = h.files().projectApply(p);
    // The expected list puts the slot-index-1 captured warning before the slot-0 original one, so
    // the order is not simply by slot number.
    EXPECT_EQ(r.warnings, (std::vector<std::string>{
                              "music.slots[2] CAPTURED P5: DIV turned into its notes (it plays the same)",
                              "music.slots[1] P3: ORIGINAL's DIV / DENSITY turned into its notes (it plays the same)"}));
}

TEST(Project, LensStampsCatchUpAndLongUndoListsAreCut)
{
    Rig rig;
    Tavrin& h = rig.h();
    h.xfStamp.count = 500; // the apply forgets it first
    Project p = h.files().projectFactory();
    tv8::model::Pattern& pat = *p.music.slots[2].sets.build[1];
    tv8::model::Xf& xf = pat.xf.emplace();
    // A hundred undo snapshots, each with one note whose third field is i; only the last has stamp
    // t = 37, the rest have 1.
    for (int i = 0; i < 100; ++i) {
        tv8::model::XfSnap s;
        s.notes.push_back(tv8::model::Note{0, 1, static_cast<double>(i), 1, 1, true, true});
        s.t = i == 99 ? 37 : 1;
        xf.undo.push_back(s);
    }
    h.files().projectApply(p);
    const tv8::model::Xf& got = *h.slots[2].sets->build[1]->xf;
    // The list is cut to its last 64: 100 - 64 = 36, so the oldest kept snapshot has p = 36.
    ASSERT_EQ(got.undo.size(), 64u);
    EXPECT_EQ(got.undo.front().notes[0].p, 36);
    for (const auto& s : got.undo)
        EXPECT_TRUE(!s.notes[0].rec && !s.notes[0]._fresh && s.notes[0].r == 0);
    // xfStamp goes from the 500 set above to 37, the largest stamp in the applied project.
    EXPECT_EQ(h.xfStamp.count, 37);
}

TEST(Project, ProjectTextOpensOnASecondHubAsTheSameBytes)
{
    Rig a;
    tv8test::makeBusy(a.h());
    const std::string t = tv8::project::serialize(a.h().files().projectCapture());
    Rig b;
    // Called only for what it does to hub b; the ids it returns are not used.
    tv8test::busyLaneIds(b.h());
    // The record switches are the hub's own, not the project's.
    b.h().input().putRecMode(a.h().input().recMode());
    b.h().input().putRecQuantize(a.h().input().recQuantize());
    b.h().input().putVelocityMode(a.h().input().velocityMode());
    const Report r = b.h().files().projectOpen(t);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.warnings.empty()) << (r.warnings.empty() ? "" : r.warnings[0]);
    // Capturing b again must give byte-for-byte the text that was opened.
    EXPECT_EQ(tv8::project::serialize(b.h().files().projectCapture()), t);
    // The sessions differ only in what a project does not carry: EVOLVE.
    Value sa = a.h().files().sessionToJson(), sb = b.h().files().sessionToJson();
    // The EVOLVE members are set to null in both sessions before the compare, so they cannot
    // differ.
    for (const char* k : {"devAmount", "devSeed", "devDrums", "devPattern", "devEnergy", "devGroove"}) {
        sa.set(k, Value{});
        sb.set(k, Value{});
    }
    EXPECT_EQ(str(sa), str(sb));
}

TEST(Project, TextTheReaderRefusesChangesNothing)
{
    Rig rig;
    Tavrin& h = rig.h();
    tv8test::makeBusy(h);
    const std::string before = tv8::project::serialize(h.files().projectCapture());
    const std::string storeBefore = rig.store.toJson();
    // An empty string, a cut-off object, an array and a foreign format must each be refused.
    for (const char* text : {"", "{", "[]", "{\"format\":\"other\"}"}) {
        SCOPED_TRACE(text);
        const Report r = h.files().projectOpen(text);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.failures.empty());
        // A refused text leaves the capture and the whole store exactly as they were.
        EXPECT_EQ(tv8::project::serialize(h.files().projectCapture()), before);
        EXPECT_EQ(rig.store.toJson(), storeBefore);
    }
}

TEST(Project, ReaderWarningsComeBeforeTheApplys)
{
    Rig rig;
    Tavrin& h = rig.h();
    Value doc = parsed(tv8::project::serialize(h.files().projectCapture()));
    Value* music = doc.get("music");
    // A string tempo gives the reader's warning; the unknown lane gives the apply's, and the
    // reader's must come first.
    music->set("tempo", tv8::json::stringValue("fast"));
    Value* lanes = music->get("automation")->get("lanes");
    lanes->arr.push_back(parsed("{\"id\":\"knobNothing\",\"mode\":\"step\",\"hue\":1,\"color\":\"x\"}"));
    const Report r = h.files().projectOpen(str(doc));
    ASSERT_TRUE(r.ok);
    ASSERT_GE(r.warnings.size(), 2u);
    EXPECT_EQ(r.warnings.back(), "music.automation: lane \"knobNothing\" is not a parameter here, left out");
    EXPECT_EQ(r.warnings.front().rfind("music.tempo", 0), 0u) << r.warnings.front();
}

TEST(Project, TheFactoryIsWhatAFreshHubWritesAndLeavesTheLiveHubAlone)
{
    Rig rig;
    Tavrin& h = rig.h();
    tv8test::makeBusy(h);
    h.startAudio();
    // twin copies the random source, so equal draws below show that building the factory record
    // took no values from it.
    std::function<double()> twin = h.random;
    const std::string storeBefore = rig.store.toJson();
    const auto calls = rig.port.calls.size();
    const Project f = h.files().projectFactory();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(h.random(), twin());
    // The factory record is built without a single port call or store write on the live hub.
    EXPECT_EQ(rig.port.calls.size(), calls);
    EXPECT_EQ(rig.store.toJson(), storeBefore);

    Rig fresh;
    // A fresh hub's capture serialises exactly like the factory record, and applying that record
    // to the busy hub makes it capture the same text.
    EXPECT_EQ(tv8::project::serialize(fresh.h().files().projectCapture()), tv8::project::serialize(f));
    h.files().projectApply(f);
    EXPECT_EQ(tv8::project::serialize(h.files().projectCapture()), tv8::project::serialize(f));
}

TEST(Project, AnApplyStoresTheDrumsTheMixAndTheSessionAndRewinds)
{
    Rig rig;
    Tavrin& h = rig.h();
    Project p = h.files().projectFactory();
    p.music.drums.mute = true;
    p.music.drums.volume = 44;
    p.music.drums.voices[2].params.tune = 3;
    p.music.slots[1].vol = 0.4;
    p.editor.activeSlot = 2;
    h.startSequencer();
    // The store is emptied first, so each key found afterwards was written by the apply.
    rig.store.clear();
    const double t0 = rig.loop.now;
    const Report r = h.files().projectApply(p);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(rig.store.getItem("v3-bench:drumMuted").value_or(""), "1");
    EXPECT_EQ(rig.store.getItem("v3-bench:drumSolo").value_or(""), "0");
    EXPECT_EQ(rig.store.getItem("v3-bench:drumVolume").value_or(""), "44");
    // Voice index 2's tune is saved under that voice's own key.
    EXPECT_EQ(rig.store.getItem("v3-bench:drum.LT.tune").value_or(""), "3");
    EXPECT_TRUE(rig.store.getItem("v3-bench:tavrin.v1.tv8.slotmix"));
    EXPECT_EQ(rig.store.getItem(Files::sessionStoreKey()).value_or(""), session(h));
    // The drum fm save is delayed, like in the drum-sound clear: missing right after the apply and
    // present 300 ms later.
    EXPECT_FALSE(rig.store.getItem("v3-bench:drumFm.v2"));
    rig.loop.advanceTo(t0 + 300);
    EXPECT_TRUE(rig.store.getItem("v3-bench:drumFm.v2"));
    // The apply stops the sequencer started above and takes the active slot from the editor part
    // of the record.
    EXPECT_FALSE(h.transport().seqRunning());
    EXPECT_EQ(h.activeSlot, 2);
    for (const auto& fm : h.drums().fm())
        EXPECT_EQ(fm.engine, tv8::mix::kDrumFm);
}

TEST(Project, NonFiniteAndHugeNumbersInEveryFieldAreIgnoredOrClamped)
{
    // NaN, both infinities and numbers of size 1e300 are each written into each field group below.
    const double bad[] = {std::nan(""), INFINITY, -INFINITY, 1e300, -1e300};
    using Edit = std::function<void(Project&, double)>;
    const std::vector<std::pair<const char*, Edit>> fields = {
        {"tempo", [](Project& p, double x) { p.music.tempo = x; }},
        {"clockDiv", [](Project& p, double x) { p.music.clockDiv = x; }},
        {"loop", [](Project& p, double x) { p.music.loopFrom = x; p.music.loopTo = x; }},
        {"master", [](Project& p, double x) { p.music.master = x; }},
        {"slot vol", [](Project& p, double x) { p.music.slots[1].vol = x; }},
        {"drum volume", [](Project& p, double x) { p.music.drums.volume = x; }},
        {"drum params", [](Project& p, double x) {
             auto& v = p.music.drums.voices[3].params;
             v.level = v.tune = v.tone = v.decay = v.send = x;
         }},
        {"drum fm", [](Project& p, double x) { p.music.drums.voices[3].fm.fmAmt = x; p.music.drums.voices[3].fm.dec = x; }},
        {"echo", [](Project& p, double x) { p.music.drums.echo["knobDrumEchoFb"] = x; }},
        {"lane hue", [](Project& p, double x) { p.music.lanes.push_back({"knobNothing", "step", x, ""}); }},
        {"editor", [](Project& p, double x) {
             p.editor.editingSeq = p.editor.selectedStep = p.editor.selectionLo = p.editor.selectionHi = x;
             p.editor.generatorVal = p.editor.generatorEn = x;
         }},
        {"wrong JSON kinds", [](Project& p, double) {
             p.music.slots[0].sound = tv8::json::numberValue(1);
             p.music.slots[1].voice = tv8::json::stringValue("x");
             p.music.slots[2].chip = parsed("[1]");
             p.music.slots[3].reverb = tv8::json::boolValue(true);
             p.music.slots[0].sets.form.segments = tv8::json::stringValue("x");
             p.music.drums.chip = tv8::json::numberValue(2);
             p.music.random = parsed("[]");
             p.extensions = tv8::json::numberValue(1);
         }},
    };
    Rig rig;
    Tavrin& h = rig.h();
    // One hub takes every apply in turn, so each bad record is applied on top of whatever the
    // previous one left.
    for (const auto& [name, edit] : fields) {
        for (double x : bad) {
            SCOPED_TRACE(std::string(name) + " " + tv8::json::jsNumber(x));
            Project p = h.files().projectFactory();
            edit(p, x);
            const Report r = h.files().projectApply(p);
            EXPECT_TRUE(r.ok);
            // Whatever went in, tempo must stay within 40 to 220 bpm, the loop within steps 1 to
            // 16 with lo <= hi, master and drum volume finite, and each slot volume within 0 to
            // 1.25.
            EXPECT_TRUE(h.tempo().bpm() >= 40 && h.tempo().bpm() <= 220);
            EXPECT_TRUE(h.selection().loopLo() >= 1 && h.selection().loopHi() <= 16 && h.selection().loopLo() <= h.selection().loopHi());
            EXPECT_TRUE(std::isfinite(h.panel().instrumentMaster()));
            EXPECT_TRUE(std::isfinite(h.drums().drumVolume()));
            for (const auto& s : h.slots)
                EXPECT_TRUE(s.volume >= 0 && s.volume <= 1.25);
            EXPECT_TRUE(h.files().projectExtensions().kind == Kind::Object && h.files().projectRandom().kind == Kind::Object);
            // What the hub then writes reads back.
            Project back;
            // The hub's own capture, serialised, must load again with the factory record as its
            // base.
            EXPECT_TRUE(tv8::project::load(tv8::project::serialize(h.files().projectCapture()),
                                           h.files().projectFactory(), back).ok);
        }
    }
}
