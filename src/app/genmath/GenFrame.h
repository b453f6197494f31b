#pragma once
// One candidate variation of the idea: the seeded draw source every builder shares, the
// jittered mood, the major/minor flip, a technique per written slot, the builders' notes
// turned into slot patterns, and the drums and percussion. Pure functions of their
// arguments: the same arguments give the same variation, draw for draw.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/genmath/GenAnalysis.h"
#include "app/genmath/GenIdea.h"
#include "app/genmath/GenRecords.h"

namespace tv8::app::gen {

using GenRng = std::function<double()>;

// Math.round, and R(1000·x) / 1000.
double R(double x);
double round3(double x);
// On a beat: |t − R(t)| < 0.01 and R(t) a multiple of 4.
bool onBeat(double t);
// clamp(round3(base + 0.1 on a beat), 0.25, 1.0)
double noteVel(double base, double t);
// The first Seg whose end is after t, else the last; a bar always has one.
const Seg& chordAt(const std::vector<Seg>& segs, double t);
// The line sorted by start (stably) with every note cut to the next onset (or `end`)
// times `factor`, at least 0.5 steps; a note whose next onset is not later keeps its length.
GLine lenTo(GLine line, double end, double factor);

inline const std::array<std::string, 4> CATS4 = {"bass", "chords", "pad", "melody"};
// The chance of keeping the idea's material, per variation index.
inline constexpr std::array<double, 8> T = {0.8, 0.7, 0.62, 0.55, 0.45, 0.38, 0.3, 0.22};

extern const std::vector<std::string> BASS_NEW;
extern const std::vector<std::string> BASS_DEV;
extern const std::vector<std::string> CH_RHY;
extern const std::vector<std::string> PAD_REC;
extern const std::vector<std::string> MEL_NEW;
extern const std::vector<std::string> MEL_DEV;
extern const std::vector<std::string> DR_NEW;
extern const std::vector<std::string> DR_DEV;
extern const std::vector<std::string> PC_NEW;

std::string gLabel(const std::string& category);
std::string gWord(const std::string& category, const std::string& technique);
int dk(const char* laneKey);

// The nearest pitch (0, −1, +1 … −6, +6 semitones away) whose class is in the set.
double snapTo(double pitch, const std::vector<double>& pitchClasses);
// The line with its pitches moved onto the bar's harmony and folded into lo..hi.
GLine fitLine(const Analysis& analysis, int bar, const GLine& line, double lo, double hi);

// The builders: one note list per bar, at least nBars lists. `source` is the idea's part
// per bar, null when the idea has none.
std::vector<GLine> devBass(const Analysis& analysis, const Mood& mood, const Proj& proj,
                           const std::vector<GLine>* source, GenRng& rng,
                           const std::string& technique, double target);
std::vector<GLine> devChords(const Analysis& analysis, const Mood& mood, const Proj& proj,
                             const std::vector<GLine>* source, GenRng& rng,
                             const std::string& technique, double target, bool pad);
std::vector<GLine> devMelody(const Analysis& analysis, const Mood& mood, const Proj& proj,
                             const std::vector<GLine>* source, GenRng& rng,
                             const std::string& technique, double target);

// Pattern b of a developed slot: the slot's own pattern b with its notes replaced by
// `notes` (rounded, clamped, the part's note offset taken off), no lens, no variation
// state, length `len`; a scale that would bend a note is dropped. Notes that start outside
// 0..len or have no pitch are left out; velocities end up in 0.25..1.
std::shared_ptr<tv8::model::Pattern> developedPattern(const tv8::model::Pattern& own, int b,
                                                      double len, const GLine& notes);

// One candidate variation; `ticked` maps category keys to the user's ticks.
std::shared_ptr<GenVariation> genVariation(const Proj& proj, const Analysis& analysis,
                                           const std::map<std::string, bool>& ticked,
                                           double valence, double energy, int i, double seed);

} // namespace tv8::app::gen
