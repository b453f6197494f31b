/*
 * Moves a slot's playhead through its song and turns each clock tick into note events. Entering a
 * pattern resets its draw counter and places the playhead at position 0. advanceStep moves one
 * position, and at the end of a pass it picks the next pattern: a queued one first, otherwise
 * `next` once the loop count is passed. That choice is stored as pendingEnter and only takes
 * effect on the following advance. processTick first counts down an open gate, then advances only
 * on the first tick of a step, and finally sets the divider from the new step's length.
 */
#include "model/SeqCore.h"

#include <cmath>
#include <cstdint>

#include "model/Pattern.h"
#include "model/XfHash.h"

namespace tv8::seq {

namespace {

// Numbers are 1-based and nothing here checks the range, so callers pass only numbers that inSong
// accepts or that came from an earlier entry.
tv8::model::Pattern& patternAt(Song& song, double number) {
    return *song[static_cast<std::size_t>(number - 1)];
}

Window windowOf(const tv8::model::Pattern& p) { return Window{p.start, p.length}; }

// A pattern number the song can actually be indexed with. Readers clamp `next`,
// but a stray number must not index past the song.
bool inSong(const Song& song, double number) {
    // A NaN fails every comparison here and is rejected, as are 0, fractions and numbers past the
    // last pattern.
    return number >= 1 && number <= static_cast<double>(song.size()) && std::floor(number) == number;
}

} // namespace

// There are 24 ticks per beat, so 120 bpm gives 60 / 120 / 24 ≈ 0.0208 s.
double tickIntervalSeconds(double bpm) { return 60 / bpm / 24; }

// A step's own length in ticks wins, and clockDiv is used only when it is 0. With 6 ticks the
// count runs 0, 1, … 5 and then back to 0, and count 0 is the tick on which processTick advances.
ClockDivider advanceClockDivider(ClockDivider divider, double stepLength, double clockDiv) {
    const double ticks = stepLength != 0 ? stepLength : clockDiv;
    double next = divider.divCount + 1;
    // Written as "not below" so that a count of ticks that is not a number never wraps.
    if (next >= ticks) next = 0;
    return ClockDivider{next};
}

// Each call hashes the lens seed with the current counter and then bumps the counter. Resetting
// the counter at position 0 makes a pattern's draws repeat from the same point on every entry.
Rng phRng(tv8::model::Pattern& pattern, double position) {
    if (position <= 0) pattern.drawCount = 0;
    const double seed = xfPeek(pattern).seed;
    tv8::model::Pattern* p = &pattern;
    return [p, seed](double bound) {
        const double k = p->drawCount;
        // Wraps like a 32-bit counter instead of overflowing.
        p->drawCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(p->drawCount) + 1u);
        return std::floor(xfHash(seed, 24301, k, 0) * bound);
    };
}

// The default is a function-local static, so every pattern without a lens shares one object that
// lives for the whole program.
const tv8::model::Xf& xfPeek(const tv8::model::Pattern& pattern) {
    if (pattern.xf) return *pattern.xf;
    static const tv8::model::Xf defaultLens;
    return defaultLens;
}

// The counter is cleared before the source is built, so the first draw of a random direction is
// always draw 0. With n = 0, the step returned is the one that sounds at once.
Playback enterSequence(Song& song, double number) {
    tv8::model::Pattern& p = patternAt(song, number);
    p.drawCount = 0;
    const Rng rng = phRng(p, 0);
    Playback pb;
    pb.currentSequenceNumber = number;
    pb.n = 0;
    pb.passesPlayed = 0;
    pb.currentStepIndex = computeStepIndex(p.direction, windowOf(p), 0, rng, std::nullopt);
    return pb;
}

// With n = -1, the next advanceStep computes position 0 again and sounds that first step, instead
// of moving past it.
Playback seqEnterAtStart(Song& song, double number) {
    Playback pb = enterSequence(song, number);
    pb.n = -1;
    return pb;
}

// A divider count of 0 makes the very first running tick advance the playhead.
EngineState seqInitialState(Song& song, double number, bool running) {
    EngineState s;
    s.playback = seqEnterAtStart(song, number);
    s.gate = Gate{false, 0};
    s.clockDivider = ClockDivider{0};
    s.running = running;
    return s;
}

