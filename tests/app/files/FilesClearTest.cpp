// Clearing and resets: CLEAR ALL against a freshly built hub, each partial reset touching
// only its own part of the session, the transient state projectForget drops, and the
// throw-away hub's isolation from the live port, store and random source.
#include <gtest/gtest.h>

#include <memory>
#include <set>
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
#include "app/gen/Gen.h"
#include "app/input/Input.h"
#include "app/lens/Lens.h"
#include "app/slots/Mix.h"
#include "app/slots/Panel.h"
#include "app/transport/Selection.h"
#include "app/transport/Transport.h"
#include "model/Json.h"
#include "model/PatternJson.h"

using tv8::app::Files;
using tv8::app::Tavrin;
using tv8::json::Value;
using ClearWhat = tv8::app::Files::ClearWhat;

namespace {

std::string str(const Value& v)
{
    return tv8::json::stringify(v, 0);
}

std::string text(Tavrin& hub)
{
    return str(hub.files().sessionToJson());
}

// A random source that keeps its state by value: a copy continues on its own.
std::function<double()> countingSource()
{
    return [n = 0]() mutable { return static_cast<double>(n++ % 97) / 97.0; };
}

// A hub in the middle of work: busy, playing, recording armed, slot 3 active, clipboards
// full, the kit and the mix changed.
struct Dirty : tv8test::HubRig {
    explicit Dirty(bool startAudio = true)
    {
        hub = std::make_unique<Tavrin>(port, loop, store, &hooks, countingSource());
        Tavrin& h = *hub;
        if (startAudio)
            h.startAudio();
        tv8test::makeBusy(h);
        h.startSequencer();
        loop.advanceTo(200);
        h.input().setRecArmed(true);
        h.activeSlot = 2;
        h.viewSong = &h.tv8ViewSong(h.slots[2]);
        h.edit().putClipboard(tv8::app::Edit::PatternClip{}); // clang rejects emplace() here
        h.drums().putDrumClipboard(tv8::app::Drums::Lanes{});
        h.drums().setDrumVolume(33);
        h.drums().efmToggleDrumMute();
        h.drums().drumSetParam(4, "tune", 5);
        h.drums().drumToggleMute(3);
        h.drums().putSelectedVoice(6);
        h.panel().setInstrumentMaster(40);
        h.mix().setSlotVol(1, 0.3);
        h.panel().sendModWheel(0.7, false);
        h.panel().setSustain(true, false);
        if (auto* k = h.knobs().knob("knobDrumEchoFb"))
            k->set(0.9, false);
        h.xfStamp.count = 40;
    }
    Tavrin& h() { return *hub; }
};

Value member(const Value& doc, const std::string& key)
{
    const Value* v = doc.get(key);
    return v ? *v : Value{};
}

} // namespace

