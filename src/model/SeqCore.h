#pragma once
// The step engine: how a slot's playhead moves through its song of patterns and
// what each clock tick (24 per beat) sounds. It keeps no state of its own; the
// caller holds one EngineState per slot and passes it through processTick. The
// only side effect is the draw counter of the patterns it plays.
#include <memory>
#include <optional>
#include <vector>

#include "model/Json.h"
#include "model/StepPitch.h"
#include "model/StepRules.h"

namespace tv8::model {
struct Pattern;
struct Xf;
} // namespace tv8::model

namespace tv8::seq {

using Song = std::vector<std::shared_ptr<tv8::model::Pattern>>;

struct Playback {
    double currentSequenceNumber = 1;
    double n = -1; // steps advanced in the current pattern; -1 before its first step
    double currentStepIndex = 1;
    double passesPlayed = 0;
    std::optional<double> queuedSequence; // go there at the end of the current pass
    std::optional<double> pendingEnter;   // enter this pattern at the next step
};

struct ClockDivider {
    double divCount = 0; // tick inside the current step; 0 on its first tick
};

struct EngineState {
    Playback playback;
    Gate gate;
    ClockDivider clockDivider;
    bool running = false;
};

struct SeqEvent {
    bool on = false; // note-on, or a note-off that names no pitch
    double pitch = 0;
    bool accent = false;
    bool slide = false;
    double velocity = 1.0;
};

struct StepAdvance {
    Playback playback;
    double sequenceNumber = 1;
    double stepIndex = 1;
};

struct TickResult {
    EngineState state;
    std::vector<SeqEvent> events; // at most two: an expired gate's note-off, then the step's event
};

struct TickPlan {
    double next = 0; // first tick time not yet planned
    std::vector<double> ticks;
};

double tickIntervalSeconds(double bpm);
ClockDivider advanceClockDivider(ClockDivider divider, double stepLength, double clockDiv);

// The pattern-seeded random source. It writes the pattern's draw counter, so it
// must not outlive the pattern.
Rng phRng(tv8::model::Pattern& pattern, double position);

// The pattern's lens, or the shared default lens when it has none.
const tv8::model::Xf& xfPeek(const tv8::model::Pattern& pattern);

Playback enterSequence(Song& song, double number);
Playback seqEnterAtStart(Song& song, double number);
EngineState seqInitialState(Song& song, double number, bool running);
StepAdvance advanceStep(Song& song, const Playback& pb);
Playback queueNextSequence(Playback pb, double number);

// `rng` only picks the pitches of random steps; the playhead always draws from
// the pattern-seeded source.
TickResult processTick(Song& song, double clockDiv, const EngineState& state, const Rng& rng);

// Tick times from nextTick up to now + lookAhead; interval must be positive.
TickPlan planTicks(double nextTick, double now, double lookAhead, double interval);

tv8::json::Value toJson(const EngineState& state);

} // namespace tv8::seq
