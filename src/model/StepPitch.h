#pragma once
// Scales, pitch and step resolution: what a melodic step value does (a note with
// a pitch, a hold or a rest), and the gate that a note opens and a rest closes.
#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "model/StepRules.h"

namespace tv8::model {
struct Part;
}

namespace tv8::seq {

// Scale id -> semitone offsets of its degrees within one octave. Ids outside the
// table (0 is chromatic) leave step values as semitones.
extern const std::map<int, std::vector<int>> kScaleIntervals;

enum class GateAction : std::int32_t { Note = 0, Hold = 1, Rest = 2 };

struct StepResolution {
    GateAction action = GateAction::Hold;
    double pitch = 0;
    bool accent = false;
    bool slide = false;
    double velocity = 1.0;
};

struct Gate {
    bool gateOn = false;
    double gateTimeCount = 0; // clock ticks since the gate opened
};

double adjustForOctaveSpan(double value, double octaveSpan);
double quantizeToScale(double degree, double scale);
double resolvePitch(double value, const tv8::model::Part& part);
double drawRandomRawPitch(const Rng& rng);
StepResolution resolveStep(double value, const tv8::model::Part& part, const Rng& rng, bool accent,
                           bool slide, double velocity);

Gate tickGate(Gate gate, double gateLength);
Gate applyStepResolution(Gate gate, GateAction action);

std::array<double, 16> invertSteps(const std::array<double, 16>& steps);
std::array<double, 16> retrogradeSteps(const std::array<double, 16>& steps);
std::array<double, 16> randomizeSteps(const std::array<double, 16>& steps, const Rng& rng);
std::array<double, 16> clearSteps();

} // namespace tv8::seq
