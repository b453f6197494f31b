#include "synths/vudid/VudidSynth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using vudid::Synth;

namespace {

// Which voice index holds each key, in voice order (-1 for idle voices).
std::vector<int> keysByVoice(const Synth& s)
{
    std::vector<int> keys;
    for (const Synth::Voice& v : s.voices)
        keys.push_back(v.stage == 0 ? -1 : v.key);
    return keys;
}

void render(Synth& s, int frames)
{
    std::vector<float> l(frames), r(frames);
    s.process(l.data(), r.data(), frames);
}

// Sets VUDID_CAL for the scope and restores what was there before.
class ScopedCal {
public:
    explicit ScopedCal(const char* value)
    {
        if (const char* old = std::getenv("VUDID_CAL"))
            saved = old;
        setenv("VUDID_CAL", value, 1);
    }
    ~ScopedCal()
    {
        if (saved)
            setenv("VUDID_CAL", saved->c_str(), 1);
        else
            unsetenv("VUDID_CAL");
    }

private:
    std::optional<std::string> saved;
};

} // namespace

TEST(VudidCore, StartValues)
{
    const Synth s(48000.0);
    const std::pair<int, double> nonZero[] = {
        {0, 0.415696025}, {1, 0.5},  {3, 0.473684192}, {8, 0.5},  {9, 1},  {14, 1},
        {25, 0.404869556}, {26, 0.3}, {27, 0.3}, {28, 0.3}, {37, 1}, {38, 0.0144777624},
        {45, 0.66625905}, {64, 0.166666672}};
    int seen = 0;
    for (int n = 0; n < 128; ++n) {
        double want = 0.0;
        for (const auto& [k, v] : nonZero)
            if (k == n)
                want = v, ++seen;
        EXPECT_EQ(s.params[n], want) << n;
    }
    EXPECT_EQ(seen, 14);
    EXPECT_EQ(s.ext[0], 0.0);
    EXPECT_EQ(s.ext[1], 0.5);
    EXPECT_EQ(s.ext[2], 0.5);
    EXPECT_EQ(s.ext[3], 0.0);
    for (int k = 0; k < 6; ++k)
        EXPECT_DOUBLE_EQ(s.voices[k].phase, k / 6.0);
}

TEST(VudidCore, SetParamClampsAndRoutes)
{
    Synth s(48000.0);
    s.setParam(7, 1.5);
    s.setParam(12, -0.2);
    s.setParam(10001, 0.9);
    s.setParam(10003, 2.0);
    s.setParam(128, 0.7);  // ignored
    s.setParam(9999, 0.7); // ignored
    s.setParam(10004, 0.7);
    s.setParam(-1, 0.7);
    EXPECT_EQ(s.params[7], 1.0);
    EXPECT_EQ(s.params[12], 0.0);
    EXPECT_EQ(s.ext[1], 0.9);
    EXPECT_EQ(s.ext[3], 1.0);
    EXPECT_EQ(s.params[127], 0.0);
}

TEST(VudidCore, IdleVoicesFirstThenStealOldest)
{
    Synth s(48000.0);
    for (int n = 60; n < 66; ++n)
        s.noteOn(n, 100);
    EXPECT_EQ(keysByVoice(s), (std::vector<int>{60, 61, 62, 63, 64, 65}));

    // A releasing voice is busy: the seventh note steals the oldest (60),
    // even though 62 is releasing.
    s.noteOff(62);
    s.noteOn(70, 100);
    EXPECT_EQ(keysByVoice(s), (std::vector<int>{70, 61, 62, 63, 64, 65}));
    EXPECT_EQ(s.voices[2].stage, 4);

    // Playing 62 again retakes its releasing voice instead of stealing.
    s.noteOn(62, 100);
    EXPECT_EQ(keysByVoice(s), (std::vector<int>{70, 61, 62, 63, 64, 65}));
    EXPECT_EQ(s.voices[2].stage, 1);
    EXPECT_TRUE(s.voices[2].gate);

    // Once voices fall idle, the idle one started longest ago is taken first.
    Synth t(48000.0);
    t.noteOn(40, 1);
    t.noteOn(41, 1);
    t.noteOn(42, 1);
    t.controlChange(120, 0);
    // Voices 3..5 have never been started (order 0): they come first, lowest
    // index on a tie, then voice 0, the idle one started longest ago.
    for (int n = 50; n < 54; ++n)
        t.noteOn(n, 1);
    EXPECT_EQ(keysByVoice(t), (std::vector<int>{53, -1, -1, 50, 51, 52}));

    // Released voices are idle again and taken in the order they were started.
    Synth u(48000.0);
    u.noteOn(60, 1);
    u.noteOff(60);
    render(u, 4800); // the short default release ends
    ASSERT_EQ(u.voices[0].stage, 0);
    u.noteOn(61, 1);
    EXPECT_EQ(keysByVoice(u), (std::vector<int>{-1, 61, -1, -1, -1, -1}));
}

