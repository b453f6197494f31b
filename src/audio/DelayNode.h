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

    double maxDelayTime;
    float sampleRate;
    std::vector<float> buffer;
    float delayTimes[kQuantum] = {};
    int writeIndex = 0;
};

// A variable delay line with an automatable, audio-rate-modulatable time.
class DelayNode : public Node {
public:
    DelayNode(Graph& graph, double maxDelayTime);
    ~DelayNode() override;

    void checkNumberOfChannelsForInput(Input* input) override;
    void process() override;
    void processOnlyAudioParams() override;
    void pullInputs() override;
    double tailTime() const override { return maxDelay; }

    double maxDelay;
    Param delayTime;
    std::vector<std::unique_ptr<DelayKernel>> kernels;

private:
    float scratch[kQuantum];
};

} // namespace tv8::wa
