#include "audio/GainNode.h"

namespace tv8::wa {

GainNode::GainNode(Graph& g)
    : Node(g, 1, 1, 1), gain(g, 1.0f, -3.4028235e38f, 3.4028235e38f, AudioParam::Rate::ARate)
{
}

GainNode::~GainNode() = default;

void GainNode::checkNumberOfChannelsForInput(Input* in)
{
    const int n = in->numberOfChannels();
    if (n != output(0)->channelCount)
        output(0)->setNumberOfChannels(n);
    Node::checkNumberOfChannelsForInput(in);
}

void GainNode::process()
{
    Input* in = input(0);
    Bus& out = output(0)->bus;
    if (in->renderingOutputs.empty()) {
        out.makeSilent();
        return;
    }
    const Bus& src = in->bus();
    if (gain.hasSampleAccurateValues()) {
        gain.calculateSampleAccurateValues(gainValues, kQuantum);
        out.copyWithSampleAccurateGainValuesFrom(src, gainValues, kQuantum);
        return;
    }
    const float g = gain.kRateValue();
    if (g == 0.0f)
        out.makeSilent(); // so that silence propagates downstream
    else
        out.copyWithGainFrom(src, g);
}

bool GainNode::processQuiet()
{
    // process() sets every output flag itself, so it needs no unsilenced outputs.
    process();
    return true;
}

void GainNode::advance()
{
    // process() with the gain read as it reads it, and no samples scaled.
    Bus& out = output(0)->bus;
    if (input(0)->renderingOutputs.empty()) {
        out.makeSilent();
        return;
    }
    if (gain.hasSampleAccurateValues()) {
        gain.calculateSampleAccurateValues(gainValues, kQuantum);
        return;
    }
    if (gain.kRateValue() == 0.0f)
        out.makeSilent();
}

void GainNode::processOnlyAudioParams()
{
    gain.calculateSampleAccurateValues(gainValues, kQuantum);
}

} // namespace tv8::wa
