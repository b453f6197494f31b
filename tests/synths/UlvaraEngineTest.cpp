/*
 * Tests the Ulvara engine, which puts a table of ParamDesc rows in front of a fixed set of
 * ulvara::Synth voices. Rows with a non-negative engineParam are forwarded to every voice. The
 * delay, unison and poly rows and trim never reach a voice and instead drive the engine's own
 * allocation, detuning, panning, delay and output gain. Fixture builds the engine with makeUlvara,
 * prepares it at 48 kHz with 128-frame blocks and renders in blocks no larger than that.
 * referenceVoice builds a lone voice from the same table so engine output can be compared sample
 * for sample. Table stores take effect only at the next render, so tests render before inspecting
 * voices.
 */
#include "synths/ulvara/UlvaraEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/AllocCounter.h"
#include "synths/PartsTestUtil.h"
#include "synths/UlvaraTestUtil.h"
#include "synths/ulvara/UlvaraParams.h"

using tv8::synths::ParamDesc;
using tv8::synths::ParamKind;
using tv8::synths::SynthEngine;
using tv8::synths::Ulvara;

namespace {

struct Fixture {
    std::unique_ptr<SynthEngine> engine = tv8::synths::makeUlvara();
    // u names the same object as engine to reach engine internals; it is initialised after engine
    // because it is declared after it.
    Ulvara& u = static_cast<Ulvara&>(*engine);
    std::vector<float> left, right;

    // false leaves the engine unprepared, for tests of the table alone or of behaviour before
    // prepare.
    explicit Fixture(bool prepare = true)
    {
        if (prepare)
            engine->prepare(48000, 128);
    }
    void render(int frames)
    {
        // Buffers are resized and zeroed on each call, so left and right hold only the latest
        // call's frames.
        left.assign(static_cast<std::size_t>(frames), 0.0f);
        right.assign(static_cast<std::size_t>(frames), 0.0f);
        // Blocks never exceed 128, the block size given to prepare.
        for (int done = 0; done < frames; done += 128)
            engine->render(left.data() + done, right.data() + done, std::min(128, frames - done));
    }
    // Callers pass only ids present in the table; the result of indexOf is used as an index
    // directly.
    const ParamDesc& row(const std::string& id) { return engine->params[static_cast<std::size_t>(engine->indexOf(id))]; }
    void poly(double voicesValue)
    {
        // poly_mode switches to poly and poly_voices picks the count. From the cases below, 0.0
        // gives 2 voices, 1/6 gives 3, 2/6 gives 4 and 1.0 gives 8, that is 2 + 6 × value.
        engine->set("poly_mode", 1.0);
        engine->set("poly_voices", voicesValue);
    }
    int slotOf(int note) const
    {
        // Searches every one of kVoices slots, not only the poly count; -1 means no slot holds the
        // note.
        for (int i = 0; i < Ulvara::kVoices; ++i)
            if (u.slots[static_cast<std::size_t>(i)].note == note)
                return i;
        return -1;
    }
};

// A lone voice set up from the engine's current table values, as the engine
// sets up each of its own.
std::unique_ptr<ulvara::Synth> referenceVoice(SynthEngine& e, double rate)
{
    // Rows with a negative engineParam are skipped because no voice parameter answers to them; the
    // rest copy the stored table values.
    auto v = std::make_unique<ulvara::Synth>(rate);
    for (std::size_t i = 0; i < e.params.size(); ++i)
        if (e.params[i].engineParam >= 0)
            v->setParam(e.params[i].engineParam, e.values[i].load());
    return v;
}

} // namespace

