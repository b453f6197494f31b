#pragma once
// A stereo look-ahead compressor on the model of the Web Audio
// DynamicsCompressorNode, with fixed choices: a 6 ms look-ahead, no post-gain,
// no dry/wet blend, no reduction reading; a mono input is compressed as two
// equal channels.
#include "audio/Graph.h"
#include "audio/Param.h"

#include <array>

namespace tv8::wa {

class DynamicsCompressor {
public:
    static constexpr unsigned kRingFrames = 1024;
    static constexpr unsigned kRingMask = kRingFrames - 1;
    static constexpr int kDivisionFrames = 32;

    explicit DynamicsCompressor(float sampleRate);

    // The soft knee: identity below the threshold, then an exponential
    // approach to linearThreshold + 1/k.
    float kneeCurve(float x, float k) const;
    // The knee followed by a straight line of slope 1/ratio in dB.
    float saturate(float x, float k) const;
    // The knee curvature whose curve has the given slope at the knee's end.
    float kAtSlope(float desiredSlope) const;
    // Rebuilds the static curve when any of the three changed; returns k.
    float updateStaticCurveParameters(float dbThreshold, float dbKnee, float ratio);
    // Sets the look-ahead; a new length clears the rings.
    void setPreDelayTime(float seconds);

    // One quantum of 128 frames; the output bus gets two channels' worth.
    void process(const Bus& in, Bus& out, float dbThreshold, float dbKnee, float ratio, float attackTime,
                 float releaseTime);

    // The five settings of a quantum, in process()'s order.
    using Settings = std::array<float, 5>;
    // Whether a quantum of +0 input with these settings would give +0 output
    // and leave the state as it is: the last quantum did exactly that, with
    // the same settings, after the rings had been filled with +0. Such a
    // quantum need not be computed; the ring indices it would move do not
    // matter while the rings hold only +0.
    bool settledWith(const Settings& s) const;

    float sampleRate;
    float ratio = -1.0f;
    float slope = -1.0f;
    float linearThreshold = -1.0f;
    float dbThreshold = -1.0f;
    float dbKnee = -1.0f;
    float kneeThreshold = -1.0f;
    float dbKneeThreshold = -1.0f;
    float dbYKneeThreshold = -1.0f;
    float k = -1.0f;
    float detectorAverage = 0.0f;
    float compressorGain = 1.0f;
    float maxAttackCompressionDiffDb = -1.0f;
    float preDelayBuffers[2][kRingFrames] = {};
    unsigned preDelayReadIndex = 0;
    unsigned preDelayWriteIndex = 256;
    unsigned lastPreDelayFrames = 256;

private:
    // Frames of +0 input in a row, up to kRingFrames (then the rings hold +0 only).
    unsigned zeroFrames = 0;
    bool settled = false;
    Settings settledSettings{};
};

class DynamicsCompressorNode : public Node {
public:
    explicit DynamicsCompressorNode(Graph& graph);
    ~DynamicsCompressorNode() override;

    void process() override;
    void processOnlyAudioParams() override;
    // A settled compressor passes quiet on (its output would be +0) without
    // computing; its tail is not waited for, as the samples are the same.
    bool processQuiet() override;
    double tailTime() const override { return 1.625; }
    double latencyTime() const override;

    Param threshold;
    Param knee;
    Param ratio;
    Param attack;
    Param release;
    DynamicsCompressor compressor;

private:
    // The settings of the quantum, read once: by processQuiet() when it
    // leaves the quantum to process().
    DynamicsCompressor::Settings readSettings();
    DynamicsCompressor::Settings settings{};
    bool settingsRead = false;
    float scratch[kQuantum];
};

} // namespace tv8::wa
