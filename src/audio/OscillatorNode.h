#pragma once
// Plays a band-limited periodic waveform from shared wave tables.
#include "audio/Param.h"
#include "audio/PeriodicWave.h"
#include "audio/ScheduledSourceNode.h"

#include <atomic>
#include <memory>

namespace tv8::wa {

class OscillatorNode : public ScheduledSourceNode {
public:
    OscillatorNode(Graph& graph, PeriodicWave::Shape shape);
    ~OscillatorNode() override;

    void process() override;
    bool propagatesSilence() const override;
    bool advances() const override { return true; }
    void advance() override;

    // Editing side, under the graph mutex. The render keeps the table set it
    // holds for the rest of the quantum.
    void setType(PeriodicWave::Shape shape);

    // Audio side: per-frame table increments into phaseIncrements (true), or
    // false when the frequency is constant for the quantum.
    bool calculatePhaseIncrements();
    double processKRate(int n, float* dest, double readIndex);
    // The read index processKRate returns, without rendering.
    double advanceKRate(int n, double readIndex);
    double processKRateVector(int n, float* dest, double readIndex, float increment, const float* lower,
                              const float* higher, float factor);
    double processKRateScalar(int n, float* dest, double readIndex, float increment, const float* lower,
                              const float* higher, float factor);
    double processARate(int n, float* dest, double readIndex, const float* increments);
    double processARateKernel(float* dest, double readIndex, const float* increments, const float* const* lower,
                              const float* const* higher, const float* factors);

    Param frequency;
    Param detune;
    std::shared_ptr<const PeriodicWave> wave;
    double virtualReadIndex = 0.0;
    float phaseIncrements[kQuantum] = {};
    float detuneValues[kQuantum] = {};

private:
    // process(), or with compute false advance(): the same steps, the samples
    // of a constant frequency left unrendered.
    void render(bool compute);
    // The table set the render reads; the cache keeps every set alive, so a
    // plain pointer swapped by setType never dangles.
    std::atomic<const PeriodicWave*> renderWave{nullptr};
    const PeriodicWave* current = nullptr; // the set of the quantum being rendered
    float kRateFrequency = 0.0f;           // frequency x detune ratio when not per-frame
};

} // namespace tv8::wa