StepAdvance advanceStep(Song& song, const Playback& pb) {
    // An entry replaces the whole Playback, so passesPlayed, the queue and the pending entry all
    // start over. A NaN, 0 or out-of-song number is ignored, and the ordinary advance runs
    // instead.
    if (pb.pendingEnter && *pb.pendingEnter != 0 && !std::isnan(*pb.pendingEnter) &&
        inSong(song, *pb.pendingEnter)) {
        const Playback entered = enterSequence(song, *pb.pendingEnter);
        return StepAdvance{entered, entered.currentSequenceNumber, entered.currentStepIndex};
    }

    tv8::model::Pattern& p = patternAt(song, pb.currentSequenceNumber);
    const double n = pb.n + 1;
    // This is reached from n = -1, so entering at the start also restarts the draw sequence.
    if (n <= 0) p.drawCount = 0;
    const double step =
        computeStepIndex(p.direction, windowOf(p), n, phRng(p, n), pb.currentStepIndex);

    Playback out = pb;
    out.n = n;
    out.currentStepIndex = step;
    // The queue beats `next`. With loop 2, passes reach 1 and 2 without a target, and `next` is
    // chosen only when the third pass completes.
    if (passCompletedOnAdvance(p.direction, p.length, n)) {
        const double passes = pb.passesPlayed + 1;
        std::optional<double> target;
        if (pb.queuedSequence) {
            target = pb.queuedSequence;
        } else if (passes > p.loop) {
            target = p.next;
        }
        out.passesPlayed = passes;
        // Both are cleared at every pass end. A target equal to the current pattern is never
        // entered, so play continues and passesPlayed keeps counting.
        out.queuedSequence.reset();
        out.pendingEnter.reset();
        if (target && *target != pb.currentSequenceNumber && !std::isnan(*target) &&
            inSong(song, *target))
            out.pendingEnter = target;
    }
    return StepAdvance{out, out.currentSequenceNumber, out.currentStepIndex};
}

// A second call replaces the first number, and the queue is read only at the end of a pass.
Playback queueNextSequence(Playback pb, double number) {
    pb.queuedSequence = number;
    return pb;
}

TickResult processTick(Song& song, double clockDiv, const EngineState& s, const Rng& rng) {
    TickResult res{s, {}};
    if (!s.running) return res;

    Gate gate = s.gate;
    if (gate.gateOn) {
        const double c = gate.gateTimeCount + 1;
        // The gate counts from 0. With gateLength 3 it reaches 1 and then 2, and the tick that
        // would make it 3 closes it with a pitchless note-off.
        if (c >= patternAt(song, s.playback.currentSequenceNumber).part.gateLength) {
            res.events.push_back(SeqEvent{});
            gate = Gate{false, 0};
        } else {
            gate.gateTimeCount = c;
        }
    }

    Playback pb = s.playback;
    if (s.clockDivider.divCount == 0) {
        const StepAdvance adv = advanceStep(song, pb);
        pb = adv.playback;
        const tv8::model::Pattern& p = patternAt(song, adv.sequenceNumber);
        // The index comes from the pattern just advanced into, which may be a newly entered one,
        // and step 1..16 maps to array index 0..15.
        const auto i = static_cast<std::size_t>(adv.stepIndex - 1);
        const StepResolution r = resolveStep(p.part.steps[i], p.part, rng, p.part.accents[i],
                                             p.part.slides[i], p.part.velocities[i]);
        switch (r.action) {
            case GateAction::Note:
                // A note always restarts the gate at 0, even when one is already open.
                res.events.push_back(SeqEvent{true, r.pitch, r.accent, r.slide, r.velocity});
                gate = Gate{true, 0};
                break;
            case GateAction::Rest:
                // The note-off is sent only if the gate is still open, so a gate that expired on
                // this same tick gives no second note-off.
                if (gate.gateOn) res.events.push_back(SeqEvent{});
                gate = Gate{false, 0};
                break;
            // Hold keeps the gate as it is, so an open note keeps sounding.
            case GateAction::Hold: break;
        }
    }

    const tv8::model::Pattern& now = patternAt(song, pb.currentSequenceNumber);
    const double stepLength = now.stepLength[static_cast<std::size_t>(pb.currentStepIndex - 1)];
    res.state.playback = pb;
    res.state.gate = gate;
    res.state.clockDivider = advanceClockDivider(s.clockDivider, stepLength, clockDiv);
    return res;
}

// Example: nextTick 1.00, now 1.00, lookAhead 0.05 and interval 0.02 give ticks 1.00, 1.02 and
// 1.04, with next 1.06. If nextTick is already past the horizon, no ticks are planned and next is
// returned unchanged.
TickPlan planTicks(double nextTick, double now, double lookAhead, double interval) {
    TickPlan plan;
    double t = nextTick;
    while (t < now + lookAhead) {
        plan.ticks.push_back(t);
        t += interval;
    }
    plan.next = t;
    return plan;
}

} // namespace tv8::seq
