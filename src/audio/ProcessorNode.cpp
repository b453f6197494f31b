#include "audio/ProcessorNode.h"

#include <cassert>
#include <cstring>
#include <utility>

namespace tv8::wa {

ProcessorNode::ProcessorNode(Graph& g, int channels, RenderFunction render, RenderParts* renderParts)
    : Node(g, 0, 1, channels), parts(renderParts), callback(std::move(render))
{
    zerosAsQuiet = true;
}

ProcessorNode::~ProcessorNode() = default;

bool ProcessorNode::processQuiet()
{
    if (!quiet || !quiet())
        return false;
    output(0)->bus.makeQuiet();
    return true;
}

void ProcessorNode::process()
{
    Bus& out = output(0)->bus;
    // An exception here would end the program from the audio thread: a node
    // without a render function renders silence instead.
    assert(callback && "processor node without a render function");
    if (!callback) {
        out.makeSilent();
        return;
    }
    float* channels[2] = {nullptr, nullptr};
    const int count = out.numberOfChannels() < 2 ? out.numberOfChannels() : 2;
    for (int c = 0; c < count; ++c) {
        Channel& ch = out.channel(c);
        ch.clearSilent();
        std::memset(ch.data(), 0, sizeof(float) * kQuantum);
        channels[c] = ch.data();
    }
    callback(channels, count);
}

} // namespace tv8::wa
