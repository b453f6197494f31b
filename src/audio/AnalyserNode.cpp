/*
 * Passes its one input to its one output unchanged, with the output's channel count following the
 * input's, and reports a long tail so the graph keeps processing it after the input falls silent.
 */
#include "audio/AnalyserNode.h"

namespace tv8::wa {

AnalyserNode::AnalyserNode(Graph& g) : Node(g, 1, 1, 2) {}

AnalyserNode::~AnalyserNode() = default;

void AnalyserNode::checkNumberOfChannelsForInput(Input* in)
{
    const int n = in->numberOfChannels();
    // The output's channel count is matched to the input's before the base check runs.
    if (n != output(0)->channelCount)
        output(0)->setNumberOfChannels(n);
    Node::checkNumberOfChannelsForInput(in);
}

void AnalyserNode::process()
{
    Output* out = output(0);
    // With nothing pulling the output, the node skips all work.
    if (out->renderingFanOut == 0)
        return;
    Input* in = input(0);
    if (in->renderingOutputs.empty()) {
        out->bus.makeSilent();
        return;
    }
    Bus& src = in->bus();
    if (&src != &out->bus)
        out->bus.copyFrom(src, Interpretation::Speakers);
}

bool AnalyserNode::processQuiet()
{
    // The copy that process() makes, by flags alone where its input holds zeros.
    Output* out = output(0);
    if (out->renderingFanOut == 0)
        return false;
    Input* in = input(0);
    if (in->renderingOutputs.empty()) {
        out->bus.makeSilent();
        return true;
    }
    Bus& src = in->bus();
    if (&src == &out->bus)
        return false;
    out->bus.copyFrom(src, Interpretation::Speakers);
    return true;
}

double AnalyserNode::tailTime() const
{
    // 32768 frames, which is about 0.68 s at 48000 Hz.
    return 32768.0 / graph.sampleRate();
}

} // namespace tv8::wa
