// Voice, delay and CHIP mapping: the delay-time scale against numpy's closed form, the
// clamped name lookups, reading the voice out of a sound, and writing voice and CHIP MODE
// into each engine's parameters.
#include "sounds/VoiceMapping.h"

#include "synths/EngineFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace tv8::synths;

namespace {

using Params = std::map<std::string, double>;
// NaN and infinity feed the out-of-range cases below.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Only engine and params are set; every other field of the sound keeps its default.
SoundPreset soundOf(const std::string& engine, Params params)
{
    SoundPreset s;
    s.engine = engine;
    s.params = std::move(params);
    return s;
}

// Only on and wave are set; the rest of the CHIP state keeps its defaults.
SlotChip chipOn(int wave)
{
    SlotChip c;
    c.on = true;
    c.wave = wave;
    return c;
}

} // namespace

// ------ Delay-time scale

TEST(DelayScale, EndsAndOutOfRangeTimes)
{
    // Control 0 maps to 2 ms and control 1 to 2000 ms. The inverse clamps: anything at or above
    // 2000 ms, and +inf, gives 1; anything at or below 2 ms, -inf and NaN give 0.
    EXPECT_EQ(delayMsOf(0), 2);
    EXPECT_EQ(delayMsOf(1), 2000);
    EXPECT_EQ(delayTimeOfMs(2000), 1);
    EXPECT_EQ(delayTimeOfMs(5000), 1);
    EXPECT_EQ(delayTimeOfMs(2), 0);
    EXPECT_EQ(delayTimeOfMs(1.5), 0);
    EXPECT_EQ(delayTimeOfMs(-kInf), 0);
    EXPECT_EQ(delayTimeOfMs(kNaN), 0);
    EXPECT_EQ(delayTimeOfMs(kInf), 1);
    // The default voice time is about 250 ms.
    EXPECT_NEAR(delayMsOf(SlotVoice{}.time), 250, 1e-4);
}

TEST(DelayScale, MatchesTheClosedFormAndItsInverse)
{
    // TV8_TEST_DATA_DIR comes from the build. Each line holds a kind, an input and the expected
    // result.
    std::ifstream in(std::string(TV8_TEST_DATA_DIR) + "/synths/delay_scale.txt");
    ASSERT_TRUE(in) << "delay_scale.txt";
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::string kind;
        double x = 0, want = 0;
        row >> kind >> x >> want;
        SCOPED_TRACE(line);
        // "ms" rows map a control value to milliseconds, so both directions are checked. Other
        // rows feed milliseconds into the inverse only.
        if (kind == "ms") {
            // The tolerance is relative because the milliseconds span 2 to 2000.
            EXPECT_NEAR(delayMsOf(x), want, 1e-12 * want);
            EXPECT_NEAR(delayTimeOfMs(want), x, 1e-12);
        } else {
            EXPECT_NEAR(delayTimeOfMs(x), want, 1e-12);
        }
        ++rows;
    }
    // Counting rows makes a missing or truncated data file fail rather than pass with no checks.
    EXPECT_EQ(rows, 83);
}

TEST(DelayScale, SyncedDivisionsTakeTheirShareOfABeat)
{
    // At 120 BPM a beat is 500 ms, so division 7 ("1/8.", 0.75 beat) gives 375 ms. A tempo of 0,
    // NaN, infinity or 1 is counted as 500 ms a beat. At 240 BPM, 1/32 is 1/8 of 250 ms, which is
    // 31.25. At 100 BPM, division 1 is 1/6 of 600 ms, which is 100. Out-of-table divisions clamp
    // to 1/2 (2 beats) or 1/32. At 40 BPM, 2 beats is 3000 ms, which the inverse cuts to control
    // 1.
    struct Case {
        const char* name;
        double bpm;
        int division;
        double ms;
    } const cases[] = {
        {"default division at 120 BPM", 120, 7, 375},
        {"a quarter at 120 BPM", 120, 8, 500},
        {"no tempo counts 500 ms a beat", 0, 8, 500},
        {"a NaN tempo counts 500 ms a beat", kNaN, 8, 500},
        {"an infinite tempo counts 500 ms a beat", kInf, 8, 500},
        {"a tempo of 1 counts 500 ms a beat", 1, 8, 500},
        {"1/32 at 240 BPM", 240, 0, 31.25},
        {"a triplet sixteenth", 100, 1, 100},
        {"division above the table is 1/2", 120, 99, 1000},
        {"division below the table is 1/32", 120, -4, 62.5},
        {"a long division is cut at 2000 ms", 40, 10, 3000},
    };
    // Results are compared as control values, so the 2000 ms cut happens inside delayTimeOfMs.
    for (const auto& c : cases)
        EXPECT_EQ(delayTimeSynced(c.bpm, c.division), delayTimeOfMs(c.ms)) << c.name;
}

