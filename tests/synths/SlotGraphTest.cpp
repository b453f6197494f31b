// A slot host as the render function of a processor node, in a small graph
// and as a slot source of the mixer: notes posted with engine times sound at
// frame floor((t - start) x rate) of the output.

#include "synths/SlotSynth.h"

#include "audio/AudioEngine.h"
#include "audio/ChainWorkers.h"
#include "audio/Graph.h"
#include "audio/ProcessorNode.h"
#include "synths/EngineFactory.h"
#include "synths/SlotTestUtil.h"
#include "audio/HelperThreads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace tv8::synths;
using tv8test::ev;

namespace {

constexpr int Q = SlotSynth::kQuantum;

struct GraphRig {
    tv8::wa::Graph g;
    SlotSynth host;
    explicit GraphRig(double rate) : g(rate), host(rate)
    {
        std::lock_guard<std::mutex> lock(g.mutex());
        // As the engine port wires it: the node's function reads the engine
        // time from the graph's clock.
        auto* node = g.add<tv8::wa::ProcessorNode>(2, [this](float* const* ch, int n) {
            host.render(ch, n, g.clock().currentTime());
        });
        g.connect(node, g.destination());
    }
    std::vector<float> render(int quanta, std::vector<float>* right = nullptr)
    {
        std::vector<float> l(static_cast<std::size_t>(quanta) * Q), r(l.size());
        for (int q = 0; q < quanta; ++q) {
            g.beginQuantum();
            g.finishQuantum(l.data() + q * Q, r.data() + q * Q);
        }
        if (right) *right = r;
        return l;
    }
};

} // namespace

TEST(SlotGraph, PostedNotesSoundAtTheirFrame)
{
    for (double rate : {48000.0, 44100.0}) {
        GraphRig rig(rate);
        auto& rec = tv8test::installRecorder(rig.host);
        // The output is 0.001 x the number of notes held, so each note on and
        // off shows as a step at its frame.
        rec.source = [&rec](long, float& l, float& r) { l = r = 0.001f * float(rec.held); };
        // Times off the frame grid (an exact boundary may land either side
        // after the subtraction from the quantum's start).
        const double times[] = {0.0, 0.00123, 0.0026666, 0.01001, 0.0171, 0.02003};
        for (double t : times) rig.host.post(ev(SynthEvent::NoteOn, 60, 1.0, t));
        rig.host.post(ev(SynthEvent::NoteOff, 60, 0.0, 0.0249));
        std::vector<float> right;
        const std::vector<float> out = rig.render(10, &right);
        // Expected: the held count steps up by one at each floor(t x rate).
        std::vector<int> want(out.size(), 0);
        for (double t : times)
            for (std::size_t i = static_cast<std::size_t>(std::floor(t * rate)); i < want.size(); ++i) ++want[i];
        for (std::size_t i = static_cast<std::size_t>(std::floor(0.0249 * rate)); i < want.size(); ++i) --want[i];
        for (std::size_t i = 0; i < out.size(); ++i) {
            ASSERT_EQ(out[i], 0.001f * float(want[i])) << "rate " << rate << " frame " << i;
            ASSERT_EQ(right[i], out[i]);
        }
    }
}

TEST(SlotGraph, RealEngineStartsAtTheNotesFrame)
{
    for (int index = 0; index < 3; ++index) {
        GraphRig rig(48000.0);
        rig.host.selectEngine(index);
        const double t = 0.0213;  // frame 1022.4 -> 1022
        rig.host.post(ev(SynthEvent::NoteOn, 64, 0.9, t));
        const std::vector<float> out = rig.render(20);
        for (int i = 0; i < 1022; ++i) ASSERT_EQ(out[static_cast<std::size_t>(i)], 0.0f) << index << " " << i;
        float peak = 0.0f;
        for (std::size_t i = 1022; i < out.size(); ++i) peak = std::max(peak, std::fabs(out[i]));
        EXPECT_GT(peak, 0.01f) << index;
    }
}