TEST(UlvaraTable, EntriesPositionsAndDefaults)
{
    Fixture f(false);
    SynthEngine& e = *f.engine;
    EXPECT_STREQ(e.id(), "ulvara");
    EXPECT_STREQ(e.name(), "ULVARA");
    // Both lists hold 71 rows with trim last at 70. Tempo is not a row and reaches the engine only
    // through setTempo.
    EXPECT_EQ(ulvarap::params().size(), 71u);
    ASSERT_EQ(e.params.size(), 71u);
    EXPECT_EQ(e.indexOf("tempo"), -1);
    EXPECT_EQ(e.indexOf("vco1_freq"), 0);
    EXPECT_EQ(e.indexOf("poly_mode"), 35);
    EXPECT_EQ(e.indexOf("dly_mix"), 44);
    EXPECT_EQ(e.indexOf("tune"), 54);
    EXPECT_EQ(e.indexOf("at_lfo"), 69);
    EXPECT_EQ(e.indexOf("trim"), 70);
    // The engine keeps the indexes of the rows it reads itself, and they must match the positions
    // of those ids.
    EXPECT_EQ(f.u.tuneIndex, 54);
    EXPECT_EQ(f.u.polyModeIndex, 35);
    EXPECT_EQ(f.u.dlyMixIndex, 44);
    EXPECT_EQ(f.u.uniSpreadIndex, 39);

    struct Default {
        const char* id;
        double value;
    };
    // Several defaults are floats widened to double, so exact equality holds only against the same
    // float expression.
    const Default defaults[] = {
        {"vcf_cutoff", 0.699999988079071},
        {"vcf_centre", static_cast<double>(63.0f / 127.0f)},
        {"lfo_rate", static_cast<double>(19.0f / 119.0f)},
        {"dly_time", static_cast<double>(0.40486956f)},
        {"vib_rate", static_cast<double>(0.41176474f)},
        {"uni_detune", static_cast<double>(0.3f)},
        {"lfo_syncrate", static_cast<double>(0.65f)},
        {"poly_voices", 1.0},
        {"bend_range", static_cast<double>(0.1f)},
        {"vco1_mix", 0.0},
        {"vco2_mix", 0.5},
        {"trim", 0.5},
    };
    for (const auto& d : defaults) {
        EXPECT_EQ(e.get(d.id), d.value) << d.id;
        EXPECT_EQ(f.row(d.id).defaultValue, d.value) << d.id;
    }
    // The default delay time maps to a quarter second.
    EXPECT_NEAR(ulvarap::delayTimeSeconds(e.get("dly_time")), 0.25, 1e-7);
}

TEST(UlvaraTable, KindsChoicesAndEngineNumbers)
{
    Fixture f(false);
    SynthEngine& e = *f.engine;
    for (const char* id : {"vco2_sync", "vco3_retrig", "vcf_bp", "lfo_sync", "dly_on", "lfo_retrig"}) {
        const ParamDesc& r = f.row(id);
        EXPECT_EQ(r.kind, ParamKind::Toggle) << id;
        EXPECT_EQ(r.choiceLabels, (std::vector<std::string>{"Off", "On"})) << id;
        EXPECT_EQ(r.choiceValues, (std::vector<double>{0.0, 1.0})) << id;
    }
    EXPECT_EQ(f.row("vcf_moddepth").kind, ParamKind::Continuous);
    EXPECT_TRUE(f.row("vcf_moddepth").choiceValues.empty());

    // Choice values are floats widened to double.
    EXPECT_EQ(f.row("poly_voices").choiceValues[1], static_cast<double>(1.0f / 6.0f));
    EXPECT_EQ(f.row("lfo_syncrate").choiceValues.size(), 16u);
    EXPECT_EQ(f.row("lfo_syncrate").choiceLabels[13], "1/8T");
    const ParamDesc& bend = f.row("bend_range");
    ASSERT_EQ(bend.choiceLabels.size(), 21u);
    EXPECT_EQ(bend.choiceLabels[20], "48");
    EXPECT_EQ(bend.choiceValues[20], 1.0);
    EXPECT_EQ(bend.choiceValues[3], static_cast<double>(0.15f));

    struct Snap {
        double in, out;
    };
    // vco3_lfomode snaps like a choice row. 1.0 comes down to 0.5, so no listed value lies above
    // 0.5, and 0.2 lies nearer 0.0.
    for (const Snap& s : {Snap{1.0, 0.5}, Snap{0.3, 0.5}, Snap{0.2, 0.0}}) {
        e.set("vco3_lfomode", s.in);
        EXPECT_EQ(e.get("vco3_lfomode"), s.out) << s.in;
    }

    struct Number {
        const char* id;
        int number;
    };
    // Non-negative numbers are voice parameter indexes. Rows sharing a negative number are handled
    // together by the engine: -2 for the delay, -3 for unison, -4 for poly. Trim has its own.
    const Number numbers[] = {{"vco1_freq", 0},   {"vco3_mix", 6},      {"vcf_centre", 60}, {"tune", 76},
                              {"vol_core", 88},   {"at_lfo", 58},       {"dly_on", -2},     {"dly_mix", -2},
                              {"uni_voices", -3}, {"uni_spread", -3},   {"poly_mode", -4},  {"poly_voices", -4},
                              {"trim", -900},     {"bend_range", 75}};
    for (const auto& n : numbers)
        EXPECT_EQ(f.row(n.id).engineParam, n.number) << n.id;
}

