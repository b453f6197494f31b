/*
 * Turns start and stop times into render-clock frames and, once per quantum on the audio side,
 * picks the frames a source renders, zeroes the rest and steps the playback state from Scheduled
 * through Playing to Finished. The editing side only writes the times and the first step from
 * Unscheduled to Scheduled.
 */
#include "audio/ScheduledSourceNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace tv8::wa {

std::uint64_t frameOfTime(double seconds, double sampleRate)
{
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    // With seconds x rate = 100.0004, x rounds to 102400 and gives frame 100; with 100.01 it
    // rounds to 102410, which is 100.0098 frames, and ceil gives 101.
    const double x = seconds * sampleRate * 1024.0;
    if (std::isnan(x))
        return kMax;
    // Half away from zero: the largest double below 0.5 keeps 0.49999999999999994 from rounding up.
    const double rounded = std::trunc(x + std::copysign(0.49999999999999994, x));
    const double frame = std::ceil(rounded * 0.0009765625);
    // Negative times give frame 0; 2^64 and above give the largest frame.
    if (frame <= 0.0)
        return 0;
    if (frame >= 18446744073709551616.0)
        return kMax;
    return static_cast<std::uint64_t>(frame);
}

ScheduledSourceNode::ScheduledSourceNode(Graph& g, int channels) : Node(g, 0, 1, channels) {}

void ScheduledSourceNode::start(double when)
{
    // NaN fails the test too, and a second start is ignored.
    if (!(when >= 0.0) || playbackState.load(std::memory_order_acquire) != Unscheduled)
        return;
    // A time already past starts at the current clock time.
    startTime.store(std::max(graph.clock().currentTime(), when), std::memory_order_relaxed);
    playbackState.store(Scheduled, std::memory_order_release);
}

void ScheduledSourceNode::stop(double when)
{
    if (!(when >= 0.0) || playbackState.load(std::memory_order_acquire) == Unscheduled)
        return;
    stopTime.store(when, std::memory_order_release);
}

ScheduledSourceNode::SchedulingInfo ScheduledSourceNode::updateSchedulingInfo(Bus& output)
{
    SchedulingInfo info;
    const double rate = graph.sampleRate();
    const std::uint64_t cur = graph.clock().currentFrame();
    const std::uint64_t end = cur + kQuantum;
    // The state is read before the start time it guards; the audio side only
    // ever moves it on from scheduled, so storing it back never undoes a start.
    const int loaded = playbackState.load(std::memory_order_acquire);
    int state = loaded;
    const double start = startTime.load(std::memory_order_relaxed);
    const double stopAt = stopTime.load(std::memory_order_acquire);
    const std::uint64_t startFrame = frameOfTime(start, rate);
    const bool hasStop = stopAt != -1.0;
    std::uint64_t stopFrame = 0;
    if (hasStop) {
        stopFrame = frameOfTime(stopAt, rate);
        // A stop at or before this quantum's first frame finishes the source, even one that never
        // played.
        if (stopFrame <= cur)
            state = Finished;
    }
    if (state == Unscheduled || state == Finished || startFrame >= end) {
        if (state != loaded)
            playbackState.store(state, std::memory_order_release);
        output.makeSilent();
        return info;
    }
    if (state == Scheduled) {
        state = Playing;
        // Start x rate = 100.3 gives start frame 101 and an offset of -0.7.
        info.startFrameOffset = start * rate - static_cast<double>(startFrame);
    }
    // A start frame of cur + 40 leaves 40 silent frames and kQuantum - 40 to render; a start
    // already past leaves none silent.
    info.quantumFrameOffset = startFrame > cur ? static_cast<unsigned>(startFrame - cur) : 0u;
    info.nonSilentFrames = kQuantum - info.quantumFrameOffset;
    const int channels = output.numberOfChannels();
    if (info.quantumFrameOffset > 0) {
        for (int c = 0; c < channels; ++c) {
            Channel& ch = output.channel(c);
            std::memset(ch.data(), 0, sizeof(float) * info.quantumFrameOffset);
            ch.clearSilent();
        }
    }
    // A stop frame of cur + 100 zeroes the last kQuantum - 100 frames; if the start lies after the
    // stop, nothing is left to render.
    if (hasStop && stopFrame >= cur && stopFrame < end) {
        const unsigned framesToZero = static_cast<unsigned>(end - stopFrame);
        info.nonSilentFrames = info.nonSilentFrames > framesToZero ? info.nonSilentFrames - framesToZero : 0u;
        const unsigned from = static_cast<unsigned>(stopFrame - cur);
        for (int c = 0; c < channels; ++c) {
            Channel& ch = output.channel(c);
            std::memset(ch.data() + from, 0, sizeof(float) * (kQuantum - from));
            ch.clearSilent();
        }
        state = Finished;
    }
    if (state != loaded)
        playbackState.store(state, std::memory_order_release);
    return info;
}

} // namespace tv8::wa