namespace {

// Renders `quanta` quanta of the mixer with one slot host as the source of
// `slot` and returns the left output.
std::vector<float> mixerRun(tv8::mix::AudioEngine& e, SlotSynth& host, int slot, int quanta,
                            tv8::mix::ChainWorkers* workers)
{
    {
        std::lock_guard<std::mutex> lock(e.graph.mutex());
        tv8::wa::Graph* graph = &e.graph;
        e.setSlotSource(
            slot, [&host, graph](float* const* ch, int n) { host.render(ch, n, graph->clock().currentTime()); }, &host);
    }
    std::vector<float> out;
    float l[Q], r[Q];
    for (int q = 0; q < quanta; ++q) {
        e.renderQuantum(l, r, workers);
        out.insert(out.end(), l, l + Q);
    }
    return out;
}

long firstSound(const std::vector<float>& x)
{
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0.0f) return static_cast<long>(i);
    return -1;
}

} // namespace

// Through the whole mixer (slot out and bus gains, master, limiter, trim) the
// note starts floor((t - start) x rate) frames after the quantum's start, on
// every slot and whether the slot's chain runs on the audio thread or on a
// helper. The mixer's own latency (the limiter's look-ahead, 288 frames at
// 48 kHz) is taken from a note at time 0.
TEST(SlotGraph, MixerPlaysPostedNotesAtTheirFrame)
{
    const double rate = 48000.0;
    tv8::mix::ChainWorkers workers(tv8::mix::ChainWorkers::Sharing::always);
    tv8test::HelperThreads helpers(workers, 2);

    for (tv8::mix::ChainWorkers* w : {static_cast<tv8::mix::ChainWorkers*>(nullptr), &workers}) {
        for (int slot = 0; slot < tv8::mix::AudioEngine::kSlots; ++slot) {
            long latency = -1;
            for (double t : {0.0, 0.00123, 0.0026666, 0.0171, 0.04003}) {
                tv8::mix::AudioEngine e(rate, 120.0);
                SlotSynth host(rate);
                auto& rec = tv8test::installRecorder(host);
                rec.source = [&rec](long, float& l, float& r) { l = r = rec.held > 0 ? 0.05f : 0.0f; };
                host.post(ev(SynthEvent::NoteOn, 60, 1.0, t));
                const long first = firstSound(mixerRun(e, host, slot, 40, w));
                ASSERT_GE(first, 0) << "slot " << slot << " t " << t;
                if (t == 0.0) {
                    latency = first;
                    continue;
                }
                EXPECT_EQ(first - latency, static_cast<long>(std::floor(t * rate)))
                    << "slot " << slot << " t " << t << (w ? " with helpers" : "");
            }
        }
    }
    helpers.join();
}

// Each engine sounds through the mixer from its slot host.
TEST(SlotGraph, EachEngineSoundsThroughTheMixer)
{
    for (int index = 0; index < 3; ++index) {
        tv8::mix::AudioEngine e(48000.0, 120.0);
        SlotSynth host(48000.0);
        host.selectEngine(index);
        host.post(ev(SynthEvent::NoteOn, 52, 0.9, 0.01));
        host.post(ev(SynthEvent::NoteOff, 52, 0.0, 0.3));
        const std::vector<float> out = mixerRun(e, host, index, 200, nullptr);
        float peak = 0.0f;
        for (float x : out) peak = std::max(peak, std::fabs(x));
        EXPECT_GT(peak, 0.02f) << engineIds()[static_cast<std::size_t>(index)];
        EXPECT_GE(firstSound(out), 480) << engineIds()[static_cast<std::size_t>(index)];
    }
}

