#include "audio/DrumKit.h"

#include "audio/BiquadFilterNode.h"
#include "audio/GainNode.h"
#include "audio/OscillatorNode.h"
#include "audio/GlibcTrig.h"
#include "audio/ProcessorNode.h"
#include "audio/ScheduledSourceNode.h"
#include "support/AllocCounter.h"
#include "GraphTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace tv8::mix;
using tv8::wa::Graph;
using tv8::wa::GainNode;
using tv8::wa::Node;

namespace {

constexpr double kRate = 48000.0;

// A kit wired as the mixer wires it: outputs into a bus that reaches the
// destination, sends into a gain that stands in for the echo.
struct KitRig {
    KitRig()
    {
        std::lock_guard<std::mutex> lock(graph.mutex());
        bus = graph.add<GainNode>();
        echoIn = graph.add<GainNode>();
        graph.connect(bus, graph.destination());
        kit = std::make_unique<DrumKit>(graph, bus, echoIn);
    }
    void trigger(int drum, double time, double velocity = 1)
    {
        std::lock_guard<std::mutex> lock(graph.mutex());
        kit->trigger(drum, time, velocity);
    }
    // Renders seconds of sound and returns, per drum output, what it carried.
    std::vector<std::vector<float>> renderDrums(double seconds)
    {
        std::vector<std::vector<float>> out(kDrumCount);
        const int quanta = static_cast<int>(std::ceil(seconds * kRate / 128));
        for (int q = 0; q < quanta; ++q) {
            tv8test::renderQuantum(graph);
            for (int d = 0; d < kDrumCount; ++d) {
                const auto& ch = kit->outs[static_cast<std::size_t>(d)]->output(0)->bus.channel(0);
                out[static_cast<std::size_t>(d)].insert(out[static_cast<std::size_t>(d)].end(), ch.data(),
                                                        ch.data() + 128);
            }
        }
        return out;
    }

    Graph graph{kRate};
    GainNode* bus = nullptr;
    GainNode* echoIn = nullptr;
    std::unique_ptr<DrumKit> kit;
};

double peakOf(const std::vector<float>& x, std::size_t from = 0, std::size_t to = SIZE_MAX)
{
    double p = 0;
    for (std::size_t i = from; i < std::min(to, x.size()); ++i)
        p = std::max(p, std::fabs(static_cast<double>(x[i])));
    return p;
}

// Index of the last sample above level, or -1.
long lastAbove(const std::vector<float>& x, double level)
{
    for (long i = static_cast<long>(x.size()) - 1; i >= 0; --i)
        if (std::fabs(x[static_cast<std::size_t>(i)]) > level)
            return i;
    return -1;
}

// Fundamental from rising zero crossings between two times.
double frequencyOf(const std::vector<float>& x, double from, double to)
{
    double first = -1, last = -1;
    int count = 0;
    for (std::size_t i = static_cast<std::size_t>(from * kRate); i < static_cast<std::size_t>(to * kRate); ++i) {
        if (x[i - 1] < 0 && x[i] >= 0) {
            const double t = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0)
                first = t;
            last = t;
            ++count;
        }
    }
    return count > 1 ? (count - 1) * kRate / (last - first) : 0;
}

} // namespace

