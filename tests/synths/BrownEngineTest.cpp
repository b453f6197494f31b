/*
 * Checks the "brown" engine, which wraps a brown::Synth core that exists only after prepare;
 * before prepare, brownCore returns null and every call is accepted without sound. The tests pin
 * the engine's parameter table against the core's parameter indices, its choice snapping, and how
 * note calls turn into note events in the core's midiOut. They also cover tempo hand-over across
 * prepare, the delay that runs after the core without ever changing the core's state, tuning,
 * allocation-free rendering, and rendering in parts matching rendering as it goes.
 */
#include "synths/BrownEngine.h"
#include "synths/brown/BrownSynth.h"
#include "synths/ulvara/StereoDelay.h"

#include "support/AllocCounter.h"
#include "synths/BrownTestUtil.h"
#include "synths/PartsTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace tv8::synths;

namespace {

// Adapts the engine's render call to the callback form that browntest::renderFrames takes, so
// engine and core tests share one renderer.
std::vector<float> renderEngine(SynthEngine& e, int frames) {
    return browntest::renderFrames([&](float* l, float* r, int n) { e.render(l, r, n); }, frames);
}

// Sums squared samples over the half-open range [from, to) in double precision; it is not divided
// by the length, so longer windows give larger values.
double energy(const std::vector<float>& x, std::size_t from, std::size_t to) {
    double acc = 0;
    for (std::size_t i = from; i < to; ++i) acc += double(x[i]) * x[i];
    return acc;
}

// Every row of the table with the core parameter it drives (-2: the delay).
struct Row {
    const char* id;
    // A negative value marks a row with no core parameter; EveryRowReachesItsCoreParameter skips
    // those rows.
    int core;
};
// Listed in the engine's table order: entry i must be params[i], so rows 0 to 53 are checked by
// position and the 55th parameter, "trim", has no row.
const Row kRows[] = {
    {"lfo_rate", 10},     {"lfo_wave", 11},      {"lfo_trigger", 12},  {"lfo_sync", 13},     {"lfo_inv", 14},
    {"dco_lfo", 15},      {"dco_snap", 19},      {"dco_pwm", 16},      {"dco_pwm_src", 17},  {"dco_range", 18},
    {"octave", 3},        {"mix_pulse", 20},     {"mix_saw", 21},      {"mix_sub", 22},      {"sub_mode", 23},
    {"mix_noise", 24},    {"noise_white", 25},   {"vcf_cutoff", 26},   {"vcf_res", 27},      {"vcf_env", 28},
    {"vcf_mod", 29},      {"vcf_kybd", 30},      {"vcf_12db", 74},     {"vcf_env_full", 31}, {"vcf_vol_comp", 32},
    {"vca_mode", 33},     {"env_mode", 34},      {"env_a", 35},        {"env_d", 36},        {"env_s", 37},
    {"env_r", 38},        {"fm_pulse", 61},      {"fm_saw", 62},       {"fm_sub", 63},       {"fm_noise", 64},
    {"fm_intensity", 65}, {"porta_mode", 4},     {"porta_amount", 5},  {"porta_long", 54},   {"bend_dco", 40},
    {"bend_vcf", 39},     {"bend_mod", 41},      {"vel_volume", 42},   {"vel_env", 43},      {"poly", 8},
    {"declick", 57},      {"distortion", 73},    {"fine_tune", 2},     {"volume", 1},        {"dly_on", -2},
    {"dly_time", -2},     {"dly_fb", -2},        {"dly_stereo", -2},   {"dly_mix", -2},
};

} // namespace

