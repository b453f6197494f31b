/*
 * Drives per-channel Biquad kernels from four automated parameters on the audio side. Each
 * quantum, prepare applies any type change requested through setType, checks that there is one
 * kernel per output channel, and lets checkForDirtyCoefficients decide whether the coefficients
 * must be rebuilt, from one set or from one per frame. filter then runs the kernels in order: the
 * first rebuilds and the later ones copy its sets and tail. The set last built from is kept so
 * that an unchanged constant quantum can skip the rebuild. processQuiet skips filtering when
 * nothing changed and every kernel ended its last quantum settled on zeros.
 */
#include "audio/BiquadFilterNode.h"

#include "audio/GlibcMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tv8::wa {

namespace {

constexpr float kLargestFloat = 3.4028235e38f;
constexpr double kMaxTailSeconds = 30.0;

bool allEqual(const float* v)
{
    // The !(==) test makes a NaN anywhere, even in v[0], count as unequal, which forces one set
    // per frame.
    for (int i = 1; i < kQuantum; ++i)
        if (!(v[i] == v[0]))
            return false;
    return true;
}

} // namespace

BiquadFilterNode::BiquadFilterNode(Graph& g)
    : Node(g, 1, 1, 1),
      frequency(g, 350.0f, 0.0f, static_cast<float>(g.sampleRate() / 2.0), AudioParam::Rate::ARate),
      Q(g, 1.0f, -kLargestFloat, kLargestFloat, AudioParam::Rate::ARate),
      gain(g, 0.0f, -kLargestFloat, 1541.2737f, AudioParam::Rate::ARate),
      detune(g, 0.0f, -153600.0f, 153600.0f, AudioParam::Rate::ARate)
{
    // There is one kernel until checkNumberOfChannelsForInput sees the input's channel count.
    kernels.push_back(std::make_unique<Kernel>());
}

BiquadFilterNode::~BiquadFilterNode() = default;

void BiquadFilterNode::setType(BiquadType t)
{
    // Repeating the pending type is ignored. Any other value bumps typeChanges with release
    // ordering, so the audio side's acquire load also sees the new requestedType.
    if (static_cast<int>(t) == requestedType.load(std::memory_order_relaxed))
        return;
    requestedType.store(static_cast<int>(t), std::memory_order_relaxed);
    typeChanges.fetch_add(1, std::memory_order_release);
}

void BiquadFilterNode::applyTypeChange()
{
    const unsigned changes = typeChanges.load(std::memory_order_acquire);
    // Comparing counts finds a change without a lock, and several requests between quanta apply
    // once, with the latest type.
    if (changes == appliedTypeChanges)
        return;
    appliedTypeChanges = changes;
    // Every change clears the memory, also one changed back within a quantum.
    currentType = static_cast<BiquadType>(requestedType.load(std::memory_order_relaxed));
    for (auto& k : kernels)
        k->biquad.reset();
    // hasJustReset forces the next check to rebuild, and clearing builtFromOneSet stops that
    // rebuild from being skipped as a match with the old type's set.
    hasJustReset = true;
    builtFromOneSet = false;
}

void BiquadFilterNode::checkNumberOfChannelsForInput(Input* in)
{
    const int n = in->numberOfChannels();
    // Kernels are rebuilt only when the count differs; the new ones start as identity filters with
    // clear memory, so the coefficients are rebuilt as well.
    if (n != output(0)->channelCount) {
        output(0)->setNumberOfChannels(n);
        numberOfChannels = n;
        kernels.clear();
        for (int i = 0; i < n; ++i)
            kernels.push_back(std::make_unique<Kernel>());
        hasJustReset = true;
        builtFromOneSet = false;
    }
    Node::checkNumberOfChannelsForInput(in);
}

void BiquadFilterNode::pullInputs()
{
    input(0)->pull();
}

double BiquadFilterNode::tailTime() const
{
    // All kernels get the same tail time, copied in kernelProcess, so the first one answers for
    // all.
    return kernels.empty() ? 0.0 : kernels.front()->tailTime;
}

void BiquadFilterNode::processOnlyAudioParams()
{
    // Fills the four value arrays for a whole quantum without touching any kernel.
    frequency.calculateSampleAccurateValues(frequencyValues, kQuantum);
    Q.calculateSampleAccurateValues(qValues, kQuantum);
    gain.calculateSampleAccurateValues(gainValues, kQuantum);
    detune.calculateSampleAccurateValues(detuneValues, kQuantum);
}

