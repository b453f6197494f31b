#pragma once
#include "audio/Graph.h"

namespace tv8::wa {

// A pass-through placed last before the destination. It performs no analysis;
// its long tail keeps it processing after its input falls silent.
class AnalyserNode : public Node {
public:
    explicit AnalyserNode(Graph& graph);
    ~AnalyserNode() override;

    void checkNumberOfChannelsForInput(Input* input) override;
    void process() override;
    bool processQuiet() override;
    double tailTime() const override;
};

} // namespace tv8::wa