TEST(VoiceMapping, NameLookupsClampTheirIndex)
{
    // Indices outside the table clamp to its ends: -3 gives the first entry and 99 the last.
    EXPECT_EQ(delayDivName(-3), "1/32");
    EXPECT_EQ(delayDivName(7), "1/8.");
    EXPECT_EQ(delayDivName(99), "1/2");
    // Division 1 is a triplet sixteenth (1/6 beat), and division 1000 clamps to the top entry of 2
    // beats.
    EXPECT_EQ(delayDivBeats(1), 1.0 / 6);
    EXPECT_EQ(delayDivBeats(6), 2.0 / 3);
    EXPECT_EQ(delayDivBeats(1000), 2);
    // Wave 7 lies past the table and clamps to its last entry. Wave -1 clamps to the first.
    EXPECT_EQ(chipWaveName(7), "NOISE");
    EXPECT_EQ(chipWaveName(-1), "12.5%");
    EXPECT_EQ(chipWaveName(3), "TRI");
    // Arp index 3 is the last entry, so 9 clamps to it.
    EXPECT_EQ(chipArpName(-1), "OFF");
    EXPECT_EQ(chipArpName(3), "UP/DN");
    EXPECT_EQ(chipArpName(9), "UP/DN");
    // The capability checks take exact, case-sensitive engine ids, as the next line confirms.
    EXPECT_TRUE(engineHasPoly("ulvara") && engineHasPoly("brown") && !engineHasPoly("vudid"));
    EXPECT_TRUE(engineHasUnison("vudid") && engineHasUnison("ulvara") && !engineHasUnison("brown"));
    EXPECT_FALSE(engineHasPoly("Brown") || engineHasUnison("VUDID"));
}

// ------ Reading the voice

TEST(VoiceMapping, VoiceOfReadsEachEnginesIds)
{
    // The ulvara cases show that a uni_voices of 0.5 means unison, which wins over poly. A
    // uni_voices of 0.01 reads as no unison, and poly_mode 0.5 reads as poly while 0.49 reads as
    // mono. Vudid is always poly with unison taken from "unison", and brown takes poly from "poly"
    // and never has unison. An unknown engine ignores its params and keeps poly on and unison off.
    struct Case {
        const char* name;
        SoundPreset sound;
        bool poly, unison;
    } const cases[] = {
        {"ulvara unison wins over poly", soundOf("ulvara", {{"uni_voices", 0.5}, {"poly_mode", 1}}), false, true},
        {"ulvara poly without unison", soundOf("ulvara", {{"uni_voices", 0.01}, {"poly_mode", 0.5}}), true, false},
        {"ulvara mono", soundOf("ulvara", {{"uni_voices", 0}, {"poly_mode", 0.49}}), false, false},
        {"vudid unison at one half", soundOf("vudid", {{"unison", 0.5}}), true, true},
        {"vudid stays poly", soundOf("vudid", {{"unison", 0}}), true, false},
        {"brown poly", soundOf("brown", {{"poly", 1}}), true, false},
        {"brown mono", soundOf("brown", {{"poly", 0.2}}), false, false},
        {"an unknown engine keeps the defaults", soundOf("xyz", {{"poly", 0}, {"unison", 1}}), true, false},
    };
    for (const auto& c : cases) {
        const SlotVoice v = voiceOf(c.sound);
        EXPECT_EQ(v.poly, c.poly) << c.name;
        EXPECT_EQ(v.unison, c.unison) << c.name;
    }
}