TEST(UlvaraEngine, TableValuesReachEveryVoiceExceptTheAdapterRows)
{
    Fixture f;
    // prepare pushed the table: the table's master level, not the voice's own.
    for (auto& v : f.u.voices)
        EXPECT_EQ(v->param(87), 0.5);

    // Snapshot every parameter of one voice to show that the adapter rows leave all of them alone.
    std::vector<double> before;
    for (int n = 0; n < ulvara::kNumParams; ++n)
        before.push_back(f.u.voices[3]->param(n));
    // Unison stays off here: it would retune the voices.
    for (const char* id : {"dly_on", "dly_time", "dly_fb", "dly_stereo", "dly_mix", "uni_detune", "uni_spread",
                           "poly_mode", "poly_voices"})
        f.engine->set(id, 0.85);
    // The render applies the nine stores; afterwards no voice parameter may have moved.
    f.render(128);
    for (int n = 0; n < ulvara::kNumParams; ++n)
        EXPECT_EQ(f.u.voices[3]->param(n), before[static_cast<std::size_t>(n)]) << n;

    // A voice row, by contrast, reaches every voice; vcf_cutoff is voice parameter 12.
    f.engine->set("vcf_cutoff", 0.2);
    f.render(16);
    for (auto& v : f.u.voices)
        EXPECT_EQ(v->param(12), 0.2);
}

TEST(UlvaraEngine, BeforePrepareEverythingIsSilent)
{
    // Unprepared, the engine must accept notes, bend, tempo and all-notes-off. render must then
    // write silence over the 1.0 fill, and the note must not be marked down.
    Fixture f(false);
    f.engine->noteOn(60, 100);
    f.engine->pitchBend(0);
    f.engine->setTempo(99);
    f.engine->allNotesOff();
    std::vector<float> l(64, 1.0f), r(64, 1.0f);
    f.engine->render(l.data(), r.data(), 64);
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE(l[i] == 0.0f && r[i] == 0.0f);
    EXPECT_FALSE(f.u.keyDown[60]);
}

TEST(UlvaraEngine, PolyStealsTheOldestNoteOrTakesAFreedVoice)
{
    {
        Fixture f;
        f.poly(0.0);  // 2 voices
        f.engine->noteOn(60, 100);
        f.engine->noteOn(64, 100);
        EXPECT_EQ(f.slotOf(60), 0);
        EXPECT_EQ(f.slotOf(64), 1);
        f.engine->noteOn(67, 100);  // steals the voice of 60, which started first
        EXPECT_EQ(f.slotOf(67), 0);
        EXPECT_EQ(f.slotOf(60), -1);
        EXPECT_EQ(f.u.voices[0]->held(), std::vector<std::int32_t>{67});
        EXPECT_EQ(f.u.voices[1]->held(), std::vector<std::int32_t>{64});

        // Releasing the stolen note changes nothing.
        f.engine->noteOff(60);
        EXPECT_EQ(f.slotOf(67), 0);
        // The gate stays open because the voice now belongs to 67.
        EXPECT_TRUE(f.u.voices[0]->gate());
        EXPECT_EQ(f.u.voices[0]->held(), std::vector<std::int32_t>{67});
    }
    {
        Fixture f;
        f.poly(0.0);
        f.engine->noteOn(60, 100);
        f.engine->noteOn(64, 100);
        f.engine->noteOff(64);
        f.engine->noteOn(67, 100);  // takes the released voice, not the oldest note's
        EXPECT_EQ(f.slotOf(60), 0);
        EXPECT_EQ(f.slotOf(67), 1);
    }
    {
        // Among free voices the one released longest ago is taken.
        Fixture f;
        f.poly(1.0 / 6.0);  // 3 voices
        f.engine->noteOn(60, 100);
        f.engine->noteOn(62, 100);
        f.engine->noteOn(64, 100);
        // 62 is released before 60, so slot 1 has been free longest and is taken first, then 60's
        // slot 0.
        f.engine->noteOff(62);
        f.engine->noteOff(60);
        f.engine->noteOn(65, 100);
        EXPECT_EQ(f.slotOf(65), 1);
        f.engine->noteOn(67, 100);
        EXPECT_EQ(f.slotOf(67), 0);
        EXPECT_EQ(f.u.polyCount, 3);
        EXPECT_FALSE(f.u.slots[3].active);  // never beyond P
    }
}