TEST(VudidCore, UnisonTakesTwoVoices)
{
    Synth s(48000.0);
    s.setParam(2, 1.0);
    s.noteOn(60, 100);
    s.noteOn(64, 100);
    s.noteOn(67, 100);
    EXPECT_EQ(keysByVoice(s), (std::vector<int>{60, 60, 64, 64, 67, 67}));
    EXPECT_EQ(s.voices[0].unisonSide, -1);
    EXPECT_EQ(s.voices[1].unisonSide, 1);

    s.noteOn(72, 100); // steals the two oldest, one after the other
    EXPECT_EQ(keysByVoice(s), (std::vector<int>{72, 72, 64, 64, 67, 67}));
    EXPECT_EQ(s.voices[0].unisonSide, -1);
    EXPECT_EQ(s.voices[1].unisonSide, 1);

    // Retrigger restarts both voices of the key with new orders.
    const uint64_t before = s.voices[2].order;
    s.noteOn(64, 100);
    EXPECT_GT(s.voices[2].order, before);
    EXPECT_GT(s.voices[3].order, s.voices[2].order);
    EXPECT_EQ(keysByVoice(s), (std::vector<int>{72, 72, 64, 64, 67, 67}));
}

TEST(VudidCore, TranspositionAndVelocityZero)
{
    Synth s(48000.0);
    s.setParam(10003, 1.0);
    s.setParam(10002, 1.0); // +12
    s.noteOn(120, 100);
    EXPECT_EQ(s.voices[0].key, 120);
    EXPECT_EQ(s.voices[0].note, 127);
    s.setParam(10002, 0.0); // -12
    s.noteOn(5, 100);
    EXPECT_EQ(s.voices[1].note, 0);

    s.noteOn(120, 0); // acts as note off
    EXPECT_EQ(s.voices[0].stage, 4);
}

TEST(VudidCore, HoldPedalAndControllers)
{
    Synth s(48000.0);
    s.setParam(70, 1.0);
    s.noteOn(60, 100);
    s.noteOff(60);
    EXPECT_TRUE(s.voices[0].sustained);
    EXPECT_EQ(s.voices[0].stage, 1);

    // Hold off with the pedal down keeps it; pedal up then releases it.
    s.controlChange(64, 64);
    s.setParam(70, 0.0);
    EXPECT_TRUE(s.voices[0].sustained);
    s.controlChange(64, 63);
    EXPECT_FALSE(s.voices[0].sustained);
    EXPECT_EQ(s.voices[0].stage, 4);

    // Hold alone: switching it off releases.
    s.setParam(70, 0.6);
    s.noteOn(62, 100);
    s.noteOff(62);
    s.setParam(70, 0.55); // still on
    EXPECT_TRUE(s.voices[1].sustained);
    s.setParam(70, 0.2);
    EXPECT_EQ(s.voices[1].stage, 4);

    // Pedal up while hold is on releases nothing.
    s.controlChange(64, 127);
    s.setParam(70, 1.0);
    s.noteOn(64, 100);
    s.noteOff(64);
    s.controlChange(64, 0);
    EXPECT_TRUE(s.voices[2].sustained);

    // 123 releases every held or sounding voice; 120 silences at once.
    s.noteOn(65, 100);
    render(s, 64);
    s.controlChange(123, 0);
    for (const Synth::Voice& v : s.voices) {
        EXPECT_FALSE(v.gate);
        EXPECT_FALSE(v.sustained);
    }
    EXPECT_EQ(s.voices[3].stage, 4);
    EXPECT_GT(s.voices[3].releaseFrom, 0.0);
    s.controlChange(120, 0);
    for (const Synth::Voice& v : s.voices) {
        EXPECT_EQ(v.stage, 0);
        EXPECT_EQ(v.env, 0.0);
        EXPECT_EQ(v.vca, 0.0);
    }
    s.controlChange(7, 100); // ignored
}