void BiquadFilterNode::checkForDirtyCoefficients()
{
    // coefficientSource is cleared every quantum, so the first kernel filtered in this quantum
    // becomes the one that computes.
    filterCoefficientsDirty = false;
    hasSampleAccurateValues = false;
    coefficientSource = nullptr;

    if (frequency.hasSampleAccurateValues() || Q.hasSampleAccurateValues() || gain.hasSampleAccurateValues()
        || detune.hasSampleAccurateValues()) {
        filterCoefficientsDirty = true;
        hasSampleAccurateValues = true;
        // isAudioRate decides in computeValues whether per-frame values are read; with only k-rate
        // parameters the final values give a single set.
        isAudioRate = frequency.timeline.rate() == AudioParam::Rate::ARate
            || Q.timeline.rate() == AudioParam::Rate::ARate || gain.timeline.rate() == AudioParam::Rate::ARate
            || detune.timeline.rate() == AudioParam::Rate::ARate;
    } else if (hasJustReset) {
        // With the previous values at the largest float, the following constant quantum rebuilds
        // too, unless a parameter sits exactly at that value.
        previousFrequency = previousQ = previousGain = previousDetune = kLargestFloat;
        filterCoefficientsDirty = true;
        hasJustReset = false;
    } else {
        const float f = frequency.finalValue();
        const float q = Q.finalValue();
        const float g = gain.finalValue();
        const float d = detune.finalValue();
        // A NaN never equals its previous value.
        if (!(f == previousFrequency) || !(q == previousQ) || !(g == previousGain) || !(d == previousDetune)) {
            filterCoefficientsDirty = true;
            previousFrequency = f;
            previousQ = q;
            previousGain = g;
            previousDetune = d;
        }
    }
    if (filterCoefficientsDirty) {
        computeValues();
        // A sample-accurate quantum whose values turn out constant and bitwise equal to the single
        // set last built needs no rebuild; memcmp also tells 0 from -0 and matches a NaN with
        // identical bits.
        if (hasSampleAccurateValues && builtFromOneSet && setCount == 1) {
            const float set[4] = {frequencyValues[0], qValues[0], gainValues[0], detuneValues[0]};
            if (std::memcmp(set, builtSet, sizeof set) == 0)
                filterCoefficientsDirty = false;
        }
    }
}

void BiquadFilterNode::computeValues()
{
    if (hasSampleAccurateValues && isAudioRate) {
        frequency.calculateSampleAccurateValues(frequencyValues, kQuantum);
        Q.calculateSampleAccurateValues(qValues, kQuantum);
        gain.calculateSampleAccurateValues(gainValues, kQuantum);
        detune.calculateSampleAccurateValues(detuneValues, kQuantum);
        const bool constant =
            allEqual(frequencyValues) && allEqual(qValues) && allEqual(gainValues) && allEqual(detuneValues);
        // Varying values give kQuantum sets, which sends the kernel down Biquad's per-frame path.
        setCount = constant ? 1 : kQuantum;
    } else {
        frequencyValues[0] = frequency.finalValue();
        qValues[0] = Q.finalValue();
        gainValues[0] = gain.finalValue();
        detuneValues[0] = detune.finalValue();
        setCount = 1;
    }
}

void BiquadFilterNode::updateCoefficients(Kernel& kernel, int count, const float* f, const float* q,
                                          const float* g, const float* d)
{
    Biquad& bq = kernel.biquad;
    bq.hasSampleAccurateValues = count > 1;
    const double sampleRate = graph.sampleRate();
    const double nyquist = sampleRate * 0.5;
    for (int j = 0; j < count; ++j) {
        // Detune is in cents: at 44100 Hz, 11025 Hz normalises to 0.5, and a detune of 1200
        // doubles that to 1.0, the Nyquist edge. exp2 is skipped at zero detune, so the value
        // stays exact.
        double normalized = static_cast<double>(f[j]) / nyquist;
        if (d[j] != 0.0f)
            normalized *= tv8::glibc_exp2(static_cast<double>(d[j]) / 1200.0);
        bq.setParams(currentType, j, normalized, q[j], g[j]);
    }
    // The tail comes from the last set written, with 30 seconds of frames as the limit for
    // undamped poles; negative estimates become 0 and infinite ones 30 seconds.
    const double tail = bq.tailFrame(count - 1, sampleRate * kMaxTailSeconds) / sampleRate;
    // A NaN estimate (NaN coefficients) counts as the longest tail.
    kernel.tailTime = tail >= 0.0 ? std::min(tail, kMaxTailSeconds) : (tail < 0.0 ? 0.0 : kMaxTailSeconds);
}

