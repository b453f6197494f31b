/*
 * Compresses a stereo bus with look-ahead. process() rebuilds the static curve only when
 * threshold, knee or ratio change, and delays the input through per-channel rings for a fixed 6
 * ms. For each division it chooses an envelope rate from how far the gain is from the detector's
 * target. For each frame it moves the detector by the curve's attenuation, smooths the gain, and
 * outputs the delayed sample times makeup and a sine warp of the gain. The node reads its five
 * parameters once a quantum and can skip rendering while a settled compressor sees identical
 * settings.
 */
#include "audio/DynamicsCompressor.h"

#include "audio/Fdlibm.h"
#include "audio/GlibcMath.h"
#include "audio/GlibcTrig.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <math.h>

namespace tv8::wa {

namespace {

constexpr float kHalfPi = 1.5707964f;
// setPreDelayTime() receives this value on every call, so the rings are cleared only when the
// frame count changes.
constexpr float kLookAheadSeconds = 0.006f;

// dB to amplitude: −6 dB gives about 0.501.
float dbToLinear(float db)
{
    return ::exp10f(db * 0.05f);
}

// Zero gives −infinity, which callers guard against with their finiteness checks.
float linearToDb(float x)
{
    return 20.0f * ::log10f(x);
}

} // namespace

DynamicsCompressor::DynamicsCompressor(float rate) : sampleRate(rate) {}

// Linear up to the threshold. Above it, the curve is threshold + (1−e^(−k·(x−threshold)))/k, which
// starts with slope 1 and levels off toward threshold + 1/k.
float DynamicsCompressor::kneeCurve(float x, float kk) const
{
    if (x < linearThreshold)
        return x;
    // The double exponential of a float argument; the rest stays in double
    // and is rounded to float once.
    const double e = tv8::glibc_exp(static_cast<double>(-kk * (x - linearThreshold)));
    return static_cast<float>(linearThreshold + (1.0 - e) / kk);
}

// Past the knee the curve runs in dB with slope 1/ratio from the knee point; at ratio 12, each
// extra 12 dB of input adds 1 dB of output.
float DynamicsCompressor::saturate(float x, float kk) const
{
    if (x < kneeThreshold)
        return kneeCurve(x, kk);
    return dbToLinear((linearToDb(x) - dbKneeThreshold) * slope + dbYKneeThreshold);
}

// A geometric bisection over k in [0.1, 10000] runs 15 steps. Each step measures the curve's dB
// slope between the knee end and 1.001 times it, and a higher k lowers the slope.
float DynamicsCompressor::kAtSlope(float desiredSlope) const
{
    const float xDb = dbThreshold + dbKnee;
    const float x = dbToLinear(xDb);
    // The values the search below reaches when every comparison goes one way.
    if (linearThreshold > x)
        return desiredSlope <= 1.0f ? 9997.6806640625f : 0.10001194477081299f;

    const float x2 = static_cast<float>(static_cast<double>(x) * 1.001);
    const float x2Db = linearToDb(x2);
    float minK = 0.1f;
    float maxK = 10000.0f;
    float kk = 5.0f;
    for (int i = 0; i < 15; ++i) {
        const float yDb = linearToDb(kneeCurve(x, kk));
        const float y2Db = linearToDb(kneeCurve(x2, kk));
        const float slopeHere = (y2Db - yDb) / (x2Db - xDb);
        if (slopeHere < desiredSlope)
            maxK = kk;
        else
            minK = kk;
        kk = std::sqrt(minK * maxK);
    }
    return kk;
}

// Returns the cached k when all three inputs are unchanged.
float DynamicsCompressor::updateStaticCurveParameters(float newDbThreshold, float newDbKnee, float newRatio)
{
    if (newDbThreshold == dbThreshold && newDbKnee == dbKnee && newRatio == ratio)
        return k;
    dbThreshold = newDbThreshold;
    linearThreshold = dbToLinear(newDbThreshold);
    dbKnee = newDbKnee;
    ratio = newRatio;
    slope = 1.0f / newRatio;
    // kAtSlope reads dbThreshold, dbKnee and linearThreshold, so those must be assigned before
    // this call.
    const float kk = kAtSlope(1.0f / newRatio);
    dbKneeThreshold = newDbThreshold + newDbKnee;
    kneeThreshold = dbToLinear(dbKneeThreshold);
    // Output level at the knee end, which saturate() uses as the start of its dB line.
    dbYKneeThreshold = linearToDb(kneeCurve(kneeThreshold, kk));
    k = kk;
    return kk;
}

void DynamicsCompressor::setPreDelayTime(float seconds)
{
    // At 48 kHz the 6 ms look-ahead gives 288 frames.
    const float product = seconds * sampleRate;
    // A negative or NaN product takes the longest look-ahead, as the wrapped
    // unsigned value did, without converting an out-of-range float.
    unsigned frames = kRingMask;
    if (product >= 0.0f && product < static_cast<float>(kRingMask))
        frames = static_cast<unsigned>(product);
    if (frames == lastPreDelayFrames)
        return;
    lastPreDelayFrames = frames;
    for (auto& ring : preDelayBuffers)
        std::fill(std::begin(ring), std::end(ring), 0.0f);
    preDelayReadIndex = 0;
    // Starting the write index frames ahead of the read index makes every sample come out that
    // many frames later; the cleared rings supply silence meanwhile.
    preDelayWriteIndex = frames;
}

void DynamicsCompressor::process(const Bus& in, Bus& out, float newDbThreshold, float newDbKnee, float newRatio,
                                 float attackTime, float releaseTime)
{
    const float* left = in.channel(0).data();
    // Mono input reads the same channel for both sides.
    const float* right = in.numberOfChannels() > 1 ? in.channel(1).data() : left;
    const bool zeroInput = allPositiveZero(left) && (right == left || allPositiveZero(right));
    const bool ringsZero = zeroFrames >= kRingFrames;
    // A snapshot of the state, compared after the loop to decide whether this call changed
    // anything.
    const float averageBefore = detectorAverage;
    const float gainBefore = compressorGain;
    const float attackBefore = maxAttackCompressionDiffDb;
    out.channel(0).clearSilent();
    out.channel(1).clearSilent();
    float* outLeft = out.channel(0).data();
    float* outRight = out.channel(1).data();

    const float kk = updateStaticCurveParameters(newDbThreshold, newDbKnee, newRatio);
    const float fullRangeGain = saturate(1.0f, kk);
    // Makeup gain is (1/gain at full scale)^0.6, so a full-scale input is partly restored.
    const float makeup = cfdlibm::powf(1.0f / fullRangeGain, 0.6f);

    // Attack is held at least 1 ms, so the 1/attackFrames exponent below stays bounded.
    const float attackFrames = std::max(0.001f, attackTime) * sampleRate;
    const float releaseFrames = releaseTime * sampleRate;
    const float satReleaseFrames = 0.0025f * sampleRate;

    setPreDelayTime(kLookAheadSeconds);

    // Caches for one call: the detector's release rate for the last
    // attenuation, and the warp for the last gain.
    float rateAttenuation = std::nanf("");
    float satReleaseRate = 0.0f;
    float warpGain = std::nanf("");
    float warped = 0.0f;

    int frame = 0;
    for (int division = 0; division < kQuantum / kDivisionFrames; ++division) {
        if (!std::isfinite(detectorAverage))
            detectorAverage = 1.0f;
        // Pre-warped so that the sine warp below gives the desired gain back.
        const float scaledDesiredGain = cfdlibm::asinf(detectorAverage) / kHalfPi;
        // The gain's distance above the target in dB: positive means more compression is needed. A
        // zero target counts as 1 dB.
        float compressionDiffDb =
            scaledDesiredGain == 0.0f ? 1.0f : linearToDb(compressorGain / scaledDesiredGain);

        float envelopeRate;
        if (compressorGain < scaledDesiredGain) {
            // Release: a gain far below its target releases faster.
            maxAttackCompressionDiffDb = -1.0f;
            if (!std::isfinite(compressionDiffDb))
                compressionDiffDb = -1.0f;
            float x = std::clamp(compressionDiffDb, -12.0f, 0.0f);
            // Maps −12..0 dB onto 0..3. At −12 dB the release length is 0.09 of the release
            // frames; at 0 dB it is about 0.98, so a gain far below target recovers about ten
            // times faster.
            x = 0.25f * (x + 12.0f);
            const float x2 = x * x;
            const float x3 = x2 * x;
            const float x4 = x2 * x2;
            const float length = releaseFrames
                * (0.09f + 0.005988747f * x + 0.05040951f * x2 + 0.012655417f * x3 + 0.0009463206f * x4);
            // A rate above 1 grows the gain multiplicatively by 5 dB over length frames, in the
            // else branch below.
            envelopeRate = dbToLinear(5.0f / length);
        } else {
            if (!std::isfinite(compressionDiffDb))
                compressionDiffDb = 1.0f;
            // The attack keeps the largest distance seen since the last release, and that distance
            // sets the attack speed.
            if (maxAttackCompressionDiffDb == -1.0f || maxAttackCompressionDiffDb < compressionDiffDb)
                maxAttackCompressionDiffDb = compressionDiffDb;
            const float effective = std::max(0.5f, maxAttackCompressionDiffDb);
            envelopeRate = 1.0f - cfdlibm::powf(0.25f / effective, 1.0f / attackFrames);
        }

        unsigned readIndex = preDelayReadIndex;
        unsigned writeIndex = preDelayWriteIndex;
        float average = detectorAverage;
        float gain = compressorGain;
        for (int i = 0; i < kDivisionFrames; ++i, ++frame) {
            const float l = left[frame];
            const float r = right[frame];
            preDelayBuffers[0][writeIndex] = l;
            preDelayBuffers[1][writeIndex] = r;
            const float input = std::max(std::fabs(l), std::fabs(r));

            // Quiet input of 0.0001 or less counts as no attenuation.
            const float attenuation = input <= 0.0001f ? 1.0f : saturate(input, kk) / input;
            float rate = 1.0f;
            // When the attenuation falls, the detector follows at once (rate 1); when it rises,
            // the detector relaxes at a rate derived from 2.5 ms and cached for repeated
            // attenuation values.
            if (attenuation > average) {
                if (!(attenuation == rateAttenuation)) {
                    const float attenuationDb = std::max(2.0f, -20.0f * ::log10f(attenuation));
                    satReleaseRate = dbToLinear(attenuationDb / satReleaseFrames) - 1.0f;
                    rateAttenuation = attenuation;
                }
                rate = satReleaseRate;
            }
            average += (attenuation - average) * rate;
            average = std::min(1.0f, average);
            if (!std::isfinite(average))
                average = 1.0f;

            if (envelopeRate < 1.0f)
                gain += (scaledDesiredGain - gain) * envelopeRate;
            else
                gain = std::min(1.0f, gain * envelopeRate);

            if (!(gain == warpGain)) {
                warped = static_cast<float>(tv8::glibc_sin(static_cast<double>(gain * kHalfPi)));
                warpGain = gain;
            }

            // The output is the delayed sample, so the gain computed from later input is applied
            // to it: this is the look-ahead.
            outLeft[frame] = preDelayBuffers[0][readIndex] * makeup * warped;
            outRight[frame] = preDelayBuffers[1][readIndex] * makeup * warped;
            readIndex = (readIndex + 1) & kRingMask;
            writeIndex = (writeIndex + 1) & kRingMask;
        }
        preDelayReadIndex = readIndex;
        preDelayWriteIndex = writeIndex;
        detectorAverage = average;
        compressorGain = gain;
    }

    // A bitwise comparison, so −0 versus +0 or a changed NaN counts as a change.
    const auto same = [](float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); };
    // Settled only when the input was zero, the rings had already held only zero-input frames, no
    // state moved, and both outputs were all +0.
    settled = zeroInput && ringsZero && same(detectorAverage, averageBefore) && same(compressorGain, gainBefore) &&
              same(maxAttackCompressionDiffDb, attackBefore) && allPositiveZero(outLeft) && allPositiveZero(outRight);
    settledSettings = {newDbThreshold, newDbKnee, newRatio, attackTime, releaseTime};
    // Counts consecutive zero-input frames up to the ring length; any nonzero input restarts the
    // count.
    zeroFrames = zeroInput ? std::min(zeroFrames + kQuantum, kRingFrames) : 0;
}

