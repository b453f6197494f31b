// Drum kits and beats on the real factory tables: the factory sound, a kit's voices and
// echo knobs, beats written into the selected patterns, and the table cache.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <thread>

#include "DrumTestUtil.h"
#include "app/base/Knob.h"
#include "app/base/Knobs.h"
#include "app/drums/Drums.h"
#include "app/transport/Selection.h"
#include "app/transport/Tempo.h"
#include "sounds/DrumSettings.h"
#include "sounds/DrumTables.h"

using tv8test::DrumRig;

namespace {

// The five echo knobs, in the order used for their default values and for the ids the hook should
// report.
const char* const kEchoIds[] = {"knobDrumEchoDiv", "knobDrumEchoFb", "knobDrumEchoTone", "knobDrumEchoWow",
                                "knobDrumEchoWet"};

// Every FM field of two states, engine and algorithm included.
void expectFm(const tv8::mix::DrumFmState& got, const tv8::mix::DrumFmState& want)
{
    // Engine and algo are compared directly; each other member is reached by name through every
    // entry in DRUM_FM_KNOBS.
    EXPECT_EQ(got.engine, want.engine);
    EXPECT_EQ(got.algo, want.algo);
    auto a = got;
    auto b = want;
    for (const auto& k : tv8::synths::DRUM_FM_KNOBS)
        EXPECT_EQ(*tv8::synths::fmField(a, k.name), *tv8::synths::fmField(b, k.name)) << k.name;
}

// Renders the 16 steps as characters: an off step is '.' at velocity 1 and '?' otherwise; a hit is
// 'X' at 1.0, 'x' at 0.75, 'o' at 0.45 and '!' at anything else. A scribbled lane reads
// "!!!!!!!!!!!!!!!!".
std::string laneText(const tv8::model::DrumKit& kit, int voice)
{
    std::string s;
    const auto& lane = kit[static_cast<std::size_t>(voice)];
    if (!lane)
        return "absent";
    for (std::size_t k = 0; k < 16; ++k) {
        const double v = lane->velocity[k];
        if (!lane->pattern[k])
            s += v == 1.0 ? '.' : '?';
        else
            s += v == 1.0 ? 'X' : v == 0.75 ? 'x' : v == 0.45 ? 'o' : '!';
    }
    return s;
}

// Every lane of a pattern full of hits at an odd velocity, so that a write shows.
void scribble(tv8::model::DrumKit& kit)
{
    // Every lane is made present, even one that was absent, so a later write is visible in any
    // lane.
    for (auto& lane : kit) {
        lane.emplace();
        lane->pattern.fill(true);
        lane->velocity.fill(0.3);
    }
}

} // namespace

// Kit numbers -1, 2 (the table holds two kits, so 2 is one past the end) and the smallest int all
// fall back to the factory sound.
TEST(DrumsKits, NoKitGivesEveryVoiceItsFactorySoundAndTheEchoKnobsTheirDefaults)
{
    for (const int n : {-1, 2, -2147483647 - 1}) {
        SCOPED_TRACE(n);
        DrumRig rig;
        rig.stored("drumEchoFb", "0.6"); // the registered default is the stored setting
        auto& hub = rig.make();
        // Loading kit 1 and moving knobs and an algo first gives the fallback something to undo.
        hub.drums().drumLoadKit(1);
        hub.knobs().setKnobById("knobDrumEchoDiv", 2);
        hub.knobs().setKnobById("knobDrumEchoTone", 0.9);
        hub.drums().drumFmSetAlgo(4, 3);
        // The hook records are cleared so that only the fallback's own calls are counted.
        rig.hooks.knobIds.clear();
        rig.hooks.fmPanel = 0;

        hub.drums().drumLoadKit(n);
        for (int v = 0; v < 11; ++v) {
            SCOPED_TRACE(v);
            const auto& p = hub.drums().params()[static_cast<std::size_t>(v)];
            EXPECT_EQ(p.level, 1);
            EXPECT_EQ(p.tune, 0);
            EXPECT_EQ(p.tone, 0.5);
            EXPECT_EQ(p.decay, 0.5);
            EXPECT_EQ(p.send, tv8::mix::drumSendDefault(v));
            auto want = tv8::mix::drumFmDefaults(v);
            want.engine = tv8::mix::kDrumFm;
            expectFm(hub.drums().fm()[static_cast<std::size_t>(v)], want);
        }
        // Div 4, Fb 0.6 from the store, Tone 0.5, Wow 0.35, Wet 0.28; the hook reports the five
        // ids once each, in order, and the FM panel refreshes once.
        const double defaults[] = {4, 0.6, 0.5, 0.35, 0.28};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(hub.knobs().knob(kEchoIds[i])->value, defaults[i]) << kEchoIds[i];
        EXPECT_EQ(rig.hooks.knobIds, std::vector<std::string>(std::begin(kEchoIds), std::end(kEchoIds)));
        EXPECT_EQ(rig.hooks.fmPanel, 1);
        EXPECT_EQ(hub.drums().kitName(), "Tavrin");
    }
}