TEST(DrumKitRecords, KeysDefaultsAndChipSettings)
{
    EXPECT_EQ(drumIndex("BD"), 0);
    EXPECT_EQ(drumIndex("RD"), 10);
    EXPECT_EQ(drumIndex("bd"), -1);
    EXPECT_EQ(drumIndex("BDX"), -1);
    EXPECT_EQ(drumIndex(""), -1);
    EXPECT_EQ(drumKey(7), "CH");
    EXPECT_EQ(drumKey(11), "");
    EXPECT_EQ(drumKey(-1), "");
    for (int d = 0; d < kDrumCount; ++d)
        EXPECT_EQ(drumIndex(drumKey(d)), d);

    const DrumFmState sd = drumFmDefaults(1);
    EXPECT_EQ(sd.engine, kDrumAnalog);
    EXPECT_EQ(sd.algo, 1);
    EXPECT_EQ(sd.ratio, 2.37);
    EXPECT_EQ(sd.drive, 0.25);
    EXPECT_EQ(sd.blend, 0.5);
    EXPECT_EQ(drumFmDefaults(9).algo, 2);
    EXPECT_EQ(drumSendDefault(6), 0.45);
    EXPECT_EQ(drumSendDefault(11), 0.0);

    KitRig rig;
    std::lock_guard<std::mutex> lock(rig.graph.mutex());
    DrumKit& kit = *rig.kit;
    EXPECT_EQ(kit.params[1].send, 0.55);
    EXPECT_EQ(kit.sends[1]->name, "drum.send.SD");
    EXPECT_EQ(kit.fmNodes[10]->name, "drum.fm.RD");
    EXPECT_NEAR(kit.chipProcessors[0]->bitDepth.load(), 12.04, 1e-12);
    EXPECT_NEAR(kit.chipProcessors[0]->holdRate.load(), kRate * std::pow(4000 / kRate, 0.3), 1e-9);
    struct Case {
        double bits, rate, depth, hold;
    };
    for (const Case c : {Case{1, 1, 4, 4000}, Case{0, 0, 16, kRate}, Case{-1, -3, 16, kRate}, Case{7, 9, 4, 4000}}) {
        kit.setChip({false, 0.5, c.bits, c.rate});
        EXPECT_EQ(kit.chipProcessors[3]->bitDepth.load(), c.depth);
        EXPECT_NEAR(kit.chipProcessors[3]->holdRate.load(), c.hold, 1e-9);
    }
}

// Hit parameters: with tone and decay 0.5 every scale is 1; tune 12 doubles
// every frequency.
TEST(DrumKitRecords, ResolvedHitParameters)
{
    KitRig rig;
    DrumKit& kit = *rig.kit;
    tv8::drumfm::HitParams bd = kit.resolve(0, 0.8, 0.5);
    EXPECT_EQ(bd.freq, 48);
    EXPECT_DOUBLE_EQ(bd.index, (0.45 * 0.8 + 0.55) * 0.09 * 14);
    EXPECT_DOUBLE_EQ(bd.gain, 0.5 * 0.8 * 1.1);
    EXPECT_EQ(bd.ampDec, 0.5);
    EXPECT_DOUBLE_EQ(bd.noiseDec, 0.06 * 0.5);

    kit.params[6].tune = 12;
    kit.params[6].tone = 1;
    kit.params[6].decay = 0;
    const tv8::drumfm::HitParams hc = kit.resolve(6, 1, 1);
    EXPECT_EQ(hc.freq, 1280);
    EXPECT_DOUBLE_EQ(hc.noiseCut, 1500 * 3.0);
    EXPECT_DOUBLE_EQ(hc.hpCut, 300 * 3.0);
    EXPECT_DOUBLE_EQ(hc.ampDec, 0.18 / 3);
    EXPECT_EQ(hc.bursts, 3);
    EXPECT_EQ(hc.burstGap, 0.011);

    const tv8::drumchip::HitParams chip = kit.resolveChip(6, 0.5);
    EXPECT_EQ(chip.type, 4);
    EXPECT_EQ(chip.pitch, 2000);
    EXPECT_DOUBLE_EQ(chip.tone, 3);
    EXPECT_DOUBLE_EQ(chip.decay, 1.0 / 3);
    EXPECT_DOUBLE_EQ(chip.gain, 0.5 * 0.5);
}

// The noise buffer takes the first two seconds of draws of the xorshift128+
// stream; FM hits draw the values after them.
TEST(DrumKit, NoiseAndFmDrawsShareOneStream)
{
    KitRig rig;
    DrumKit& kit = *rig.kit;
    ASSERT_EQ(kit.noiseBuffer->size(), 96000u);
    const std::uint64_t first[] = {0x8a86de5083d8dULL, 0xd04d00ca25b02ULL, 0x15e87eb0e09b98ULL};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ((*kit.noiseBuffer)[static_cast<std::size_t>(i)],
                  static_cast<float>(2 * (static_cast<double>(first[i]) * 0x1.0p-53) - 1));
    {
        std::lock_guard<std::mutex> lock(rig.graph.mutex());
        kit.fm[3].engine = kDrumFm;
    }
    rig.trigger(3, 0.0);
    rig.renderDrums(0.01);
    EXPECT_EQ(kit.rng[0], 0xb4887e0358e34adaULL);
    EXPECT_EQ(kit.rng[1], 0x890efd90483655b9ULL);
}

