#include "audio/DrumChip.h"
#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using tv8::drumchip::HitParams;
using tv8::drumchip::Processor;

namespace {

constexpr double kRate = 48000.0;

Processor::Event hitAt(double time, std::uint8_t type, double pitch = 100, double decay = 1)
{
    Processor::Event e;
    e.kind = Processor::Event::Hit;
    e.time = time;
    e.params.type = type;
    e.params.pitch = pitch;
    e.params.decay = decay;
    return e;
}

Processor::Event kindAt(std::uint8_t kind, double time)
{
    Processor::Event e;
    e.kind = kind;
    e.time = time;
    return e;
}

std::vector<float> render(Processor& p, int quanta, int firstQuantum = 0, double rate = kRate)
{
    std::vector<float> out(static_cast<std::size_t>(quanta) * 128, 0.0f);
    for (int q = 0; q < quanta; ++q)
        p.process(out.data() + q * 128, 128, (firstQuantum + q) * 128 / rate);
    return out;
}

} // namespace

// Single hits of five voice types agree with an independent render (16-bit
// steps, every sample held).
TEST(DrumChip, SingleHitsMatchIndependentRender)
{
    std::ifstream in(std::string(TV8_TEST_DATA_DIR) + "/drums/chip_reference.txt");
    ASSERT_TRUE(in.good());
    std::string line;
    int cases = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream ss(line);
        double type, pitch, tone, decay, gain;
        ss >> type >> pitch >> tone >> decay >> gain;
        std::vector<double> expected;
        for (double x; ss >> x;)
            expected.push_back(x);
        ASSERT_EQ(expected.size(), 2048u);

        Processor p(kRate);
        Processor::Event e = hitAt(0.0, static_cast<std::uint8_t>(type), pitch, decay);
        e.params.tone = tone;
        e.params.gain = gain;
        p.post(e);
        const std::vector<float> got = render(p, 16);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            // The fixture holds floats printed to 9 digits: read them back as floats.
            const double exact = static_cast<float>(expected[i]);
            const float want = static_cast<float>(std::round(exact * 32768) / 32768);
            ASSERT_EQ(got[i], want) << "type " << type << " sample " << i;
        }
        ++cases;
    }
    EXPECT_EQ(cases, 5);
}

// The bass voice: 364 Hz (52 x 7) at the hit, falling towards 52 Hz with a
// 35 ms constant; pitch and volume change only on the 240 Hz frame clock, the
// volume in fifteenths, and the voice ends after 0.28 s.
TEST(DrumChip, FrameClockDrivesPitchAndVolume)
{
    Processor p(kRate);
    p.post(hitAt(0.0, 0, 52));
    std::vector<float> out(1, 0.0f);
    std::vector<int> changes;
    double lastFrequency = -1;
    double lastVolume = -1;
    int ended = -1;
    for (int i = 0; i < 14400; ++i) {
        p.process(out.data(), 1, i / kRate);
        const Processor::Voice& v = p.currentVoice();
        if (i == 0) {
            EXPECT_DOUBLE_EQ(v.frequency, 364.0);
        }
        if (!v.active) {
            ended = i;
            break;
        }
        if (v.frequency != lastFrequency || v.volume != lastVolume) {
            changes.push_back(i);
            lastFrequency = v.frequency;
            lastVolume = v.volume;
        }
        const double steps = v.volume * 15;
        ASSERT_EQ(steps, std::round(steps));
    }
    ASSERT_GT(changes.size(), 60u);
    for (int c : changes)
        ASSERT_EQ(c % 200, 0) << c;
    // The frame at age 0.28 + 1/240 is the first past the length.
    EXPECT_EQ(ended, 13600);
}

// Long mode taps bits 0 and 1 (period 32767); short mode bits 0 and 6
// (period 93 from a register of 1). One shift per sample when the noise clock
// equals the sample rate.
TEST(DrumChip, NoiseRegisterPeriods)
{
    struct Case {
        std::uint8_t type;
        double decay;
        int period;
    };
    for (const Case c : {Case{5, 1.0, 93}, Case{7, 2.0, 32767}}) {
        const double rate = c.type == 5 ? 22000.0 : 16000.0; // the type's noise clock
        Processor p(rate);
        p.holdRate = rate;
        Processor::Event e = hitAt(0.0, c.type, 100, c.decay);
        p.post(e);
        std::vector<std::uint16_t> regs;
        std::vector<float> out(1);
        for (int i = 0; i < c.period + 10; ++i) {
            p.process(out.data(), 1, i / rate);
            ASSERT_TRUE(p.currentVoice().active);
            regs.push_back(p.currentVoice().shiftRegister);
            ASSERT_NE(regs.back(), 0);
        }
        EXPECT_EQ(regs[0], 0x4000);
        for (int i = 1; i < c.period; ++i)
            ASSERT_NE(regs[static_cast<std::size_t>(i)], regs[0]) << int(c.type) << " at " << i;
        for (int i = 0; i < 10; ++i)
            ASSERT_EQ(regs[static_cast<std::size_t>(i + c.period)], regs[static_cast<std::size_t>(i)]);
    }
}