TEST(BrownEngine, TableIdsOrderAndFreshDefaults) {
    auto e = makeBrown();
    EXPECT_STREQ(e->id(), "brown");
    EXPECT_STREQ(e->name(), "BROWN");
    // 54 table rows plus the trailing "trim" give 55.
    ASSERT_EQ(e->params.size(), 55u);
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        EXPECT_EQ(e->params[i].id, kRows[i].id) << i;
        EXPECT_EQ(e->params[i].engineParam, kRows[i].core) << kRows[i].id;
    }
    EXPECT_EQ(e->params[54].id, "trim");
    // Index 49 ("dly_on") opens the DELAY group and index 48 ("volume") is the last of OUT, so the
    // group boundary sits exactly between them.
    EXPECT_EQ(e->params[49].group, "DELAY");
    EXPECT_EQ(e->params[48].group, "OUT");

    // The defaults are compared exactly, so each one must be stored as exactly this double, not
    // merely close to it.
    EXPECT_EQ(e->get("dco_range"), 1.0 / 3);
    EXPECT_EQ(e->get("octave"), 0.5);
    EXPECT_EQ(e->get("porta_mode"), 0.5);
    EXPECT_EQ(e->get("bend_dco"), 0.16670000553131104);
    EXPECT_EQ(e->get("bend_mod"), 0.19869999587535858);
    EXPECT_EQ(e->get("dly_time"), 0.404869556);
    EXPECT_EQ(e->get("env_mode"), 1.0);
    // The default delay time comes out at 0.25 s, which is the echo time
    // DelayEchoesWithoutTouchingTheCore relies on.
    EXPECT_NEAR(ulvarap::delayTimeSeconds(e->get("dly_time")), 0.25, 1e-6);

    // set snaps a choice row to its nearest choice value: 0.5 lies halfway between 0 and 1 and
    // takes the lower, 0.49 goes to 0, and 0.3 goes to 1/3 (0.033 away, against 0.3 from 0).
    e->set("vca_mode", 0.5); // tie: the earlier choice, "GATE"
    EXPECT_EQ(e->get("vca_mode"), 0.0);
    e->set("dly_on", 0.49);
    EXPECT_EQ(e->get("dly_on"), 0.0);
    e->set("lfo_wave", 0.3);
    EXPECT_EQ(e->get("lfo_wave"), 1.0 / 3);
}

// Gives each row a value unlike its default and reads it back from the core: 0.37 for continuous
// rows, and the last choice value for choice rows so that the value is a legal choice.
TEST(BrownEngine, EveryRowReachesItsCoreParameter) {
    auto e = makeBrown();
    e->prepare(48000, 128);
    const brown::Synth* core = brownCore(*e);
    ASSERT_NE(core, nullptr);
    for (const Row& r : kRows) {
        const int i = e->indexOf(r.id);
        const bool continuous = e->params[i].kind == ParamKind::Continuous;
        const double v = continuous ? 0.37 : e->params[i].choiceValues.back();
        e->set(r.id, v);
        float l[1], rr[1];
        // A zero-frame render is enough to pass the pending value to the core; the check below
        // relies on that happening inside render.
        e->render(l, rr, 0);
        if (r.core >= 0) {
            EXPECT_EQ(core->param(r.core), v) << r.id;
        }
    }
    // The arpeggiator and sequencer switches stay off.
    EXPECT_EQ(core->param(brown::pArpEnabled), 0.0);
    EXPECT_EQ(core->param(brown::pSeqEnabled), 0.0);
    EXPECT_EQ(core->param(brown::pSeqRecord), 0.0);
}

// Pressing a held key again first emits a note-off, so the core never holds the same key twice;
// the new velocity 90 arrives scaled by 1/127.
TEST(BrownEngine, RepeatedNoteOnIsSentAsOffThenOn) {
    auto e = makeBrown();
    e->prepare(48000, 128);
    const brown::Synth* core = brownCore(*e);
    e->noteOn(60, 100);
    e->noteOn(60, 90);
    ASSERT_EQ(core->midiOut.size(), 3u);
    EXPECT_TRUE(core->midiOut[0].noteOn);
    EXPECT_FALSE(core->midiOut[1].noteOn);
    EXPECT_TRUE(core->midiOut[2].noteOn);
    EXPECT_FLOAT_EQ(core->midiOut[2].velocity, 90 / 127.0f);
    // One note-off now ends the note: the core holds the key only once.
    e->noteOff(60);
    EXPECT_FALSE(core->voice(0).gate);
}