TEST(VoiceMapping, MissingParametersReadAsTheEngineDefaultOrZero)
{
    // "poly" is not in the sound: the engine's default decides.
    auto brown = makeEngine("brown");
    // This guard makes sure brown has a "poly" row, so the comparison below tests the engine
    // default rather than a missing id.
    ASSERT_GE(brown->indexOf("poly"), 0);
    // The default is read with the same 0.5 threshold that voiceOf applies to values in the sound.
    EXPECT_EQ(voiceOf(soundOf("brown", {})).poly, brown->get("poly") >= 0.5);

    const SlotVoice fresh = voiceOf(soundOf("vudid", {}));
    auto vudid = makeEngine("vudid");
    // The missing delay ids fall back to the engine's own defaults exactly.
    EXPECT_EQ(fresh.time, vudid->get("dly_time"));
    EXPECT_EQ(fresh.feedback, vudid->get("dly_fb"));
    EXPECT_EQ(fresh.delay, vudid->get("dly_on") >= 0.5);

    // No engine of that id: every missing value is 0.
    const SlotVoice none = voiceOf(soundOf("xyz", {{"dly_on", 1}, {"dly_mix", 0.7}}));
    // Ids the sound does carry are still read, even for an unknown engine.
    EXPECT_TRUE(none.delay);
    EXPECT_EQ(none.mix, 0.7);
    EXPECT_EQ(none.time, 0);
    EXPECT_EQ(none.feedback, 0);
    EXPECT_EQ(none.stereo, 0);
    // The sound carries no sync: the defaults stay.
    EXPECT_FALSE(none.sync);
    EXPECT_EQ(none.div, 7);
}

TEST(VoiceMapping, VoiceOfTakesTheDelayFromTheSound)
{
    // dly_on of exactly 0.5 counts as on.
    const SlotVoice v = voiceOf(soundOf("ulvara", {{"dly_on", 0.5}, {"dly_time", 0.2},
                                                   {"dly_fb", 0.4}, {"dly_stereo", 0.6},
                                                   {"dly_mix", 0.8}}));
    EXPECT_TRUE(v.delay);
    EXPECT_EQ(v.time, 0.2);
    EXPECT_EQ(v.feedback, 0.4);
    EXPECT_EQ(v.stereo, 0.6);
    EXPECT_EQ(v.mix, 0.8);
}

// ------ Writing the voice

TEST(VoiceMapping, ApplyVoiceWritesEachEnginesIdsThenTheDelay)
{
    // Each voice differs from the default SlotVoice (poly on, unison off, delay off) in the fields
    // that its cases test.
    SlotVoice unison;
    unison.unison = true;
    SlotVoice mono;
    mono.poly = false;
    SlotVoice delay;
    delay.delay = true;
    delay.time = 1.3;
    delay.feedback = -0.5;
    // These values are out of range on purpose: 1.3 must clamp to 1, -0.5 to 0, and NaN to 0.
    delay.stereo = kNaN;
    delay.mix = 0.25;

    // For ulvara unison, a missing or 0.01 spread becomes 2/3, while 0.8 is kept. Poly clears
    // uni_voices and sets poly_mode to 1. The brown default case shows that a dly_on of 1 already
    // in the map is overwritten by the voice.
    struct Case {
        const char* name;
        std::string engine;
        Params before;
        SlotVoice voice;
        Params want; // the ids to check
    } const cases[] = {
        {"ulvara unison gets a spread when it had none", "ulvara", {}, unison,
         {{"uni_voices", 2.0 / 3}, {"poly_mode", 0}}},
        {"ulvara unison keeps its spread", "ulvara", {{"uni_voices", 0.8}}, unison,
         {{"uni_voices", 0.8}, {"poly_mode", 0}}},
        {"ulvara unison replaces a spread of 0.01", "ulvara", {{"uni_voices", 0.01}}, unison,
         {{"uni_voices", 2.0 / 3}}},
        {"ulvara poly clears unison", "ulvara", {{"uni_voices", 0.8}}, SlotVoice{},
         {{"uni_voices", 0}, {"poly_mode", 1}}},
        {"ulvara mono", "ulvara", {}, mono, {{"uni_voices", 0}, {"poly_mode", 0}}},
        {"vudid unison", "vudid", {{"unison", 0}}, unison, {{"unison", 1}}},
        {"vudid without unison", "vudid", {{"unison", 1}}, SlotVoice{}, {{"unison", 0}}},
        {"brown poly", "brown", {}, SlotVoice{}, {{"poly", 1}}},
        {"brown mono", "brown", {{"poly", 1}}, mono, {{"poly", 0}}},
        {"delay values are clamped, NaN to 0", "vudid", {}, delay,
         {{"dly_on", 1}, {"dly_time", 1}, {"dly_fb", 0}, {"dly_stereo", 0}, {"dly_mix", 0.25}}},
        {"default delay", "brown", {{"dly_on", 1}}, SlotVoice{},
         {{"dly_on", 0}, {"dly_time", 0.404869556}, {"dly_fb", 0.3}, {"dly_stereo", 0.3},
          {"dly_mix", 0.3}}},
    };
    for (const auto& c : cases) {
        Params p = c.before;
        // applyVoice edits the map in place. Ids it does not write keep their earlier values.
        applyVoice(p, c.engine, c.voice);
        for (const auto& [id, value] : c.want) {
            // This is an ASSERT so that a missing id stops the case before at() throws.
            ASSERT_TRUE(p.count(id)) << c.name << ": " << id;
            EXPECT_EQ(p.at(id), value) << c.name << ": " << id;
        }
    }
}

