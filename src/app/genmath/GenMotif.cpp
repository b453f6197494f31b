// The motif builder: rhythm from the accent grid, a contour from the mood, a line that
// starts on a chord tone and walks the scale.
#include "app/genmath/GenMelody.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "chaos/ChNote.h"
#include "model/ScriptNumber.h"

namespace tv8::app::gen {

namespace {

// Looks up the pitch class of x among the scale's entries, which variationScale builds as pitch
// classes 0..11.
bool inScale(const std::vector<double>& scale, double x)
{
    return std::find(scale.begin(), scale.end(), chaos::pitchClass(x)) != scale.end();
}

// A uniform source always ends the top-up; this bound only keeps a broken one from
// holding the hub lock forever.
constexpr int kMaxTopUps = 100000;

// Applies scaleStep k times, so k counts scale tones rather than semitones: in C major from 60
// upward, k = 2 gives 62 and then 64.
double steps(double x, double dir, int k, const std::vector<double>& scale)
{
    for (int i = 0; i < k; ++i)
        x = scaleStep(x, dir, scale);
    return x;
}

} // namespace

// Moves at least one semitone before testing, so a pitch already in the scale goes on to the next
// scale tone rather than staying put. In C major from 64 upward, 65 is in the scale and is
// returned. If no tone within 12 semitones is in the scale, the result is x + 12·dir.
double scaleStep(double x, double dir, const std::vector<double>& scale)
{
    for (int k = 0; k < 12; ++k) {
        x += dir;
        if (inScale(scale, x))
            break;
    }
    return x;
}

std::vector<double> variationScale(const Analysis& analysis)
{
    std::vector<double> scale;
    // One entry per degree of MIN or MAJ, wrapped into 0..11: a key of 2 with degree 11 gives 13,
    // which wraps to 1.
    for (int d : analysis.modeMinor ? MIN : MAJ)
        scale.push_back(model::jsRem(analysis.key + d, 12));
    return scale;
}

GLine mkMotif(const Analysis& analysis, const Mood& mood, int bar, GenRng& rng, double low,
              double high, double len)
{
    const double e = mood.energy, v = mood.valence;
    // Sets onset density from energy: d runs from 0.2 when calm (e = −1) to 0.4 when energetic (e
    // = 1). At e = 0, d = 0.3, so an accent of 1 gives a chance of 1.45 · 0.3 = 0.435.
    const double d = 0.2 + 0.1 * (e + 1);
    GLine notes;
    for (double t = 0; t < len; ++t) {
        if (t == 0) {
            notes.push_back({t, 99, 0, 0});
            continue;
        }
        const double accent = analysis.accent[static_cast<std::size_t>(model::jsRem(t, 16))];
        if (rng() < (accent + 0.45) * d)
            notes.push_back({t, 99, 0, 0});
    }
    // Bars of four or more steps get at least three onsets. The extra steps are drawn from
    // 1..len−1 and are appended out of order, so the line is sorted afterwards.
    if (len >= 4) {
        for (int attempt = 0; notes.size() < 3 && attempt < kMaxTopUps; ++attempt) {
            const double k = std::floor(rng() * (len - 1)) + 1;
            const bool taken = std::any_of(notes.begin(), notes.end(), [k](const GNote& n) { return n.start == k; });
            if (!taken)
                notes.push_back({k, 99, 0, 0});
        }
        std::stable_sort(notes.begin(), notes.end(), [](const GNote& a, const GNote& b) { return a.start < b.start; });
    }

    static const std::array<const char*, 4> kContours = {"arch", "wave", "rise", "fall"};
    std::string contour;
    // A clear valence fixes the contour; only between −0.3 and 0.3 is one of the four drawn.
    if (v > 0.3)
        contour = "rise";
    else if (v < -0.3)
        contour = "fall";
    else
        contour = kContours[static_cast<std::size_t>(std::floor(4 * rng()))];

    const std::vector<double> scale = variationScale(analysis);
    const double centre = R((low + high) / 2);
    // A rising line starts three semitones below the centre and a falling one three above, which
    // leaves room to move. The start is then snapped to the pitch classes of the bar's chord at
    // step 0.
    const double offset = contour == "rise" ? -3 : contour == "fall" ? 3 : 0;
    const auto& segs = analysis.bars.at(static_cast<std::size_t>(bar));
    double p = snapTo(centre + offset, chordPcs(chordAt(segs, 0)));
    const double n = static_cast<double>(notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (i > 0) {
            const double fi = static_cast<double>(i);
            // Rise moves up, fall moves down, and arch moves up while i/n < 0.5 and down
            // afterwards. With n = 4, i = 1 goes up and i = 2 and 3 go down. Wave alternates,
            // starting upward at i = 1.
            double dir = 1;
            if (contour == "fall")
                dir = -1;
            else if (contour == "arch")
                dir = fi / n < 0.5 ? 1 : -1;
            else if (contour == "wave")
                dir = i % 2 == 1 ? 1 : -1;
            // Takes one scale step with probability 0.68, otherwise two or three; p is first
            // snapped onto the scale.
            const int k = rng() < 0.68 ? 1 : static_cast<int>(std::floor(2 * rng())) + 2;
            p = steps(snapTo(p, scale), dir, k, scale);
            // The upper fold runs first, so a fold down that lands below low is folded up again by
            // the next check.
            if (p > high)
                p = steps(snapTo(p, scale), -1, 3, scale);
            if (p < low)
                p = steps(snapTo(p, scale), 1, 3, scale);
        }
        notes[i].pitch = p;
        notes[i].velocity = noteVel(0.72 + 0.12 * e, notes[i].start);
        notes[i].length = 99;
    }
    return notes;
}

} // namespace tv8::app::gen