TEST(BrownEngine, AllNotesOffReleasesOnlyHeldNotes) {
    auto e = makeBrown();
    // poly is set before prepare, so the core is created in poly mode.
    e->set("poly", 1);
    e->prepare(48000, 128);
    const brown::Synth* core = brownCore(*e);
    e->noteOn(60, 100);
    e->noteOn(64, 100);
    // Key 60 is already up, so allNotesOff must add exactly one note-off, for 64, and no duplicate
    // for 60.
    e->noteOff(60);
    const std::size_t before = core->midiOut.size();
    e->allNotesOff();
    ASSERT_EQ(core->midiOut.size(), before + 1);
    EXPECT_FALSE(core->midiOut.back().noteOn);
    EXPECT_EQ(core->midiOut.back().note, 64);
    for (int i = 0; i < brown::Synth::kVoices; ++i) EXPECT_FALSE(core->voice(i).gate) << i;
}

TEST(BrownEngine, SilentAndInertBeforePrepare) {
    auto e = makeBrown();
    e->noteOn(60, 100);
    e->pitchBend(16000);
    e->allNotesOff();
    e->set("dly_on", 1);
    EXPECT_EQ(brownCore(*e), nullptr);
    // The buffers start at 7 so the zero checks prove that render wrote silence and did not leave
    // the buffers untouched.
    std::vector<float> l(64, 7.0f), r(64, 7.0f);
    e->render(l.data(), r.data(), 64);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(l[i], 0.0f);
        EXPECT_EQ(r[i], 0.0f);
    }
}

TEST(BrownEngine, TempoReachesCoreBeforeAndAfterPrepare) {
    auto e = makeBrown();
    // A tempo set before the core exists is kept and handed to the core by prepare.
    e->setTempo(90);
    e->prepare(44100, 128);
    EXPECT_EQ(brownCore(*e)->tempo, 90);
    EXPECT_EQ(brownCore(*e)->sampleRateHz(), 44100);
    e->setTempo(140);
    EXPECT_EQ(brownCore(*e)->tempo, 140);
    // A new prepare keeps the tempo and clears the held notes.
    e->noteOn(60, 100);
    // prepare again at a new rate must carry the tempo over but start with no gated voice.
    e->prepare(48000, 128);
    EXPECT_EQ(brownCore(*e)->tempo, 140);
    EXPECT_FALSE(brownCore(*e)->voice(0).gate);
}

// Note events queue in the core's midiOut until the next render consumes them.
TEST(BrownEngine, ProcessEmptiesTheCoreEventList) {
    auto e = makeBrown();
    e->prepare(48000, 128);
    e->noteOn(60, 100);
    EXPECT_FALSE(brownCore(*e)->midiOut.empty());
    renderEngine(*e, 64);
    EXPECT_TRUE(brownCore(*e)->midiOut.empty());
}

TEST(BrownEngine, DelayEchoesWithoutTouchingTheCore) {
    // Runs the same note with the delay off and on; dly_fb 0 leaves a single echo.
    for (double on : {0.0, 1.0}) {
        auto e = makeBrown();
        e->prepare(48000, 128);
        // The core's state text is saved before any delay setting; equality after rendering shows
        // the delay rows never reach the core.
        const std::string coreState = brownCore(*e)->saveState();
        e->set("dly_on", on);
        e->set("dly_fb", 0);
        e->noteOn(69, 100);
        std::vector<float> x = renderEngine(*e, 4800); // 100 ms of note
        e->noteOff(69);
        const std::vector<float> tail = renderEngine(*e, 24000);
        x.insert(x.end(), tail.begin(), tail.end());
        EXPECT_EQ(brownCore(*e)->saveState(), coreState);
        // The voice is cut within a few ms of its note-off (GATE mode); the echo
        // of the note arrives 250 ms after it started.
        const double between = energy(x, 4800 + 960, 12000);
        // From 10 ms after the echo begins to 100 ms later, which is the length of the note's 100
        // ms of sound.
        const double echo = energy(x, 12000 + 480, 12000 + 4800);
        EXPECT_LT(between, 1e-9) << on;
        if (on > 0) {
            EXPECT_GT(echo, 1.0);
        } else {
            EXPECT_LT(echo, 1e-9);
        }
    }
}

