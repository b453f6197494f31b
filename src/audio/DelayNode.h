#pragma once
#include "audio/Graph.h"
#include "audio/Param.h"

#include <memory>
#include <vector>

namespace tv8::wa {

// One channel's delay line: a ring buffer read with linear interpolation at a
// per-frame delay time.
class DelayKernel {
public:
    DelayKernel(double maxDelayTime, float sampleRate);

    // One quantum, using the delay times already stored in delayTimes.
    void processARate(const float* source, float* destination);

    int bufferLength() const { return static_cast<int>(buffer.size()); }
    // Whether the line holds only +0, which every delay reads back as +0.
    bool holdsOnlyZeros() const { return zeroFrames >= bufferLength(); }
    // Moves the write position on by a quantum, as writing one does.
    void skipQuantum();

    double maxDelayTime;
    float sampleRate;
    std::vector<float> buffer;
    float delayTimes[kQuantum] = {};
    int writeIndex = 0;
    // +0 frames written in a row, up to the buffer's length (a new line holds +0).
    int zeroFrames = 0;
};

// A variable delay line with an automatable, audio-rate-modulatable time.
class DelayNode : public Node {
public:
    DelayNode(Graph& graph, double maxDelayTime);
    ~DelayNode() override;

    void checkNumberOfChannelsForInput(Input* input) override;
    void process() override;
    void processOnlyAudioParams() override;
    // Lines that hold only +0, fed +0, give +0 whatever the delay: quiet
    // zeros go on without computing; only the write position moves on.
    bool processQuiet() override;
    void pullInputs() override;
    double tailTime() const override { return maxDelay; }

    double maxDelay;
    Param delayTime;
    std::vector<std::unique_ptr<DelayKernel>> kernels;

private:
    float scratch[kQuantum];
};

} // namespace tv8::wa
