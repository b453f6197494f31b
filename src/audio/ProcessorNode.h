#pragma once
// The node through which everything rendered outside the graph enters it:
// once per quantum it hands zeroed channels to a render function.
#include "audio/Graph.h"

#include <functional>
#include <limits>

namespace tv8::wa {

// What a processor node renders may also come in parts that other threads
// render first (a slot's voices, one group per part); the node's own render
// then only completes the quantum from them.
class RenderParts {
public:
    // Audio thread, before anything of the quantum starting at `time`
    // (seconds) renders: prepares the quantum and returns how many parts, at
    // most maxParts, are to render. Each part is then rendered exactly once,
    // on any thread, before the node is processed. 0: the node renders whole.
    virtual int planParts(double time, int maxParts) = 0;
    virtual void renderPart(int part) = 0;

protected:
    ~RenderParts() = default;
};

class ProcessorNode : public Node {
public:
    // Adds or writes 128 frames into each of channelCount channels (one or two).
    using RenderFunction = std::function<void(float* const* channels, int channelCount)>;

    // parts, when given, must live as long as the node (the render function
    // usually owns it).
    ProcessorNode(Graph& graph, int channels, RenderFunction render, RenderParts* parts = nullptr);
    ~ProcessorNode() override;

    RenderParts* const parts;
    // Optional, set on the editing side before the node first renders. On the
    // rendering thread, in place of the render: true when the render would
    // write nothing this quantum, having done whatever else the render would
    // have done (so the next quantum renders as it would have). The node then
    // passes quiet zeros on without calling the render.
    std::function<bool()> quiet;

    void process() override;
    bool processQuiet() override;
    // Never propagates silence: processed whenever it is pulled. What it
    // renders as +0 zeros, or would (see quiet), goes on as quiet zeros.
    double tailTime() const override { return std::numeric_limits<double>::infinity(); }

private:
    RenderFunction callback;
};

} // namespace tv8::wa
