// A slot host as the render function of a processor node in a small graph:
// notes posted with engine times sound at frame floor((t - start) x rate) of
// the graph's output.

#include "synths/SlotSynth.h"

#include "audio/Graph.h"
#include "audio/ProcessorNode.h"
#include "synths/SlotTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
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