TEST(UlvaraEngine, PolyRetriggersARepeatedNoteOnItsVoice)
{
    Fixture f;
    // Eight voices; the 2400 frames (50 ms) below bring voice 0's first envelope to stage 2 before
    // the repeat.
    f.poly(1.0);
    f.engine->noteOn(60, 100);
    f.engine->noteOn(64, 100);
    f.render(2400);
    ASSERT_EQ(f.u.voices[0]->env1().stage, 2);
    const auto stamp = f.u.slots[0].onStamp;
    // A second noteOn for a sounding note stays on its slot and gets a newer onStamp, so for
    // stealing it now counts as the newest note.
    f.engine->noteOn(60, 110);
    EXPECT_EQ(f.slotOf(60), 0);
    EXPECT_GT(f.u.slots[0].onStamp, stamp);
    // noteOff then noteOn on the voice: a fresh attack from the level reached.
    EXPECT_EQ(f.u.voices[0]->env1().stage, 1);
    EXPECT_EQ(f.u.voices[0]->velocity(), 110);
    // The other voice's envelope is untouched.
    EXPECT_EQ(f.u.voices[1]->env1().stage, 2);
}

TEST(UlvaraEngine, ModeChangesReleaseEverySoundingNote)
{
    struct Case {
        const char* name;
        double fromMode, fromVoices, toMode, toVoices;
    };
    // Each case changes the voice layout while five notes sound. After the next render every slot
    // must be empty, every voice released and no key marked down.
    const Case cases[] = {
        {"8 to 4 voices", 1.0, 1.0, 1.0, 2.0 / 6.0},
        {"poly to mono", 1.0, 1.0, 0.0, 1.0},
        {"mono to poly", 0.0, 1.0, 1.0, 1.0},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.engine->set("poly_mode", c.fromMode);
        f.engine->set("poly_voices", c.fromVoices);
        for (int n : {60, 64, 67, 70, 72})
            f.engine->noteOn(n, 100);
        f.render(256);
        f.engine->set("poly_mode", c.toMode);
        f.engine->set("poly_voices", c.toVoices);
        // The release happens at this render, when the changed rows are applied.
        f.render(128);
        for (int i = 0; i < Ulvara::kVoices; ++i) {
            EXPECT_EQ(f.u.slots[static_cast<std::size_t>(i)].note, -1) << c.name;
            EXPECT_TRUE(f.u.voices[static_cast<std::size_t>(i)]->held().empty()) << c.name << " " << i;
            EXPECT_FALSE(f.u.voices[static_cast<std::size_t>(i)]->gate()) << c.name;
        }
        for (bool k : f.u.keyDown)
            EXPECT_FALSE(k);
    }
}

TEST(UlvaraEngine, MonoWithoutUnisonIsVoiceZeroAlone)
{
    Fixture f;
    f.engine->set("vcf_res", 0.4);
    f.engine->set("vco2_mix", 1.0);
    f.render(128);  // push the changes; voice 0 runs these frames too
    // Built after that render, the reference shares the table values but has not run those 128
    // frames. Its own 128-frame process below brings it level with voice 0.
    auto ref = referenceVoice(*f.engine, 48000);
    std::vector<float> rl(128), rr(128);
    ref->process(rl.data(), rr.data(), 128);
    // Every voice receives the notes; only voice 0 is heard, straight, and
    // with the delay off the outputs are exactly the voice.
    for (int n : {60, 67}) {
        f.engine->noteOn(n, 90);
        ref->noteOn(n, 90);
    }
    for (auto& v : f.u.voices)
        EXPECT_EQ(v->held().size(), 2u);
    for (int block = 0; block < 40; ++block) {
        f.render(128);
        ref->process(rl.data(), rr.data(), 128);
        for (int j = 0; j < 128; ++j) {
            ASSERT_EQ(f.left[static_cast<std::size_t>(j)], rl[static_cast<std::size_t>(j)]) << block;
            // Both engine channels equal the reference voice's left output.
            ASSERT_EQ(f.right[static_cast<std::size_t>(j)], rl[static_cast<std::size_t>(j)]);
        }
    }
    // Without unison voice 0 keeps the table's tune of 0.5.
    EXPECT_EQ(f.u.voices[0]->param(76), 0.5);
}

