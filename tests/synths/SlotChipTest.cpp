// CHIP MODE of the slot host: the arpeggiator, the delayed vibrato and the
// crush / stepped volume / width stage, played through a recording engine.

#include "synths/SlotSynth.h"

#include "synths/SlotTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace tv8::synths;
using tv8test::ev;
using tv8test::RecordingEngine;

namespace {

constexpr double kRate = 48000.0;
constexpr int Q = SlotSynth::kQuantum;

SlotChip chipWith(int arp, double speed = 0.0, double vibrato = 0.0)
{
    SlotChip c;
    c.on = true;
    c.arp = arp;
    c.speed = speed;  // 0: 8 steps per second, 6000 frames at 48 kHz
    c.vibrato = vibrato;
    c.bits = 0.0;
    c.rate = 0.0;
    c.steps = 0.0;
    c.width = 0.5;
    return c;
}

struct Rig {
    SlotSynth host{kRate};
    RecordingEngine& rec = tv8test::installRecorder(host);
    long q = 0;
    std::vector<float> l, r;

    void post(int type, int note, double value = 1.0, double frame = -1.0)
    {
        host.post(ev(type, note, value, frame < 0 ? 0.0 : frame / kRate));
    }
    void run(long frames)
    {
        for (long end = q + frames / Q; q < end; ++q) {
            float a[Q], b[Q];
            tv8test::renderQuantum(host, q, a, b);
            l.insert(l.end(), a, a + Q);
            r.insert(r.end(), b, b + Q);
        }
    }
    // Renders on until `frame` has been rendered.
    void runTo(long frame)
    {
        while (q * Q <= frame) run(Q);
    }
    std::vector<int> ons() const
    {
        std::vector<int> n;
        for (const auto& c : rec.of(RecordingEngine::On)) n.push_back(c.a);
        return n;
    }
};

} // namespace

TEST(SlotChip, ArpeggioOrders)
{
    struct Case {
        int mode;
        std::vector<int> pressed;
        int steps;
        std::vector<int> want;
    } cases[] = {
        {1, {60, 64, 67}, 7, {60, 64, 67, 60, 64, 67, 60}},
        {2, {60, 64, 67}, 7, {60, 67, 64, 60, 67, 64, 60}},
        {3, {60, 64, 67}, 7, {60, 64, 67, 64, 60, 64, 67}},
        {3, {60, 67}, 5, {60, 67, 60, 67, 60}},
        // Starting on a later key: the first key's place in its one-note list
        // is 0, so the next step lands on the sounding note again and sends
        // nothing before the walk goes on.
        {1, {64, 60, 67}, 6, {64, 67, 60, 64, 67}},
        {2, {67, 64, 60}, 6, {67, 64, 60, 67, 64}},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.host.setChip(chipWith(c.mode));
        for (int n : c.pressed) rig.post(SynthEvent::NoteOn, n, 0.5);
        rig.runTo((c.steps - 1) * 6000);
        EXPECT_EQ(rig.ons(), c.want) << "mode " << c.mode << " first key " << c.pressed[0];
        // One attack per step on the 6000-frame grid, each after the previous note's release.
        int sounding = -1;
        for (const auto& call : rig.rec.calls) {
            if (call.kind == RecordingEngine::On) {
                EXPECT_EQ(sounding, -1) << "overlapping notes";
                EXPECT_EQ(call.b, 64);
                EXPECT_EQ(call.frame % 6000, 0) << call.frame;
                sounding = call.a;
            } else if (call.kind == RecordingEngine::Off) {
                EXPECT_EQ(call.a, sounding);
                sounding = -1;
            }
        }
    }
}

TEST(SlotChip, HeldListIgnoresRepeatsAndA17thKey)
{
    Rig rig;
    rig.host.setChip(chipWith(1, 1.0)); // 60 steps per second: 800 frames
    for (int n = 40; n < 57; ++n) rig.post(SynthEvent::NoteOn, n);  // 17 keys
    rig.post(SynthEvent::NoteOn, 45);                              // again
    rig.run(800 * 40);
    EXPECT_EQ(rig.host.heldCount, 16);
    const auto ons = rig.ons();
    EXPECT_EQ(std::count(ons.begin(), ons.end(), 56), 0);
    EXPECT_EQ(ons[0], 40);
    EXPECT_EQ(ons[15], 55);
    EXPECT_EQ(ons[16], 40);
}