TEST(BrownEngine, Note69SoundsAt440Hz) {
    auto e = makeBrown();
    e->set("dco_range", 2.0 / 3); // 4': the note's own pitch
    e->set("mix_sub", 0);
    e->prepare(48000, 128);
    e->noteOn(69, 100);
    // Renders 1.2 s and measures from 0.2 s (9600 samples) on, which skips the attack.
    const std::vector<float> x = renderEngine(*e, 48000 * 6 / 5);
    const double f = browntest::fundamentalHz(x, 48000, 9600);
    EXPECT_NEAR(browntest::cents(f, 440.0), 0.0, 1.0) << f;
}

TEST(BrownEngine, RenderPathAllocatesNothingAfterPrepare) {
    auto e = makeBrown();
    e->set("dly_on", 1);
    e->set("distortion", 0.5);
    e->prepare(48000, 128);
    std::vector<float> l(128), r(128);
    tv8test::startCountingAllocations();
    // Over 400 blocks each note-off (block % 7 == 3) releases the key started three blocks before;
    // poly switches on at block 100, bends reach 350 * 40 = 14000, and allNotesOff comes at block
    // 300, so voice changes, mode changes and bends all run under the counter.
    for (int block = 0; block < 400; ++block) {
        if (block == 100) e->set("poly", 1);
        if (block % 7 == 0) e->noteOn(48 + block % 24, 100);
        if (block % 7 == 3) e->noteOff(48 + (block - 3) % 24);
        if (block % 50 == 0) e->pitchBend(block * 40);
        if (block == 300) e->allNotesOff();
        e->render(l.data(), r.data(), 128);
    }
    EXPECT_EQ(tv8test::stopCountingAllocations(), 0u);
}

// A poly quantum rendered voice by voice in parts gives the samples of
// rendering as it goes: voices stolen and released, notes and bends within a
// quantum (which complete the block before them), the LFO restarting the
// envelopes, the noise every voice takes from the one generator, the drive
// after the sum, the delay and the trim.
TEST(BrownEngine, PartsRenderTheSamplesOfPlayingAsItGoes) {
    using P = partstest::Played;
    // Each inner list holds one quantum's events, and some fall at offsets inside it (37, 64, 20,
    // 90), which tests splitting work within a quantum.
    const std::vector<std::vector<P>> script = {
        {{0, P::On, 48}, {0, P::On, 52}, {0, P::On, 55}, {37, P::On, 60}},
        {},
        {{0, P::Off, 52}, {0, P::On, 67}, {64, P::Bend, 0, 12000}},
        {{0, P::On, 71}, {0, P::On, 74}, {0, P::On, 76}},
        {{0, P::Set, 0, 0.3, "vcf_cutoff"}},
        {{20, P::Off, 55}, {21, P::On, 50}, {90, P::On, 53}, {91, P::Off, 60}},
        {},
        {{0, P::Off, 48}, {0, P::Set, 0, 0.8, "vcf_cutoff"}},
        {},
    };
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, double>> values;
    };
    // The first case keeps the defaults; the others switch on the paths named in the comment above
    // the test, each in its own case.
    const Case cases[] = {
        {"poly", {}},
        {"LFO-timed envelopes, noise, drive, delay, trim",
         {{"env_mode", 0.0}, {"lfo_rate", 1.0}, {"mix_noise", 0.6}, {"distortion", 0.7}, {"dly_on", 1.0},
          {"trim", 0.6}, {"vcf_res", 0.6}}},
        {"white noise, bend on the filter", {{"mix_noise", 1.0}, {"noise_white", 1.0}, {"bend_vcf", 0.8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every engine that expectPartsPlayAsItGoes builds gets the same set-up: prepared at 48
        // kHz, then poly and the case's values, so the engines differ only in how they render.
        const partstest::Setup setup = [&c](SynthEngine& e) {
            e.prepare(48000, 128);
            e.set("poly", 1.0);
            for (const auto& [id, v] : c.values) e.set(id, v);
        };
        partstest::expectPartsPlayAsItGoes(makeBrown, setup, script, 300);
    }
}
