#pragma once
// The base of the timed sources: start and stop times in seconds of the
// graph's render clock, turned into exact frames each quantum.
#include "audio/Graph.h"

#include <atomic>
#include <cstdint>

namespace tv8::wa {

// The frame of a time: rounded to 1/1024 frame, then up to a whole frame, so
// a time a hair above an exact frame stays on it. Saturates at the top; a NaN
// time is the largest frame.
std::uint64_t frameOfTime(double seconds, double sampleRate);

class ScheduledSourceNode : public Node {
public:
    enum State : int { Unscheduled = 0, Scheduled = 1, Playing = 2, Finished = 3 };

    struct SchedulingInfo {
        unsigned quantumFrameOffset = 0; // silent frames before the source starts
        unsigned nonSilentFrames = 0;    // frames to render from that offset
        double startFrameOffset = 0.0;   // exact start time minus the first frame
    };

    ScheduledSourceNode(Graph& graph, int channels);

    // Editing side, under the graph mutex. Out-of-order calls are ignored.
    void start(double when);
    void stop(double when);

    // Audio side: the frames of this quantum the source renders; silences or
    // zeroes the parts of the output outside them.
    SchedulingInfo updateSchedulingInfo(Bus& output);

    bool isFinished() const { return playbackState.load(std::memory_order_acquire) == Finished; }

    // Atomic because the editing side schedules and reads the state (the drum
    // kit's housekeeping) while the audio side renders.
    std::atomic<double> startTime{0.0};
    std::atomic<double> stopTime{-1.0}; // -1.0: no stop time set
    std::atomic<int> playbackState{Unscheduled};
};

} // namespace tv8::wa
