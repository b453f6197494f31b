#include "audio/DrumFm.h"
#include "audio/Fdlibm.h"
#include "audio/GlibcTrig.h"
#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using tv8::drumfm::HitParams;
using tv8::drumfm::Processor;

namespace {

constexpr double kRate = 48000.0;

// A long, bright hit that stays active for the whole of a short test.
HitParams longHit(double freq = 200)
{
    HitParams p;
    p.freq = freq;
    p.index = 3;
    p.fmDec = 0.2;
    p.ampDec = 2;
    p.noise = 0.2;
    p.noiseDec = 2;
    return p;
}

Processor::Event hitAt(double time, const HitParams& p)
{
    Processor::Event e;
    e.kind = Processor::Event::Hit;
    e.timed = true;
    e.time = time;
    e.params = p;
    return e;
}

Processor::Event kindAt(std::uint8_t kind, double time)
{
    Processor::Event e;
    e.kind = kind;
    e.timed = true;
    e.time = time;
    return e;
}

// Renders quanta of 128 frames from time 0 into one vector.
std::vector<float> render(Processor& p, int quanta, int firstQuantum = 0)
{
    std::vector<float> out(static_cast<std::size_t>(quanta) * 128, 0.0f);
    for (int q = 0; q < quanta; ++q)
        p.process(out.data() + q * 128, 128, (firstQuantum + q) * 128 / kRate);
    return out;
}

double constantRandom() { return 0.25; }

} // namespace

// The independent render of single hits in tests/data/drums (one per
// algorithm, the last with crush and hand-clap bursts) agrees with the
// processor; the reference uses the host's libm, so small differences remain.
TEST(DrumFm, SingleHitsMatchIndependentRender)
{
    std::ifstream in(std::string(TV8_TEST_DATA_DIR) + "/drums/fm_reference.txt");
    ASSERT_TRUE(in.good());
    std::string line;
    int cases = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream ss(line);
        double v[22];
        for (double& x : v)
            ss >> x;
        HitParams p;
        p.algo = static_cast<int>(v[0]);
        p.freq = v[1];
        p.stackRatio = v[2];
        p.ratio = v[3];
        p.pEnv = v[4];
        p.pTime = v[5];
        p.index = v[6];
        p.fmDec = v[7];
        p.fb = v[8];
        p.warp = v[9];
        p.noise = v[10];
        p.noiseMode = static_cast<int>(v[11]);
        p.noiseCut = v[12];
        p.noiseQ = v[13];
        p.noiseDec = v[14];
        p.noiseGain = v[15];
        p.ampDec = v[16];
        p.drive = v[17];
        p.hpCut = v[18];
        p.bursts = v[19];
        p.burstGap = v[20];
        p.gain = v[21];
        std::vector<double> expected;
        for (double x; ss >> x;)
            expected.push_back(x);
        ASSERT_EQ(expected.size(), 2048u);

        Processor proc(kRate, [] { return 0.6180339887; });
        proc.post(hitAt(0.0, p));
        const std::vector<float> got = render(proc, 16);
        double peak = 0;
        for (double x : expected)
            peak = std::max(peak, std::fabs(x));
        ASSERT_GT(peak, 0.05);
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_NEAR(got[i], expected[i], 2e-5 * peak + 1e-7) << "algo " << p.algo << " sample " << i;
        ++cases;
    }
    EXPECT_EQ(cases, 4);
}

// An event's sample offset (time - start) x rate is rounded half up; the voice
// renders on across span boundaries exactly as if it had started at frame 0.
TEST(DrumFm, HitsStartOnTheirExactSample)
{
    Processor ref(kRate, constantRandom);
    ref.post(hitAt(0.0, longHit()));
    const std::vector<float> base = render(ref, 4);
    ASSERT_NE(base[1], 0.0f);

    struct Case {
        double frames; // hit time in frames from 0
        int start;     // expected first frame
    };
    const Case cases[] = {{37.5, 38}, {37.49, 37}, {127.5, 128}, {128.0, 128}, {200.0, 200}, {255.4, 255}};
    for (const Case& c : cases) {
        Processor p(kRate, constantRandom);
        p.post(hitAt(c.frames / kRate, longHit()));
        const std::vector<float> got = render(p, 4);
        for (int i = 0; i < c.start; ++i)
            ASSERT_EQ(got[static_cast<std::size_t>(i)], 0.0f) << c.frames << " at " << i;
        for (int i = c.start; i < 512; ++i)
            ASSERT_EQ(got[static_cast<std::size_t>(i)], base[static_cast<std::size_t>(i - c.start)])
                << c.frames << " at " << i;
    }

    // A hit whose time has passed starts at the first sample rendered.
    Processor late(kRate, constantRandom);
    std::vector<float> out(128, 0.0f);
    late.process(out.data(), 128, 0.0);
    late.post(hitAt(0.001, longHit()));
    std::vector<float> got(128, 0.0f);
    late.process(got.data(), 128, 256 / kRate);
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(got[static_cast<std::size_t>(i)], base[static_cast<std::size_t>(i)]);
}