// Rendered offline, each analog voice at default settings sounds for the
// length its recipe gives, at a level proportional to its velocity, and the
// tonal voices at their stated pitch.
TEST(DrumKit, AnalogRecipesRenderAsStated)
{
    struct Case {
        int drum;
        double soundEnd; // last source stop
        double envEnd;   // where the main envelope reaches -60 dB
        double level;    // the main envelope's starting level
        double freq;     // 0 for the noisy voices
        double from, to; // window for the pitch
    };
    const Case cases[] = {
        {0, 0.4, 0.35, 1.0, 50, 0.26, 0.34},  {1, 0.2, 0.2, 0.7, 0, 0, 0},
        {2, 0.35, 0.3, 0.8, 100, 0.16, 0.28}, {3, 0.35, 0.3, 0.8, 150, 0.16, 0.28},
        {4, 0.35, 0.3, 0.8, 200, 0.16, 0.28}, {5, 0.05, 0.04, 0.5, 1800, 0.041, 0.049},
        {6, 0.29, 0.28, 0.5, 0, 0, 0},        {7, 0.08, 0.06, 0.35, 0, 0, 0},
        {8, 0.37, 0.35, 0.35, 0, 0, 0},       {9, 1.3, 1.2, 0.3, 0, 0, 0},
        {10, 0.65, 0.6, 0.25, 0, 0, 0},
    };
    for (const Case& c : cases) {
        KitRig loud, soft;
        loud.trigger(c.drum, 0.0, 1.0);
        soft.trigger(c.drum, 0.0, 0.5);
        const auto all = loud.renderDrums(c.soundEnd + 0.2);
        const auto& a = all[static_cast<std::size_t>(c.drum)];
        const auto b = soft.renderDrums(c.soundEnd + 0.2)[static_cast<std::size_t>(c.drum)];
        const double peak = peakOf(a);
        SCOPED_TRACE(drumKey(c.drum));
        EXPECT_GT(peak, 0.3 * c.level);
        EXPECT_LT(peak, 5 * c.level);
        // The envelopes fall towards a fixed floor, so the ratio is exact
        // only at the very start.
        EXPECT_NEAR(peakOf(b) / peak, 0.5, 0.03);
        // Loud to at least 40 dB down through two thirds of the envelope, and
        // nothing above -60 dB once the sources have stopped and the filters
        // have rung out.
        const long end = lastAbove(a, 0.01 * peak);
        EXPECT_GT(end, static_cast<long>(0.55 * c.envEnd * kRate));
        EXPECT_LE(end, static_cast<long>((c.soundEnd + 0.002) * kRate));
        EXPECT_LT(peakOf(a, static_cast<std::size_t>((c.soundEnd + 0.05) * kRate)), 1e-3 * peak);
        if (c.freq > 0) {
            EXPECT_NEAR(frequencyOf(a, c.from, c.to), c.freq, 0.02 * c.freq);
        }
        // Other drums stay silent.
        for (int d = 0; d < kDrumCount; ++d) {
            if (d != c.drum) {
                EXPECT_EQ(peakOf(all[static_cast<std::size_t>(d)]), 0.0);
            }
        }
    }

    // Tune 12 doubles the pitch.
    KitRig up;
    up.kit->params[3].tune = 12;
    up.trigger(3, 0.0);
    const auto t = up.renderDrums(0.3)[3];
    EXPECT_NEAR(frequencyOf(t, 0.16, 0.28), 300, 6);
}

