#pragma once
// The Web Audio BiquadFilterNode: eight filter types, four a-rate parameters,
// one Biquad per channel. Coefficients are rebuilt only in quanta where a
// parameter is automated or connected, a final value changed, or the filter
// was reset; they vary per frame only when a parameter really varies inside
// the quantum.
#include "audio/Biquad.h"
#include "audio/Graph.h"
#include "audio/Param.h"

#include <atomic>
#include <limits>
#include <memory>
#include <vector>

namespace tv8::wa {

class BiquadFilterNode : public Node {
public:
    struct Kernel {
        Biquad biquad;
        // Seconds; unknown (infinite) until the first coefficients exist.
        double tailTime = std::numeric_limits<double>::infinity();
        // The last quantum took +0, gave +0 and left the memory as it was:
        // with the same coefficients, the next such quantum does the same.
        bool settled = false;
    };

    explicit BiquadFilterNode(Graph& graph);
    ~BiquadFilterNode() override;

    // Editing side. A new type clears the filter memory when the next quantum
    // starts, so the audio side never sees a half-cleared filter.
    void setType(BiquadType type);
    BiquadType type() const { return static_cast<BiquadType>(requestedType.load(std::memory_order_relaxed)); }

    void checkNumberOfChannelsForInput(Input* input) override;
    void process() override;
    // A settled filter whose coefficients stay passes quiet zeros on without
    // filtering them.
    bool processQuiet() override;
    void processOnlyAudioParams() override;
    void pullInputs() override;
    double tailTime() const override;

    void checkForDirtyCoefficients();
    void kernelProcess(Kernel& kernel, const float* source, float* destination);
    void updateCoefficients(Kernel& kernel, int count, const float* frequency, const float* Q, const float* gain,
                            const float* detune);

    Param frequency;
    Param Q;
    Param gain;
    Param detune;

    std::vector<std::unique_ptr<Kernel>> kernels;
    int numberOfChannels = 1;
    bool filterCoefficientsDirty = true;
    bool hasSampleAccurateValues = false;
    bool isAudioRate = true;
    bool hasJustReset = true;
    float previousFrequency = 3.4028235e38f;
    float previousQ = 3.4028235e38f;
    float previousGain = 3.4028235e38f;
    float previousDetune = 3.4028235e38f;
    // The one set of values (frequency, Q, gain, detune, as bits) every
    // kernel's coefficients were last built from, when they were built from a
    // single set: an automated parameter that has arrived at its value (a
    // target approach never ends) gives that same set every quantum, and
    // rebuilding from it would give the same coefficients.
    bool builtFromOneSet = false;
    float builtSet[4] = {};

private:
    // Applies a type change requested by the editing side.
    void applyTypeChange();
    // Fills the four value arrays for this quantum and sets setCount.
    void computeValues();
    // The type change and coefficient check of a quantum; false when the
    // output's channels do not match the kernels (it is then made silent).
    bool prepare(Bus*& source);
    // Filters every channel, noting which kernels settled.
    void filter(const Bus& source, Bus& out);

    std::atomic<int> requestedType{0};
    std::atomic<unsigned> typeChanges{0};
    BiquadType currentType = BiquadType::Lowpass;
    unsigned appliedTypeChanges = 0;
    int setCount = 1;
    // The kernel whose coefficients the other channels copy this quantum.
    const Kernel* coefficientSource = nullptr;
    float frequencyValues[kQuantum];
    float qValues[kQuantum];
    float gainValues[kQuantum];
    float detuneValues[kQuantum];
};

} // namespace tv8::wa