TEST(SlotChip, ReleasingHeldKeys)
{
    Rig rig;
    rig.host.setChip(chipWith(1));
    for (int n : {60, 64, 67}) rig.post(SynthEvent::NoteOn, n);
    rig.runTo(6000);  // 64 sounds from frame 6000
    ASSERT_EQ(rig.host.sounding, 64);
    // Releasing the sounding key keeps it until the next step picks another.
    rig.post(SynthEvent::NoteOff, 64, 0.0, rig.q * Q + 10.5);
    rig.runTo(12000);
    const auto offs = rig.rec.of(RecordingEngine::Off);
    ASSERT_EQ(offs.size(), 2u);
    EXPECT_EQ(offs[1].a, 64);
    EXPECT_EQ(offs[1].frame, 12000);
    EXPECT_EQ(rig.ons().back(), 60);
    // A key the arpeggiator does not hold passes straight through.
    rig.post(SynthEvent::NoteOff, 50, 0.0);
    // Releasing the last held keys stops the sound at once.
    rig.post(SynthEvent::NoteOff, 67, 0.0, rig.q * Q + 3.5);
    rig.post(SynthEvent::NoteOff, 60, 0.0, rig.q * Q + 20.5);
    const long at = rig.q * Q;
    rig.run(Q);
    const auto all = rig.rec.of(RecordingEngine::Off);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[2].a, 50);
    EXPECT_EQ(all[3].a, 60);
    EXPECT_EQ(all[3].frame, at + 20);
    EXPECT_EQ(rig.host.sounding, -1);
}

TEST(SlotChip, TurningTheArpeggiatorOffReleasesItsNoteAndForgetsKeys)
{
    Rig rig;
    rig.host.setChip(chipWith(2));
    for (int n : {60, 64, 67}) rig.post(SynthEvent::NoteOn, n);
    rig.run(3 * Q);
    rig.host.setChip(chipWith(0));
    rig.run(Q);
    const auto offs = rig.rec.of(RecordingEngine::Off);
    ASSERT_EQ(offs.size(), 1u);
    EXPECT_EQ(offs[0].a, 60);
    EXPECT_EQ(offs[0].frame, 3 * Q);
    EXPECT_EQ(rig.host.heldCount, 0);
    // Keys now go straight to the engine.
    rig.post(SynthEvent::NoteOn, 70);
    rig.run(Q);
    EXPECT_EQ(rig.ons().back(), 70);
    EXPECT_EQ(rig.rec.of(RecordingEngine::On).size(), 2u);
}

TEST(SlotChip, VibratoStartsAQuarterSecondAfterTheNote)
{
    Rig rig;
    rig.host.setChip(chipWith(0, 0.6, 1.0));
    rig.post(SynthEvent::NoteOn, 60);
    rig.run(48000);
    const auto bends = rig.rec.of(RecordingEngine::Bend);
    ASSERT_FALSE(bends.empty());
    // Control ticks every 800 frames; the first one past 0.25 s moves the
    // phase to 0.1: 0.3 x (4 x 0.1 - 1) below the centre.
    EXPECT_EQ(bends[0].frame, 12800);
    EXPECT_EQ(bends[0].a, slotBendValue(-0.18));
    int lo = 16383, hi = 0;
    for (const auto& b : bends) {
        EXPECT_EQ(b.frame % 800, 0);
        lo = std::min(lo, b.a), hi = std::max(hi, b.a);
    }
    EXPECT_EQ(lo, 5735);
    EXPECT_EQ(hi, 10649);

    // A new note restarts the delay: the bend returns to the centre at the
    // next tick and stays there for another quarter second.
    const long noteAt = rig.q * Q;
    rig.post(SynthEvent::NoteOn, 62);
    rig.run(16000);
    std::vector<RecordingEngine::Call> after;
    for (const auto& b : rig.rec.of(RecordingEngine::Bend))
        if (b.frame >= noteAt) after.push_back(b);
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(after[0].a, 8192);
    EXPECT_GT(after[1].frame, noteAt + 12000);

    // Turning CHIP MODE off puts back the slot's own bend.
    rig.post(SynthEvent::PitchBend, 0, 0.5);
    rig.run(Q);
    rig.host.setChip(SlotChip{});
    rig.run(Q);
    EXPECT_EQ(rig.rec.calls.back().kind, RecordingEngine::Bend);
    EXPECT_EQ(rig.rec.calls.back().a, 12288);
    EXPECT_FALSE(rig.host.postActive);
}