// FM and chip hits of every drum sound through their processors and end.
TEST(DrumKit, FmAndChipVoicesSound)
{
    for (bool chipMode : {false, true}) {
        KitRig rig;
        {
            std::lock_guard<std::mutex> lock(rig.graph.mutex());
            for (auto& f : rig.kit->fm)
                f.engine = kDrumFm;
            rig.kit->setChip({chipMode, 0.5, 0.33, 0.3});
        }
        // The open hat comes late, so that its choke finds the closed hat over.
        auto when = [](int d) { return d == kOpenHat ? 0.5 : 0.01 + 0.001 * d; };
        for (int d = 0; d < kDrumCount; ++d)
            rig.trigger(d, when(d));
        const auto out = rig.renderDrums(3.0);
        EXPECT_TRUE(rig.kit->hits.empty());
        for (int d = 0; d < kDrumCount; ++d) {
            SCOPED_TRACE(drumKey(d));
            const auto& x = out[static_cast<std::size_t>(d)];
            const std::size_t start = static_cast<std::size_t>(std::llround(when(d) * kRate));
            EXPECT_EQ(peakOf(x, 0, start), 0.0);
            EXPECT_GT(peakOf(x), 0.05);
            EXPECT_LT(peakOf(x, x.size() - 4800), 1e-3);
        }
    }
}

// Chip mode overrides the drum's engine; the chip hats choke each other.
TEST(DrumKit, ChipModeOverridesEngineAndChokesHats)
{
    KitRig rig;
    {
        std::lock_guard<std::mutex> lock(rig.graph.mutex());
        rig.kit->fm[8].engine = kDrumHybrid;
        rig.kit->setChip({true, 0.5, 0.33, 0.3});
    }
    rig.trigger(8, 0.0);
    rig.trigger(11, 0.0); // ignored
    rig.trigger(-1, 0.0);
    rig.renderDrums(0.01);
    EXPECT_TRUE(rig.kit->hits.empty());
    EXPECT_FALSE(rig.kit->fmProcessors[8]->voice(0).active);
    EXPECT_TRUE(rig.kit->chipProcessors[8]->currentVoice().active);
    rig.trigger(7, rig.graph.clock().currentTime());
    rig.renderDrums(0.003);
    EXPECT_TRUE(rig.kit->chipProcessors[8]->currentVoice().releasing);
    EXPECT_TRUE(rig.kit->chipProcessors[7]->currentVoice().active);
    rig.renderDrums(0.01);
    EXPECT_FALSE(rig.kit->chipProcessors[8]->currentVoice().active);
}

// Hat chokes across engines: an analog hat chokes the other analog hat (5 ms
// linear fade) and releases the partner's FM voices; an FM-only hat chokes the
// ringing analog hat and clears the choke target.
TEST(DrumKit, HatsChokeAcrossAnalogAndFm)
{
    {
        KitRig rig;
        rig.trigger(8, 0.0);
        const double chokeAt = 0.1;
        rig.trigger(7, chokeAt);
        const auto out = rig.renderDrums(0.3);
        const auto& open = out[8];
        const std::size_t c = static_cast<std::size_t>(chokeAt * kRate);
        EXPECT_GT(peakOf(open, c - 480, c), 0.01);
        EXPECT_EQ(peakOf(open, c + 241), 0.0);
        // The closed hat is the new choke target.
        EXPECT_EQ(rig.kit->lastHat, rig.kit->hits.back().nodes[8]);
    }
    {
        KitRig rig;
        {
            std::lock_guard<std::mutex> lock(rig.graph.mutex());
            rig.kit->fm[7].engine = kDrumFm;
        }
        rig.trigger(8, 0.0);
        rig.trigger(7, 0.05);
        const auto out = rig.renderDrums(0.1);
        const std::size_t c = static_cast<std::size_t>(0.05 * kRate);
        EXPECT_EQ(rig.kit->lastHat, nullptr);
        EXPECT_GT(peakOf(out[8], c - 480, c), 0.01);
        EXPECT_EQ(peakOf(out[8], c + 241), 0.0);
        EXPECT_GT(peakOf(out[7]), 0.05);
        // The analog open hat now releases the closed hat's FM voice.
        rig.trigger(8, rig.graph.clock().currentTime());
        rig.renderDrums(0.003);
        EXPECT_TRUE(rig.kit->fmProcessors[7]->voice(0).releasing);
        EXPECT_NEAR(rig.kit->fmProcessors[7]->voice(0).releaseCoef,
                    std::exp(-6.907755 / (0.008 * kRate)), 1e-15);
    }
}

