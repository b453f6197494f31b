/*
 * Renders a scheduled mono buffer into output channel 0. It reads from a fractional position that
 * moves by a rate built from the buffer and graph sample rates, playbackRate and detune. process
 * asks the scheduling base which frames to fill this quantum. renderFromBuffer then copies whole
 * runs when the rate is exactly 1 and every position is a whole frame, and interpolates linearly
 * otherwise. virtualReadIndex carries the position between quanta, and setBuffer resets it to 0.
 */
#include "audio/BufferSourceNode.h"

#include "audio/Fdlibm.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tv8::wa {

namespace {

constexpr float kFloatMax = 3.4028235e38f;

// Infinity counts as whole; NaN never does, so a NaN position always takes the interpolating path.
inline bool isWhole(double x)
{
    return x == std::floor(x);
}

// Keeps a large or extrapolated sample finite; NaN fails both tests and is cast unchanged.
inline float clampToFloat(double v)
{
    if (v > kFloatMax)
        return kFloatMax;
    if (v < -kFloatMax)
        return -kFloatMax;
    return static_cast<float>(v);
}

} // namespace

BufferSourceNode::BufferSourceNode(Graph& g)
    : ScheduledSourceNode(g, 1), playbackRate(g, 1.0f, -kFloatMax, kFloatMax, AudioParam::Rate::KRate),
      detune(g, 0.0f, -kFloatMax, kFloatMax, AudioParam::Rate::KRate)
{
}

BufferSourceNode::~BufferSourceNode() = default;

bool BufferSourceNode::propagatesSilence() const
{
    const int state = playbackState.load(std::memory_order_acquire);
    return state == Unscheduled || state == Finished || !buffer;
}

void BufferSourceNode::setBuffer(std::shared_ptr<const std::vector<float>> samples, double sampleRate)
{
    buffer = std::move(samples);
    bufferSampleRate = sampleRate;
    // A new buffer plays from its first frame, whatever the old position was.
    virtualReadIndex = 0.0;
}

double BufferSourceNode::computePlaybackRate()
{
    // Example: a 22050 Hz buffer in a 44100 Hz graph gives 0.5, and a detune of 1200 cents doubles
    // that, so with playbackRate 1 the rate is 1.
    const double sampleRateFactor = buffer ? bufferSampleRate / graph.sampleRate() : 1.0;
    // The detune is divided in single precision, as the oscillator's detune rule does.
    const double rate = sampleRateFactor * static_cast<double>(playbackRate.finalValue()) *
                        cfdlibm::pow(2.0, static_cast<double>(detune.finalValue() / 1200.0f));
    // A NaN rate holds the current sample instead of reading an undefined index.
    if (!(rate > 0.0))
        return 0.0;
    return std::min(rate, 1024.0);
}

bool BufferSourceNode::renderSilenceAndFinishIfNotLooping(unsigned index, unsigned frames, float* dest)
{
    // A looping source never finishes here; the caller wraps the position instead.
    if (loop)
        return false;
    if (frames > 0)
        std::memset(dest + index, 0, sizeof(float) * frames);
    playbackState.store(Finished, std::memory_order_release);
    return true;
}

