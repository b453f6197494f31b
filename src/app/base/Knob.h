#pragma once
// A registered knob: a named, bounded number that views, MIDI, automation, sessions and
// styles set by id, and whose apply function is the one place that turns its value into
// model changes, engine messages and store writes. Touched only with the hub's lock held.
#include <functional>
#include <string>

namespace tv8::app {

// min(hi, max(lo, v)) with Math.min / Math.max semantics: NaN anywhere gives NaN, the inner
// maximum prefers +0 and the outer minimum prefers -0.
double knobClamp(double v, double lo, double hi) noexcept;

struct Knob {
    std::string id;      // "knob" followed by a capitalised name
    double min = 0;
    double max = 1;
    double step = 0;     // smallest change a view offers; 0 = continuous
    double def = 0;      // where a double click returns
    double value = 0;
    std::function<std::string(double)> format; // may be empty
    std::function<void(double)> apply;         // may be empty

    // value = the clamped v, then apply(value) unless silent. A value that clamps to NaN
    // changes nothing and calls nothing: a NaN knob would carry NaN into the tempo, the
    // engine and the store for good. Sends no redraw notification.
    void set(double v, bool silent);
};

} // namespace tv8::app
