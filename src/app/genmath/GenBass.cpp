// Bass builders: new lines ("kick", "rootFifth", "octave", "sync", "walk", "sustain") and
// the development of the idea's line ("fit", "kick", "octave", "approach", "pulse", "thin").
#include "app/genmath/GenBass.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "chaos/ChNote.h"
#include "model/ScriptNumber.h"

namespace tv8::app::gen {

using model::jsMax;
using model::jsMin;
using model::jsRem;

namespace {

// NaN marks a field filled later: finishNew sets length and velocity of new-line notes, and the
// sync branch sets pitch after choosing steps.
constexpr double kUnset = std::numeric_limits<double>::quiet_NaN();

// Per-bar inputs, built afresh for each bar in devBass, whose references into the analysis and
// devBass's scale must outlive it. step is 4 for bars of 8 or more steps, else 2; nextRoot is the
// bass pitch of the next bar's first chord; kicks keeps only kick steps below len.
struct BarCtx {
    const Analysis& a;
    const std::vector<Seg>& segs;
    double len;
    double e;
    double step;
    double nextRoot;
    std::vector<double> kicks;
    const std::vector<double>& scale;

    double rootAt(double t) const { return bassRootPitch(chordAt(segs, t)); }
};

bool inSet(const std::vector<double>& pcs, double x)
{
    const double pc = chaos::pitchClass(x);
    return std::find(pcs.begin(), pcs.end(), pc) != pcs.end();
}

// Odd position of t in a grid of `step`: t / step is a whole odd number.
bool oddIndex(double t, double step)
{
    // jsRem keeps fractions, so only a whole odd quotient gives exactly 1: t = 12, step = 4 gives
    // 3, odd; t = 8 gives 2, even.
    return jsRem(t / step, 2) == 1;
}

// Appends the technique's notes to notes; a technique not named here adds nothing, so finishNew
// leaves only a root on step 0.
void newLine(const BarCtx& c, const std::string& t, GLine& notes, GenRng& rng, double count)
{
    if (t == "kick") {
        for (double k : c.kicks)
            notes.push_back({k, kUnset, c.rootAt(k), kUnset});
    } else if (t == "rootFifth") {
        // In a 16-step bar with step 4: root on 0 and 8, fifth (+7) on 4 and 12.
        for (double x = 0; x < c.len; x += c.step)
            notes.push_back({x, kUnset, c.rootAt(x) + (oddIndex(x, c.step) ? 7 : 0), kUnset});
    } else if (t == "octave") {
        for (double x = 0; x < c.len; x += 2)
            notes.push_back({x, kUnset, c.rootAt(x) + (oddIndex(x, 2) ? 12 : 0), kUnset});
    } else if (t == "sync") {
        struct Candidate {
            double step, score;
        };
        std::vector<Candidate> cands;
        // Candidates are steps 1..len−1, scored by accent plus up to 0.25 of noise; the stable
        // sort keeps earlier steps first on equal scores.
        for (double x = 1; x < c.len; ++x) {
            const double r = rng();
            cands.push_back({x, c.a.accent[static_cast<std::size_t>(x)] + 0.25 * r});
        }
        std::stable_sort(cands.begin(), cands.end(),
                         [](const Candidate& p, const Candidate& q) { return p.score > q.score; });
        notes.push_back({0, kUnset, kUnset, kUnset});
        const auto n = std::min(cands.size(), static_cast<std::size_t>(count));
        for (std::size_t k = 0; k < n; ++k)
            notes.push_back({cands[k].step, kUnset, kUnset, kUnset});
        // Pitches are set after choosing, one rng draw per note, each note with a 0.2 chance of an
        // octave up, step 0 included.
        for (auto& note : notes)
            note.pitch = c.rootAt(note.start) + (rng() < 0.2 ? 12 : 0);
    } else if (t == "walk") {
        // cur carries the walked pitch: at step 0 and each chord start the line resets to the
        // chord root, elsewhere it moves one scale tone toward the next bar's root. In C major
        // from a snapped 33 with nextRoot 36, y goes 34 (not in scale) then 35.
        double cur = 0;
        for (double x = 0; x < c.len; x += c.step) {
            bool change = x == 0;
            for (const auto& s : c.segs)
                change = change || s.start == x;
            const double pitch = change ? c.rootAt(x) : cur;
            notes.push_back({x, kUnset, pitch, kUnset});
            const double dir = c.nextRoot >= pitch ? 1 : -1;
            double y = snapTo(pitch, c.scale);
            for (int k = 0; k < 12; ++k) {
                y += dir;
                if (inSet(c.scale, y))
                    break;
            }
            cur = y;
        }
    } else if (t == "sustain") {
        for (const auto& s : c.segs)
            notes.push_back({s.start, kUnset, bassRootPitch(s), kUnset});
    }
}

// Puts the root on step 0 when no note starts there, keeps the first note at each start, drops
// notes at or past the bar end (NaN starts too), then sets velocity by energy and position; the 99
// length is only a placeholder before lenTo.
GLine finishNew(const BarCtx& c, GLine notes, double factor)
{
    if (notes.empty() || notes.front().start > 0)
        notes.insert(notes.begin(), GNote{0, kUnset, c.rootAt(0), kUnset});
    GLine kept;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        bool seen = false;
        for (std::size_t j = 0; j < i; ++j)
            seen = seen || notes[j].start == notes[i].start;
        if (seen || !(notes[i].start < c.len))
            continue;
        GNote n = notes[i];
        n.length = 99;
        n.velocity = noteVel(0.78 + 0.12 * c.e, n.start);
        kept.push_back(n);
    }
    return lenTo(std::move(kept), c.len, factor);
}

void develop(const BarCtx& c, const std::string& t, GLine& notes, GenRng& rng)
{
    const double e = c.e;
    if (t == "kick") {
        for (double k : c.kicks) {
            bool near = false;
            for (const auto& n : notes)
                near = near || std::fabs(n.start - k) < 0.5;
            if (!near)
                notes.push_back({k, 1, c.rootAt(k), noteVel(0.80 + 0.12 * e, k)});
        }
    } else if (t == "octave") {
        // Below energy −0.4 nothing changes; otherwise the second, fourth, … notes in list order,
        // not time order, go up an octave.
        if (e > -0.4)
            for (std::size_t i = 1; i < notes.size(); i += 2)
                notes[i].pitch += 12;
    } else if (t == "approach") {
        // Clears the last step and puts there a note one semitone below or above the next bar's
        // root.
        const double off = rng() < 0.5 ? -1 : 1;
        const double at = c.len - 1;
        std::erase_if(notes, [at](const GNote& n) { return n.start >= at; });
        notes.push_back({at, 1, c.nextRoot + off, noteVel(0.70 + 0.12 * e, at)});
    } else if (t == "pulse") {
        for (double x = 0; x < c.len; x += 2) {
            bool covered = false;
            for (const auto& n : notes)
                covered = covered || (n.start <= x && x < n.start + n.length);
            if (!covered)
                notes.push_back({x, 1, c.rootAt(x), noteVel(0.65 + 0.12 * e, x)});
        }
    } else if (t == "thin") {
        std::erase_if(notes, [](const GNote& n) { return !onBeat(n.start); });
    }
}

} // namespace

