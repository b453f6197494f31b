#pragma once
#include "audio/Graph.h"
#include "audio/Param.h"

namespace tv8::wa {

// Scales its input by an automatable gain; the mixer's fader, mute, bus and
// send element.
class GainNode : public Node {
public:
    explicit GainNode(Graph& graph);
    ~GainNode() override;

    void checkNumberOfChannelsForInput(Input* input) override;
    void process() override;
    void processOnlyAudioParams() override;
    // Scaling zeros needs no arithmetic: process() passes silence and quiet
    // zeros on by their flags alone.
    bool processQuiet() override;
    bool advances() const override { return true; }
    void advance() override;

    Param gain;

private:
    float gainValues[kQuantum];
};

} // namespace tv8::wa
