/*
 * Scores how alike two analyses are. It combines onset matching, position-by-position pitch
 * equality, pitch-class overlap, a longest-common-subsequence ratio of the contours, cosines of
 * interval and inter-onset histograms, register overlap and a motif bonus, weighted by group.
 * Every part lies in 0..1. Count vectors for inter-onset intervals are laid out in the key order
 * that jsKeyOrder gives.
 */
#include "chaos/Identity.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "model/ScriptNumber.h"

namespace tv8::chaos {
namespace {

using model::jsMax;
using model::jsMin;

bool sameKey(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool isIndex(double k)
{
    // The range of array index keys: whole numbers from 0 up to, but not including, 2^32 - 1.
    return k >= 0 && k < 4294967295.0 && k == std::floor(k);
}

// Greedy matching: each onset of a takes the first unused onset of b within 0.13 steps, and the
// matches are divided by the larger event count. For a = 0, 1, 2 and b = 0.1, 1.2, 2, only 0 and 2
// match, giving 2/3.
double onsetMatch(const Analysis& a, const Analysis& b, double n)
{
    std::vector<bool> taken(b.onsets.size(), false);
    int matched = 0;
    for (double x : a.onsets) {
        for (std::size_t j = 0; j < b.onsets.size(); ++j) {
            if (!taken[j] && std::fabs(b.onsets[j] - x) < 0.13) {
                taken[j] = true;
                ++matched;
                break;
            }
        }
    }
    return matched / n;
}

// Longest common subsequence over the longer length: [1,-1,1] against [1,1] gives 2/3.
double contourSimilarity(const std::vector<double>& x, const std::vector<double>& y)
{
    if (x.empty() && y.empty())
        return 1;
    if (x.empty() || y.empty())
        return 0;
    std::vector<std::vector<int>> lcs(x.size() + 1, std::vector<int>(y.size() + 1, 0));
    for (std::size_t i = 1; i <= x.size(); ++i)
        for (std::size_t j = 1; j <= y.size(); ++j)
            lcs[i][j] = x[i - 1] == y[j - 1] ? lcs[i - 1][j - 1] + 1 : std::max(lcs[i - 1][j], lcs[i][j - 1]);
    return static_cast<double>(lcs[x.size()][y.size()]) / static_cast<double>(std::max(x.size(), y.size()));
}

// Cosine of two count vectors; both empty counts as alike, one empty as unlike.
double cosine(const std::vector<double>& x, const std::vector<double>& y)
{
    // The loop walks x's length; every caller passes two vectors of equal size.
    double xy = 0, xx = 0, yy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        xy += x[i] * y[i];
        xx += x[i] * x[i];
        yy += y[i] * y[i];
    }
    if (xx == 0 || yy == 0)
        return xx == 0 && yy == 0 ? 1 : 0;
    return xy / std::sqrt(xx * yy);
}

// Absolute intervals are capped at 12 and counted in 13 bins; fractional intervals count nowhere.
double intervalSimilarity(const Analysis& a, const Analysis& b)
{
    auto hist = [](const std::vector<double>& intervals) {
        std::vector<double> h(13, 0);
        for (double i : intervals) {
            const double bin = jsMin(std::fabs(i), 12);
            if (bin == std::floor(bin)) // NaN fails too
                h[static_cast<std::size_t>(bin)] += 1;
        }
        return h;
    };
    return cosine(hist(a.intervals), hist(b.intervals));
}

// Gives 0.08 when a has no motif, or when b's intervals contain the motif's intervals at some
// start j with j + len within b's event count; otherwise 0.
double motifBonus(const Analysis& a, const Analysis& b)
{
    if (!a.motif)
        return 0.08;
    const Motif& m = *a.motif;
    if (m.len > b.n)
        return 0;
    for (int j = 0; j + m.len <= b.n; ++j) {
        bool all = true;
        for (std::size_t k = 0; k < m.intervals.size() && all; ++k) {
            const std::size_t at = static_cast<std::size_t>(j) + k;
            all = at < b.intervals.size() && b.intervals[at] == m.intervals[k];
        }
        if (all)
            return 0.08;
    }
    return 0;
}

// Inter-onset intervals are rounded to quarter steps and counted per key. If only one side has
// intervals, its counts meet zeros, and the cosine gives 0.
double ioiSimilarity(const Analysis& a, const Analysis& b)
{
    if (a.iois.empty() && b.iois.empty())
        return 1;
    auto keysOf = [](const std::vector<double>& iois) {
        std::vector<double> keys;
        for (double g : iois)
            keys.push_back(model::jsRound(g * 4) + 0.0);
        return keys;
    };
    const std::vector<double> ka = keysOf(a.iois), kb = keysOf(b.iois);
    std::vector<double> order = jsKeyOrder(ka);
    for (double k : jsKeyOrder(kb))
        if (std::none_of(order.begin(), order.end(), [&](double x) { return sameKey(x, k); }))
            order.push_back(k);
    auto countIn = [](const std::vector<double>& keys, double k) {
        return static_cast<double>(std::count_if(keys.begin(), keys.end(), [&](double x) { return sameKey(x, k); }));
    };
    std::vector<double> ca, cb;
    for (double k : order) {
        ca.push_back(countIn(ka, k));
        cb.push_back(countIn(kb, k));
    }
    return cosine(ca, cb);
}

} // namespace

std::vector<double> jsKeyOrder(const std::vector<double>& keys)
{
    std::vector<double> index, other;
    for (double k : keys) {
        // Adding 0.0 turns -0 into 0, so both list as one key.
        k += 0.0; // -0 lists as 0
        std::vector<double>& list = isIndex(k) ? index : other;
        if (std::none_of(list.begin(), list.end(), [&](double x) { return sameKey(x, k); }))
            list.push_back(k);
    }
    std::sort(index.begin(), index.end());
    index.insert(index.end(), other.begin(), other.end());
    return index;
}

double chIdentity(const Analysis& a, const Analysis& b, const std::string& group)
{
    // The divisor is the larger event count, at least 1, so empty analyses divide safely.
    const double n = std::max({a.n, b.n, 1});
    const double M = onsetMatch(a, b, n);
    if (group == "rhythm")
        return 0.65 * M + 0.35 * ioiSimilarity(a, b);

    int same = 0;
    for (std::size_t i = 0; i < std::min(a.pitch.size(), b.pitch.size()); ++i)
        same += a.pitch[i] == b.pitch[i] ? 1 : 0;
    const double P = same / n;

    int g = 0;
    for (double pc : a.pcs)
        g += std::find(b.pcs.begin(), b.pcs.end(), pc) != b.pcs.end() ? 1 : 0;
    // Shared pitch classes over their union: {0,4,7} against {0,2,7} shares 2 of 4, giving 0.5.
    // Two empty sets give 1.
    const double u = static_cast<double>(a.pcs.size() + b.pcs.size()) - g;
    const double Q = u == 0 ? 1 : g / u;

    const double K = contourSimilarity(a.contour, b.contour);
    const double V = intervalSimilarity(a, b);
    // Register overlap over the combined span: 60..72 against 67..79 gives 5/19. A zero span gives
    // 1.
    const double overlap = jsMax(0, jsMin(a.hi, b.hi) - jsMax(a.lo, b.lo));
    const double span = jsMax(a.hi, b.hi) - jsMin(a.lo, b.lo);
    const double R = span > 0 ? overlap / span : 1;

    if (group == "melody")
        return 0.35 * P + 0.2 * K + 0.2 * V + 0.15 * Q + 0.1 * R;
    // These weights sum to 0.92, so with the 0.08 motif bonus the score tops out at 1, as the
    // rhythm and melody weights do.
    return 0.24 * M + 0.22 * P + 0.12 * Q + 0.16 * K + 0.12 * V + 0.06 * R + motifBonus(a, b);
}

} // namespace tv8::chaos