// Events posted out of order are applied in time order; an untimed event is
// due at once.
TEST(DrumFm, PendingEventsApplyInTimeOrder)
{
    Processor p(kRate, constantRandom);
    p.post(hitAt(100 / kRate, longHit(300)));
    p.post(hitAt(50 / kRate, longHit(100)));
    Processor::Event now = hitAt(999.0, longHit(200));
    now.timed = false;
    p.post(now);
    std::vector<float> out(75, 0.0f);
    p.process(out.data(), 75, 0.0);
    // The untimed hit took voice 0 at frame 0, the 50-frame hit voice 1.
    EXPECT_EQ(p.voice(0).params.freq, 200);
    EXPECT_TRUE(p.voice(0).releasing);
    EXPECT_EQ(p.voice(1).params.freq, 100);
    EXPECT_FALSE(p.voice(2).active);
    EXPECT_EQ(p.pendingCount(), 1);
}

// Processors that share one generator draw in the order they process. Planned
// in that order, they may then process in the other: the hits keep the values
// they drew, also with several hits in one quantum, a release between them
// and hits just either side of the quantum's end.
TEST(DrumFm, PlannedDrawsLetProcessorsSharingAGeneratorProcessInAnyOrder)
{
    struct Pair {
        double next = 0.0;
        Processor a{kRate, [this] { return next += 0.0625; }};
        Processor b{kRate, [this] { return next += 0.0625; }};
        Pair()
        {
            const double frames[] = {0, 10, 127.4, 127.6, 300, 700};
            for (int k = 0; k < 6; ++k) {
                a.post(hitAt(frames[k] / kRate, longHit(100 + k)));
                b.post(hitAt((frames[k] + 3) / kRate, longHit(200 + k)));
            }
            b.post(kindAt(Processor::Event::Release, 200 / kRate));
        }
    };
    enum Way { AThenB, PlannedBThenA, BThenA };
    auto run = [](Way way) {
        auto pair = std::make_unique<Pair>();
        std::vector<float> out(2 * 8 * 128, 0.0f);
        for (int q = 0; q < 8; ++q) {
            float* outA = out.data() + q * 128;
            float* outB = out.data() + (8 + q) * 128;
            const double t0 = q * 128 / kRate;
            if (way == AThenB) {
                pair->a.process(outA, 128, t0);
                pair->b.process(outB, 128, t0);
                continue;
            }
            if (way == PlannedBThenA) {
                pair->a.plan(128, t0);
                pair->b.plan(128, t0);
            }
            pair->b.process(outB, 128, t0);
            pair->a.process(outA, 128, t0);
        }
        return out;
    };
    const std::vector<float> serial = run(AThenB);
    const std::vector<float> planned = run(PlannedBThenA);
    EXPECT_EQ(std::memcmp(serial.data(), planned.data(), serial.size() * sizeof(float)), 0);
    // Unplanned, the order shows in the samples: the comparison above has teeth.
    const std::vector<float> swapped = run(BThenA);
    EXPECT_NE(std::memcmp(serial.data(), swapped.data(), serial.size() * sizeof(float)), 0);
}

// A hit posted between the plan and the processing has no drawn value: it
// waits for the next quantum, then starts at once.
TEST(DrumFm, AHitPostedAfterThePlanWaitsForTheNextQuantum)
{
    Processor p(kRate, constantRandom);
    std::vector<float> out(256, 0.0f);
    p.plan(128, 0.0);
    p.post(hitAt(0.0, longHit()));
    p.process(out.data(), 128, 0.0);
    EXPECT_FALSE(p.voice(0).active);
    EXPECT_EQ(p.pendingCount(), 0);
    p.process(out.data() + 128, 128, 128 / kRate);
    EXPECT_TRUE(p.voice(0).active);
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(out[static_cast<std::size_t>(i)], 0.0f);
    EXPECT_NE(out[129], 0.0f);
}