TEST(UlvaraEngine, UnisonDetunesAndPans)
{
    Fixture f;
    // uni_voices 1.0 gives 4 voices and 1/3 gives 2 below, so the count is 1 + 3 × value.
    f.engine->set("uni_voices", 1.0);
    f.engine->set("uni_detune", 1.0);
    f.engine->set("uni_spread", 1.0);
    f.engine->noteOn(69, 100);
    f.render(128);
    EXPECT_EQ(f.u.unisonCount, 4);
    // Full detune spreads four voices evenly over ±25 cents, in steps of 50/3 cents.
    const double cents[] = {-25.0, -25.0 / 3.0, 25.0 / 3.0, 25.0};
    for (int i = 0; i < 4; ++i) {
        // A voice's tune parameter maps 0..1 linearly to 430..450 Hz, so 0.5 is 440 Hz.
        const double hz = 430.0 + 20.0 * f.u.voices[static_cast<std::size_t>(i)]->param(76);
        EXPECT_NEAR(ulvaratest::centsBetween(hz, 440.0), cents[i], 1e-9) << i;
    }

    // Two voices, full spread: the low one hard left, the high one hard right,
    // each at gain sqrt(2/2).
    f.engine->set("uni_voices", 1.0 / 3.0);
    f.render(128);
    ASSERT_EQ(f.u.unisonCount, 2);
    {
        Fixture g;
        g.engine->set("uni_voices", 1.0 / 3.0);
        g.engine->set("uni_detune", 1.0);
        g.engine->set("uni_spread", 1.0);
        g.render(16);
        auto v0 = referenceVoice(*g.engine, 48000);
        auto v1 = referenceVoice(*g.engine, 48000);
        // Each reference takes the detuned tune the engine gave its voice; every other parameter
        // comes from the table.
        v0->setParam(76, g.u.voices[0]->param(76));
        v1->setParam(76, g.u.voices[1]->param(76));
        std::vector<float> a(128), b(128), scratch(128);
        // Each reference runs the same 16 frames the engine rendered before the note; scratch
        // takes the unused right channel.
        v0->process(a.data(), scratch.data(), 16);
        v1->process(b.data(), scratch.data(), 16);
        g.engine->noteOn(57, 100);
        v0->noteOn(57, 100);
        v1->noteOn(57, 100);
        for (int block = 0; block < 10; ++block) {
            g.render(128);
            v0->process(a.data(), scratch.data(), 128);
            v1->process(b.data(), scratch.data(), 128);
            for (int j = 0; j < 128; ++j) {
                // Left is voice 0 alone and right is voice 1 alone, to within 1e-6.
                ASSERT_NEAR(g.left[static_cast<std::size_t>(j)], a[static_cast<std::size_t>(j)], 1e-6);
                ASSERT_NEAR(g.right[static_cast<std::size_t>(j)], b[static_cast<std::size_t>(j)], 1e-6);
            }
        }
    }

    // No spread: every voice at sqrt(1/U) on both sides.
    Fixture h;
    h.engine->set("uni_voices", 1.0);
    h.engine->set("uni_spread", 0.0);
    h.engine->noteOn(60, 100);
    h.render(4800);
    float peak = 0;
    for (std::size_t j = 0; j < h.left.size(); ++j) {
        // With no spread both channels are identical in every frame.
        ASSERT_EQ(h.left[j], h.right[j]);
        peak = std::max(peak, std::fabs(h.left[j]));
    }
    EXPECT_GT(peak, 0.05f);
}