// Poly slots offer their voices to the helpers as parts; the master hears the
// same samples whether the voices render on the audio thread alone or spread
// over one or three helpers, whichever thread renders which voice group. The
// chords start and end inside quanta, so the parts replay changes between
// spans (ulvara) or complete the block before a change (brown); a vudid slot
// renders whole beside them.
TEST(SlotGraph, PolySlotsSoundTheSameWithTheirVoicesOnHelpers)
{
    const double rate = 48000.0;
    const char* engines[tv8::mix::AudioEngine::kSlots] = {"ulvara", "brown", "ulvara", "vudid"};
    // alternate: every third quantum renders without the workers, so quanta whose
    // voices render whole follow quanta rendered in parts, as when sharing starts and
    // stops.
    auto run = [&](int helperCount, std::uint64_t* shared, bool alternate = false) {
        tv8::mix::AudioEngine e(rate, 120.0);
        std::vector<std::unique_ptr<SlotSynth>> hosts;
        {
            std::lock_guard<std::mutex> lock(e.graph.mutex());
            for (int s = 0; s < tv8::mix::AudioEngine::kSlots; ++s) {
                auto host = std::make_unique<SlotSynth>(rate);
                const auto& ids = engineIds();
                const int index = static_cast<int>(std::find(ids.begin(), ids.end(), engines[s]) - ids.begin());
                host->selectEngine(index);
                host->engines[static_cast<std::size_t>(index)]->set("poly_mode", 1.0);
                host->engines[static_cast<std::size_t>(index)]->set("poly_voices", 1.0);
                host->engines[static_cast<std::size_t>(index)]->set("poly", 1.0);
                SlotSynth* raw = host.get();
                tv8::wa::Graph* graph = &e.graph;
                e.setSlotSource(
                    s, [raw, graph](float* const* ch, int n) { raw->render(ch, n, graph->clock().currentTime()); },
                    raw);
                hosts.push_back(std::move(host));
            }
        }
        for (int s = 0; s < tv8::mix::AudioEngine::kSlots; ++s) {
            SlotSynth& h = *hosts[static_cast<std::size_t>(s)];
            for (int bar = 0; bar < 6; ++bar) {
                const double t = 0.0013 + 0.17 * bar + 0.0007 * s;
                const int root = 45 + 5 * ((bar + s) % 4);
                for (int n : {0, 4, 7, 11, 14})
                    h.post(ev(SynthEvent::NoteOn, root + n, 0.8, t + 0.0004 * n));
                h.post(ev(SynthEvent::PitchBend, 0, 0.3 * (bar % 3 - 1), t + 0.05));
                for (int n : {4, 11})
                    h.post(ev(SynthEvent::NoteOff, root + n, 0.0, t + 0.09));
                h.post(ev(SynthEvent::AllNotesOff, 0, 0.0, t + 0.15));
            }
        }
        tv8::mix::ChainWorkers workers(tv8::mix::ChainWorkers::Sharing::always);
        tv8test::HelperThreads threads(workers, helperCount);
        EXPECT_TRUE(threads.waitUntilIn());
        std::vector<float> out;
        float l[Q], r[Q];
        for (int q = 0; q < 450; ++q) {
            const bool whole = helperCount == 0 || (alternate && q % 3 == 2);
            e.renderQuantum(l, r, whole ? nullptr : &workers);
            out.insert(out.end(), l, l + Q);
            out.insert(out.end(), r, r + Q);
        }
        *shared = workers.sharedQuanta();
        return out;
    };
    std::uint64_t shared = 0;
    const std::vector<float> alone = run(0, &shared);
    float peak = 0.0f;
    for (float x : alone) peak = std::max(peak, std::fabs(x));
    EXPECT_GT(peak, 0.05f);
    for (int helperCount : {1, 3}) {
        const std::vector<float> spread = run(helperCount, &shared);
        EXPECT_GT(shared, 400u) << helperCount;
        ASSERT_EQ(spread.size(), alone.size());
        EXPECT_EQ(std::memcmp(spread.data(), alone.data(), alone.size() * sizeof(float)), 0)
            << helperCount << " helper(s)";
    }
    const std::vector<float> mixed = run(3, &shared, true);
    EXPECT_GT(shared, 250u);
    EXPECT_EQ(std::memcmp(mixed.data(), alone.data(), alone.size() * sizeof(float)), 0)
        << "parts and whole quanta in turn";
}
