#pragma once
// Maps every sample through a transfer curve, optionally at two or four times
// the sample rate so that the harmonics it creates do not alias.
#include "audio/Graph.h"
#include "audio/Resampler.h"

#include <memory>
#include <vector>

namespace tv8::wa {

enum class Oversample : int { None = 0, TwoX = 1, FourX = 2 };

class WaveShaperNode : public Node {
public:
    // One channel's resamplers and work buffers, created on first need.
    class Kernel {
    public:
        void lazyInit();
        bool initialised() const { return up128 != nullptr; }
        void resetFirstStage();
        void resetSecondStage();

        AlignedFloats buffer256;
        AlignedFloats buffer512;
        std::unique_ptr<UpSampler> up128;
        std::unique_ptr<UpSampler> up256;
        std::unique_ptr<DownSampler> down256;
        std::unique_ptr<DownSampler> down512;
    };

    explicit WaveShaperNode(Graph& graph);
    ~WaveShaperNode() override;

    void checkNumberOfChannelsForInput(Input* input) override;
    void process() override;
    // The shaper remembers only its last few quanta of input (the resamplers'
    // blocks): after enough +0 quanta that gave +0, a +0 quantum gives +0
    // again, so quiet zeros go on without computing.
    bool processQuiet() override;
    void pullInputs() override;
    double tailTime() const override { return tail; }
    double latencyTime() const override { return latency; }

    // Editing side, under the graph mutex.
    void setCurve(const std::vector<float>& points);
    void setOversample(Oversample o);
    void initializeKernels(int channels);

    // The curve mapping of n <= 512 samples; destination may be source.
    void curveValues(float* destination, const float* source, unsigned frames);

    const std::vector<float>& curveData() const { return curve; }
    Oversample oversampleMode() const { return oversample; }
    int numberOfKernels() const { return static_cast<int>(kernels.size()); }

private:
    std::vector<float> curve;
    Oversample oversample = Oversample::None;
    std::vector<std::unique_ptr<Kernel>> kernels;
    double tail = 0.0;
    double latency = 0.0;
    // +0 quanta in a row, counted up to kSettleQuanta: more than the
    // resamplers of four times oversampling remember.
    static constexpr int kSettleQuanta = 8;
    int zeroQuanta = 0;
    bool settled = false;
    // Bumped by every change of curve, oversampling or kernels; a settled
    // shaper holds only under the changes it settled with.
    unsigned shapeEdits = 0;
    unsigned settledEdits = 0;
    float position[512];
    float whole[512];
    float lowerValues[512];
    float upperValues[512];
    float fraction[512];
};

} // namespace tv8::wa
