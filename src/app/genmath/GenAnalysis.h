#pragma once
// Key and chord analysis of the idea: the key, one or two chords per bar, the metric
// accent grid and the kick and snare steps of every bar. A pure function of the idea and
// the mood; each variation works on its own copy of the result.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/genmath/GenIdea.h"
#include "app/genmath/GenRecords.h"

namespace tv8::app::gen {

// One chord span inside a bar, in steps within the bar.
struct Seg {
    double start = 0;
    double end = 0;
    double root = 0; // pitch class 0..11, whole
    std::string quality; // "maj", "min" or "dim"
};

struct Analysis {
    double key = 0;
    bool minor = false;
    std::vector<std::vector<Seg>> bars; // one or two Segs per bar, in time order
    std::array<double, 16> accent{};
    std::vector<std::vector<double>> kicks;  // steps; never empty for a bar
    std::vector<std::vector<double>> snares; // "SD" steps, then "HC" steps
    bool modeMinor = false; // the mode a variation builds in
    bool flipped = false;   // a variation's mood changed the mode
};

inline constexpr std::array<int, 7> MAJ = {0, 2, 4, 5, 7, 9, 11};
inline constexpr std::array<int, 7> MIN = {0, 2, 3, 5, 7, 8, 10};
inline constexpr std::array<int, 3> MAJ3 = {0, 4, 7};
inline constexpr std::array<int, 3> MIN3 = {0, 3, 7};
inline constexpr std::array<int, 3> DIM3 = {0, 3, 6};
inline const std::array<std::string, 7> QMAJ = {"maj", "min", "min", "maj", "maj", "min", "dim"};
inline const std::array<std::string, 7> QMIN = {"min", "dim", "maj", "min", "min", "maj", "maj"};

// Scale degrees: [pair][first or second], pairs minor key, major and sad, major.
inline constexpr std::array<std::array<std::array<int, 4>, 2>, 3> FALLBACK_PROGS = {{
    {{{0, 5, 2, 6}, {0, 3, 5, 4}}},
    {{{0, 5, 3, 4}, {5, 3, 0, 4}}},
    {{{0, 4, 5, 3}, {0, 5, 3, 4}}},
}};

struct DrumWeight {
    const char* key;
    double weight;
};
inline constexpr std::array<DrumWeight, 11> DRUM_WEIGHTS = {{
    {"BD", 1.0}, {"SD", 0.9}, {"HC", 0.7}, {"RS", 0.4}, {"CH", 0.35}, {"OH", 0.45},
    {"LT", 0.4}, {"MT", 0.4}, {"HT", 0.4}, {"CY", 0.5}, {"RD", 0.35}}};

inline constexpr std::array<double, 16> ACCENT_BASE = {0.3, 0, 0.06, 0, 0.165, 0, 0.06, 0,
                                                       0.24, 0, 0.06, 0, 0.165, 0, 0.06, 0.015};

struct WindowChord {
    double root = 0;
    std::string quality;
    double score = 0;
};

// The chord heard in bar `bar` between `from` and `to` (steps), in the given key.
std::optional<WindowChord> windowChord(const Proj& proj, double key, bool minor, int bar,
                                       double from, double to);
const std::string& degreeQuality(int degree, bool minor);
// The triad's pitch classes in triad order; "maj", "min", anything else diminished.
std::vector<double> chordPcs(const Seg& seg);

Analysis genAnalyze(const Proj& proj, const Mood& mood);

} // namespace tv8::app::gen