bool DynamicsCompressor::settledWith(const Settings& s) const
{
    // A settled result holds only for the exact settings of that call, compared bytewise.
    return settled && std::memcmp(s.data(), settledSettings.data(), sizeof(Settings)) == 0;
}

DynamicsCompressorNode::DynamicsCompressorNode(Graph& g)
    : Node(g, 1, 1, 2), threshold(g, -24.0f, -100.0f, 0.0f, AudioParam::Rate::KRate),
      knee(g, 30.0f, 0.0f, 40.0f, AudioParam::Rate::KRate), ratio(g, 12.0f, 1.0f, 20.0f, AudioParam::Rate::KRate),
      attack(g, 0.003f, 0.0f, 1.0f, AudioParam::Rate::KRate), release(g, 0.25f, 0.0f, 1.0f, AudioParam::Rate::KRate),
      compressor(static_cast<float>(g.sampleRate()))
{
    channelCount = 2;
    channelCountMode = ChannelCountMode::ClampedMax;
}

DynamicsCompressorNode::~DynamicsCompressorNode() = default;

// The latency is the look-ahead most recently applied, in seconds.
double DynamicsCompressorNode::latencyTime() const
{
    return static_cast<double>(compressor.lastPreDelayFrames) / graph.sampleRate();
}

DynamicsCompressor::Settings DynamicsCompressorNode::readSettings()
{
    const float t = threshold.finalValue();
    const float kn = knee.finalValue();
    const float r = ratio.finalValue();
    const float a = attack.finalValue();
    const float rel = release.finalValue();
    return {t, kn, r, a, rel};
}

void DynamicsCompressorNode::process()
{
    // When processQuiet() has already read the settings this quantum, they are reused instead of
    // being read twice.
    if (!settingsRead)
        settings = readSettings();
    settingsRead = false;
    compressor.process(input(0)->bus(), output(0)->bus, settings[0], settings[1], settings[2], settings[3],
                       settings[4]);
}

bool DynamicsCompressorNode::processQuiet()
{
    // The settings are read as process() reads them, once a quantum.
    settings = readSettings();
    // When not settled the node must render, and process() takes these settings.
    if (!compressor.settledWith(settings)) {
        settingsRead = true;
        return false;
    }
    output(0)->bus.makeQuiet();
    return true;
}

// Each parameter's values for a quantum are written into the shared scratch and then overwritten
// by the next parameter.
void DynamicsCompressorNode::processOnlyAudioParams()
{
    threshold.calculateSampleAccurateValues(scratch, kQuantum);
    knee.calculateSampleAccurateValues(scratch, kQuantum);
    ratio.calculateSampleAccurateValues(scratch, kQuantum);
    attack.calculateSampleAccurateValues(scratch, kQuantum);
    release.calculateSampleAccurateValues(scratch, kQuantum);
}

} // namespace tv8::wa
