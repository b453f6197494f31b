// The session document: what the reader does with each member, the older forms it
// converts, refused documents, the round trip of a busy hub, and saving and restoring.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "app/files/BusyHubTestUtil.h"
#include "app/TavrinTestUtil.h"
#include "app/automation/Automation.h"
#include "app/base/Knob.h"
#include "app/base/Knobs.h"
#include "app/drums/Drums.h"
#include "app/edit/Edit.h"
#include "app/files/Files.h"
#include "app/input/Input.h"
#include "app/sets/Sets.h"
#include "app/slots/SlotSounds.h"
#include "app/transport/Selection.h"
#include "app/transport/Tempo.h"
#include "app/transport/Transport.h"
#include "model/Json.h"
#include "model/NotePitch.h"
#include "model/PatternJson.h"
#include "project/SessionRead.h"
#include "project/SessionRecord.h"
#include "sounds/SlotSound.h"
#include "sounds/SoundLibrary.h"
#include "sounds/VoiceMapping.h"
#include "support/AllocCounter.h"

using tv8::app::Files;
using tv8::app::Tavrin;
using tv8::json::Kind;
using tv8::json::Value;

namespace {

// The whole session as compact text, used to compare complete hub states.
std::string text(Tavrin& hub)
{
    return tv8::json::stringify(hub.files().sessionToJson(), 0);
}

Value parsed(const std::string& t)
{
    Value v;
    std::string error;
    EXPECT_TRUE(tv8::json::parse(t, v, &error)) << error << " in " << t;
    return v;
}

// A document of four empty slot objects plus the given members (a JSON fragment).
Value doc(const std::string& members)
{
    // The comma is added only when there are members. For example, `doc("\"bpm\":90")` gives
    // `{"v":1,"bpm":90,"slots":[{},{},{},{}]}`, and `doc("")` gives just the version and the four
    // empty slots.
    return parsed("{\"v\":1," + members + (members.empty() ? "" : ",") +
                  "\"slots\":[{},{},{},{}]}");
}

// A document whose slot `slot` is the given object text.
Value slotDoc(int slot, const std::string& object, const std::string& members = "")
{
    // For `slot` 1 and the object `{"a":1}`, the slots become `[{},{"a":1},{},{}]`.
    std::string slots;
    for (int i = 0; i < 4; ++i)
        slots += std::string(i ? "," : "") + (i == slot ? object : "{}");
    return parsed("{\"v\":1," + members + (members.empty() ? "" : ",") + "\"slots\":[" + slots + "]}");
}

// A song array of n patterns, each a default pattern's JSON with the given member text
// spliced in after its opening brace.
std::string songText(int n, const std::string& extra = "")
{
    std::string out = "[";
    for (int i = 0; i < n; ++i) {
        // The extra text goes right after the opening brace. With `"xf":{}`, a pattern
        // `{"part":…}` becomes `{"xf":{},"part":…}`.
        std::string p = tv8::json::stringify(tv8::model::toJson(*tv8::model::makeDefaultSequence(i), false), 0);
        if (!extra.empty())
            p = "{" + extra + "," + p.substr(1);
        out += (i ? "," : "") + p;
    }
    return out + "]";
}

// A song array of 16 default patterns, each changed by `edit`.
std::string rowText(const std::function<void(tv8::model::Pattern&)>& edit)
{
    // `freshSet` supplies the row, and `songToJson` writes it, so the text is in the form the
    // reader expects for a song.
    tv8::model::PatternRow row = tv8::model::freshSet();
    for (auto& p : row)
        edit(*p);
    return tv8::json::stringify(tv8::project::session::songToJson(row), 0);
}

struct Rig : tv8test::HubRig {
    // Building the hub in the constructor means each `Rig` starts from a factory hub.
    Rig() { make(); }
    Tavrin& h() { return *hub; }
};

} // namespace

// ------ Refused documents

TEST(Session, RefusedDocumentsChangeNothing)
{
    Rig rig;
    // A busy hub is used so that any member a refused read applied would show up in the text.
    tv8test::makeBusy(rig.h());
    const std::string before = text(rig.h());
    // Each document is refused for one reason. The version is absent, not a number, or not 1. The
    // slots are absent, not an array, or not four. The top level is not an object.
    const char* docs[] = {
        "{\"v\":0,\"slots\":[{},{},{},{}]}",
        "{\"slots\":[{},{},{},{}]}",
        "{\"v\":\"1\",\"slots\":[{},{},{},{}]}",
        "{\"v\":true,\"slots\":[{},{},{},{}]}",
        "{\"v\":Infinity,\"slots\":[{},{},{},{}]}",
        "{\"v\":NaN,\"slots\":[{},{},{},{}]}",
        "{\"v\":1,\"slots\":[{},{},{}]}",
        "{\"v\":1,\"slots\":[{},{},{},{},{}]}",
        "{\"v\":1,\"slots\":{}}",
        "{\"v\":1}",
        "[1,2]",
        "null",
        "\"v\"",
    };
    for (const char* d : docs) {
        EXPECT_FALSE(rig.h().files().sessionFromJson(parsed(d))) << d;
        // The text is unchanged, so refusal happens before anything is applied.
        EXPECT_EQ(text(rig.h()), before) << d;
    }
}