// 4 bits quantise to eighths; a 4000 Hz hold at 48 kHz captures at the first
// sample and then every 12 samples (the first hold is 11 samples long, since
// the hold phase starts full). Rates at or above the sample rate pass every sample.
TEST(DrumChip, BitDepthAndHoldRate)
{
    Processor p(kRate);
    p.bitDepth = 4.0;
    p.holdRate = 4000.0;
    p.post(hitAt(0.0, 7)); // crash: dense noise
    const std::vector<float> out = render(p, 8);
    int distinct = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        ASSERT_EQ(out[i] * 8, std::round(out[i] * 8)) << i;
        if (i > 0 && i % 12 != 11)
            ASSERT_EQ(out[i], out[i - 1]) << i;
        else if (i > 0 && out[i] != out[i - 1])
            ++distinct;
    }
    EXPECT_GT(distinct, 15);

    Processor full(kRate), faster(kRate);
    full.holdRate = kRate;
    faster.holdRate = 4 * kRate;
    full.post(hitAt(0.0, 7));
    faster.post(hitAt(0.0, 7));
    const std::vector<float> a = render(full, 4);
    EXPECT_EQ(a, render(faster, 4));
    int changes = 0;
    for (std::size_t i = 1; i < a.size(); ++i)
        changes += a[i] != a[i - 1];
    EXPECT_GT(changes, 30);
}

// Hits cross the ring in time order whatever the posting order; a second hit
// within one frame restarts the voice at its own sample; a choke fades the
// voice over 5 ms (240 samples); a panic silences at once.
TEST(DrumChip, EventsInTimeOrderChokeAndPanic)
{
    Processor single(kRate);
    single.holdRate = kRate;
    single.post(hitAt(0.0, 2, 150));
    const std::vector<float> base = render(single, 4);

    Processor p(kRate);
    p.holdRate = kRate;
    p.post(hitAt(90 / kRate, 2, 150));
    p.post(hitAt(10 / kRate, 0, 60));
    const std::vector<float> got = render(p, 4);
    EXPECT_EQ(got[0], 0.0f);
    EXPECT_NE(got[50], 0.0f);
    for (int i = 90; i < 512; ++i)
        ASSERT_EQ(got[static_cast<std::size_t>(i)], base[static_cast<std::size_t>(i - 90)]) << i;

    p.post(kindAt(Processor::Event::Choke, 600 / kRate));
    render(p, 2, 4);
    EXPECT_TRUE(p.currentVoice().releasing);
    EXPECT_TRUE(p.currentVoice().active);
    EXPECT_NEAR(p.currentVoice().releaseLevel, 1 - 168 / 240.0, 1e-9);
    render(p, 1, 6);
    EXPECT_FALSE(p.currentVoice().active);

    p.post(hitAt(0.0, 7));
    p.post(hitAt(10.0, 7));
    render(p, 1, 7);
    EXPECT_TRUE(p.currentVoice().active);
    EXPECT_EQ(p.pendingCount(), 1);
    p.post(kindAt(Processor::Event::Panic, 0.0));
    const std::vector<float> after = render(p, 1, 8);
    EXPECT_FALSE(p.currentVoice().active);
    EXPECT_EQ(p.pendingCount(), 0);
    for (float x : after)
        ASSERT_EQ(x, 0.0f);
}

// An idle processor with nothing held leaves its output untouched.
TEST(DrumChip, IdleProcessorDoesNotTouchOutput)
{
    Processor p(kRate);
    std::vector<float> out(128, 0.5f);
    p.process(out.data(), 128, 0.0);
    for (float x : out)
        ASSERT_EQ(x, 0.5f);
}

// Posting from another thread while rendering: nothing is lost below the ring
// size and rendering allocates nothing.
TEST(DrumChip, ConcurrentPostingWhileRendering)
{
    Processor p(kRate);
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (int k = 0; k < 3000; ++k) {
            while (!p.post(hitAt(k * 0.0004, static_cast<std::uint8_t>(k % 9), 80 + k % 40)))
                std::this_thread::yield();
            if (k % 100 == 0)
                p.bitDepth = 4 + (k % 12);
        }
        done = true;
    });
    std::vector<float> out(128);
    int q = 0;
    tv8test::startCountingAllocations();
    while (!done || q < 12000) {
        p.process(out.data(), 128, q * 128 / kRate);
        ++q;
    }
    const std::size_t allocations = tv8test::stopCountingAllocations();
    producer.join();
    EXPECT_EQ(allocations, 0u);
}