TEST(VoiceMapping, ApplyVoiceWritesOnlyIdsTheEngineHas)
{
    SlotVoice v;
    v.unison = true;
    for (const std::string& id : engineIds()) {
        SCOPED_TRACE(id);
        auto engine = makeEngine(id);
        Params p;
        // Starting from an empty map, every id written must be a row of that engine.
        applyVoice(p, id, v);
        for (const auto& [param, value] : p)
            EXPECT_GE(engine->indexOf(param), 0) << param;
    }
    // Another id gets only the delay.
    Params p;
    applyVoice(p, "xyz", v);
    // An engine without voice ids still gets the five delay ids: dly_on, dly_time, dly_fb,
    // dly_stereo and dly_mix.
    EXPECT_EQ(p.size(), 5u);
}

// ------ CHIP MODE

TEST(VoiceMapping, ApplyChipLeavesTheMapAloneWhenOff)
{
    SlotChip off = chipOn(3);
    off.on = false;
    for (const std::string& id : engineIds()) {
        Params p = {{"dco_pwm", 0.4}};
        applyChip(p, id, off);
        // With CHIP MODE off, the map must stay untouched, including the dco_pwm already in it.
        EXPECT_EQ(p, (Params{{"dco_pwm", 0.4}})) << id;
    }
    Params p;
    // An unknown engine with CHIP MODE on gets no writes at all, unlike applyVoice, which still
    // writes the delay.
    applyChip(p, "xyz", chipOn(0));
    EXPECT_TRUE(p.empty());
}