void BiquadFilterNode::kernelProcess(Kernel& kernel, const float* source, float* destination)
{
    if (filterCoefficientsDirty) {
        // Kernels are filtered in order, so the first one computes and becomes coefficientSource;
        // copying setCount sets is enough because process reads no more than those.
        if (coefficientSource != nullptr && coefficientSource != &kernel) {
            // Every channel gets the same coefficients: copy the first's.
            const Biquad& from = coefficientSource->biquad;
            Biquad& to = kernel.biquad;
            const std::size_t bytes = sizeof(double) * static_cast<std::size_t>(setCount);
            std::memcpy(to.b0, from.b0, bytes);
            std::memcpy(to.b1, from.b1, bytes);
            std::memcpy(to.b2, from.b2, bytes);
            std::memcpy(to.a1, from.a1, bytes);
            std::memcpy(to.a2, from.a2, bytes);
            to.hasSampleAccurateValues = from.hasSampleAccurateValues;
            kernel.tailTime = coefficientSource->tailTime;
        } else {
            updateCoefficients(kernel, setCount, frequencyValues, qValues, gainValues, detuneValues);
            coefficientSource = &kernel;
        }
    }
    kernel.biquad.process(source, destination, kQuantum);
}

bool BiquadFilterNode::prepare(Bus*& source)
{
    Bus& out = output(0)->bus;
    // The type change goes first so that checkForDirtyCoefficients below sees its hasJustReset.
    applyTypeChange();
    // When the output's channel count and the kernels disagree, the quantum stays silent.
    if (out.numberOfChannels() != static_cast<int>(kernels.size())) {
        out.makeSilent();
        return false;
    }
    Input* in = input(0);
    Bus& src = in->bus();
    if (in->renderingOutputs.empty())
        src.makeSilent(); // the filter keeps running on zeros and rings out
    checkForDirtyCoefficients();
    source = &src;
    return true;
}

void BiquadFilterNode::filter(const Bus& src, Bus& out)
{
    const int sourceChannels = src.numberOfChannels();
    for (std::size_t i = 0; i < kernels.size(); ++i) {
        const int c = static_cast<int>(i);
        Kernel& k = *kernels[i];
        // Kernels beyond the source's channel count reuse its last channel.
        const float* x = src.channel(std::min(c, sourceChannels - 1)).data();
        const double before[4] = {k.biquad.x1, k.biquad.x2, k.biquad.y1, k.biquad.y2};
        const bool zeroInput = allPositiveZero(x);
        out.channel(c).clearSilent();
        kernelProcess(k, x, out.channel(c).data());
        const double after[4] = {k.biquad.x1, k.biquad.x2, k.biquad.y1, k.biquad.y2};
        // A kernel is settled when its input and output both pass allPositiveZero and its history
        // is bitwise unchanged, so another zero quantum with the same coefficients gives the same
        // zeros; processQuiet relies on this.
        k.settled = zeroInput && std::memcmp(before, after, sizeof before) == 0 && allPositiveZero(out.channel(c).data());
    }
    // Recording what this build used lets checkForDirtyCoefficients skip a later rebuild that
    // would give the same single set.
    if (filterCoefficientsDirty) {
        builtFromOneSet = setCount == 1;
        builtSet[0] = frequencyValues[0];
        builtSet[1] = qValues[0];
        builtSet[2] = gainValues[0];
        builtSet[3] = detuneValues[0];
    }
}

void BiquadFilterNode::process()
{
    Bus* src = nullptr;
    if (prepare(src))
        filter(*src, output(0)->bus);
}

bool BiquadFilterNode::processQuiet()
{
    Bus* src = nullptr;
    // prepare has already silenced the output on a channel mismatch; every path returns true.
    if (!prepare(src))
        return true;
    Bus& out = output(0)->bus;
    const bool settled =
        std::all_of(kernels.begin(), kernels.end(), [](const auto& k) { return k->settled; });
    // Coefficients were checked in prepare, so a parameter change always runs at least one
    // filtered quantum before the output can go quiet again.
    if (!filterCoefficientsDirty && settled) {
        out.makeQuiet();
        return true;
    }
    filter(*src, out);
    noteComputed();
    return true;
}

} // namespace tv8::wa