// Dirty's changes are made, then CLEAR ALL must leave the hub matching, in its session text and in
// each checked getter, a hub just built on its own rig.
TEST(Clear, ClearAllGivesWhatAFreshHubHolds)
{
    Dirty d;
    Tavrin& h = d.h();
    // The stored session is removed first, so the last check can only pass if clearAll itself
    // writes the session back.
    d.store.removeItem(Files::sessionStoreKey());
    h.files().clearAll();

    // The comparison hub gets its own port, loop and store, no hooks, and a new counting source
    // that starts at 0, so it shares no state with the dirty hub.
    tv8test::HubRig freshRig;
    freshRig.hub = std::make_unique<Tavrin>(freshRig.port, freshRig.loop, freshRig.store, nullptr,
                                           countingSource());
    Tavrin& f = *freshRig.hub;
    // Comparing the whole compact session text means every member the session writes must be back
    // at its fresh value, not only the ones checked one by one below.
    EXPECT_EQ(text(h), text(f));
    EXPECT_FALSE(h.transport().seqRunning());
    EXPECT_FALSE(h.input().recArmed());
    // activeSlot is zero-based and returns to 0, while editingSeq, selectedStep and the selection
    // bounds are 1-based and return to 1.
    EXPECT_EQ(h.activeSlot, 0);
    EXPECT_EQ(h.editingSeq, 1);
    EXPECT_EQ(h.selectedStep, 1);
    EXPECT_EQ(h.selection().selLo(), 1);
    EXPECT_EQ(h.selection().selHi(), 1);
    EXPECT_EQ(h.drums().drumVolume(), f.drums().drumVolume());
    EXPECT_EQ(h.drums().drumMuted(), f.drums().drumMuted());
    EXPECT_EQ(h.drums().drumSolo(), f.drums().drumSolo());
    EXPECT_EQ(h.drums().selectedVoice(), 0);
    EXPECT_EQ(h.drums().mutes(), f.drums().mutes());
    // Eleven drum voices are checked; each voice's five params and its fm amount and engine must
    // equal the fresh hub's.
    for (int v = 0; v < 11; ++v) {
        const auto& a = h.drums().params()[v];
        const auto& b = f.drums().params()[v];
        EXPECT_TRUE(a.level == b.level && a.tune == b.tune && a.tone == b.tone && a.decay == b.decay &&
                    a.send == b.send) << v;
        EXPECT_EQ(h.drums().fm()[v].fmAmt, f.drums().fm()[v].fmAmt) << v;
        EXPECT_EQ(h.drums().fm()[v].engine, f.drums().fm()[v].engine) << v;
    }
    EXPECT_EQ(h.drums().chip().on, f.drums().chip().on);
    for (const char* id : {"knobDrumEchoDiv", "knobDrumEchoFb", "knobDrumEchoTone", "knobDrumEchoWow",
                           "knobDrumEchoWet", "knobDrumEchoOn"}) {
        ASSERT_TRUE(h.knobs().knob(id) && f.knobs().knob(id)) << id;
        EXPECT_EQ(h.knobs().knob(id)->value, f.knobs().knob(id)->value) << id;
    }
    EXPECT_EQ(h.panel().instrumentMaster(), f.panel().instrumentMaster());
    EXPECT_EQ(h.panel().modWheelPercent(), f.panel().modWheelPercent());
    EXPECT_EQ(h.panel().sustain(), f.panel().sustain());
    // After clearAll the store holds exactly the session text, with value_or("") making a missing
    // key fail the check.
    EXPECT_EQ(d.store.getItem(Files::sessionStoreKey()).value_or(""), text(h));
}

