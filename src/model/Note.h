#pragma once
// One note of a melodic part. Parts hold notes by shared pointer; the lens and
// variation records hold them by value.

namespace tv8::model {

struct Note {
    double s = 0;        // start, in steps from the pattern's first step
    double l = 1;        // length in steps
    double p = 0;        // pitch (note number)
    double v = 1;        // velocity 0..1
    double r = 0;        // ratchet count; only values above 1 repeat the note
    bool rec = false;    // still being recorded: key held, length not final
    bool _fresh = false; // just produced by a variation; highlighted until cleared

    bool operator==(const Note&) const = default;
};

} // namespace tv8::model