// A hit releases every sounding voice with a 4 ms fade and takes a free
// voice; with all four busy it steals the one furthest into its release
// (lowest index on ties).
TEST(DrumFm, FifthHitStealsTheMostFadedVoice)
{
    const double releaseCoef4ms = tv8::fdlibm::exp(-6.907755 / (0.004 * kRate));
    {
        // Four hits at one time all get release level 1: the fifth takes voice 0.
        Processor p(kRate, constantRandom);
        for (int k = 0; k < 5; ++k)
            p.post(hitAt(0.0, longHit(100 + k)));
        std::vector<float> out(128, 0.0f);
        p.process(out.data(), 128, 0.0);
        EXPECT_EQ(p.voice(0).params.freq, 104);
        for (int v = 1; v < 4; ++v) {
            EXPECT_EQ(p.voice(v).params.freq, 100 + v);
            EXPECT_TRUE(p.voice(v).releasing);
            EXPECT_EQ(p.voice(v).releaseCoef, releaseCoef4ms);
        }
    }
    {
        // Voice 0 ends and is reused, so voice 1 is the most faded by the
        // sixth hit.
        Processor p(kRate, constantRandom);
        const int frames[] = {0, 48, 400, 448, 496, 544};
        for (int k = 0; k < 6; ++k)
            p.post(hitAt(frames[k] / kRate, longHit(100 + k)));
        render(p, 5);
        EXPECT_EQ(p.voice(0).params.freq, 102);
        EXPECT_EQ(p.voice(1).params.freq, 105);
        EXPECT_EQ(p.voice(2).params.freq, 103);
        EXPECT_EQ(p.voice(3).params.freq, 104);
        EXPECT_FALSE(p.voice(1).releasing);
    }
}

// A release (hat choke) fades every active voice with an 8 ms constant, even
// one already releasing; a later hit starts normally. A panic drops pending
// events and silences at once.
TEST(DrumFm, ReleaseAndPanic)
{
    Processor p(kRate, constantRandom);
    p.post(hitAt(0.0, longHit(100)));
    p.post(hitAt(10 / kRate, longHit(150)));
    p.post(kindAt(Processor::Event::Release, 20 / kRate));
    std::vector<float> out(128, 0.0f);
    p.process(out.data(), 128, 0.0);
    const double coef8 = tv8::fdlibm::exp(-6.907755 / (0.008 * kRate));
    for (int v = 0; v < 2; ++v) {
        EXPECT_TRUE(p.voice(v).releasing);
        EXPECT_EQ(p.voice(v).releaseCoef, coef8);
    }
    // Levels after 108 and 118 samples of an 8 ms release.
    EXPECT_NEAR(p.voice(1).releaseLevel, std::pow(coef8, 108), 1e-12);
    render(p, 4, 1);
    EXPECT_FALSE(p.voice(0).active);
    EXPECT_FALSE(p.voice(1).active);
    p.post(hitAt(0.0, longHit(120)));
    render(p, 1, 5);
    EXPECT_TRUE(p.voice(0).active);
    EXPECT_FALSE(p.voice(0).releasing);

    p.post(hitAt(1.0, longHit(90)));
    render(p, 1, 6);
    EXPECT_EQ(p.pendingCount(), 1);
    p.post(kindAt(Processor::Event::Panic, 0.0));
    const std::vector<float> after = render(p, 2, 7);
    EXPECT_EQ(p.pendingCount(), 0);
    for (float x : after)
        ASSERT_EQ(x, 0.0f);
}

// The ring holds 255 events; the pending list 256.
TEST(DrumFm, FullRingAndPendingListDropEvents)
{
    Processor p(kRate, constantRandom);
    int accepted = 0;
    for (int k = 0; k < 300; ++k)
        accepted += p.post(hitAt(10.0 + k, longHit())) ? 1 : 0;
    EXPECT_EQ(accepted, 255);
    std::vector<float> out(128, 0.0f);
    p.process(out.data(), 128, 0.0);
    EXPECT_EQ(p.pendingCount(), 255);
    for (int k = 0; k < 5; ++k)
        EXPECT_TRUE(p.post(hitAt(5.0, longHit())));
    p.process(out.data(), 128, 128 / kRate);
    EXPECT_EQ(p.pendingCount(), 256);
}