TEST(DrumsKits, AKitPersistsEveryVoiceAtOnceAndItsFmSettingsLater)
{
    DrumRig rig;
    auto& hub = rig.make();
    hub.startAudio();
    hub.drums().drumToggleMute(3);
    hub.drums().drumToggleSolo(5);
    hub.drums().putSelectedVoice(7);
    hub.drums().setDrumChip({true, 0.5, 0.5, 0.5});
    hub.knobs().setKnobById("knobDrumEchoWow", 0.9);
    rig.loop.advanceTo(1000);
    // The FM text as it stood before the kit, to show that the kit does not rewrite it at once.
    const auto fmBefore = rig.item("drumFm.v2");

    // Kit 0 is named "Boom".
    hub.drums().drumLoadKit(0);
    EXPECT_EQ(hub.drums().kitName(), "Boom");
    // The table's BD, SD and RS rows.
    const struct {
        int voice;
        double level, tune, tone, send;
        int algo;
        double pEnv, ratio, dec;
    } rows[] = {
        {0, 1, 1.4, 0.5, 0, 0, 9, 1, 1.1},
        {1, 0.9, 6.4, 0.62, 0.25, 2, 3, 0.294, 0.2},
        {5, 0.8, 0, 0.55, 0.2, 1, 3, 1.88, 0.035},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.voice);
        const auto& p = hub.drums().params()[static_cast<std::size_t>(r.voice)];
        const auto& f = hub.drums().fm()[static_cast<std::size_t>(r.voice)];
        EXPECT_EQ(p.level, r.level);
        EXPECT_EQ(p.tune, r.tune);
        EXPECT_EQ(p.tone, r.tone);
        EXPECT_EQ(p.send, r.send);
        EXPECT_EQ(f.engine, tv8::mix::kDrumFm);
        EXPECT_EQ(f.algo, r.algo);
        EXPECT_EQ(f.pEnv, r.pEnv);
        EXPECT_EQ(f.ratio, r.ratio);
        EXPECT_EQ(f.dec, r.dec);
    }
    // All 55 voice keys are in the store straight away, as the voices hold them.
    int keys = 0;
    // 11 voices times 5 fields gives 55 keys, each holding jsNumber of the live value, such as
    // "1.4" for the BD tune.
    for (int v = 0; v < 11; ++v)
        for (const char* field : {"level", "tune", "tone", "decay", "send"}) {
            auto p = hub.drums().params()[static_cast<std::size_t>(v)];
            const auto text = rig.item("drum." + tv8::mix::drumKey(v) + "." + field);
            ASSERT_TRUE(text.has_value()) << v << field;
            EXPECT_EQ(*text, tv8::json::jsNumber(*tv8::synths::paramField(p, field)));
            ++keys;
        }
    EXPECT_EQ(keys, 55);
    // Wet from the kit, the others back to their defaults.
    const double echo[] = {4, 0.3, 0.5, 0.35, 0.2};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(hub.knobs().knob(kEchoIds[i])->value, echo[i]) << kEchoIds[i];
    EXPECT_EQ(rig.item("drumEchoWet"), "0.2");

    // "drumFm.v2" is written 300 ms of loop time later, with the kit's FM settings.
    rig.loop.advanceTo(1299);
    EXPECT_EQ(rig.item("drumFm.v2"), fmBefore);
    rig.loop.advanceTo(1300);
    EXPECT_EQ(rig.item("drumFm.v2"), tv8::json::stringify(tv8::synths::drumFmToJson(hub.drums().fm()), 0));

    // The engine heard the last state of every voice.
    for (int v = 0; v < 11; ++v) {
        // Scans drumVoiceParams calls from newest to oldest; args[0] is the voice and args[1] its
        // level.
        const auto sent = rig.port.of("drumVoiceParams");
        bool found = false;
        for (auto it = sent.rbegin(); it != sent.rend() && !found; ++it)
            if (it->args[0] == v) {
                found = true;
                EXPECT_EQ(it->args[1], hub.drums().params()[static_cast<std::size_t>(v)].level);
            }
        EXPECT_TRUE(found) << v;
    }

    // Mute, solo, chip, volume and the shown voice are left alone.
    EXPECT_TRUE(hub.drums().mutes()[3]);
    EXPECT_TRUE(hub.drums().solos()[5]);
    EXPECT_EQ(hub.drums().selectedVoice(), 7);
    EXPECT_TRUE(hub.drums().chip().on);
    EXPECT_EQ(hub.drums().drumVolume(), 70);
}