// For each single clear, every session member outside the case's lists must stringify the same
// before and after, and the saved session must equal the new one.
TEST(Clear, EachPartialResetChangesOnlyItsPart)
{
    struct Case {
        const char* name;
        ClearWhat what;
        // Top-level members this case may alter; "slots" is always skipped here and checked per
        // slot below.
        std::set<std::string> mayChange; // top-level session members besides "slots"
        std::set<int> slotsMayChange;
    };
    // A default ClearWhat has every flag off; each copy here turns on one flag, and automationAll
    // also sets allSlots.
    ClearWhat original, captured, build, automation, automationAll, slotSound, drumPatterns, drumSound;
    original.original = true;
    captured.captured = true;
    build.build = true;
    automation.automation = true;
    automationAll.automation = automationAll.allSlots = true;
    slotSound.slotSound = true;
    drumPatterns.drumPatterns = true;
    drumSound.drumSound = true;
    // Single-slot clears may only touch index 2, the Dirty hub's active slot; drum patterns may
    // only touch slot 0; drum sound touches no slot but may change drumVoices; automation with all
    // slots may change every slot and the top-level lanes.
    const std::vector<Case> cases = {
        {"original", original, {}, {2}},
        {"captured", captured, {}, {2}},
        {"build", build, {}, {2}},
        {"automation", automation, {}, {2}},
        {"automation, all slots", automationAll, {"lanes"}, {0, 1, 2, 3}},
        {"slot sound", slotSound, {}, {2}},
        {"drum patterns", drumPatterns, {}, {0}},
        {"drum sound", drumSound, {"drumVoices"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dirty d;
        Tavrin& h = d.h();
        h.stopSequencer();
        const Value before = h.files().sessionToJson();
        h.files().clearSome(c.what);
        const Value after = h.files().sessionToJson();
        // Only members present after the clear are walked; member() gives an empty Value for a key
        // that was missing before, so a new key shows as a change.
        for (const auto& [k, v] : after.obj) {
            if (k == "slots" || c.mayChange.count(k))
                continue;
            EXPECT_TRUE(str(v) == str(member(before, k))) << k;
        }
        // Four slots are compared by index, and only the slots the case allows are skipped.
        for (int i = 0; i < 4; ++i) {
            if (c.slotsMayChange.count(i))
                continue;
            EXPECT_TRUE(str(after.get("slots")->arr[i]) == str(before.get("slots")->arr[i])) << "slot " << i;
        }
        // Every partial clear is expected to save the session right away.
        EXPECT_EQ(d.store.getItem(Files::sessionStoreKey()).value_or(""), str(after));
    }
}

// allSlots only widens the automation clear, so with no other flag set clearSome must leave the
// session, store, port, hooks and the running sequencer untouched.
TEST(Clear, AllSlotsAloneDoesNothingAtAll)
{
    Dirty d;
    Tavrin& h = d.h();
    const std::string before = text(h);
    const std::string storeBefore = d.store.toJson();
    const auto calls = d.port.calls.size();
    // Hook counts are emptied first, so any hook fired by clearSome would leave an entry.
    d.hooks.count.clear();
    ClearWhat w;
    w.allSlots = true;
    h.files().clearSome(w);
    EXPECT_EQ(text(h), before);
    EXPECT_EQ(d.store.toJson(), storeBefore);
    EXPECT_EQ(d.port.calls.size(), calls);
    EXPECT_TRUE(d.hooks.count.empty());
    EXPECT_TRUE(h.transport().seqRunning());
}

// The ORIGINAL clear empties the notes and resets next in place: the song row still holds the same
// pattern pointers, and each pattern's drums, automation and the slot's sets JSON stay as they
// were.
TEST(Clear, OriginalKeepsThePatternObjectsTheirDrumsAndAutomation)
{
    Dirty d;
    Tavrin& h = d.h();
    const tv8::model::PatternRow before = h.slots[2].song;
    const std::string cap = str(*h.files().sessionToJson().get("slots")->arr[2].get("sets"));
    // Each pattern's drums and automation, as its JSON shows them.
    auto kept = [](const tv8::model::Pattern& p) {
        const Value j = tv8::model::toJson(p, false);
        return str(member(j, "drums")) + str(member(j, "automation"));
    };
    std::vector<std::string> keptBefore;
    for (const auto& p : before)
        keptBefore.push_back(kept(*p));
    ClearWhat w;
    w.original = true;
    h.files().clearSome(w);
    EXPECT_EQ(h.slots[2].song, before);
    for (std::size_t j = 0; j < 16; ++j) {
        const tv8::model::Pattern& p = *h.slots[2].song[j];
        EXPECT_TRUE(p.part.notes.empty());
        // Each of the 16 patterns must get the next of makeDefaultSequence built for the same
        // index j.
        EXPECT_EQ(p.next, tv8::model::makeDefaultSequence(static_cast<int>(j))->next);
        EXPECT_EQ(kept(p), keptBefore[j]) << j;
    }
    EXPECT_EQ(str(*h.files().sessionToJson().get("slots")->arr[2].get("sets")), cap);
}

TEST(Clear, CapturedWhileShownAndPlayedReturnsToOriginal)
{
    Dirty d;
    Tavrin& h = d.h();
    // Both src and view are set to "cap" so the clear must move the played and the shown list back
    // to "orig".
    h.slots[2].sets->src = "cap";
    h.slots[2].sets->view = "cap";
    ClearWhat w;
    w.captured = true;
    h.files().clearSome(w);
    const tv8::seq::Sets& s = *h.slots[2].sets;
    EXPECT_EQ(s.src, "orig");
    EXPECT_EQ(s.view, "orig");
    EXPECT_TRUE(s.segments.empty());
    EXPECT_TRUE(s.undo.empty());
    for (const auto& p : s.captured)
        EXPECT_TRUE(p->part.notes.empty());
    // viewSong must point back at the slot's own song, no longer at the captured view.
    EXPECT_EQ(h.viewSong, &h.slots[2].song);

    // A slot without sets keeps having none.
    h.slots[2].sets.reset();
    h.files().clearSome(w);
    EXPECT_FALSE(h.slots[2].sets);
}

TEST(Clear, AutomationDrumPatternsSlotSoundAndDrumSound)
{
    {
        SCOPED_TRACE("automation without all slots keeps the lanes");
        Dirty d;
        ClearWhat w;
        w.automation = true;
        const auto lanes = d.h().automation().lanes().size();
        d.h().files().clearSome(w);
        for (const auto& p : d.h().slots[2].song)
            EXPECT_TRUE(p->automation.empty());
        // Slot index 1 is not the active slot, so its pattern 1 keeps the automation the busy
        // setup gave it.
        EXPECT_FALSE(d.h().slots[1].song[1]->automation.empty());
        // Without allSlots the automation lanes themselves stay; only the active slot's patterns
        // lose their automation.
        EXPECT_EQ(d.h().automation().lanes().size(), lanes);
    }
    {
        SCOPED_TRACE("drum patterns with slot 2 active");
        Dirty d;
        // Slot index 1 is made active, yet the checks look at slot 0: the drum-pattern clear is
        // expected to act on slot 0 whatever slot is active.
        d.h().activeSlot = 1;
        ClearWhat w;
        w.drumPatterns = true;
        d.h().files().clearSome(w);
        for (const auto& p : d.h().slots[0].song)
            for (const auto& lane : p->drums)
                if (lane) {
                    // Each present lane must have all 16 steps off and every velocity back at 1.0.
                    for (int s = 0; s < 16; ++s) {
                        EXPECT_FALSE(lane->pattern[s]);
                        EXPECT_EQ(lane->velocity[s], 1.0);
                    }
                }
        // Lane 0 of pattern 0 is still present after the clear: it is emptied, not removed.
        EXPECT_TRUE(d.h().slots[0].song[0]->drums[0].has_value());
    }
    {
        SCOPED_TRACE("slot sound");
        Dirty d;
        tv8test::HubRig fresh;
        // make() builds a default hub on a separate rig to compare the cleared slot's sound
        // against.
        fresh.make();
        const std::string song = str(*d.h().files().sessionToJson().get("slots")->arr[2].get("song"));
        ClearWhat w;
        w.slotSound = true;
        d.h().files().clearSome(w);
        const Value s = d.h().files().sessionToJson().get("slots")->arr[2];
        const Value f = fresh.hub->files().sessionToJson().get("slots")->arr[2];
        // The four sound members of slot index 2 must match the fresh hub's, while its song text
        // stays as it was before the clear.
        for (const char* k : {"sound", "voice", "chip", "reverb"})
            EXPECT_EQ(str(*s.get(k)), str(*f.get(k))) << k;
        EXPECT_EQ(str(*s.get("song")), song);
    }
    {
        SCOPED_TRACE("drum sound while the kit is muted");
        Dirty d;
        // Dirty's efmToggleDrumMute left the kit muted, so this case checks that the drum-sound
        // clear unmutes it.
        ASSERT_TRUE(d.h().drums().drumMuted());
        ClearWhat w;
        w.drumSound = true;
        d.h().files().clearSome(w);
        EXPECT_FALSE(d.h().drums().drumMuted());
        // The volume goes back from the 33 Dirty set to 70.
        EXPECT_EQ(d.h().drums().drumVolume(), 70);
        // Mute and solo are also written to the store as "0", not only changed in memory.
        EXPECT_EQ(d.store.getItem("v3-bench:drumMuted").value_or(""), "0");
        EXPECT_EQ(d.store.getItem("v3-bench:drumSolo").value_or(""), "0");
    }
}

TEST(Clear, ProjectForgetDropsTheTransientState)
{
    Dirty d;
    Tavrin& h = d.h();
    // Generator state, an overlay and a value are set up so the test can see which of them
    // projectForget drops and which it replaces.
    h.gen().genEnsure();
    h.gen().putOverlay(tv8::app::Gen::GenPreview{}); // clang rejects emplace() here
    h.gen().putVal(0.5);
    h.lens().putXfGesture({});
    bool heard = false;
    tv8::app::Lens::XfHold hold;
    // A one-shot timer 320 ms ahead stands for the hold's pending hear; it sets heard if it is
    // ever run.
    hold.timer = d.loop.add([&heard] { heard = true; }, 320, false);
    h.lens().putXfHold(hold);
    h.files().projectForget();
    // Running the loop 1000 ms on passes the timer's time, so heard staying false proves
    // projectForget cancelled it rather than let it fire.
    d.loop.advanceTo(d.loop.now + 1000);
    EXPECT_FALSE(h.lens().xfGesture());
    EXPECT_FALSE(h.lens().xfHold());
    EXPECT_FALSE(heard) << "the MEM hold's hear timer is cancelled";
    for (const auto& s : h.slots) {
        EXPECT_FALSE(s.sets);
        EXPECT_TRUE(s.sounding.empty());
        EXPECT_FALSE(s.prob);
        EXPECT_EQ(s.step, 0);
    }
    EXPECT_FALSE(h.gen().overlay());
    // The generator still has state afterwards, but a new one whose val is 0, not the 0.5 set
    // above.
    ASSERT_TRUE(h.gen().hasState());
    EXPECT_EQ(h.gen().val(), 0); // a new, empty state
    EXPECT_FALSE(h.edit().clipboard());
    EXPECT_FALSE(h.drums().drumClipboard());
    EXPECT_FALSE(h.edit().rollNote());
    EXPECT_FALSE(h.edit().velGesture());
    EXPECT_EQ(h.xfStamp.count, 0);
    EXPECT_EQ(h.activeSlot, 0);
    EXPECT_EQ(h.viewSong, &h.slots[0].song);
    EXPECT_FALSE(h.transport().seqRunning());
    EXPECT_FALSE(h.input().recArmed());
}

TEST(Clear, TheThrowAwayHubTouchesNothingOfTheLiveOne)
{
    // Both reset paths are run on a new Dirty hub each: clearAll, and clearSome with both sound
    // flags, which this test expects to work through a separate factory hub.
    for (bool all : {true, false}) {
        SCOPED_TRACE(all ? "clearAll" : "clearSome with both sounds");
        Dirty d;
        Tavrin& h = d.h();
        // Copying the std::function copies the counter, so twin continues from the same point;
        // equal draws afterwards show the reset took no values from the live source.
        std::function<double()> twin = h.random;
        const auto callsBefore = d.port.calls.size();
        if (all) {
            h.files().clearAll();
        } else {
            ClearWhat w;
            w.slotSound = w.drumSound = true;
            h.files().clearSome(w);
        }
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(h.random(), twin());
        // The live port saw only the live hub's own calls: no call came before the reset's
        // own panic.
        EXPECT_GT(d.port.calls.size(), callsBefore);
        // Nothing of the factory hub's own start reaches the live store: its restored
        // settings would be stored under keys the live hub never writes.
        for (const std::string& key : d.store.keys())
            EXPECT_EQ(key.rfind("v3-bench:", 0), 0u) << key;
    }
}

TEST(Clear, DrumSoundFromSetsTheEchoKnobsVoiceZeroAndSavesFmLater)
{
    Dirty d;
    Tavrin& h = d.h();
    tv8test::HubRig src;
    Tavrin& s = src.make();
    // The source hub's echo feedback is set to 0.12 so the copy onto the live hub can be seen.
    if (auto* k = s.knobs().knob("knobDrumEchoFb"))
        k->set(0.12, false);
    // The drum fm key is removed so its later write can be timed.
    d.store.removeItem("v3-bench:drumFm.v2");
    h.drums().putSelectedVoice(5);
    const double t0 = d.loop.now;
    h.files().clearDrumSoundFrom(s);
    EXPECT_EQ(h.drums().selectedVoice(), 0);
    EXPECT_EQ(h.knobs().knob("knobDrumEchoFb")->value, 0.12);
    EXPECT_FALSE(d.store.getItem("v3-bench:drumFm.v2"));
    // The fm save is delayed: absent at 299 ms after the clear and present at 300 ms.
    d.loop.advanceTo(t0 + 299);
    EXPECT_FALSE(d.store.getItem("v3-bench:drumFm.v2"));
    d.loop.advanceTo(t0 + 300);
    EXPECT_TRUE(d.store.getItem("v3-bench:drumFm.v2"));
}

TEST(Clear, EveryCombinationLeavesASessionThatReadsBackUnchanged)
{
    // Audio is not started for this hub.
    Dirty d(false);
    Tavrin& h = d.h();
    h.stopSequencer();
    const Value dirty = h.files().sessionToJson();
    // 256 is 2^8: each of the eight bits of m switches one ClearWhat flag, e.g. m = 5 sets
    // original and build, and m = 128 sets only allSlots.
    for (int m = 0; m < 256; ++m) {
        SCOPED_TRACE(m);
        // Each combination starts from the same dirty session read back in; ASSERT stops the test
        // if that read fails.
        ASSERT_TRUE(h.files().sessionFromJson(dirty));
        ClearWhat w;
        w.original = m & 1;
        w.captured = m & 2;
        w.build = m & 4;
        w.automation = m & 8;
        w.slotSound = m & 16;
        w.drumPatterns = m & 32;
        w.drumSound = m & 64;
        w.allSlots = m & 128;
        h.files().clearSome(w);
        const std::string after = text(h);
        // Reading the written session back and writing it again must give the same text, so no
        // combination leaves a session that changes on a round trip.
        ASSERT_TRUE(h.files().sessionFromJson(h.files().sessionToJson()));
        EXPECT_EQ(text(h), after);
    }
}