// Three bursts 0.011 s apart at 48 kHz restart the burst envelope at 1 every
// 528 samples with a 9 ms decay; the noise decay begins after them.
TEST(DrumFm, HandClapBurstsThenNoiseDecay)
{
    Processor::Voice v;
    v.sampleRate = kRate;
    HitParams p = longHit();
    p.bursts = 3;
    p.burstGap = 0.011;
    p.noiseDec = 0.2;
    v.start(p, 0.5);
    EXPECT_EQ(v.burstSpacing, 528);
    EXPECT_EQ(v.burstLength, 1584);
    std::vector<float> out(2000, 0.0f);
    const double coef = v.burstCoef;
    v.render(out.data(), 0, 1);
    EXPECT_EQ(v.burstLevel, coef);
    v.render(out.data(), 1, 528);
    EXPECT_NEAR(v.burstLevel, std::pow(coef, 528), 1e-15);
    v.render(out.data(), 528, 529);
    EXPECT_EQ(v.burstLevel, coef);
    v.render(out.data(), 529, 1584);
    EXPECT_EQ(v.noiseLevel, 1.0);
    v.render(out.data(), 1584, 1585);
    EXPECT_EQ(v.noiseLevel, v.noiseCoef);
    EXPECT_TRUE(v.active);
}

// Algorithm 3 with warp 0 neither holds nor quantises, so it sounds exactly
// like algorithm 1; with warp 1 it holds 41 samples on 8 levels.
TEST(DrumFm, CrushWithoutWarpIsClang)
{
    HitParams clang = longHit();
    clang.algo = 1;
    HitParams crush = clang;
    crush.algo = 3;
    Processor a(kRate, constantRandom), b(kRate, constantRandom);
    a.post(hitAt(0.0, clang));
    b.post(hitAt(0.0, crush));
    EXPECT_EQ(render(a, 4), render(b, 4));

    Processor::Voice v;
    crush.warp = 1;
    v.start(crush, 0.5);
    EXPECT_EQ(v.holdLength, 41);
    EXPECT_EQ(v.crushLevels, 8);
}

// Hits posted from another thread while the audio side renders arrive whole
// and in order; rendering allocates nothing.
TEST(DrumFm, ConcurrentPostingWhileRendering)
{
    Processor p(kRate, constantRandom);
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (int k = 0; k < 2000; ++k) {
            HitParams h = longHit(100 + k % 50);
            h.ampDec = 0.01;
            while (!p.post(hitAt(k * 0.0005, h)))
                std::this_thread::yield();
        }
        done = true;
    });
    std::vector<float> out(128);
    int q = 0;
    tv8test::startCountingAllocations();
    while (!done || q < 8000) {
        p.process(out.data(), 128, q * 128 / kRate);
        ++q;
    }
    const std::size_t allocations = tv8test::stopCountingAllocations();
    producer.join();
    EXPECT_EQ(allocations, 0u);
    for (float x : out)
        ASSERT_TRUE(std::isfinite(x));
}

// A processor without FMA or SSE4.1 runs the plain build of the sample loop and
// of the exact sine: every algorithm, with warp, crush and hand-clap bursts,
// gives the same bits as the build for FMA and SSE4.1.
TEST(DrumFm, PlainBuildGivesTheSameSamples)
{
    if (!tv8::glibcTrigUsesHardware())
        GTEST_SKIP() << "this processor runs the plain build only";
    auto renderAll = [] {
        Processor p(kRate, [] { return 0.6180339887; });
        for (int algo = 0; algo < 4; ++algo) {
            HitParams h = longHit(90.0 + 70.0 * algo);
            h.algo = algo;
            h.warp = algo == 1 ? 0.6 : algo == 3 ? 0.5 : 0.0; // warp, then crush
            h.fb = 0.4;
            h.pEnv = 24;
            h.drive = 0.7;
            if (algo == 3) {
                h.bursts = 3;
                h.burstGap = 0.01;
            }
            p.post(hitAt(0.01 * algo, h));
        }
        return render(p, 60);
    };
    const std::vector<float> hardware = renderAll();
    tv8::glibcTrigForcePlain(true);
    const std::vector<float> plain = renderAll();
    tv8::glibcTrigForcePlain(false);
    ASSERT_EQ(hardware.size(), plain.size());
    EXPECT_EQ(std::memcmp(hardware.data(), plain.data(), hardware.size() * sizeof(float)), 0);
    double peak = 0;
    for (float x : hardware)
        peak = std::max(peak, static_cast<double>(std::fabs(x)));
    EXPECT_GT(peak, 0.05);
}

