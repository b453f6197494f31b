#pragma once
// The node through which everything rendered outside the graph enters it:
// once per quantum it hands zeroed channels to a render function.
#include "audio/Graph.h"

#include <functional>
#include <limits>

namespace tv8::wa {

class ProcessorNode : public Node {
public:
    // Adds or writes 128 frames into each of channelCount channels (one or two).
    using RenderFunction = std::function<void(float* const* channels, int channelCount)>;

    ProcessorNode(Graph& graph, int channels, RenderFunction render);
    ~ProcessorNode() override;

    void process() override;
    // Never propagates silence: processed whenever it is pulled.
    double tailTime() const override { return std::numeric_limits<double>::infinity(); }

private:
    RenderFunction callback;
};

} // namespace tv8::wa