TEST(UlvaraEngine, LeavingUnisonRestoresTheTune)
{
    for (double to : {0.0, -1.0}) {  // unison "Off", or poly mode
        Fixture f;
        f.engine->set("tune", 0.3);
        f.engine->set("uni_voices", 2.0 / 3.0);
        f.engine->set("uni_detune", 0.8);
        f.render(128);
        // Detune has moved voice 0 off the table's tune, so the restore below is visible.
        ASSERT_NE(f.u.voices[0]->param(76), f.engine->get("tune"));
        if (to < 0)
            f.engine->set("poly_mode", 1.0);
        else
            f.engine->set("uni_voices", to);
        f.render(128);
        // The unison count falls back to 1 and every voice takes the table's tune again.
        EXPECT_EQ(f.u.unisonCount, 1);
        for (auto& v : f.u.voices)
            EXPECT_EQ(v->param(76), f.engine->get("tune"));
    }
}

TEST(UlvaraEngine, BendsAndTempoReachEveryVoice)
{
    Fixture f;
    f.engine->set("bend_range", 1.0);
    f.render(16);
    // Range 1.0 allows 48 semitones; bend up stops at 36, while bend down reaches the full 48.
    f.engine->pitchBend(16383);
    for (auto& v : f.u.voices)
        EXPECT_DOUBLE_EQ(v->bend(), 36.0);
    f.engine->pitchBend(0);
    for (auto& v : f.u.voices)
        EXPECT_DOUBLE_EQ(v->bend(), -48.0);

    // The synced LFO follows the engine's tempo, also across prepare.
    f.engine->setTempo(90);
    f.engine->set("lfo_sync", 1.0);
    f.engine->set("lfo_syncrate", 0.65);  // "1/4": one cycle per beat
    f.render(16);
    // 90 BPM is 1.5 beats per second, so one cycle per beat is 1.5 Hz.
    EXPECT_NEAR(f.u.voices[0]->lastLfoRate(), 1.5, 1e-12);
    // Re-preparing at another rate and block size must keep the tempo given earlier.
    f.engine->prepare(44100, 64);
    f.render(16);
    EXPECT_NEAR(f.u.voices[0]->lastLfoRate(), 1.5, 1e-12);
}

TEST(UlvaraEngine, RenderedNoteHasItsPitch)
{
    Fixture f;  // defaults: oscillator 1 saw
    f.engine->noteOn(69, 100);
    // The first render lets the attack settle; only the second, half a second long, is analysed.
    f.render(4800);
    f.render(24000);
    const double hz = ulvaratest::peakFrequency(f.left, 48000, 440.0);
    EXPECT_NEAR(ulvaratest::centsBetween(hz, 440.0), 0.0, 5.0);
}

TEST(UlvaraEngine, ReleasedPolyVoicesStopAfterAQuarterSecondOfSilence)
{
    Fixture f;
    f.poly(1.0);
    f.engine->set("env1_d", 0.0);  // fastest release
    f.engine->noteOn(60, 100);
    f.render(1280);
    EXPECT_TRUE(f.u.slots[0].active);
    f.engine->noteOff(60);
    int frames = 0;
    while (f.u.slots[0].active && frames < 48000) {
        f.render(128);
        frames += 128;
    }
    EXPECT_FALSE(f.u.slots[0].active);
    // The slot stays active until more than 12000 frames (0.25 s at 48 kHz) of silence. The upper
    // bound leaves 4800 frames (0.1 s) for the release tail and 128-frame rounding.
    EXPECT_GT(frames, 12000);
    EXPECT_LT(frames, 12000 + 4800);
    EXPECT_GT(f.u.slots[0].silentFrames, 12000);
}

TEST(UlvaraEngine, DelayRunsAfterTheVoices)
{
    Fixture f;
    f.engine->set("dly_on", 1.0);
    f.engine->noteOn(60, 100);
    f.render(2400);
    EXPECT_TRUE(f.u.delay.running);
    EXPECT_NEAR(f.u.delay.delaySamples, 12000.0, 1e-2);  // the default time is 250 ms
    f.engine->set("dly_on", 0.0);
    f.render(128);
    // Switching off does not stop the delay at once; its input gain starts falling from 1.
    EXPECT_LT(f.u.delay.inputGain, 1.0);
}

