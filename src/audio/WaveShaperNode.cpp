/*
 * Shapes each channel's samples through a piecewise-linear curve, optionally upsampling to two or
 * four times the rate before the curve and downsampling after it. Each output channel owns a
 * Kernel whose resamplers and buffers are made on first need. setOversample and initializeKernels
 * create or reset those kernels, and process picks the path for each kernel. Every edit bumps
 * shapeEdits and process records the count it ran under, so processQuiet skips work only while
 * curve, oversampling and kernels match the state the output settled at +0. setCurve also derives
 * the tail time, and setOversample the latency.
 */
#include "audio/WaveShaperNode.h"

#include "audio/VectorOps.h"

#include <algorithm>
#include <limits>

namespace tv8::wa {

void WaveShaperNode::Kernel::lazyInit()
{
    if (initialised())
        return;
    // Buffer sizes are one 128-frame quantum at two and four times the rate. initialised() tests
    // only up128, so all six members must be created together.
    buffer256.allocate(256);
    buffer512.allocate(512);
    up128 = std::make_unique<UpSampler>(128);
    up256 = std::make_unique<UpSampler>(256);
    down256 = std::make_unique<DownSampler>(256);
    down512 = std::make_unique<DownSampler>(512);
}

void WaveShaperNode::Kernel::resetFirstStage()
{
    if (!initialised())
        return;
    // The first stage (128 up to 256 and back) serves both two and four times oversampling.
    up128->reset();
    down256->reset();
}

void WaveShaperNode::Kernel::resetSecondStage()
{
    if (!initialised())
        return;
    // The second stage (256 up to 512 and back) is used only by four times oversampling.
    up256->reset();
    down512->reset();
}

WaveShaperNode::WaveShaperNode(Graph& g) : Node(g, 1, 1, 1)
{
    initializeKernels(1);
}

WaveShaperNode::~WaveShaperNode() = default;

void WaveShaperNode::initializeKernels(int channels)
{
    // Replacing the kernels is an edit, so a settled state from the old set is not reused.
    ++shapeEdits;
    kernels.clear();
    for (int i = 0; i < channels; ++i) {
        kernels.push_back(std::make_unique<Kernel>());
        // With oversampling off, the resamplers wait until setOversample asks for them.
        if (oversample != Oversample::None)
            kernels.back()->lazyInit();
    }
}

void WaveShaperNode::checkNumberOfChannelsForInput(Input* in)
{
    const int n = in->numberOfChannels();
    // Kernels are rebuilt only when the channel count changes; rebuilding drops every resampler's
    // history.
    if (n != output(0)->channelCount) {
        output(0)->setNumberOfChannels(n);
        initializeKernels(n);
    }
    Node::checkNumberOfChannelsForInput(in);
}

void WaveShaperNode::pullInputs()
{
    input(0)->pull();
}

void WaveShaperNode::setCurve(const std::vector<float>& points)
{
    ++shapeEdits;
    curve = points;
    tail = 0.0;
    if (curve.empty())
        return;
    // The curve's answer to silence: when it is not exactly 0, silence in
    // gives a constant out, and the node may never fall silent.
    const std::size_t n = curve.size();
    float atZero;
    // The value for input 0 sits at position (n - 1) / 2 in curveValues. With 5 points that is
    // index 2. With 4 points it is 1.5, halfway between indices 1 and 2, so those two are
    // averaged.
    if (n % 2 == 1) {
        atZero = curve[(n - 1) / 2];
    } else {
        const float lo = curve[n / 2 - 1];
        const float hi = curve[n / 2];
        atZero = lo + 0.5f * (hi - lo);
    }
    if (atZero != 0.0f)
        tail = std::numeric_limits<double>::infinity();
}

void WaveShaperNode::setOversample(Oversample o)
{
    ++shapeEdits;
    oversample = o;
    switch (o) {
    // Four times oversampling needs both stages, so both are created here.
    case Oversample::FourX:
        for (auto& k : kernels)
            k->lazyInit();
        break;
    case Oversample::TwoX:
        for (auto& k : kernels) {
            k->lazyInit();
            // Two times oversampling leaves the second stage idle. Clearing it means a later
            // switch to four times starts without stale history.
            k->resetSecondStage();
        }
        break;
    case Oversample::None:
        for (auto& k : kernels) {
            // The resamplers are only reset, not freed, so turning oversampling back on needs no
            // allocation.
            k->resetFirstStage();
            k->resetSecondStage();
        }
        break;
    }
    // Two times counts 64 + 64 = 128 frames. Four times adds the second stage's 128 frames, halved
    // because they run at twice the rate, giving 192. At 48000 Hz that is 0.004 s.
    double frames = 0.0;
    if (o == Oversample::TwoX)
        frames = 64.0 + 64.0;
    else if (o == Oversample::FourX)
        frames = 128.0 + (64.0 + 64.0) / 2.0; // the second stage runs at twice the rate
    latency = kernels.empty() ? 0.0 : frames / graph.sampleRate();
}

void WaveShaperNode::curveValues(float* destination, const float* source, unsigned frames)
{
    const int n = static_cast<int>(frames);
    const int points = static_cast<int>(curve.size());
    const float last = static_cast<float>(points - 1);
    const float* c = curve.data();
    // position = (x + 1) * (points - 1) / 2, clipped to 0..last. For example, with 3 points, x =
    // 0.5 gives 1.5. source is read only on this line, so destination may alias it. frames must
    // not exceed the 512-entry scratch arrays, and the curve must not be empty.
    vec::vsadd(source, 1.0f, position, n);
    vec::vsmul(position, last * 0.5f, position, n);
    vec::vclip(position, 0.0f, last, position, n);
    for (int i = 0; i < n; ++i) {
        // NaN fails the comparison and reads point 0 (the value stays NaN).
        int k = position[i] >= 0.0f ? static_cast<int>(position[i]) : 0;
        // At the top end, position == last gives k == last. The upper index is then clamped to the
        // same point, so the output is exactly the last curve value.
        k = std::min(k, points - 1);
        whole[i] = static_cast<float>(k);
        lowerValues[i] = c[k];
        upperValues[i] = c[std::min(k + 1, points - 1)];
    }
    // fraction is the distance past point k. Continuing the example, 1.5 - 1 = 0.5, so the output
    // is c[1] + 0.5 * (c[2] - c[1]).
    vec::vsub(position, whole, fraction, n);
    vec::vsub(upperValues, lowerValues, upperValues, n);
    vec::vmul(fraction, upperValues, upperValues, n);
    vec::vadd(lowerValues, upperValues, destination, n);
}

void WaveShaperNode::process()
{
    Input* in = input(0);
    Bus& src = in->bus();
    // When nothing is connected, the input bus is silenced so stale samples are not shaped.
    if (in->renderingOutputs.empty())
        src.makeSilent();
    Bus& out = output(0)->bus;
    const int inChannels = src.numberOfChannels();
    const int count = std::min(static_cast<int>(kernels.size()), out.numberOfChannels());
    bool zeroInput = true;
    // Kernels beyond the input's channel count read its last channel; the same channel choice
    // appears in the shaping loop below.
    for (int i = 0; i < count; ++i)
        zeroInput = zeroInput && allPositiveZero(src.channel(std::min(i, inChannels - 1)).data());
    for (int i = 0; i < count; ++i) {
        Kernel& k = *kernels[static_cast<std::size_t>(i)];
        const float* x = src.channel(std::min(i, inChannels - 1)).data();
        Channel& ch = out.channel(i);
        // Every channel up to count is written below, so its silent flag must be cleared.
        ch.clearSilent();
        float* y = ch.data();
        if (curve.empty()) {
            // With no curve, the input passes through unchanged.
            vec::vcopy(x, y, kQuantum);
            continue;
        }
        // If a kernel has no resamplers yet, it falls back to the plain mapping.
        if (oversample == Oversample::None || !k.initialised()) {
            curveValues(y, x, kQuantum);
        } else if (oversample == Oversample::TwoX) {
            float* b256 = k.buffer256.data();
            k.up128->process(x, b256, kQuantum);
            // The curve is applied in place to the 256 upsampled frames.
            curveValues(b256, b256, 256);
            k.down256->process(b256, y, 256);
        } else {
            float* b256 = k.buffer256.data();
            float* b512 = k.buffer512.data();
            k.up128->process(x, b256, kQuantum);
            k.up256->process(b256, b512, 256);
            curveValues(b512, b512, 512);
            k.down512->process(b512, b256, 512);
            k.down256->process(b256, y, 256);
        }
    }
    // Output channels with no kernel are marked silent rather than left holding old data.
    for (int i = count; i < out.numberOfChannels(); ++i)
        out.channel(i).setSilent();

    // Counts consecutive all-+0 input quanta, capped at kSettleQuanta so the counter cannot
    // overflow.
    zeroQuanta = zeroInput ? std::min(zeroQuanta + 1, kSettleQuanta) : 0;
    bool zeroOutput = true;
    for (int i = 0; i < count; ++i)
        zeroOutput = zeroOutput && allPositiveZero(out.channel(i).data());
    // Both conditions are needed: +0 input for long enough to flush the resamplers, and a +0
    // result from the curve.
    settled = zeroQuanta >= kSettleQuanta && zeroOutput;
    // Records which edit count the settled state belongs to; processQuiet compares against it.
    settledEdits = shapeEdits;
}

bool WaveShaperNode::processQuiet()
{
    // Returning false makes the caller run process instead.
    if (!settled || settledEdits != shapeEdits)
        return false;
    Bus& out = output(0)->bus;
    const int count = std::min(static_cast<int>(kernels.size()), out.numberOfChannels());
    for (int i = 0; i < count; ++i)
        out.channel(i).setQuiet();
    for (int i = count; i < out.numberOfChannels(); ++i)
        out.channel(i).setSilent();
    return true;
}

} // namespace tv8::wa