TEST(VudidCore, ProgramsAndNames)
{
    const char* names[] = {"bass", "lead", "pad", "brass", "strings"};
    for (int p = 0; p < 5; ++p)
        EXPECT_STREQ(Synth::presetName(p), names[p]);
    EXPECT_STREQ(Synth::presetName(5), "");
    EXPECT_STREQ(Synth::presetName(-1), "");

    Synth s(48000.0);
    s.setParam(2, 1.0);
    s.setParam(22, 1.0);
    s.setParam(10003, 1.0);
    s.setParam(26, 0.9);
    const std::string before = s.saveState();
    EXPECT_FALSE(s.programChange(5));
    EXPECT_EQ(s.saveState(), before);

    EXPECT_TRUE(s.programChange(2)); // "pad"
    EXPECT_EQ(s.params[7], 0.3);
    EXPECT_EQ(s.params[20], 0.2);
    EXPECT_EQ(s.params[35], 0.7);
    EXPECT_EQ(s.params[38], 0.75);
    EXPECT_EQ(s.params[45], 0.35);
    EXPECT_EQ(s.params[55], 0.666666667);
    EXPECT_EQ(s.params[64], 0.166666667);
    EXPECT_EQ(s.params[2], 0.0);
    EXPECT_EQ(s.params[22], 0.0);
    EXPECT_EQ(s.params[26], 0.3);
    EXPECT_EQ(s.ext[3], 0.0);

    EXPECT_TRUE(s.programChange(0)); // "bass" keeps parameter 11 at 1
    EXPECT_EQ(s.params[11], 1.0);
    EXPECT_EQ(s.params[12], 0.8);
    EXPECT_EQ(s.params[9], 0.0);
    EXPECT_EQ(s.params[45], 0.66625905);
}

TEST(VudidCore, StateTextRoundTrips)
{
    Synth a(48000.0);
    a.programChange(1);
    a.setParam(10001, 1.0);
    a.setParam(3, 0.1 + 0.2); // needs all 17 digits
    a.setParam(99, 0.5);      // not saved
    const std::string text = a.saveState();
    EXPECT_EQ(text.rfind("VUDID-STATE 1\n0 0.41569602500000002\n1 0.5\n", 0), 0u) << text;

    Synth b(44100.0);
    ASSERT_TRUE(b.loadState(text));
    EXPECT_EQ(b.saveState(), text);
    EXPECT_EQ(b.params[3], 0.1 + 0.2);
    EXPECT_EQ(b.params[99], 0.0);

    std::vector<std::pair<int, double>> pairs;
    ASSERT_TRUE(Synth::parseState(text, pairs));
    ASSERT_EQ(pairs.size(), 40u);
    for (size_t i = 0; i < 40; ++i)
        EXPECT_EQ(pairs[i].first, vudid::kStateIds[i]);
    EXPECT_EQ(Synth::stateIds().size(), 40u);
    EXPECT_EQ(Synth::formatState({{5, 0.25}, {10001, 1}}), "VUDID-STATE 1\n5 0.25\n10001 1\n");
}

TEST(VudidCore, StateTextParsing)
{
    struct Case {
        const char* text;
        bool ok;
        std::vector<std::pair<int, double>> pairs;
    };
    const Case cases[] = {
        {"VUDID-STATE 1\n", true, {}},
        {"VUDID-STATE 1", true, {}},
        {"VUDID-STATE 10\n14 0.5\n", true, {{14, 0.5}}},
        {"VUDID-STATE 1 # saved\n\n# comment\n15 0.25 trailing\n  16\t1\n", true, {{15, 0.25}, {16, 1}}},
        {"VUDID-STATE 1\n99 0.5\n14 0.5\n", true, {{14, 0.5}}}, // 99 not saved: skipped
        {"VUDID-STATE 1\n14 7\n", true, {{14, 7}}},              // clamped later by setParam
        {"VUDID-STATE 2\n14 0.5\n", false, {}},
        {"vudid-state 1\n14 0.5\n", false, {}},
        {"VUDID-STATE\n", false, {}},
        {"", false, {}},
        {"VUDID-STATE 1\n14 0.5\n15 nan\n", false, {}},
        {"VUDID-STATE 1\n14 0.5\n15 inf\n", false, {}},
        {"VUDID-STATE 1\n14 0.5\n15\n", false, {}},
        {"VUDID-STATE 1\nfourteen 0.5\n", false, {}},
        {"VUDID-STATE 1\n14 x\n", false, {}},
    };
    for (const Case& k : cases) {
        std::vector<std::pair<int, double>> pairs = {{1, 1.0}};
        EXPECT_EQ(Synth::parseState(k.text, pairs), k.ok) << k.text;
        EXPECT_EQ(pairs, k.pairs) << k.text;
    }

    // A failed load changes nothing.
    Synth s(48000.0);
    const std::string before = s.saveState();
    EXPECT_FALSE(s.loadState("VUDID-STATE 1\n14 0.2\n15 nan\n"));
    EXPECT_EQ(s.saveState(), before);
    EXPECT_TRUE(s.loadState("VUDID-STATE 1\n14 7\n10002 0.25\n"));
    EXPECT_EQ(s.params[14], 1.0);
    EXPECT_EQ(s.ext[2], 0.25);
}