double bassRootPitch(const Seg& seg)
{
    // Root 9 (A) gives 33, root 0 (C) gives 36, root 8 gives 44.
    return 33 + jsRem(seg.root - 9 + 12, 12);
}

double bassLegato(double e)
{
    // e = 1 gives 0.62, e = 0 gives 0.92, e = −1 gives 0.97.
    return 0.92 - 0.3 * jsMax(0, e) + 0.05 * jsMax(0, -e);
}

double syncCount(double e)
{
    // e = −1 gives 2 and e = 1 gives 7: the number of syncopated steps added after step 0.
    return jsMax(2, jsMin(8, R(3 + 2.5 * (1 + e)))) - 1;
}

std::vector<GLine> devBass(const Analysis& analysis, const Mood& mood, const Proj& proj,
                           const std::vector<GLine>* source, GenRng& rng,
                           const std::string& technique, double target)
{
    const double e = mood.energy;
    const double factor = bassLegato(e);
    const double count = syncCount(e);
    std::vector<double> scale;
    // Built from modeMinor, the variation's mode, not the analysed minor flag.
    for (int d : analysis.modeMinor ? MIN : MAJ)
        scale.push_back(jsRem(analysis.key + d, 12));
    std::vector<GLine> out;
    const int nBars = proj.nBars;
    for (int bar = 0; bar < nBars; ++bar) {
        const auto bi = static_cast<std::size_t>(bar);
        const double len = proj.len[bi];
        const auto& segs = analysis.bars.at(bi);
        // The last bar's next bar wraps to bar 0.
        const auto& next = analysis.bars.at(static_cast<std::size_t>((bar + 1) % nBars));
        BarCtx c{analysis, segs, len, e, len >= 8 ? 4.0 : 2.0, bassRootPitch(next.front()), {}, scale};
        for (double k : analysis.kicks.at(bi))
            if (k < len)
                c.kicks.push_back(k);
        const GLine* src = source && bi < source->size() ? &(*source)[bi] : nullptr;
        if (src && !src->empty()) {
            // With chance target the idea's bar is only passed through fitLine with 26 and 55;
            // this rng draw happens only for non-empty source bars.
            if (rng() < target) {
                out.push_back(fitLine(analysis, bar, *src, 26, 55));
                continue;
            }
            GLine notes = *src;
            develop(c, technique, notes, rng);
            // If development left nothing, one root note filling the bar at velocity 0.85 is used.
            if (notes.empty())
                notes.push_back({0, len, c.rootAt(0), 0.85});
            out.push_back(lenTo(fitLine(analysis, bar, notes, 26, 55), len, factor));
            continue;
        }
        GLine notes;
        newLine(c, technique, notes, rng, count);
        out.push_back(finishNew(c, std::move(notes), factor));
    }
    return out;
}

} // namespace tv8::app::gen
