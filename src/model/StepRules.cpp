/*
 * Maps a playhead position to a step number from 1 to 16 inside a window that may wrap past step
 * 16. Each direction turns the position, and for some directions the previous step and random
 * draws, into an offset within the window. place then converts that offset to a global step. The
 * pass-boundary tests tell the engine when a pass ends, and pong ends a pass at either end.
 */
#include "model/StepRules.h"

#include <cmath>

namespace tv8::seq {

namespace {

// Fold into [0, m) whatever the sign of x.
double fold(double x, double m) { return std::fmod(std::fmod(x, m) + m, m); }

// With start 15 and offset 3, wrap16(17) is 1, so the result is step 2.
double place(Window w, double offset) { return wrap16(w.start - 1 + offset) + 1; }

// The direction as a whole code, or -1 when it is not integral.
int directionCode(double direction) {
    // A NaN fails the equality test, so it also maps to -1 and plays forward.
    if (!(std::floor(direction) == direction)) return -1;
    if (direction < 0 || direction > 6) return -1;
    return static_cast<int>(direction);
}

// The playhead rocks back and forth over a span of at most 4 steps, and each period shifts the
// block by that span. For length 8 and position 7, the span is 4 and the period 6, so the block is
// 4 and c is 1, giving offset 5.
double bounceOffset(double length, double position) {
    double span;
    if (length > 4) {
        span = 4;
    } else if (length > 1) {
        span = length;
    } else if (length <= 1) {
        return 0;
    } else {
        span = length; // not a number
    }
    const double p = position < 0 ? 0 : position;
    const double period = 2 * (span - 1);
    const double block = std::fmod(std::floor(p / period) * span, length);
    const double c = fold(std::fmod(p, period), period);
    const double bounce = c < span ? c : period - c;
    return std::fmod(bounce + block, length);
}

} // namespace

const char* stepKind(double value) {
    if (value == 253) return "rand";
    if (value == 254) return "none";
    if (value == 255) return "rest";
    return "note";
}

double wrap16(double x) { return fold(x, 16); }

double toGlobalStep(double start, double offset) { return wrap16(start - 1 + offset) + 1; }

double forwardStep(Window w, double position) { return place(w, std::fmod(position, w.length)); }

double backwardStep(Window w, double position) { return place(w, -std::fmod(position, w.length)); }

// For length 4 the period is 6, so positions 0..5 give offsets 0, 1, 2, 3, 2, 1.
double pongOffset(double length, double position) {
    if (length <= 1) return 0;
    const double period = 2 * (length - 1);
    const double c = fold(position, period);
    return c < length ? c : period - c;
}

double pongStep(Window w, double position) { return place(w, pongOffset(w.length, position)); }

double bounceStep(Window w, double position) { return place(w, bounceOffset(w.length, position)); }

// Exactly one draw is made, bounded by the window length.
double randStep(Window w, const Rng& rng) { return place(w, rng(w.length)); }

// With start 14, length 6 and previous step 2, wrap16(-12) is 4, which is inside the window. A
// previous step outside the window counts as offset 0.
double prevOffsetIn(Window w, std::optional<double> previousStep) {
    if (!previousStep) return 0;
    const double d = wrap16(*previousStep - w.start);
    return d < w.length ? d : 0;
}

double brownStep(Window w, double position, std::optional<double> previousStep, const Rng& rng) {
    if (position <= 0 || w.length <= 1) return place(w, 0);
    const double r = rng(100);
    double move;
    if (r < 42) {
        move = 1;
    } else if (r < 84) {
        move = -1;
    } else if (r < 92) {
        move = 2;
    } else {
        move = -2;
    }
    return place(w, fold(move + prevOffsetIn(w, previousStep), w.length));
}

double skipStep(Window w, double position, std::optional<double> previousStep, const Rng& rng) {
    if (position <= 0 || w.length <= 1) return place(w, 0);
    double advance = 1;
    // About 22 in 100 draws jump 2 to 4 steps ahead. That takes a second draw, so a skip step uses
    // one or two draws.
    if (rng(100) < 22) advance = rng(3) + 2;
    return place(w, std::fmod(advance + prevOffsetIn(w, previousStep), w.length));
}

double computeStepIndex(double direction, Window w, double position, const Rng& rng,
                        std::optional<double> previousStep) {
    switch (directionCode(direction)) {
        case 0: return backwardStep(w, position);
        case 1: return pongStep(w, position);
        case 2: return randStep(w, rng);
        case 4: return brownStep(w, position, previousStep, rng);
        case 5: return skipStep(w, position, previousStep, rng);
        case 6: return bounceStep(w, position);
        default: return forwardStep(w, position);
    }
}

// These are the directions whose next step depends on draws or on the previous step, rather than
// on the position alone.
bool dirIsStateful(double direction) { return direction == 2 || direction == 4 || direction == 5; }

bool isPassBoundary(double direction, double length, double position) {
    if (direction == 1) {
        if (length <= 1) return true;
        const double off = pongOffset(length, position);
        return off == 0 || off == length - 1;
    }
    // For length 4, a pass ends at positions 3, 7, 11 and so on.
    return std::fmod(position + 1, length) == 0;
}

bool passCompletedOnAdvance(double direction, double length, double position) {
    // At position 0 the pong offset is 0, which counts as a boundary, so this excludes the start
    // of play from closing a pass.
    if (direction == 1 && length > 1 && position == 0) return false;
    return isPassBoundary(direction, length, position);
}

} // namespace tv8::seq