// ------ Members of the document

TEST(Session, MembersReadAsTheirRulesSay)
{
    struct Case {
        const char* name;
        std::string members;
        std::function<void(Tavrin&)> check;
    };
    // The key root is rounded half up, then wrapped into 0..11: -1 wraps to 11, and 11.5 rounds to
    // 12 and wraps to 0. A scale outside the table gives 0, and 2.5 truncates to 2. A missing
    // `activeSlot` gives 0 rather than keeping the busy hub's slot 2.
    const std::vector<Case> cases = {
        {"keyRoot -1 wraps to 11", "\"keyRoot\":-1", [](Tavrin& h) { EXPECT_EQ(h.edit().keyRoot(), 11); }},
        {"keyRoot 11.5 rounds up to 12, which wraps to 0", "\"keyRoot\":11.5",
         [](Tavrin& h) { EXPECT_EQ(h.edit().keyRoot(), 0); }},
        {"keyRoot -12.5 rounds half up to -12", "\"keyRoot\":-12.5",
         [](Tavrin& h) { EXPECT_EQ(h.edit().keyRoot(), 0); }},
        {"keyRoot missing gives 0", "", [](Tavrin& h) { EXPECT_EQ(h.edit().keyRoot(), 0); }},
        {"keyScale 99 gives 0", "\"keyScale\":99", [](Tavrin& h) { EXPECT_EQ(h.edit().keyScale(), 0); }},
        {"keyScale 2.5 is truncated", "\"keyScale\":2.5", [](Tavrin& h) { EXPECT_EQ(h.edit().keyScale(), 2); }},
        {"keyScale -0.5 truncates to 0", "\"keyScale\":-0.5", [](Tavrin& h) { EXPECT_EQ(h.edit().keyScale(), 0); }},
        {"clockDiv 5 keeps the division", "\"clockDiv\":5", [](Tavrin& h) { EXPECT_EQ(h.tempo().clockDiv(), 8); }},
        {"clockDiv 4 is taken", "\"clockDiv\":4", [](Tavrin& h) { EXPECT_EQ(h.tempo().clockDiv(), 4); }},
        {"activeSlot 7 gives 0", "\"activeSlot\":7", [](Tavrin& h) { EXPECT_EQ(h.activeSlot, 0); }},
        {"activeSlot 3.9 truncates to 3", "\"activeSlot\":3.9", [](Tavrin& h) {
             // Truncating 3.9 gives slot 3, and the view song follows the new active slot.
             EXPECT_EQ(h.activeSlot, 3);
             EXPECT_EQ(h.viewSong, &h.tv8ViewSong(h.slots[3]));
         }},
        {"activeSlot missing gives 0", "", [](Tavrin& h) { EXPECT_EQ(h.activeSlot, 0); }},
        {"a selection that leaves out the edited pattern becomes that pattern",
         "\"selLo\":3,\"selHi\":5,\"editingSeq\":9", [](Tavrin& h) {
             // The selection 3..5 leaves out pattern 9, so it collapses onto pattern 9.
             EXPECT_EQ(h.editingSeq, 9);
             EXPECT_EQ(h.selection().selLo(), 9);
             EXPECT_EQ(h.selection().selHi(), 9);
         }},
        {"a reversed selection is put in order", "\"selLo\":7,\"selHi\":2.5,\"editingSeq\":4",
         [](Tavrin& h) {
             // 2.5 rounds to 3 and the ends are swapped, giving 3..7, which contains pattern 4.
             EXPECT_EQ(h.selection().selLo(), 3);
             EXPECT_EQ(h.selection().selHi(), 7);
         }},
        {"a missing selection is the new editing pattern", "\"editingSeq\":40,\"selectedStep\":-3",
         [](Tavrin& h) {
             // 40 clamps to 16 and -3 clamps to 1. With no selection given, it becomes 16..16.
             EXPECT_EQ(h.editingSeq, 16);
             EXPECT_EQ(h.selectedStep, 1);
             EXPECT_EQ(h.selection().selLo(), 16);
             EXPECT_EQ(h.selection().selHi(), 16);
         }},
        {"LOOP ends are rounded, clamped and put in order", "\"loopLo\":12,\"loopHi\":-4",
         [](Tavrin& h) {
             // -4 clamps to 1, and the pair is put in order as 1..12.
             EXPECT_EQ(h.selection().loopLo(), 1);
             EXPECT_EQ(h.selection().loopHi(), 12);
         }},
        {"a missing LOOP end comes from the hub", "\"loopHi\":2.4", [](Tavrin& h) {
             // 2.4 rounds to 2. The hub's own `loopLo` is kept, and ordering gives 2..3, so that
             // kept end was 3.
             EXPECT_EQ(h.selection().loopLo(), 2);
             EXPECT_EQ(h.selection().loopHi(), 3);
         }},
        {"bpm is clamped by the tempo knob", "\"bpm\":500", [](Tavrin& h) {
             // The value is clamped to the knob's range, and the knob shows the same 220.
             EXPECT_EQ(h.tempo().bpm(), 220);
             EXPECT_EQ(h.knobs().knob("knobTempo")->value, 220);
         }},
        {"playing true does not start the transport", "\"playing\":true",
         [](Tavrin& h) { EXPECT_FALSE(h.transport().seqRunning()); }},
        {"strings and flags keep when of another kind",
         "\"recMode\":1,\"recQuantize\":1,\"velocityMode\":\"x\",\"nextChain\":null,\"drumSync\":0",
         [](Tavrin& h) {
             // Each member of the wrong kind keeps the busy hub's value: `recMode` stays
             // "replace", and `nextChain` stays true.
             EXPECT_EQ(h.input().recMode(), "replace");
             EXPECT_FALSE(h.input().recQuantize());
             EXPECT_FALSE(h.input().velocityMode());
             EXPECT_TRUE(h.selection().nextChain());
             EXPECT_FALSE(h.transport().drumSync());
         }},
        {"any record mode text is taken", "\"recMode\":\"sideways\"",
         [](Tavrin& h) { EXPECT_EQ(h.input().recMode(), "sideways"); }},
        {"missing EVOLVE members take their defaults; the others keep", "", [](Tavrin& h) {
             // The EVOLVE members fall back to defaults: amount 25, seed 0, both flags on, flat
             // curves of 50, and an empty drum signature. `recMode` and `bpm` keep the busy hub's
             // values.
             EXPECT_EQ(h.sets().developAmount(), 25);
             EXPECT_EQ(h.sets().developSeed(), 0);
             EXPECT_TRUE(h.sets().developDrums());
             EXPECT_TRUE(h.sets().developPattern());
             for (int k = 0; k < 16; ++k) {
                 EXPECT_EQ(h.sets().developEnergy()[k], 50);
                 EXPECT_EQ(h.sets().developGroove()[k], 50);
             }
             EXPECT_EQ(h.sets().drumSig(), "");
             EXPECT_EQ(h.input().recMode(), "replace");
             EXPECT_EQ(h.tempo().bpm(), 133);
         }},
        {"curve elements: numbers clamped, others and missing ones 50",
         "\"devEnergy\":[10,\"x\",120],\"devGroove\":[-5,null,7,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]",
         [](Tavrin& h) {
             // Energy: 10 stays, "x" gives 50, 120 clamps to 100, and the missing indices 3..15
             // give 50.
             EXPECT_EQ(h.sets().developEnergy()[0], 10);
             EXPECT_EQ(h.sets().developEnergy()[1], 50);
             EXPECT_EQ(h.sets().developEnergy()[2], 100);
             for (int k = 3; k < 16; ++k)
                 EXPECT_EQ(h.sets().developEnergy()[k], 50) << k;
             // Groove has 18 elements. -5 clamps to 0, null gives 50, and index 15 holds 13. The
             // last two elements, 14 and 15, are beyond 16 and are ignored.
             EXPECT_EQ(h.sets().developGroove()[0], 0);
             EXPECT_EQ(h.sets().developGroove()[1], 50);
             EXPECT_EQ(h.sets().developGroove()[2], 7);
             EXPECT_EQ(h.sets().developGroove()[15], 13);
         }},
        {"EVOLVE amount and seed are bounded", "\"devAmount\":1,\"devSeed\":-4", [](Tavrin& h) {
             // 1 is raised to the floor of 5, and a negative seed becomes 0.
             EXPECT_EQ(h.sets().developAmount(), 5);
             EXPECT_EQ(h.sets().developSeed(), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new hub for each case keeps one case's reading from carrying into the next.
        Rig rig;
        tv8test::makeBusy(rig.h());
        // A non-empty drum signature lets the "missing gives empty" case tell a default from a
        // kept value.
        rig.h().sets().setDrumSig("|x");
        ASSERT_TRUE(rig.h().files().sessionFromJson(doc(c.members)));
        c.check(rig.h());
    }
}

TEST(Session, SlotMixMembersKeepWhenMissingAndAreBounded)
{
    Rig rig;
    tv8test::makeBusy(rig.h());
    // The second read gives slot 0 an empty object, so the values checked for slot 0 show that
    // missing members keep their values.
    ASSERT_TRUE(rig.h().files().sessionFromJson(slotDoc(0, "{\"vol\":3,\"off\":true,\"muted\":1}")));
    ASSERT_TRUE(rig.h().files().sessionFromJson(slotDoc(1, "{\"vol\":-1,\"solo\":true,\"single\":true}")));
    const auto& s = rig.h().slots;
    // A volume of 3 is clamped to 1.25, and -1 is clamped to 0. `muted:1` is not a boolean, so
    // slot 0's `muted` keeps false.
    EXPECT_EQ(s[0].volume, 1.25);
    EXPECT_TRUE(s[0].off);
    EXPECT_TRUE(s[0].silenced);
    EXPECT_FALSE(s[0].muted);
    EXPECT_EQ(s[1].volume, 0);
    EXPECT_TRUE(s[1].soloed);
    // Slot 1's object has no `muted` member, so this is the value the hub already had.
    EXPECT_TRUE(s[1].muted);
    EXPECT_TRUE(s[1].single);
    // Slot 2 is never given a volume, so it keeps what it held.
    EXPECT_EQ(s[2].volume, 0.7);
}

TEST(Session, DrumVoiceMuteAndSoloSurviveARestart)
{
    tv8test::HubRig rig;
    rig.make();
    rig.hub->drums().drumToggleMute(4); // HT
    rig.hub->drums().drumToggleSolo(9); // CY
    // `rig.make()` builds a new hub on the same store, which reads the saved session back.
    rig.hub->files().sessionSave();
    rig.make(); // a new hub on the same store, as after a quit
    // There are 11 drum voices, and only the toggled ones are set.
    std::array<bool, 11> mute{};
    std::array<bool, 11> solo{};
    mute[4] = true;
    solo[9] = true;
    EXPECT_EQ(rig.hub->drums().mutes(), mute);
    EXPECT_EQ(rig.hub->drums().solos(), solo);

    // The flags come after every member an older reader knows.
    const Value written = rig.hub->files().sessionToJson();
    // `drumVoices` is written last, so dropping the final member gives the older form.
    ASSERT_FALSE(written.obj.empty());
    EXPECT_EQ(written.obj.back().first, "drumVoices");

    // A session of the older form has no such member: the flags keep what they are.
    Value older = written;
    older.obj.pop_back();
    rig.store.setItem(Files::sessionStoreKey(), tv8::json::stringify(older, 0));
    // The new hub has nothing to restore for the flags, so they start all off.
    rig.make();
    EXPECT_EQ(rig.hub->drums().mutes(), (std::array<bool, 11>{}));
    EXPECT_EQ(rig.hub->drums().solos(), (std::array<bool, 11>{}));
    // The mute is toggled on before the older document is read, and it stays on because that
    // document lacks the member.
    rig.hub->drums().drumToggleMute(0);
    ASSERT_TRUE(rig.hub->files().sessionFromJson(older));
    EXPECT_TRUE(rig.hub->drums().mutes()[0]);

    // Only boolean elements count; the rest keep their flag.
    ASSERT_TRUE(rig.hub->files().sessionFromJson(doc("\"drumVoices\":{\"mute\":[false,true,1,null],\"solo\":\"x\"}")));
    mute = {};
    mute[1] = true;
    EXPECT_EQ(rig.hub->drums().mutes(), mute);
    EXPECT_EQ(rig.hub->drums().solos(), (std::array<bool, 11>{}));
}

// ------ Songs

TEST(Session, ASongThatDoesNotReadWholeLeavesTheListAlone)
{
    // `replace(0,1,",")` turns `"[p0,…"` into `",p0,…"`. With `"[null"` in front, this gives 16
    // elements, the first of them null.
    const std::vector<std::pair<const char*, std::string>> songs = {
        {"15 patterns", songText(15)},
        {"17 patterns", songText(17)},
        {"a null element", "[null" + songText(15).replace(0, 1, ",")},
        {"an element that is a number", "[1" + songText(15).replace(0, 1, ",")},
        {"not an array", "{}"},
    };
    for (const auto& [name, song] : songs) {
        SCOPED_TRACE(name);
        Rig rig;
        tv8test::makeBusy(rig.h());
        const tv8::model::PatternRow before = rig.h().slots[1].song;
        const std::string beforeText = text(rig.h());
        // The same faulty text goes into both the song and the captured row, so neither is partly
        // applied.
        ASSERT_TRUE(rig.h().files().sessionFromJson(slotDoc(1, "{\"song\":" + song + ",\"sets\":{\"captured\":" + song + "}}")));
        EXPECT_EQ(rig.h().slots[1].song, before);
        const Value after = rig.h().files().sessionToJson();
        // The written text is checked as well as the in-memory row.
        EXPECT_EQ(tv8::json::stringify(*after.get("slots")->arr[1].get("song"), 0),
                  tv8::json::stringify(*parsed(beforeText).get("slots")->arr[1].get("song"), 0));
    }
}

// Case: `noteStep` puts a note on step 3. `pitch` and `scale` are what the free note and the part
// must end with.
TEST(Session, ScaleBoundFreeNotePatternsAreBakedIntoPlainNotes)
{
    // Scale 1 is major: 61 (C#) is not in it; the nearer scale tone below wins the tie.
    struct Case {
        const char* name;
        bool noteStep;
        double pitch;
        double scale;
    };
    const Case cases[] = {
        {"all rest or hold: baked", false, 60, 0},
        {"one step holds a note: kept", true, 61, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string song = rowText([&c](tv8::model::Pattern& p) {
            // All steps are 255 except step 15, which is 254. With `noteStep`, step 3 becomes 60.
            p.part.steps.fill(255);
            p.part.steps[15] = 254;
            if (c.noteStep)
                p.part.steps[3] = 60;
            p.part.scale = 1;
            p.part.usesNotes = true;
            // A free note at 61 with scale 1. Baking moves it to 60 and sets the scale to 0, and
            // keeping leaves 61 under scale 1.
            p.part.notes.push_back(std::make_shared<tv8::model::Note>(tv8::model::Note{0, 1, 61, 1}));
        });
        Rig rig;
        ASSERT_TRUE(rig.h().files().sessionFromJson(slotDoc(2, "{\"song\":" + song + ",\"sets\":{\"build\":" + song + "}}")));
        // Both the song and the build row go through the same conversion. Pattern 5 stands for all
        // 16.
        for (const tv8::model::PatternRow* row : {&rig.h().slots[2].song, &rig.h().slots[2].sets->build}) {
            const tv8::model::Part& part = (*row)[5]->part;
            ASSERT_EQ(part.notes.size(), 1u);
            EXPECT_EQ(part.notes[0]->p, c.pitch);
            EXPECT_EQ(part.scale, c.scale);
        }
    }
}

TEST(Session, LensStepsAreTidiedAndTheStampsCatchUp)
{
    // There are 100 undo entries, entry i holding pitch i with `rec`, `_fresh` and `r` set. Their
    // stamps are 2, except 37, 1e300 and Infinity on the last three.
    std::string undo = "[";
    for (int i = 0; i < 100; ++i)
        undo += std::string(i ? "," : "") + "{\"notes\":[{\"s\":0,\"l\":1,\"p\":" + std::to_string(i) +
                ",\"v\":1,\"r\":1,\"rec\":true,\"_fresh\":true}],\"t\":" +
                (i == 97 ? "37" : i == 98 ? "1e300" : i == 99 ? "Infinity" : "2") + "}";
    undo += "]";
    Rig rig;
    // The same undo list is spliced into all 16 patterns, but only the first captured pattern is
    // checked.
    const std::string song = songText(16, "\"xf\":{\"undo\":" + undo + "}");
    ASSERT_TRUE(rig.h().files().sessionFromJson(slotDoc(3, "{\"sets\":{\"captured\":" + song + "}}")));
    const tv8::model::Xf& xf = *rig.h().slots[3].sets->captured[0]->xf;
    // Only the last 64 entries are kept, indices 36..99, so the first holds pitch 36.
    ASSERT_EQ(xf.undo.size(), 64u);
    EXPECT_EQ(xf.undo.front().notes[0].p, 36);
    EXPECT_EQ(xf.undo.back().notes[0].p, 99);
    for (const auto& s : xf.undo) {
        // Every kept note has its record flags cleared and `r` reset to 0.
        EXPECT_FALSE(s.notes[0].rec);
        EXPECT_FALSE(s.notes[0]._fresh);
        EXPECT_EQ(s.notes[0].r, 0);
    }
    // 1e300 and Infinity are not stamps a counter can reach; the next stamp follows 37.
    EXPECT_EQ(rig.h().xfStamp.count, 37);
}

// ------ Sets and the FORM

TEST(Session, SegmentsAreSortedOneAPositionAndRefusedOnesDropped)
{
    Rig rig;
    tv8test::makeBusy(rig.h());
    // An undo entry is pushed first, so reading new segments can be seen to clear the undo list.
    rig.h().slots[0].sets->undo.push_back(rig.h().sets().tv8SetsSnap(rig.h().slots[0], false));
    ASSERT_TRUE(rig.h().files().sessionFromJson(slotDoc(0,
        "{\"sets\":{\"segments\":[{\"at\":9,\"kind\":\"plain\"},{\"at\":5,\"kind\":\"playback\",\"src\":2},"
        "{\"at\":5,\"kind\":\"plain\"},{\"at\":0,\"kind\":\"plain\"},{\"at\":3,\"kind\":\"nope\"},7,"
        "{\"at\":1,\"kind\":\"plain\"}],\"renderSig\":[\"a\",1,\"c\"],\"from16\":true}}")));
    const tv8::seq::Sets& st = *rig.h().slots[0].sets;
    // Seven entries give three segments. At 0, the unknown kind "nope", the bare 7, and the second
    // entry at 5 are dropped; the first entry at 5 is the one that stays.
    ASSERT_EQ(st.segments.size(), 3u);
    EXPECT_EQ(st.segments[0].at, 1);
    EXPECT_EQ(st.segments[1].at, 5);
    EXPECT_EQ(st.segments[1].kind, "playback");
    EXPECT_EQ(st.segments[2].at, 9);
    // `renderSig` is filled to four entries. The non-string 1 and the missing fourth entry both
    // become "".
    EXPECT_EQ(st.renderSig[0], "a");
    EXPECT_EQ(st.renderSig[1], "");
    EXPECT_EQ(st.renderSig[2], "c");
    EXPECT_EQ(st.renderSig[3], "");
    EXPECT_TRUE(st.from16);
    EXPECT_TRUE(st.undo.empty());
    // The other members keep.
    EXPECT_EQ(st.src, "orig");
    EXPECT_EQ(st.view, "cap");
    EXPECT_TRUE(st.recLock);
}

TEST(Session, AnOlderFormAsCapFromBecomesOnePlaybackSegment)
{
    struct Case {
        const char* name;
        const char* capFrom;
        bool segment;
        int src;
    };
    // `capFrom` 1 gives source 0, meaning each pattern plays its own position. 4.7 truncates to 4.
    // 17 or null gives no segment and leaves `from16` false.
    const Case cases[] = {
        {"capFrom 4", "4", true, 4},
        {"capFrom 1 plays each pattern's own position", "1", true, 0},
        {"capFrom 4.7 truncates", "4.7", true, 4},
        {"capFrom 17 gives no FORM", "17", false, 0},
        {"capFrom missing gives no FORM", "null", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        tv8::model::PatternRow cap = tv8::model::freshSet();
        // Position 2 filled and plain, position 3 filled with TWIST IT work, the rest empty.
        cap[2]->part.usesNotes = cap[3]->part.usesNotes = true;
        cap[2]->part.notes.push_back(std::make_shared<tv8::model::Note>(tv8::model::Note{0, 1, 60, 1}));
        cap[3]->part.notes.push_back(std::make_shared<tv8::model::Note>(tv8::model::Note{0, 1, 62, 1}));
        // Position 3 carries a live chaos state, so it counts as TWIST IT work.
        cap[3]->chaos.emplace();
        cap[3]->chaos->live = true;
        const std::string song = tv8::json::stringify(tv8::project::session::songToJson(cap), 0);
        ASSERT_TRUE(rig.h().files().sessionFromJson(slotDoc(1,
            std::string("{\"sets\":{\"captured\":") + song + ",\"capFrom\":" + c.capFrom + "}}")));
        const tv8::seq::Sets& st = *rig.h().slots[1].sets;
        ASSERT_EQ(st.segments.size(), c.segment ? 1u : 0u);
        EXPECT_EQ(st.from16, c.segment);
        if (c.segment) {
            EXPECT_EQ(st.segments[0].at, 1);
            EXPECT_EQ(st.segments[0].kind, "playback");
            EXPECT_EQ(st.segments[0].src, c.src);
        }
        // Only the filled plain position 2 gets a render signature of 16 characters. Position 3
        // with TWIST IT work and the empty positions stay "".
        EXPECT_EQ(st.renderSig[2], rig.h().sets().tv8RenderSig(*st.captured[2]));
        EXPECT_EQ(st.renderSig[2].size(), 16u);
        EXPECT_EQ(st.renderSig[3], "");
        EXPECT_EQ(st.renderSig[0], "");
    }
}

TEST(Session, ASetsMemberMakesTheSetsAndOtherKindsLeaveThemAbsent)
{
    Rig rig;
    // A "sets" member that is not an object leaves the slot without sets.
    ASSERT_TRUE(rig.h().files().sessionFromJson(slotDoc(0, "{\"sets\":[]}")));
    EXPECT_FALSE(rig.h().slots[0].sets);
    ASSERT_TRUE(rig.h().files().sessionFromJson(slotDoc(0, "{\"sets\":{\"src\":\"build\",\"view\":7}}")));
    ASSERT_TRUE(rig.h().slots[0].sets);
    EXPECT_EQ(rig.h().slots[0].sets->src, "build");
    // `src` is taken. `view` is not a string, so it gets "orig", since these sets are newly made.
    EXPECT_EQ(rig.h().slots[0].sets->view, "orig");
    EXPECT_EQ(rig.h().slots[0].sets->captured.size(), 16u);
}

TEST(Session, DivLensesAreBakedAndReported)
{
    Rig rig;
    // Every one of the 16 patterns has a two-step note under a `div` of 2.
    const std::string song = rowText([](tv8::model::Pattern& p) {
        p.part.usesNotes = true;
        p.part.notes.push_back(std::make_shared<tv8::model::Note>(tv8::model::Note{0, 2, 60, 1}));
        p.xf.emplace();
        p.xf->div = 2;
    });
    ASSERT_TRUE(rig.h().files().sessionFromJson(slotDoc(1, "{\"song\":" + song + "}")));
    // After baking, each pattern has no `div` lens, holds two notes where it had one, and adds one
    // entry to `bakeReport`.
    EXPECT_EQ(rig.h().edit().bakeReport().size(), 16u);
    for (const auto& p : rig.h().slots[1].song) {
        EXPECT_TRUE(!p->xf || p->xf->div == 0);
        EXPECT_EQ(p->part.notes.size(), 2u);
    }
}

// ------ Lanes

TEST(Session, LanesOfUnknownOrRepeatedParametersAreDropped)
{
    Rig rig;
    // `busyLaneIds` supplies registered parameter ids, so that only "knobNothing" is unknown here.
    const auto ids = tv8test::busyLaneIds(rig.h());
    const std::string a = ids[0], b = ids[1];
    ASSERT_TRUE(rig.h().files().sessionFromJson(doc(
        "\"lanes\":[{\"id\":\"knobNothing\"},{\"id\":\"" + a + "\",\"hue\":30.25},{\"id\":\"" + a +
        "\",\"hue\":99},7,{\"id\":\"" + b + "\",\"mode\":\"smooth\",\"hue\":\"x\",\"color\":\"red\"}]")));
    const auto& lanes = rig.h().automation().lanes();
    // The unknown "knobNothing", the second lane for `a` (hue 99) and the bare 7 are dropped,
    // leaving two lanes.
    ASSERT_EQ(lanes.size(), 2u);
    EXPECT_EQ(lanes[0].param, a);
    // Without a `mode`, lane `a` gets "step", and its colour is made from its hue.
    EXPECT_EQ(lanes[0].mode, "step");
    EXPECT_EQ(lanes[0].hue, 30.25);
    EXPECT_EQ(lanes[0].color, "hsl(30.25, 72%, 62%)");
    EXPECT_EQ(lanes[1].param, b);
    EXPECT_EQ(lanes[1].mode, "smooth");
    // A hue of `"x"` gives 0, while the given colour "red" is kept as it stands.
    EXPECT_EQ(lanes[1].hue, 0);
    EXPECT_EQ(lanes[1].color, "red");
    // Not an array: the lanes keep.
    ASSERT_TRUE(rig.h().files().sessionFromJson(doc("\"lanes\":{}")));
    EXPECT_EQ(rig.h().automation().lanes().size(), 2u);
}

// ------ Slot sounds

TEST(Session, ASlotWithoutVoiceTakesItsSoundsVoiceAndOneWithVoiceKeepsIt)
{
    Rig rig;
    tv8test::makeBusy(rig.h());
    Value busy = rig.h().files().sessionToJson();
    Value& slot1 = busy.get("slots")->arr[1];
    const std::string savedVoice = tv8::json::stringify(*slot1.get("voice"), 0);

    // With "voice": every saved value stays, delay sync included.
    Rig other;
    ASSERT_TRUE(other.h().files().sessionFromJson(busy));
    EXPECT_EQ(tv8::json::stringify(tv8::synths::voiceToJson(other.h().slots[1].voice), 0), savedVoice);
    EXPECT_TRUE(other.h().slots[1].voice.sync);

    // Without: the sound's own voice.
    Value noVoice;
    // Copies slot 1 without its "voice" member, keeping the rest in order.
    for (auto& [k, v] : slot1.obj)
        if (k != "voice")
            noVoice.set(k, v);
    slot1 = noVoice;
    ASSERT_TRUE(other.h().files().sessionFromJson(busy));
    const tv8::synths::SlotVoice want = tv8::synths::voiceOf(other.h().slots[1].sound);
    EXPECT_EQ(tv8::json::stringify(tv8::synths::voiceToJson(other.h().slots[1].voice), 0),
              tv8::json::stringify(tv8::synths::voiceToJson(want), 0));

    // A sound that does not read gives the role's default sound.
    ASSERT_TRUE(other.h().files().sessionFromJson(slotDoc(2, "{\"sound\":{\"format\":1}}")));
    EXPECT_EQ(other.h().slots[2].sound.name, tv8::synths::defaultSoundFor(other.h().slots[2].name).name);
}

// ------ Round trip

TEST(Session, ABusyHubReadsBackIntoAFreshHubAsTheSameText)
{
    Rig rig;
    tv8test::makeBusy(rig.h());
    const std::string t = text(rig.h());
    Rig fresh;
    // The first read drops the lanes, because a fresh hub registers none of their parameters.
    ASSERT_TRUE(fresh.h().files().sessionFromJson(parsed(t)));
    tv8test::busyLaneIds(fresh.h()); // the lanes' parameters, when the hub registers none
    // With the parameters registered, the lanes now read, and the text matches exactly.
    ASSERT_TRUE(fresh.h().files().sessionFromJson(parsed(t)));
    EXPECT_EQ(text(fresh.h()), t);
    // A further read gives the same text, so reading a document twice changes nothing.
    ASSERT_TRUE(fresh.h().files().sessionFromJson(parsed(t)));
    EXPECT_EQ(text(fresh.h()), t);
    // The undo stamp counter is at 5 after these reads.
    EXPECT_EQ(fresh.h().xfStamp.count, 5);
}

TEST(Session, AReaderStoppedPartWayLeavesTheHubAsItWas)
{
    // A busy document onto a factory hub, with the heap giving out at points spread over the
    // whole reading, the last of them at its very end.
    Rig busy;
    tv8test::makeBusy(busy.h());
    busy.h().drums().drumToggleMute(4);
    const std::string t = text(busy.h());
    const Value d = parsed(t);

    tv8test::HubRig rig;
    rig.make();
    tv8test::busyLaneIds(*rig.hub);
    Tavrin& hub = *rig.hub;
    const std::string before = text(hub);
    std::size_t reading = 0;
    {
        // `sessionRead` fills a separate `Record` without touching the hub. Counting its
        // allocations gives the length of the reading phase alone.
        std::optional<tv8::project::session::Record> probe;
        tv8test::startCountingAllocations();
        const bool read = hub.files().sessionRead(d, probe.emplace());
        reading = tv8test::stopCountingAllocations();
        ASSERT_TRUE(read);
    }
    ASSERT_TRUE(text(hub) == before); // reading alone changes nothing
    ASSERT_GT(reading, 100u);
    std::vector<std::size_t> points;
    // There are 40 points spread evenly over the reading. `reading * 40 / 40` makes the last one
    // the final allocation.
    for (std::size_t i = 1; i <= 40; ++i)
        points.push_back(reading * i / 40);
    for (const std::size_t k : points) {
        tv8test::failAllocationAt(k);
        bool threw = false;
        try {
            hub.files().sessionFromJson(d);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        // Passing 0 stops the failures before the checks run.
        tv8test::failAllocationAt(0);
        // Every point must throw `bad_alloc` out of `sessionFromJson`. The hub's text is unchanged
        // after each one, so nothing is applied until the whole reading has succeeded.
        ASSERT_TRUE(threw) << k;
        ASSERT_TRUE(text(hub) == before) << "failed at allocation " << k << " of " << reading;
    }

    // The same through the store: the restore says so and keeps the state. The stored text
    // is fetched and parsed before the reading starts.
    rig.store.setItem(Files::sessionStoreKey(), t);
    std::size_t parsing = 0;
    {
        // Fetching and parsing the stored text are counted separately. Adding the two counts
        // places the failure at the last allocation of the reading inside `sessionRestore`.
        tv8test::startCountingAllocations();
        const std::optional<std::string> stored = rig.store.getItem(Files::sessionStoreKey());
        Value v;
        const bool ok = stored && tv8::json::parse(*stored, v, nullptr);
        parsing = tv8test::stopCountingAllocations();
        ASSERT_TRUE(ok);
    }
    tv8test::failAllocationAt(parsing + reading);
    const bool restored = hub.files().sessionRestore();
    tv8test::failAllocationAt(0);
    // The restore reports `false` instead of throwing, and the hub keeps its state.
    EXPECT_FALSE(restored);
    EXPECT_TRUE(text(hub) == before);

    // With no failure set, the same stored text restores the busy state exactly.
    ASSERT_TRUE(hub.files().sessionRestore());
    EXPECT_TRUE(text(hub) == t);
}

// ------ Saving and restoring

TEST(Session, AHubBuiltOnAStoredSessionStartsInThatState)
{
    Rig busy;
    tv8test::makeBusy(busy.h());
    const std::string t = text(busy.h());

    tv8test::HubRig rig;
    rig.store.setItem(Files::sessionStoreKey(), t);
    rig.make();
    // The values 133 and slot 2 are the busy hub's. The hub reads the stored session while it is
    // being built.
    EXPECT_EQ(rig.hub->tempo().bpm(), 133);
    EXPECT_EQ(rig.hub->activeSlot, 2);
    EXPECT_EQ(tv8::json::stringify(rig.hub->files().sessionToJson().get("slots")->arr[0], 0),
              tv8::json::stringify(parsed(t).get("slots")->arr[0], 0));
}

TEST(Session, AStoredTextThatDoesNotReadLeavesTheFactoryState)
{
    Rig factory;
    const std::string want = text(factory.h());
    // The stored texts are cut-off JSON, a version-0 document with a `bpm`, and an empty string.
    // None of them changes the factory state.
    for (const char* stored : {"{\"v\":1,", "{\"v\":0,\"slots\":[{},{},{},{}],\"bpm\":90}", ""}) {
        SCOPED_TRACE(stored);
        tv8test::HubRig rig;
        rig.store.setItem(Files::sessionStoreKey(), stored);
        rig.make();
        EXPECT_FALSE(rig.hub->files().sessionRestore());
        EXPECT_EQ(text(*rig.hub), want);
    }
}

TEST(Session, SaveGoesToTheWriterOrTheStoreAndNotWhileSoundsAreApplied)
{
    Rig rig;
    tv8test::makeBusy(rig.h());
    const std::string key = Files::sessionStoreKey();
    rig.store.removeItem(key);

    std::vector<Value> written;
    // While a writer is set, saving hands it the document and does not touch the store.
    rig.h().files().setSessionWriter([&written](Value v) { written.push_back(std::move(v)); });
    rig.h().files().sessionSave();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(tv8::json::stringify(written[0], 0), text(rig.h()));
    EXPECT_FALSE(rig.store.getItem(key));

    // While sounds are being applied, saving does nothing, with or without a writer.
    rig.h().slotSounds().setApplyingSounds(true);
    rig.h().files().sessionSave();
    rig.h().files().setSessionWriter(nullptr);
    rig.h().files().sessionSave();
    EXPECT_EQ(written.size(), 1u);
    EXPECT_FALSE(rig.store.getItem(key));

    // With no writer and no sounds being applied, saving writes the session text to the store.
    rig.h().slotSounds().setApplyingSounds(false);
    rig.h().files().sessionSave();
    EXPECT_EQ(rig.store.getItem(key).value_or(""), text(rig.h()));
}

TEST(Session, TheLoopSavesEveryFiveSeconds)
{
    Rig rig;
    const std::string key = Files::sessionStoreKey();
    // Changing the key gives the hub state to save. Nothing is stored at 4999, and the save
    // happens at 5000.
    rig.h().edit().putKey(5, rig.h().edit().keyScale());
    rig.loop.advanceTo(4999);
    EXPECT_FALSE(rig.store.getItem(key));
    rig.loop.advanceTo(5000);
    EXPECT_EQ(rig.store.getItem(key).value_or(""), text(rig.h()));
}