// The samples of every algorithm, with and without feedback, warp, crush,
// bursts, a wide modulation index, a voice stolen and released mid-span and
// one that falls silent mid-block, rendered in spans of uneven sizes: their
// bits are pinned (the same in the plain build), so a faster sample loop
// cannot change a single one.
TEST(DrumFm, SamplesOfEveryAlgorithmStayAsPinned)
{
    struct Case {
        int algo;
        double fb, warp, noise, index, freq, ampDec, bursts;
        std::uint64_t hash;
    };
    const Case cases[] = {
        {0, 0.0, 0.3, 0.2, 3, 200, 2, 0, 0xc1457a1dbf5413dULL},
        {0, 0.4, 0.0, 0.2, 3, 55, 2, 0, 0x45911af488f03474ULL},
        {2, 0.0, 0.6, 0.3, 6, 310, 1.4, 0, 0xc459cc3d536344d5ULL},
        {2, 0.5, 0.12, 0.6, 6, 310, 1.4, 0, 0xe2e3671b2b1b5272ULL},
        {1, 0.0, 0.2, 0.55, 5, 176, 0.3, 0, 0x351d69fbca8ca519ULL},
        {1, 0.35, 0.08, 0.5, 5, 176, 0.3, 0, 0xf376b5e0e7419ae7ULL},
        {3, 0.0, 0.5, 0.8, 2, 640, 0.2, 3, 0xd266e065c9c04327ULL},
        {3, 0.3, 0.0, 0.35, 2, 640, 0.2, 0, 0x2c9a79ebcadb9e16ULL},
        {0, 0.0, 0.0, 0.0, 40, 5000, 0.005, 0, 0x869145bd68bdf244ULL},
        {1, 0.0, 0.9, 0.0, 40, 3000, 0.005, 0, 0x62fb70126c964c98ULL},
    };
    const int spans[] = {128, 1, 77, 128, 5, 64, 3, 128};
    auto renderCase = [&](const Case& c) {
        HitParams h = longHit(c.freq);
        h.algo = c.algo;
        h.fb = c.fb;
        h.warp = c.warp;
        h.noise = c.noise;
        h.noiseMode = c.algo % 2;
        h.index = c.index;
        h.ampDec = c.ampDec;
        h.noiseDec = c.ampDec;
        h.pEnv = 24;
        h.drive = 0.6;
        h.bursts = c.bursts;
        h.burstGap = 0.011;
        Processor p(kRate, [] { return 0.6180339887; });
        p.post(hitAt(0.0, h));
        h.freq *= 1.5;
        p.post(hitAt(333.3 / kRate, h));
        p.post(kindAt(Processor::Event::Release, 2500 / kRate));
        std::vector<float> out;
        int frame = 0;
        for (int k = 0; frame < 4800; ++k) {
            const int n = spans[k % std::size(spans)];
            std::vector<float> span(static_cast<std::size_t>(n), 0.0f);
            p.process(span.data(), n, frame / kRate);
            out.insert(out.end(), span.begin(), span.end());
            frame += n;
        }
        std::uint64_t hash = 0xcbf29ce484222325ULL;
        for (float x : out) {
            std::uint32_t b;
            std::memcpy(&b, &x, sizeof b);
            hash = (hash ^ b) * 0x100000001b3ULL;
        }
        return hash;
    };
    for (bool plain : {false, true}) {
        tv8::glibcTrigForcePlain(plain);
        for (const Case& c : cases)
            EXPECT_EQ(renderCase(c), c.hash) << std::hex << "algo " << c.algo << " fb " << c.fb << " warp " << c.warp
                                             << (plain ? " plain build" : "") << ": 0x" << renderCase(c);
    }
    tv8::glibcTrigForcePlain(false);
}
