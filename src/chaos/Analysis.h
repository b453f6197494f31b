#pragma once
// Note analysis: notes that start together (same onset to the thousandth) form one
// event, and a note list is described by its events, line, intervals, contour, pitch
// classes, onsets, range, off-beat share, key and repeated figure. The recipes, the
// harmoniser, the identity score and SURPRISE ME all work on this record.
#include <optional>
#include <vector>

#include "chaos/ChNote.h"
#include "chaos/Key.h"

namespace tv8::chaos {

// One note of an event.
struct ChTone {
    double dp = 0; // semitones above the event's p
    double v = 0;  // velocity
    double lr = 1; // length / the event's l; 1 when that l is not above 0
};

// The notes that start together. A recipe moves s, l or p and keeps the tones, so a
// chord moves as a whole.
struct Ev {
    double s = 0; // onset of the lowest note
    double l = 0; // the longest length
    double p = 0; // the lowest pitch
    std::vector<ChTone> tones; // lowest pitch first
};

// The figure that repeats in the line, recognised by its intervals.
struct Motif {
    int len = 0;                  // events in the figure, 3 or 4
    std::vector<int> starts;      // ascending, non-overlapping
    std::vector<double> intervals; // len - 1 intervals of its first occurrence
    bool fallback = false;        // nothing repeats: the opening was taken instead
};

struct Analysis {
    std::vector<Ev> ev;            // by ascending onset
    int n = 0;
    std::vector<double> pitch;     // the line: p of each event
    std::vector<double> intervals; // pitch[i] - pitch[i-1]
    std::vector<double> contour;   // sign of each interval; NaN stays NaN
    std::vector<double> pcs;       // distinct pitch classes of all notes, first appearance
    std::vector<double> onsets;
    std::vector<double> iois;      // n gaps, the last wrapping over the window end
    double lo = 0;                 // lowest pitch; +inf without notes
    double hi = 0;                 // highest pitch; -inf without notes
    double len = 16;               // window length in steps
    double offbeat = 0;            // share of events off the even-step grid
    Key key;
    std::optional<Motif> motif;
    bool keyFirm = false;          // set by the driver when the key's pcs bind the recipes
};

std::vector<Ev> chEvents(const std::vector<ChNote>& notes);
// Onsets and lengths come back rounded to thousandths, lengths at least 0.1.
std::vector<ChNote> chToNotes(const std::vector<Ev>& events);
// notes in window time (onsets from 0); len the window length in steps.
Analysis chAnalyze(const std::vector<ChNote>& notes, double len);

} // namespace tv8::chaos
