#pragma once
// Small fixtures shared by the graph tests: a source node with a scripted
// signal and a helper that renders one quantum.
#include "audio/Graph.h"

#include <array>
#include <functional>
#include <limits>
#include <vector>

namespace tv8test {

// A source without inputs that never propagates silence. Each quantum it
// writes fill(channel, frame) for every frame, or leaves its output silent
// when silentQuanta says so; it counts how often it processed.
class ScriptedSource : public tv8::wa::Node {
public:
    ScriptedSource(tv8::wa::Graph& g, int channels, std::function<float(int, std::uint64_t)> f)
        : Node(g, 0, 1, channels), fill(std::move(f))
    {
    }
    void process() override
    {
        ++processCount;
        tv8::wa::Bus& bus = output(0)->bus;
        const std::uint64_t start = graph.clock().currentFrame();
        if (silent) {
            bus.makeSilent();
            return;
        }
        for (int c = 0; c < bus.numberOfChannels(); ++c) {
            bus.channel(c).clearSilent();
            for (int i = 0; i < tv8::wa::kQuantum; ++i)
                bus.channel(c).data()[i] = fill(c, start + static_cast<std::uint64_t>(i));
        }
    }
    double tailTime() const override { return std::numeric_limits<double>::infinity(); }

    std::function<float(int, std::uint64_t)> fill;
    bool silent = false;
    int processCount = 0;
};

struct Quantum {
    std::array<float, tv8::wa::kQuantum> left{};
    std::array<float, tv8::wa::kQuantum> right{};
};

inline Quantum renderQuantum(tv8::wa::Graph& g)
{
    Quantum q;
    g.beginQuantum();
    g.finishQuantum(q.left.data(), q.right.data());
    return q;
}

// Renders n frames (a whole number of quanta) of both destination channels.
inline std::array<std::vector<float>, 2> renderFrames(tv8::wa::Graph& g, int frames)
{
    std::array<std::vector<float>, 2> out;
    for (int f = 0; f < frames; f += tv8::wa::kQuantum) {
        Quantum q = renderQuantum(g);
        out[0].insert(out[0].end(), q.left.begin(), q.left.end());
        out[1].insert(out[1].end(), q.right.begin(), q.right.end());
    }
    return out;
}

} // namespace tv8test