// Hybrid blend 0 plays only the analog voice, blend 1 only the FM voice (and
// a hat then chokes the analog hat); in between both play, the analog level
// scaled by the cosine.
TEST(DrumKit, HybridCrossfade)
{
    struct Case {
        double blend;
        bool analog, fm;
    };
    for (const Case c : {Case{0, true, false}, Case{1, false, true}, Case{0.5, true, true}}) {
        KitRig rig;
        {
            std::lock_guard<std::mutex> lock(rig.graph.mutex());
            rig.kit->fm[1].engine = kDrumHybrid;
            rig.kit->fm[1].blend = c.blend;
        }
        rig.trigger(1, 0.0);
        rig.renderDrums(0.01);
        EXPECT_EQ(!rig.kit->hits.empty(), c.analog) << c.blend;
        EXPECT_EQ(rig.kit->fmProcessors[1]->voice(0).active, c.fm) << c.blend;
        if (c.fm) {
            EXPECT_DOUBLE_EQ(rig.kit->fmProcessors[1]->voice(0).params.gain,
                             tv8::glibc_sin(c.blend * 3.141592653589793 * 0.5) * 0.9);
        }
    }
    KitRig rig;
    {
        std::lock_guard<std::mutex> lock(rig.graph.mutex());
        rig.kit->fm[7].engine = kDrumHybrid;
        rig.kit->fm[7].blend = 1;
    }
    rig.trigger(8, 0.0);
    EXPECT_NE(rig.kit->lastHat, nullptr);
    rig.trigger(7, 0.01);
    EXPECT_EQ(rig.kit->lastHat, nullptr);
    EXPECT_EQ(rig.kit->hits.size(), 1u);
}

// Finished analog hits stay until one second after their end, then collect
// takes their nodes out of the graph.
TEST(DrumKit, CollectFreesHitsOneSecondAfterTheirEnd)
{
    KitRig rig;
    rig.trigger(7, 0.0); // closed hat: ends at 0.08 s
    rig.trigger(5, 0.5); // rim: ends at 0.55 s
    ASSERT_EQ(rig.kit->hits.size(), 2u);
    Node* hatEnv = rig.kit->lastHat;
    ASSERT_NE(hatEnv, nullptr);
    rig.renderDrums(1.07);
    {
        std::lock_guard<std::mutex> lock(rig.graph.mutex());
        rig.kit->collect();
    }
    EXPECT_EQ(rig.kit->hits.size(), 2u);
    rig.renderDrums(0.02);
    {
        std::lock_guard<std::mutex> lock(rig.graph.mutex());
        rig.kit->collect();
    }
    ASSERT_EQ(rig.kit->hits.size(), 1u);
    EXPECT_EQ(rig.kit->lastHat, nullptr);
    EXPECT_TRUE(rig.kit->outs[7]->input(0)->outputs.size() == 2u); // FM and chip only
    rig.renderDrums(0.5);
    {
        std::lock_guard<std::mutex> lock(rig.graph.mutex());
        rig.kit->collect();
    }
    EXPECT_TRUE(rig.kit->hits.empty());
}

// Hits triggered from the editing side while another thread renders, with
// chokes, chip changes, panics and housekeeping; rendering with pending
// processor events allocates nothing.
TEST(DrumKit, TriggeringWhileRendering)
{
    KitRig rig;
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        float l[128], r[128];
        while (!stop) {
            rig.graph.beginQuantum();
            rig.graph.finishQuantum(l, r);
        }
    });
    for (int k = 0; k < 400; ++k) {
        std::lock_guard<std::mutex> lock(rig.graph.mutex());
        DrumKit& kit = *rig.kit;
        const int d = k % kDrumCount;
        kit.fm[static_cast<std::size_t>(d)].engine = static_cast<DrumEngine>(k % 3);
        if (k % 50 == 0)
            kit.setChip({k % 100 == 0, 0.5, 0.33, 0.3});
        kit.trigger(d, rig.graph.clock().currentTime() + 0.001 * (k % 7), 0.9);
        if (k % 97 == 0)
            kit.panic();
        kit.collect();
    }
    stop = true;
    audio.join();

    // Allocation: FM and chip hits only, rendered after the graph has settled.
    KitRig quiet;
    {
        std::lock_guard<std::mutex> lock(quiet.graph.mutex());
        for (auto& f : quiet.kit->fm)
            f.engine = kDrumFm;
    }
    quiet.renderDrums(0.01);
    for (int d = 0; d < kDrumCount; ++d)
        quiet.trigger(d, 0.02 + 0.003 * d);
    {
        std::lock_guard<std::mutex> lock(quiet.graph.mutex());
        quiet.kit->setChip({true, 0.5, 0.33, 0.3});
    }
    for (int d = 0; d < kDrumCount; ++d)
        quiet.trigger(d, 0.03 + 0.003 * d);
    float l[128], r[128];
    tv8test::startCountingAllocations();
    for (int q = 0; q < 100; ++q) {
        quiet.graph.beginQuantum();
        quiet.graph.finishQuantum(l, r);
    }
    EXPECT_EQ(tv8test::stopCountingAllocations(), 0u);
}

