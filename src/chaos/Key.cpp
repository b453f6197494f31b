/*
 * Finds a key from a 12-bin pitch-class histogram in which each note counts by its length, never
 * less than 0.25. The histogram is correlated with the major and the minor profile rotated to each
 * of the 12 roots. The first best correlation wins, and the scale is built from the winning root.
 * The context variant adds the other slots' tones by their weight before choosing, then lets a
 * given scale override the result.
 */
#include "chaos/Key.h"

#include <algorithm>
#include <cmath>

#include "model/ScriptNumber.h"

namespace tv8::chaos {
namespace {

using Hist = std::array<double, 12>;

// Adds weight to the bin of pitch p; pitches whose class is not a whole number count nowhere.
void addToBin(Hist& hist, double p, double weight)
{
    const double pc = pitchClass(p);
    if (!(pc == std::floor(pc))) // also false for NaN
        return;
    hist[static_cast<std::size_t>(pc)] += weight;
}

// Lengths under a quarter step, including zero and negative ones, still count 0.25.
Hist histogramOf(const std::vector<ChNote>& notes)
{
    Hist hist{};
    for (const ChNote& n : notes)
        addToBin(hist, n.p, model::jsMax(n.l, 0.25));
    return hist;
}

double correlation(const Hist& profile, const Hist& hist, int root)
{
    constexpr int n = 12;
    double sumX = 0, sumY = 0;
    for (int i = 0; i < n; ++i) {
        // The profile is read at the number of semitones above the root: with root 2, bin 2 takes
        // the tonic weight.
        sumX += profile[static_cast<std::size_t>(((i - root) % 12 + 12) % 12)];
        sumY += hist[static_cast<std::size_t>(i)];
    }
    const double meanX = sumX / n, meanY = sumY / n;
    double sxy = 0, sxx = 0, syy = 0;
    for (int i = 0; i < n; ++i) {
        const double dx = profile[static_cast<std::size_t>(((i - root) % 12 + 12) % 12)] - meanX;
        const double dy = hist[static_cast<std::size_t>(i)] - meanY;
        sxy += dx * dy;
        sxx += dx * dx;
        syy += dy * dy;
    }
    // A flat or empty histogram gives 0 for every key. Since the score starts at -2, root 0 major
    // then wins.
    if (sxx == 0 || syy == 0 || std::isnan(sxx) || std::isnan(syy))
        return 0;
    return sxy / std::sqrt(sxx * syy);
}

Key keyOfHistogram(const Hist& hist)
{
    Key best;
    for (int root = 0; root < 12; ++root) {
        for (bool minor : {false, true}) {
            const Hist profile{minor ? CH_KK_MIN : CH_KK_MAJ};
            const double r = correlation(profile, hist, root);
            // Strictly greater, so on ties the lower root wins, and major wins over minor at the
            // same root.
            if (r > best.score) {
                best.score = r;
                best.root = root;
                best.minor = minor;
            }
        }
    }
    static constexpr int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
    static constexpr int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};
    const int root = static_cast<int>(best.root);
    // Scale classes wrap mod 12: root 9 minor gives 9, 11, 0, 2, 4, 5, 7.
    for (int k : best.minor ? kMinor : kMajor)
        best.pcs.push_back((root + k) % 12);
    return best;
}

} // namespace

Key chKey(const std::vector<ChNote>& notes)
{
    return keyOfHistogram(histogramOf(notes));
}

Key chKeyCtx(const std::vector<ChNote>& notes, const Context& ctx)
{
    Hist hist = histogramOf(notes);
    for (const Context::Tone& t : ctx.tones)
        addToBin(hist, t.p, model::jsMax(t.l, 0.25) * t.w);
    Key key = keyOfHistogram(hist);
    if (!ctx.keyPcs.empty()) {
        key.pcs = ctx.keyPcs;
        // When the found root is not in the given scale, the scale's first class becomes the root.
        if (std::find(ctx.keyPcs.begin(), ctx.keyPcs.end(), key.root) == ctx.keyPcs.end())
            key.root = ctx.keyPcs.front();
    }
    return key;
}

} // namespace tv8::chaos
