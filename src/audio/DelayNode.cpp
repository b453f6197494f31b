#include "audio/DelayNode.h"

#include "audio/VectorOps.h"

#include <algorithm>
#include <cmath>

namespace tv8::wa {

DelayKernel::DelayKernel(double maxTime, float rate) : maxDelayTime(maxTime), sampleRate(rate)
{
    // The delay in frames is rounded to 1/1024 frame before rounding up, and a
    // quantum is added so that writing a quantum never overwrites unread data.
    const double frames = std::ceil(std::round(static_cast<double>(rate) * maxTime * 1024.0) / 1024.0);
    buffer.assign(static_cast<std::size_t>(frames) + kQuantum, 0.0f);
    zeroFrames = bufferLength();
}

void DelayKernel::processARate(const float* source, float* destination)
{
    const int length = bufferLength();
    const float maxTime = static_cast<float>(maxDelayTime);
    for (float& d : delayTimes)
        if (std::isnan(d))
            d = maxTime;

    zeroFrames = allPositiveZero(source) ? std::min(zeroFrames + kQuantum, length) : 0;
    const int first = std::min(kQuantum, length - writeIndex);
    vec::vcopy(source, buffer.data() + writeIndex, first);
    vec::vcopy(source + first, buffer.data(), kQuantum - first);

    const float fLength = static_cast<float>(length);
    const float* buf = buffer.data();
    for (int i = 0; i < kQuantum; ++i) {
        const float d = std::max(delayTimes[i], 0.0f) * sampleRate;
        float position = (fLength - d) + static_cast<float>((writeIndex + i) % length);
        if (position >= fLength)
            position -= fLength;
        int i0 = static_cast<int>(position);
        if (i0 >= length)
            i0 -= length;
        int i1 = i0 + 1;
        if (i1 >= length)
            i1 = 0;
        const float fraction = position - static_cast<float>(i0);
        destination[i] = (buf[i1] - buf[i0]) * fraction + buf[i0];
    }
    skipQuantum();
}

void DelayKernel::skipQuantum()
{
    writeIndex += kQuantum;
    if (writeIndex >= bufferLength())
        writeIndex -= bufferLength();
}

DelayNode::DelayNode(Graph& g, double maxDelayTime)
    : Node(g, 1, 1, 1), maxDelay(maxDelayTime),
      delayTime(g, 0.0f, 0.0f, static_cast<float>(maxDelayTime), AudioParam::Rate::ARate)
{
    kernels.push_back(std::make_unique<DelayKernel>(maxDelay, static_cast<float>(g.sampleRate())));
}

DelayNode::~DelayNode() = default;

void DelayNode::checkNumberOfChannelsForInput(Input* in)
{
    const int n = in->numberOfChannels();
    if (n != output(0)->channelCount) {
        output(0)->setNumberOfChannels(n);
        // The delayed sound is lost on a channel-count change.
        kernels.clear();
        for (int i = 0; i < n; ++i)
            kernels.push_back(std::make_unique<DelayKernel>(maxDelay, static_cast<float>(graph.sampleRate())));
    }
    Node::checkNumberOfChannelsForInput(in);
}

void DelayNode::pullInputs()
{
    input(0)->pull();
}

void DelayNode::process()
{
    Bus& out = output(0)->bus;
    if (out.numberOfChannels() != static_cast<int>(kernels.size())) {
        out.makeSilent();
        return;
    }
    Input* in = input(0);
    Bus& src = in->bus();
    if (in->renderingOutputs.empty())
        src.makeSilent();
    for (std::size_t i = 0; i < kernels.size(); ++i) {
        DelayKernel& k = *kernels[i];
        const int c = static_cast<int>(i);
        // The timeline is read once per quantum and shared by every channel: a
        // second read would start from the first read's last value, so a target
        // approach would differ between channels and run twice as fast.
        if (i == 0)
            delayTime.calculateSampleAccurateValues(k.delayTimes, kQuantum);
        else
            vec::vcopy(kernels[0]->delayTimes, k.delayTimes, kQuantum);
        out.channel(c).clearSilent();
        k.processARate(src.channel(std::min(c, src.numberOfChannels() - 1)).data(), out.channel(c).data());
    }
}

bool DelayNode::processQuiet()
{
    Bus& out = output(0)->bus;
    if (out.numberOfChannels() != static_cast<int>(kernels.size()))
        return false;
    for (const auto& k : kernels)
        if (!k->holdsOnlyZeros())
            return false;
    // The delay time's automation moves on as process() moves it, once a
    // quantum; what feeds it (the echo's wow) moves on without computing, as
    // nothing here reads the times.
    delayTime.advanceSampleAccurateValues(kernels[0]->delayTimes, kQuantum);
    // The write position moves on as if the quantum of +0 had been written
    // (the buffer already holds it): the read position is formed in single
    // precision from it, so the same delay read from elsewhere in the line
    // would interpolate otherwise.
    for (const auto& k : kernels)
        k->skipQuantum();
    out.makeQuiet();
    return true;
}

void DelayNode::processOnlyAudioParams()
{
    delayTime.calculateSampleAccurateValues(scratch, kQuantum);
}

} // namespace tv8::wa
