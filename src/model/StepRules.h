#pragma once
// Step windows and playhead directions: which of a pattern's 16 steps sounds at
// each playhead position. Pure functions; the only effect is the draws they make
// from the random source they are handed, whose order and count are part of the
// contract (the pattern-seeded source counts them).
#include <functional>
#include <optional>

namespace tv8::seq {

// A random source: called with a bound n, returns a whole number 0 .. n - 1.
using Rng = std::function<double(double)>;

// The part of the 16-step ring a pattern plays; it wraps past step 16.
struct Window {
    double start = 1;   // first step, 1..16
    double length = 16; // number of steps, 1..16
};

// "rand", "none", "rest" or "note".
const char* stepKind(double value);

double wrap16(double x);
double toGlobalStep(double start, double offset);

double forwardStep(Window w, double position);
double backwardStep(Window w, double position);
double pongStep(Window w, double position);
double bounceStep(Window w, double position);
double pongOffset(double length, double position);
double randStep(Window w, const Rng& rng);
double prevOffsetIn(Window w, std::optional<double> previousStep);
double brownStep(Window w, double position, std::optional<double> previousStep, const Rng& rng);
double skipStep(Window w, double position, std::optional<double> previousStep, const Rng& rng);

// Dispatch on the direction code: 0 backward, 1 pong, 2 random, 3 forward,
// 4 brown, 5 skip, 6 bounce; anything else (also non-integral codes) is forward.
double computeStepIndex(double direction, Window w, double position, const Rng& rng,
                        std::optional<double> previousStep);

bool dirIsStateful(double direction);
bool isPassBoundary(double direction, double length, double position);
bool passCompletedOnAdvance(double direction, double length, double position);

} // namespace tv8::seq