TEST(VoiceMapping, ApplyChipWritesTheWaveOfEachEngine)
{
    // Out-of-range waves clamp, just as the name lookups do. On vudid, wave -2 writes the same
    // dco_pwm of 0.8024 as wave 0. On brown, wave 9 gives the noise settings.
    struct Case {
        const char* engine;
        int wave;
        Params want;
    } const cases[] = {
        {"vudid", 3, {{"dco_pwm", 0}, {"vcf_freq", 0.3}, {"vcf_kybd", 1}, {"dco_pulse", 1}, {"dco_noise", 0}}},
        {"vudid", 0, {{"dco_pwm", 0.8024}, {"vcf_freq", 1}, {"vcf_kybd", 0}, {"bend_dco", 1.0 / 6}}},
        {"vudid", 1, {{"dco_pwm", 0.528}, {"dco_saw", 0}, {"chorus_on", 0}}},
        {"vudid", 4, {{"dco_pulse", 0}, {"dco_noise", 1}, {"dco_pwm", 0}, {"vcf_freq", 1}}},
        {"vudid", -2, {{"dco_pwm", 0.8024}, {"dco_pulse", 1}}},
        {"brown", 0, {{"dco_pwm", 0.808}, {"mix_pulse", 1}, {"vcf_cutoff", 1}, {"porta_mode", 0.5}}},
        {"brown", 1, {{"dco_pwm", 0.55}}},
        {"brown", 3, {{"dco_pwm", 0}, {"vcf_cutoff", 0.35}, {"vcf_kybd", 1}}},
        {"brown", 9, {{"mix_pulse", 0}, {"mix_noise", 1}, {"dco_pwm", 0}}},
        {"ulvara", 0, {{"vco1_mix", 1}, {"vco1_pw", 0.125}, {"vco3_mix", 0.5}, {"bend_range", 0.05}}},
        {"ulvara", 2, {{"vco1_mix", 1}, {"vco1_pw", 0.5}}},
        {"ulvara", 3, {{"vco1_mix", 0.5}, {"vco1_pw", 0.5}, {"vco3_mix", 0}}},
        {"ulvara", 4, {{"vco1_mix", 0.5}, {"vco3_mix", 1}, {"vcf_cutoff", 1}}},
    };
    // Only the listed ids are checked; applyChip may write more.
    for (const auto& c : cases) {
        Params p;
        applyChip(p, c.engine, chipOn(c.wave));
        for (const auto& [id, value] : c.want) {
            ASSERT_TRUE(p.count(id)) << c.engine << " " << c.wave << ": " << id;
            EXPECT_EQ(p.at(id), value) << c.engine << " " << c.wave << ": " << id;
        }
    }
}

TEST(VoiceMapping, ApplyChipWritesOnlyIdsTheEngineHas)
{
    // These are the counts of ids written for wave 1, so a change in the mapping's size shows up
    // here.
    const std::map<std::string, std::size_t> counts = {{"vudid", 16}, {"brown", 15}, {"ulvara", 19}};
    for (const std::string& id : engineIds()) {
        SCOPED_TRACE(id);
        auto engine = makeEngine(id);
        Params p;
        applyChip(p, id, chipOn(1));
        // counts.at throws if engineIds returns an engine missing from the map.
        EXPECT_EQ(p.size(), counts.at(id));
        for (const auto& [param, value] : p)
            EXPECT_GE(engine->indexOf(param), 0) << param;
    }
}

// Era is clamped to [0, 1]. Then bits = 0.667·(1−era), rate = 0.55·(1−era), steps = 1−0.8·era and
// width = 0.75·era. For example, era 0.5 gives steps 0.6 and width 0.375.
TEST(VoiceMapping, EraSetsFourValuesTogether)
{
    struct Case {
        double era;
        double wantEra, bits, rate, steps, width;
    } const cases[] = {
        {0, 0, 0.667, 0.55, 1, 0},
        {1, 1, 0, 0, 0.2, 0.75},
        {0.5, 0.5, 0.5 * 0.667, 0.5 * 0.55, 1 - 0.4, 0.375},
        {1.5, 1, 0, 0, 0.2, 0.75},
        {-2, 0, 0.667, 0.55, 1, 0},
    };
    for (const auto& c : cases) {
        SlotChip chip;
        chip.setEra(c.era);
        EXPECT_EQ(chip.era, c.wantEra) << c.era;
        EXPECT_NEAR(chip.bits, c.bits, 1e-15) << c.era;
        EXPECT_NEAR(chip.rate, c.rate, 1e-15) << c.era;
        EXPECT_NEAR(chip.steps, c.steps, 1e-15) << c.era;
        EXPECT_NEAR(chip.width, c.width, 1e-15) << c.era;
    }
    // A value that is not finite changes nothing.
    for (const double bad : {kNaN, kInf, -kInf}) {
        // The expected values are SlotChip's defaults, which do not match the formula at era 0.5
        // (bits would be 0.3335), so they show that nothing was written.
        SlotChip chip;
        chip.setEra(bad);
        EXPECT_EQ(chip.era, 0.5);
        EXPECT_EQ(chip.bits, 0.33);
        EXPECT_EQ(chip.rate, 0.3);
        EXPECT_EQ(chip.steps, 0.6);
        EXPECT_EQ(chip.width, 0.6);
    }
}