TEST(VudidCore, CalibrationFromEnvironment)
{
    {
        ScopedCal cal("outGain=2.5,bogus=3,noequals,mixKnee= 1.25x,f3Top=abc,VUDID_CAL=4,"
                      "inSat=0.5=0.6");
        const Synth s(48000.0);
        EXPECT_EQ(s.calib.outGain, 2.5);
        EXPECT_EQ(s.calib.mixKnee, 1.25);
        EXPECT_EQ(s.calib.f3Top, 0.0); // text without a number reads as 0
        EXPECT_EQ(s.calib.inSat, 0.5); // the first equals sign splits
        const vudid::Calib defaults;
        EXPECT_EQ(s.calib.mixDrive, defaults.mixDrive);
        EXPECT_EQ(s.calib.chorusWet, defaults.chorusWet);
        EXPECT_EQ(s.calib.cho3Hp, defaults.cho3Hp);
    }
    {
        // Only decimal numbers are read: hexadecimal stops at the "x", and
        // "nan" or "inf" do not begin with a number.
        ScopedCal cal("chorusWet=nan,chorusLp=inf,decScale=0x10,relScale=-2.5e-1,"
                      "vcaGateMs=+.5,outLp=1e,mixAsym=-.e3,cho3Hp=7.E+1");
        const Synth s(48000.0);
        EXPECT_EQ(s.calib.chorusWet, 0.0);
        EXPECT_EQ(s.calib.chorusLp, 0.0);
        EXPECT_EQ(s.calib.decScale, 0.0);
        EXPECT_EQ(s.calib.relScale, -0.25);
        EXPECT_EQ(s.calib.vcaGateMs, 0.5);
        EXPECT_EQ(s.calib.outLp, 1.0);
        EXPECT_EQ(s.calib.mixAsym, 0.0);
        EXPECT_EQ(s.calib.cho3Hp, 70.0);
    }
    {
        ScopedCal cal("");
        const Synth s(48000.0);
        EXPECT_EQ(s.calib.outGain, 1.03);
    }
    vudid::Calib c;
    EXPECT_TRUE(c.set("cho3Sign", -1));
    EXPECT_EQ(c.cho3Sign, -1.0);
    EXPECT_FALSE(c.set("CHO3SIGN", 2));
    EXPECT_FALSE(c.set("cho3Sign ", 2));
    EXPECT_EQ(c.cho3Sign, -1.0);
}

TEST(VudidCore, Curves)
{
    struct Case { const vudid::Curve* curve; double x; double y; };
    const Case cases[] = {
        {&vudid::kTuneCents, 69, -0.47},
        {&vudid::kTuneCents, 10, -3.66},
        {&vudid::kTuneCents, 200, -0.24},
        {&vudid::kVolDb, 0.25, -33.91},
        {&vudid::kHpf, 0.075, (96.5 + 189.6) / 2},
        {&vudid::kLfoHz, 0.05, std::sqrt(0.038 * 0.404)}, // log curve: geometric mean
        {&vudid::kAtk, 1.0, 2.3525},
        {&vudid::kRel, -1.0, 0.0011},
    };
    for (const Case& k : cases)
        EXPECT_NEAR((*k.curve)(k.x), k.y, 1e-12) << k.x;

    // setParam passes a NaN through its clamp; the curves must stay within
    // their points and the render must finish.
    const vudid::Curve* all[] = {&vudid::kAtk, &vudid::kDec, &vudid::kRel, &vudid::kLfoHz,
                                 &vudid::kLfoPP, &vudid::kLfoDel, &vudid::kLfoRise, &vudid::kHpf,
                                 &vudid::kResK, &vudid::kResComp, &vudid::kVolDb, &vudid::kTuneCents};
    for (const vudid::Curve* c : all)
        EXPECT_TRUE(std::isnan((*c)(std::nan(""))));
    Synth s(48000.0);
    for (int n : {45, 47, 35, 14, 0})
        s.setParam(n, std::nan(""));
    s.noteOn(60, 100);
    render(s, 64);
}

TEST(VudidCore, MixerLevels)
{
    // The sub level squares the setting first: at 0.95 the other grouping
    // rounds differently.
    Synth s(48000.0);
    s.setParam(12, 0.95);
    s.setParam(13, 0.5);
    render(s, 1);
    EXPECT_EQ(s.c.subLevel, 1.083 * (0.95 * 0.95));
    EXPECT_EQ(s.c.noiseLevel, 1.06 * std::pow(0.5, 1.94));
    EXPECT_EQ(s.c.bgLevel, 0.00516); // the default voice noise is the unit level
}