// The tom is a single chain (oscillator, envelope), so it can be rendered by
// a standard Web Audio implementation: tests/data/drums/tom-*.json describe
// the chains that chromium rendered into tom-*.f32.
TEST(DrumKit, TomMatchesStandardRender)
{
    struct Case {
        int drum;
        double tune, tone, decay;
        const char* file;
    };
    for (const Case c : {Case{2, 0, 0.5, 0.5, "tom-lt.f32"}, Case{3, 7, 0.8, 0.3, "tom-mt.f32"}}) {
        std::ifstream in(std::string(TV8_TEST_DATA_DIR) + "/drums/" + c.file, std::ios::binary);
        std::vector<float> expected(20480);
        in.read(reinterpret_cast<char*>(expected.data()), static_cast<std::streamsize>(expected.size() * 4));
        ASSERT_TRUE(in.good()) << c.file;

        KitRig rig;
        DrumParams& p = rig.kit->params[static_cast<std::size_t>(c.drum)];
        p.tune = c.tune;
        p.tone = c.tone;
        p.decay = c.decay;
        rig.trigger(c.drum, 0.0625, 0.9);
        const auto got = rig.renderDrums(20480 / kRate)[static_cast<std::size_t>(c.drum)];
        double worst = 0;
        for (std::size_t i = 0; i < expected.size(); ++i)
            worst = std::max(worst, std::fabs(static_cast<double>(got[i]) - expected[i]));
        EXPECT_LT(worst, 2e-6) << c.file;
    }
}

// Each analog hit's nodes, sources and end time, at decay 0 (D = 1/3), 0.5 and
// 1 (D = 3); the end is the latest source stop.
TEST(DrumKit, AnalogHitsRecordTheirNodesAndEnd)
{
    struct Case {
        int drum;
        std::size_t nodes, sources;
        double end[3]; // at D = 1/3, 1, 3, after t
    };
    const Case cases[] = {
        {0, 5, 2, {0.4 / 3, 0.4, 1.2}},          {1, 6, 3, {0.2 / 3, 0.2, 0.6}},
        {2, 2, 1, {0.35 / 3, 0.35, 1.05}},       {4, 2, 1, {0.35 / 3, 0.35, 1.05}},
        {5, 5, 2, {0.05 / 3, 0.05, 0.15}},       {6, 9, 4, {0.03 + 0.26 / 3, 0.29, 0.81}},
        {7, 9, 6, {0.02 + 0.02, 0.08, 0.2}},     {8, 9, 6, {0.35 / 3 + 0.02, 0.37, 1.07}},
        {9, 9, 7, {1.3 / 3, 1.3, 3.9}},          {10, 6, 4, {0.65 / 3, 0.65, 1.95}},
    };
    const double decays[3] = {0, 0.5, 1};
    for (const Case& c : cases) {
        for (int k = 0; k < 3; ++k) {
            KitRig rig;
            rig.kit->params[static_cast<std::size_t>(c.drum)].decay = decays[k];
            rig.trigger(c.drum, 1.0);
            ASSERT_EQ(rig.kit->hits.size(), 1u);
            const DrumKit::Hit& h = rig.kit->hits[0];
            SCOPED_TRACE(drumKey(c.drum) + " decay " + std::to_string(decays[k]));
            EXPECT_EQ(h.nodes.size(), c.nodes);
            EXPECT_EQ(h.sources.size(), c.sources);
            EXPECT_NEAR(h.end, 1.0 + c.end[k], 1e-12);
            double lastStop = 0;
            for (auto* s : h.sources) {
                EXPECT_GE(s->startTime.load(), 1.0);
                lastStop = std::max(lastStop, s->stopTime.load());
            }
            EXPECT_EQ(h.end, lastStop);
        }
    }
    // The kick's body never ends before its noise click.
    KitRig rig;
    rig.kit->params[0].decay = -10;
    rig.trigger(0, 1.0);
    EXPECT_EQ(rig.kit->hits[0].end, 1.03);
}