TEST(UlvaraEngine, EmptyBlockStillRetunesAndWakesTheDelay)
{
    Fixture f;
    f.engine->set("uni_voices", 1.0);
    f.engine->set("uni_detune", 1.0);
    f.engine->set("dly_on", 1.0);
    float l[1] = {0.0f}, r[1] = {0.0f};
    // A zero-frame render still applies the dirty rows. Unison takes 4 voices and moves voice 0
    // below the table's tune, and the delay starts with its 12000-sample default.
    f.engine->render(l, r, 0);
    EXPECT_EQ(f.u.unisonCount, 4);
    EXPECT_LT(f.u.voices[0]->param(76), 0.5);
    EXPECT_TRUE(f.u.delay.running);
    EXPECT_NEAR(f.u.delay.delaySamples, 12000.0, 1e-2);
}

TEST(UlvaraEngine, RenderAllocatesNothingUpToThePreparedBlock)
{
    Fixture f;
    f.engine->set("dly_on", 1.0);
    // Warm-up at the prepared size before counting starts.
    f.render(128);
    std::vector<float> l(512), r(512);
    tv8test::startCountingAllocations();
    for (int round = 0; round < 4; ++round) {
        // Rounds alternate mono (0 and 2) and poly (1 and 3), with unison on in round 2, so mode
        // changes and their releases all fall inside the counted region.
        f.engine->set("poly_mode", round % 2 == 1 ? 1.0 : 0.0);
        f.engine->set("uni_voices", round == 2 ? 1.0 : 0.0);
        for (int i = 0; i < 20; ++i) {
            f.engine->noteOn(40 + i, 100);
            f.engine->set("vcf_cutoff", i / 20.0);
            f.engine->render(l.data(), r.data(), 128);
            // A 37-frame block tests a size below the prepared 128.
            f.engine->render(l.data(), r.data(), 37);
            if (i % 2)
                f.engine->noteOff(40 + i - 1);
        }
        f.engine->pitchBend(9000);
        f.engine->allNotesOff();
    }
    EXPECT_EQ(tv8test::stopCountingAllocations(), 0u);

    // A longer block grows the scratch buffers once.
    f.engine->set("poly_mode", 1.0);
    f.engine->noteOn(60, 100);
    tv8test::startCountingAllocations();
    f.engine->render(l.data(), r.data(), 512);
    EXPECT_GT(tv8test::stopCountingAllocations(), 0u);
    tv8test::startCountingAllocations();
    // The grown buffers are kept, so a second 512-frame render allocates nothing.
    f.engine->render(l.data(), r.data(), 512);
    EXPECT_EQ(tv8test::stopCountingAllocations(), 0u);
}

// A poly quantum recorded and then rendered in parts (voice groups, in any
// order, as helper threads would) gives the samples of rendering as it goes:
// steals, releases, bends, table changes between spans, a flood that
// overflows the record, a switch to mono and back within a quantum, the
// delay and the trim. Recording and rendering in parts allocate nothing.
TEST(UlvaraEngine, PartsRenderTheSamplesOfPlayingAsItGoes)
{
    using P = partstest::Played;
    // Each inner vector holds one quantum's events. The sixth sets poly_voices to 0.0, down to 2
    // voices, and the last has none, so the tail of notes, delay and trim is rendered too.
    const std::vector<std::vector<P>> script = {
        {{0, P::On, 48}, {0, P::On, 52}, {0, P::On, 55}, {37, P::On, 60}, {90, P::On, 64}},
        {{5, P::Off, 52}, {5, P::On, 67}, {64, P::Bend, 0, 12000}, {100, P::Set, 0, 0.3, "vcf_cutoff"}},
        {{1, P::On, 71}, {2, P::On, 74}, {3, P::On, 76}, {4, P::On, 79}, {127, P::Off, 48}},
        {{20, P::Flood}, {21, P::On, 50}},
        {{10, P::Set, 0, 0.0, "poly_mode"}, {11, P::On, 62}, {60, P::Set, 0, 1.0, "poly_mode"}, {61, P::On, 65}},
        {{0, P::Set, 0, 0.0, "poly_voices"}, {30, P::On, 40}, {31, P::On, 43}, {32, P::On, 47}},
        {},
    };
    // Runs on each engine the helper builds: eight-voice poly with the delay on and a trim away
    // from unity.
    const partstest::Setup setup = [](SynthEngine& e) {
        e.prepare(48000, 128);
        e.set("poly_mode", 1.0);
        e.set("poly_voices", 1.0);
        e.set("dly_on", 1.0);
        e.set("trim", 0.6);
    };
    partstest::expectPartsPlayAsItGoes(tv8::synths::makeUlvara, setup, script, 400);
}
