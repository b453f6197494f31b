/*
 * Resolves a melodic step value. 254 holds, 255 rests and 253 draws a random raw pitch. Any other
 * value is folded into the octave span, mapped through the scale, raised by an octave and shifted
 * by the part's offset. The gate helpers apply the same open and close rules, and the step-array
 * helpers invert, reverse, randomise or clear all 16 values.
 */
#include "model/StepPitch.h"

#include <cmath>

#include "model/Pattern.h"

namespace tv8::seq {

const std::map<int, std::vector<int>> kScaleIntervals = {
    {1, {0, 2, 4, 5, 7, 9, 11}},    // Major
    {2, {0, 2, 3, 5, 7, 8, 10}},    // Nat. Minor
    {3, {0, 2, 3, 5, 7, 8, 11}},    // Harm. Minor
    {4, {0, 2, 4, 6, 8, 10}},       // Whole Tone
    {5, {0, 2, 4, 7, 9}},           // Pentatonic
    {6, {0, 2, 3, 5, 6, 8, 9, 11}}, // Diminished
};

namespace {
// The inner fmod can be negative, so m is added and folded again: fold(-1, 25) is 24.
double fold(double x, double m) { return std::fmod(std::fmod(x, m) + m, m); }
bool isRandHoldOrRest(double v) { return v == 253 || v == 254 || v == 255; }
} // namespace

// Span 2 gives modulus 25, so 30 becomes 5 and -1 becomes 24.
double adjustForOctaveSpan(double value, double octaveSpan) {
    // Span 4 keeps 49 values (0..48): the top note of the span is reachable.
    return fold(value, octaveSpan * 12 + 1);
}

// The scale must be integral, fit in an int and appear in the table; otherwise the degree passes
// through as semitones. In Major, degree 9 gives 4 + 12 = 16, and degree -1 gives 11 - 12 = -1.
double quantizeToScale(double degree, double scale) {
    if (!(std::floor(scale) == scale)) return degree;
    if (scale < -2147483648.0 || scale > 2147483647.0) return degree;
    const auto it = kScaleIntervals.find(static_cast<int>(scale));
    if (it == kScaleIntervals.end()) return degree;
    const auto& iv = it->second;
    const double n = static_cast<double>(iv.size());
    const double i = fold(degree, n);
    if (!(std::floor(i) == i)) return std::nan("");
    return iv[static_cast<std::size_t>(i)] + std::floor(degree / n) * 12;
}

// Value 9 with span 4, Major and offset 0 gives 16 + 12 = 28.
double resolvePitch(double value, const tv8::model::Part& part) {
    const double folded = adjustForOctaveSpan(value, part.octaveSpan);
    return quantizeToScale(folded, part.scale) + 12 + part.noteOffset;
}

// A single draw below 64 is folded by 48, so draws 48..63 land on 0..15.
double drawRandomRawPitch(const Rng& rng) { return std::fmod(rng(64), 48); }

StepResolution resolveStep(double value, const tv8::model::Part& part, const Rng& rng, bool accent,
                           bool slide, double velocity) {
    StepResolution r;
    // The default resolution is Hold with no pitch.
    if (value == 254) return r;
    if (value == 255) {
        r.action = GateAction::Rest;
        return r;
    }
    // Only a random step draws from rng, so the pitch source's counter moves once per random step
    // and never on other steps.
    const double raw = value == 253 ? drawRandomRawPitch(rng) : value;
    r.action = GateAction::Note;
    r.pitch = resolvePitch(raw, part);
    r.accent = accent;
    r.slide = slide;
    r.velocity = velocity;
    return r;
}

Gate tickGate(Gate gate, double gateLength) {
    if (!gate.gateOn) return gate;
    const double c = gate.gateTimeCount + 1;
    if (c < gateLength) return Gate{true, c};
    return Gate{false, 0};
}

Gate applyStepResolution(Gate gate, GateAction action) {
    switch (action) {
        case GateAction::Note: return Gate{true, 0};
        case GateAction::Rest: return Gate{false, 0};
        case GateAction::Hold: break;
    }
    return gate;
}

// Pitches are mirrored within 0..48, so 10 becomes 38, while the random, hold and rest codes are
// left unchanged.
std::array<double, 16> invertSteps(const std::array<double, 16>& steps) {
    std::array<double, 16> out = steps;
    for (double& v : out)
        if (!isRandHoldOrRest(v)) v = 48 - v;
    return out;
}

std::array<double, 16> retrogradeSteps(const std::array<double, 16>& steps) {
    std::array<double, 16> out;
    for (std::size_t i = 0; i < 16; ++i) out[i] = steps[15 - i];
    return out;
}

// Each of the 16 steps always takes exactly one draw, in order. A draw above 48 keeps the old
// value, so holds and rests can survive.
std::array<double, 16> randomizeSteps(const std::array<double, 16>& steps, const Rng& rng) {
    std::array<double, 16> out = steps;
    for (double& v : out) {
        const double r = rng(64);
        if (r <= 48) v = r;
    }
    return out;
}

// 255 is the rest code, so every step becomes silent.
std::array<double, 16> clearSteps() {
    std::array<double, 16> out;
    out.fill(255);
    return out;
}

} // namespace tv8::seq