// The metallic voices' partials and filters: tune 12 doubles every partial,
// tone 1 doubles the tone-following filters (H = 2).
TEST(DrumKit, MetalVoicesPartialsAndFilters)
{
    struct Case {
        int drum;
        std::vector<double> partials;
        std::vector<std::pair<double, double>> filters; // frequency, Q (0: default)
    };
    const Case cases[] = {
        {7, {205.3, 304.4, 522.7, 540.5, 800, 890.4}, {{12000, 0}, {9000, 1.2}}},
        {8, {205.3, 304.4, 522.7, 540.5, 800, 890.4}, {{12000, 0}, {9000, 1.2}}},
        {9, {205.3, 304.4, 522.7, 540.5, 800, 890.4, 1200}, {{10000, 0}}},
        {10, {205.3, 304.4, 522.7, 800}, {{8000, 2}}},
        {5, {1800}, {{6000, 0}}},
    };
    for (const Case& c : cases) {
        KitRig rig;
        rig.kit->params[static_cast<std::size_t>(c.drum)].tune = 12;
        rig.kit->params[static_cast<std::size_t>(c.drum)].tone = 1;
        rig.trigger(c.drum, 0.0);
        SCOPED_TRACE(drumKey(c.drum));
        std::vector<double> partials;
        std::vector<std::pair<double, double>> filters;
        for (Node* n : rig.kit->hits[0].nodes) {
            if (auto* o = dynamic_cast<tv8::wa::OscillatorNode*>(n))
                partials.push_back(o->frequency.timeline.intrinsicValue());
            if (auto* b = dynamic_cast<tv8::wa::BiquadFilterNode*>(n))
                filters.emplace_back(b->frequency.timeline.intrinsicValue(),
                                     b->Q.timeline.intrinsicValue() == b->Q.timeline.defaultValue()
                                         ? 0.0
                                         : b->Q.timeline.intrinsicValue());
        }
        ASSERT_EQ(partials.size(), c.partials.size());
        for (std::size_t i = 0; i < partials.size(); ++i)
            EXPECT_EQ(partials[i], static_cast<float>(2 * c.partials[i]));
        ASSERT_EQ(filters.size(), c.filters.size());
        for (std::size_t i = 0; i < filters.size(); ++i) {
            EXPECT_EQ(filters[i].first, static_cast<float>(c.filters[i].first));
            EXPECT_EQ(filters[i].second, static_cast<float>(c.filters[i].second));
        }
    }
}

// The tonal FM and chip voices settle on their stated fundamentals once the
// pitch sweeps have run out.
TEST(DrumKit, FmAndChipFundamentals)
{
    struct Case {
        int drum;
        bool chip;
        double freq, from, to;
    };
    const Case cases[] = {
        {0, false, 48, 0.25, 0.45},  {2, false, 95, 0.25, 0.4},  {3, false, 142, 0.25, 0.4},
        {4, false, 190, 0.25, 0.4},  {0, true, 52, 0.2, 0.27},   {2, true, 95, 0.25, 0.29},
        {3, true, 135, 0.25, 0.29},  {4, true, 185, 0.25, 0.29},
    };
    for (const Case& c : cases) {
        KitRig rig;
        {
            std::lock_guard<std::mutex> lock(rig.graph.mutex());
            rig.kit->fm[static_cast<std::size_t>(c.drum)].engine = kDrumFm;
            rig.kit->setChip({c.chip, 0.5, 0.33, 0.3});
        }
        rig.trigger(c.drum, 0.0);
        const auto out = rig.renderDrums(c.to + 0.01)[static_cast<std::size_t>(c.drum)];
        EXPECT_NEAR(frequencyOf(out, c.from, c.to), c.freq, 0.03 * c.freq)
            << drumKey(c.drum) << (c.chip ? " chip" : " fm");
    }
}