bool BufferSourceNode::renderFromBuffer(Bus& output, unsigned destinationOffset, unsigned frames,
                                        double startFrameOffset)
{
    Channel& ch = output.channel(0);
    ch.clearSilent();
    float* out = ch.data();
    if (destinationOffset > 0)
        std::memset(out, 0, sizeof(float) * destinationOffset);
    const std::vector<float>& samples = *buffer;
    const float* src = samples.data();
    const std::size_t length = samples.size();
    const double bufferLength = static_cast<double>(length);

    // Without a valid loop, the whole buffer is both the end and the wrap distance.
    double endFrame = bufferLength;
    double deltaFrames = bufferLength;
    if (loop) {
        // A negative loopStart turns the loop region off. Example: 1000 frames at 1000 Hz with
        // loopStart 0.2 and loopEnd 0.5 gives endFrame 500 and deltaFrames 300.
        const double loopEndUsed = loopStart >= 0.0 ? loopEnd : 0.0;
        if (loopEndUsed > 0.0 && loopStart < loopEndUsed) {
            endFrame = std::min(bufferLength, loopEndUsed * bufferSampleRate);
            deltaFrames = endFrame - loopStart * bufferSampleRate;
        }
        // A position already at or past the loop end jumps to the loop start, kept inside the
        // buffer.
        if (virtualReadIndex >= endFrame)
            virtualReadIndex = loopStart < 0.0 ? 0.0 : std::min(bufferLength - 1.0, loopStart * bufferSampleRate);
    }

    const double pitchRate = computePlaybackRate();
    // This also covers an empty non-looping buffer: deltaFrames 0 is below any positive rate, so
    // nothing renders.
    if (deltaFrames < pitchRate)
        return false;

    double readIndex = virtualReadIndex;
    // A negative start offset moves the read position forward by that many output frames at the
    // current rate.
    if (startFrameOffset < 0.0 && pitchRate != 0.0)
        readIndex += std::fabs(startFrameOffset * pitchRate);

    float* dest = out + destinationOffset;
    unsigned written = 0;
    // The copy path needs exact whole positions; any fraction would need interpolation.
    if (pitchRate == 1.0 && isWhole(readIndex) && isWhole(deltaFrames) && isWhole(endFrame)) {
        // Whole runs at the buffer's own rate.
        const std::size_t end = static_cast<std::size_t>(endFrame);
        const std::size_t delta = static_cast<std::size_t>(deltaFrames);
        std::size_t position = static_cast<std::size_t>(readIndex);
        while (written < frames) {
            const std::size_t run = std::min<std::size_t>(position < end ? end - position : 0, frames - written);
            if (run > 0)
                std::memcpy(dest + written, src + position, sizeof(float) * run);
            written += static_cast<unsigned>(run);
            position += run;
            if (position >= end) {
                // Wraps back by the loop length: with end 500 and delta 300, position 500 becomes
                // 200, the loop start. Without a loop, delta is the length, so the position
                // returns to 0 before the source finishes.
                position -= std::min(position, delta);
                if (renderSilenceAndFinishIfNotLooping(written, frames - written, dest))
                    break;
            }
        }
        readIndex = static_cast<double>(position);
    } else {
        for (; written < frames; ++written) {
            const double whole = std::trunc(readIndex);
            const std::size_t k = static_cast<std::size_t>(whole);
            std::size_t k2 = k + 1;
            if (k2 >= length)
                k2 = loop ? static_cast<std::size_t>(std::trunc(readIndex + 1.0 - deltaFrames)) : k;
            if (k >= length || k2 >= length) {
                // Outside the buffer: the rest of the quantum stays silent.
                std::memset(dest + written, 0, sizeof(float) * (frames - written));
                break;
            }
            const double f = readIndex - whole;
            const double a = src[k];
            double sample;
            // Example: src[k-1] 0.2, src[k] 0.4 and f 0.5 give 0.5, continuing the last slope.
            if (!loop && k > 0 && k2 == k)
                sample = a + f * (a - static_cast<double>(src[k - 1])); // past the last sample: extrapolate
            else
                sample = a + f * (static_cast<double>(src[k2]) - a);
            dest[written] = clampToFloat(sample);
            readIndex += pitchRate;
            if (readIndex >= endFrame) {
                readIndex -= deltaFrames;
                // The frame just written stays; only the frames after it are zeroed.
                if (renderSilenceAndFinishIfNotLooping(written + 1, frames - written - 1, dest))
                    break;
            }
        }
    }
    // Every channel is marked as carrying data, not only channel 0.
    for (int c = 0; c < output.numberOfChannels(); ++c)
        output.channel(c).clearSilent();
    virtualReadIndex = readIndex;
    return true;
}

void BufferSourceNode::process()
{
    Bus& out = output(0)->bus;
    if (!buffer) {
        out.makeSilent();
        return;
    }
    const SchedulingInfo info = updateSchedulingInfo(out);
    if (info.nonSilentFrames == 0) {
        out.makeSilent();
        return;
    }
    // False means the loop or buffer is shorter than one step at the current rate.
    if (!renderFromBuffer(out, info.quantumFrameOffset, info.nonSilentFrames, info.startFrameOffset))
        out.makeSilent();
}

} // namespace tv8::wa