TEST(SlotChip, BitsAndRateCrush)
{
    struct Case {
        double bits, rate;
        double step;      // quantisation step of the output
        int hold;         // frames each input sample is held
    } cases[] = {
        {0.0, 0.0, 1.0 / 32768, 1},
        {1.0, 0.0, 1.0 / 8, 1},
        {0.5, 0.0, 1.0 / 512, 1},
        {0.0, 1.0, 1.0 / 32768, 12},
    };
    for (const Case& c : cases) {
        Rig rig;
        SlotChip chip = chipWith(0);
        chip.bits = c.bits;
        chip.rate = c.rate;
        rig.host.setChip(chip);
        rig.rec.source = [](long f, float& l, float& r) {
            l = static_cast<float>(1e-4 * f - 0.3);  // a new value every frame
            r = static_cast<float>(0.7 * std::cos(0.0013 * f));
        };
        rig.run(48 * Q);
        for (std::size_t i = 0; i < rig.l.size(); ++i) {
            const double kl = rig.l[i] / c.step, kr = rig.r[i] / c.step;
            ASSERT_EQ(kl, std::round(kl)) << c.bits << " frame " << i;
            ASSERT_EQ(kr, std::round(kr)) << c.bits << " frame " << i;
        }
        // Each output is the crushed value of an input sample no older than
        // the hold, and a new sample is taken every `hold` frames or so.
        int runs = 0;
        std::size_t runStart = 0;
        for (std::size_t i = 0; i < rig.l.size(); ++i) {
            bool found = false;
            for (std::size_t back = 0; back <= i && back < static_cast<std::size_t>(c.hold) + 1 && !found; ++back) {
                const double in = static_cast<float>(1e-4 * static_cast<double>(i - back) - 0.3);
                found = rig.l[i] == static_cast<float>(std::round(in / c.step) * c.step);
            }
            ASSERT_TRUE(found) << "bits " << c.bits << " rate " << c.rate << " frame " << i;
            if (c.hold > 1 && i > 0 && rig.l[i] != rig.l[i - 1]) {
                if (runs > 0) {
                    EXPECT_NEAR(double(i - runStart), c.hold, 1.0) << "frame " << i;
                }
                ++runs;
                runStart = i;
            }
        }
        if (c.hold > 1) {
            EXPECT_NEAR(double(rig.l.size()) / runs, c.hold, 0.05 * c.hold);
        }
    }
}

TEST(SlotChip, SteppedVolumeMovesInThreeDecibelSteps)
{
    // A steady level is moved to the nearest whole 3 dB step (0.3 = -10.5 dB
    // goes to -9 dB, 0.05 = -26 dB to -27 dB); steps s blends from the input
    // towards that level.
    struct Case { float in; double stepDb; } cases[] = {{0.3f, -9.0}, {0.05f, -27.0}, {-0.7f, -3.0}};
    for (const Case& c : cases) {
        for (double s : {0.0, 0.5, 1.0}) {
            Rig rig;
            SlotChip chip = chipWith(0);
            chip.steps = s;
            rig.host.setChip(chip);
            rig.rec.source = [&c](long, float& l, float& r) { l = r = c.in; };
            rig.run(4 * Q);
            const double in = std::round(c.in * 32768.0) / 32768.0;
            const double level = std::copysign(std::pow(10.0, c.stepDb / 20.0), c.in);
            for (float x : rig.l) ASSERT_NEAR(x, in + s * (level - in), 1e-6) << c.in << " s " << s;
        }
    }
}

TEST(SlotChip, StereoWidth)
{
    struct Case { double width; float l, r; } cases[] = {
        {0.0, 0.3f, 0.3f}, {0.5, 0.5f, 0.1f}, {1.0, 0.7f, -0.1f}, {3.0, 0.7f, -0.1f},
    };
    for (const Case& c : cases) {
        Rig rig;
        SlotChip chip = chipWith(0);
        chip.width = c.width;
        rig.host.setChip(chip);
        rig.rec.source = [](long, float& l, float& r) { l = 0.5f, r = 0.1f; };
        rig.run(Q);
        EXPECT_NEAR(rig.l[64], c.l, 1e-4) << c.width;
        EXPECT_NEAR(rig.r[64], c.r, 1e-4) << c.width;
    }
}

TEST(SlotChip, OutputGuardLeavesNoTraceInTheChipStage)
{
    // Bad samples from the engine must not live on in the stepped-volume
    // envelope or the held sample: once the guard's silent quantum is out, a
    // steady input sounds at its stepped level again.
    const float bads[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1000.0f};
    for (float bad : bads) {
        Rig rig;
        SlotChip chip = chipWith(0);
        chip.steps = 0.6;
        chip.rate = 0.5;  // a new held sample every 3 or 4 frames
        rig.host.setChip(chip);
        rig.rec.source = [bad](long f, float& l, float& r) { l = r = f >= 4 * Q + 100 && f < 4 * Q + 108 ? bad : 0.3f; };
        rig.run(12 * Q);
        const double in = std::round(0.3f * 32768.0) / 32768.0;
        const double want = in + 0.6 * (std::pow(10.0, -9.0 / 20.0) - in);
        for (int i = 0; i < 12 * Q; ++i) {
            if (i / Q == 4) {
                ASSERT_EQ(rig.l[i], 0.0f) << bad << " frame " << i;
            } else {
                ASSERT_NEAR(rig.l[i], want, 1e-6) << bad << " frame " << i;
            }
        }
    }
}