TEST(DrumsKits, ABeatFillsEverySelectedPatternWholeAndOnlyThose)
{
    DrumRig rig;
    auto& hub = rig.make();
    // Patterns 1 to 5 are scribbled first, so both the lanes written and the lanes left alone are
    // visible.
    for (int p = 1; p <= 5; ++p)
        scribble(rig.lanes(p));
    const std::string untouched = laneText(rig.lanes(1), 0);
    // The ends are given high first (4, 2) and still cover patterns 2 to 4.
    hub.selection().setPatternSelection(4, 2);
    const double tempo = hub.tempo().bpm();
    const auto params = hub.drums().params()[0];

    // Beat 0 puts BD hits at steps 0, 7 (velocity 0.75) and 10; voices the beat does not use are
    // cleared to off at velocity 1, which shows the whole pattern is replaced.
    hub.drums().drumLoadBeat(0);
    for (int p = 2; p <= 4; ++p) {
        SCOPED_TRACE(p);
        const auto& kit = rig.lanes(p);
        EXPECT_EQ(laneText(kit, 0), "X......x..X.....");
        EXPECT_EQ(laneText(kit, 1), "....X.......X...");
        EXPECT_EQ(laneText(kit, 7), "x.x.x.x.x.x.x.x.");
        for (const int v : {2, 3, 4, 5, 6, 8, 9, 10})
            EXPECT_EQ(laneText(kit, v), "................") << v;
    }
    EXPECT_EQ(rig.lanes(2)[0]->velocity[7], 0.75);
    EXPECT_EQ(rig.lanes(2)[1]->velocity[4], 1.0);
    EXPECT_EQ(laneText(rig.lanes(1), 0), untouched);
    EXPECT_EQ(laneText(rig.lanes(5), 0), untouched);
    // The grid hook fires once for the whole three-pattern write.
    EXPECT_EQ(rig.hooks.grid, 1);

    // "o" is a soft hit; the beat leaves the tempo and the kit as they were.
    hub.selection().setPatternSelection(1, 1);
    // Selection 1..1 sends beat 20 to pattern 1 alone.
    hub.drums().drumLoadBeat(20);
    EXPECT_EQ(laneText(rig.lanes(1), 5), "..o.......o..x..");
    EXPECT_EQ(rig.lanes(1)[5]->velocity[2], 0.45);
    EXPECT_EQ(hub.tempo().bpm(), tempo);
    EXPECT_EQ(hub.drums().kitName(), "Tavrin");
    EXPECT_EQ(hub.drums().params()[0].level, params.level);
    EXPECT_EQ(hub.drums().params()[0].tune, params.tune);
}

TEST(DrumsKits, ABeatOutsideTheTableOrASelectionPastTheDrumPatternsWritesNothingExtra)
{
    DrumRig rig;
    auto& hub = rig.make();
    // All 16 patterns are scribbled, and `before` holds pattern 1's scribbled lanes as the text an
    // unwritten pattern should still show.
    for (int p = 1; p <= 16; ++p)
        scribble(rig.lanes(p));
    const auto before = hub.slots[0].song[0]->drums;
    // The table has 136 beats, so 136, -1 and 100000 all miss it and write nothing; the grid hook
    // is never called.
    for (const int n : {136, -1, 100000}) {
        hub.drums().drumLoadBeat(n);
        for (int p = 1; p <= 16; ++p)
            EXPECT_EQ(laneText(rig.lanes(p), 0), laneText(before, 0)) << n << " " << p;
    }
    EXPECT_EQ(rig.hooks.grid, 0);

    // The selection is stored as given; only patterns 1..16 exist to be written.
    const struct {
        const char* name;
        double a, b;
        std::set<int> written;
    } cases[] = {
        {"past the last pattern", 15, 20, {15, 16}},
        {"below the first", -3, 1, {1}},
        {"a fraction names the pattern it truncates to", 2.5, 3.5, {2, 3}},
        {"past the list altogether", 17, 1e300, {}},
        {"no selection", NAN, 3, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int p = 1; p <= 16; ++p)
            scribble(rig.lanes(p));
        // The selection ends are stored without checking and only clipped to patterns 1..16 when
        // the beat is written.
        hub.selection().setPatternSelection(c.a, c.b);
        hub.drums().drumLoadBeat(8);
        for (int p = 1; p <= 16; ++p)
            EXPECT_EQ(laneText(rig.lanes(p), 0), c.written.count(p) ? "X......X..X....." : laneText(before, 0))
                << p;
        // No case adds patterns to the song, which keeps 16.
        EXPECT_EQ(hub.slots[0].song.size(), 16u);
    }
}

// Two threads asking at once, one by the accessor and one by the table name, get the same parsed
// value.
TEST(DrumsKits, TheTablesParseOnceAndServeTwoThreadsTheSameValue)
{
    const tv8::json::Value* seen[2] = {nullptr, nullptr};
    std::thread a([&] { seen[0] = tv8::synths::drumBeats(); });
    std::thread b([&] { seen[1] = tv8::synths::table("drum_beats"); });
    a.join();
    b.join();
    EXPECT_EQ(seen[0], seen[1]);
    // 136 beats, 2 kits, and the same pointer on each call; an unknown table name gives a Null
    // value.
    EXPECT_EQ(seen[0]->arr.size(), 136u);
    EXPECT_EQ(tv8::synths::drumKits()->arr.size(), 2u);
    EXPECT_EQ(tv8::synths::drumKits(), tv8::synths::drumKits());
    EXPECT_EQ(tv8::synths::table("no such table")->kind, tv8::json::Kind::Null);
}
