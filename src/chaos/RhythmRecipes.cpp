// The rhythm recipes of TWIST IT (swap, rotate, backwards, displace, even, anticipate),
// chFromGaps and the rhythm table. They change onsets and lengths only; the driver puts
// every pitch back in any case.
#include <algorithm>
#include <cmath>

#include "chaos/Recipe.h"
#include "model/Json.h"
#include "model/ScriptNumber.h"

namespace tv8::chaos {
namespace {

using model::jsMax;
using model::jsMin;
using model::jsRem;
using model::jsRound;

// Turns a draw r in [0, 1) into an index 0..n-1.
std::size_t pick(double r, std::size_t n)
{
    return static_cast<std::size_t>(std::floor(r * static_cast<double>(n)));
}

// Reorders the line's own gaps and rebuilds the onsets from the first onset with chFromGaps. n = 6
// with amount 0.5 gives 3 swaps.
std::optional<Recipe> swap(const Analysis& a, Rng& rng, double amount, const std::vector<double>&, const Corpus&,
                           const Keep&)
{
    const std::size_t n = a.ev.size();
    if (n <= 2)
        return std::nullopt;
    std::vector<double> gaps = a.iois;
    const double swaps = jsMax(1, jsRound(static_cast<double>(n) * amount));
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // Both draws are taken for every i, even past the swap count, so the stream always
        // advances 2(n - 1) times whatever the amount.
        const double r1 = rng(), r2 = rng();
        if (!(static_cast<double>(i) < swaps))
            continue;
        if (amount < 0.67) {
            const std::size_t k = pick(r1, n - 1);
            std::swap(gaps[k], gaps[k + 1]);
        } else {
            std::swap(gaps[pick(r1, n - 1)], gaps[pick(r2, n)]);
        }
    }
    return Recipe{chFromGaps(a, gaps, a.onsets[0]), "Same notes; your own rhythm values in a new order."};
}

std::optional<Recipe> rotate(const Analysis& a, Rng& rng, double amount, const std::vector<double>&, const Corpus&,
                             const Keep&)
{
    const std::size_t n = a.ev.size();
    if (n <= 2)
        return std::nullopt;
    // With n = 5 and a draw of 0.6, k0 = 3; amount 0.5 then gives s = round(1.5) = 2, so the gaps
    // start from index 2 and wrap, and the sentence names the 3. value.
    const double k0 = std::floor(static_cast<double>(n - 1) * rng()) + 1;
    const double s = jsMax(1, jsRound(k0 * amount));
    // An amount that is not a number rotates by nothing, as an out-of-range slice would.
    const std::size_t at = std::isfinite(s) ? static_cast<std::size_t>(std::clamp(s, 0.0, static_cast<double>(n))) : 0;
    std::vector<double> gaps(a.iois.begin() + static_cast<std::ptrdiff_t>(at), a.iois.end());
    gaps.insert(gaps.end(), a.iois.begin(), a.iois.begin() + static_cast<std::ptrdiff_t>(at));
    return Recipe{chFromGaps(a, gaps, a.onsets[0]), "Same notes; the rhythm starts from its " + json::jsNumber(s + 1) +
                                                        ". value, so the accents land elsewhere."};
}

// Only the last kk gaps are reversed, so onsets 0..n-kk keep their places.
std::optional<Recipe> backwards(const Analysis& a, Rng&, double amount, const std::vector<double>&, const Corpus&,
                                const Keep&)
{
    const std::size_t n = a.ev.size();
    if (n <= 2)
        return std::nullopt;
    const double k = jsMax(2, jsRound(static_cast<double>(n) * amount));
    const std::size_t kk = std::isfinite(k) ? static_cast<std::size_t>(std::min(k, static_cast<double>(n))) : n;
    std::vector<double> gaps = a.iois;
    std::reverse(gaps.end() - static_cast<std::ptrdiff_t>(kk), gaps.end());
    return Recipe{chFromGaps(a, gaps, a.onsets[0]), kk < n ? "Same notes; the end of the rhythm played backwards."
                                                           : "Same notes; the rhythm played backwards."};
}

// Candidates are +g while last + g stays below len and -g while first - g stays at or above 0.
// They come in the order 1, -1, 2, -2, and one draw picks among them.
std::optional<Recipe> displace(const Analysis& a, Rng& rng, double amount, const std::vector<double>&, const Corpus&,
                               const Keep&)
{
    if (a.ev.empty())
        return std::nullopt;
    const double maxShift = jsRound(amount * 3) + 1;
    const double first = a.onsets.front(), last = a.onsets.back();
    std::vector<double> cands;
    for (double g = 1; g <= maxShift; ++g) {
        const bool later = a.len > last + g, earlier = first - g >= 0;
        if (!later && !earlier)
            break; // neither fits for any larger shift either
        if (later)
            cands.push_back(g);
        if (earlier)
            cands.push_back(-g);
    }
    if (cands.empty())
        return std::nullopt;
    const double shift = cands[pick(rng(), cands.size())];
    Recipe out{a.ev, ""};
    for (Ev& e : *out.events)
        e.s += shift;
    const double size = std::fabs(shift);
    out.sentence = "The whole line moved " + json::jsNumber(size) + " sixteenth" + (size > 1 ? "s" : "") +
                   (shift > 0 ? " later" : " earlier") + " against the beat.";
    return out;
}

// dev is the root-mean-square distance of the gaps from the mean gap len / n. Above 0.6 the
// targets are n even slots; otherwise they are ceil(n / 2) centres, each followed by a partner 1
// or 2 later. Both wrap at len from the rounded first onset.
std::optional<Recipe> even(const Analysis& a, Rng& rng, double amount, const std::vector<double>&, const Corpus&,
                           const Keep&)
{
    const std::size_t n = a.ev.size();
    const double len = a.len;
    if (n < 3 || !(len >= static_cast<double>(n)))
        return std::nullopt;
    const double nn = static_cast<double>(n);
    double sq = 0;
    for (double g : a.iois)
        sq += (g - len / nn) * (g - len / nn);
    const double dev = std::sqrt(sq / nn);
    const double off = jsRound(a.onsets[0]);
    std::vector<double> targets;
    std::string sentence;
    if (dev > 0.6) {
        for (std::size_t u = 0; u < n; ++u)
            targets.push_back(jsRem(std::floor(len * static_cast<double>(u) / nn) + off, len));
        sentence = "Same notes; the onsets spread out evenly (maximally even rhythm).";
    } else {
        const std::size_t m = static_cast<std::size_t>(std::ceil(nn * 0.5));
        std::vector<double> centres;
        for (std::size_t u = 0; u < m; ++u)
            centres.push_back(jsRem(std::floor(len * static_cast<double>(u) / static_cast<double>(m)) + off, len));
        std::sort(centres.begin(), centres.end());
        const double d = rng() < 0.5 ? 1 : 2;
        // Example: len 16 with 4 equal gaps gives dev 0, centres 0 and 8, and with d = 1 the
        // targets 0, 1, 8, 9.
        for (double c : centres) {
            targets.push_back(c);
            if (targets.size() < n)
                targets.push_back(jsRem(c + d, len));
        }
        sentence = "Same notes; the onsets pulled together into little clusters.";
    }
    // The comparator puts NaN targets last so the sort still has a strict order.
    std::sort(targets.begin(), targets.end(), [](double x, double y) { return !std::isnan(x) && (std::isnan(y) || x < y); });
    Recipe out{a.ev, sentence};
    for (std::size_t i = 0; i < n; ++i) {
        Ev& e = (*out.events)[i];
        // Each onset moves by the fraction amount toward its target and is rounded. An onset that
        // would not rise past the previous new one is set one after it, and the length is cut to
        // end by the next target.
        double s = jsRound((targets[i] - a.onsets[i]) * amount + a.onsets[i]);
        if (i > 0 && !(s > (*out.events)[i - 1].s))
            s = (*out.events)[i - 1].s + 1;
        e.s = s;
        const double next = i + 1 < n ? targets[i + 1] : len;
        e.l = jsMax(0.25, jsMin(a.ev[i].l, next - s));
    }
    return out;
}

std::optional<Recipe> anticipate(const Analysis& a, Rng& rng, double amount, const std::vector<double>&,
                                 const Corpus&, const Keep&)
{
    const std::size_t n = a.ev.size();
    if (n < 2)
        return std::nullopt;
    std::vector<std::size_t> beats, eighths;
    for (std::size_t i = 1; i < n; ++i) {
        // A candidate must lie more than 1 after the previous onset, so pulling it 1 earlier
        // cannot reach that onset.
        const double c = a.onsets[i];
        if (!(c - 1 > a.onsets[i - 1]))
            continue;
        const double e = jsRound(c);
        if (!(std::fabs(c - e) < 0.01))
            continue;
        if (jsRem(e, 4) == 0)
            beats.push_back(i);
        else if (jsRem(e, 2) == 0)
            eighths.push_back(i);
    }
    if (beats.empty() && eighths.empty())
        return std::nullopt;
    const double count = jsMax(1, jsRound(amount * static_cast<double>(beats.size() + eighths.size())));
    Recipe out{a.ev, ""};
    int moves = 0, onBeat = 0;
    // Beats are used up before eighths. Each pick moves the onset 1 earlier and adds 1 to the
    // length, so the note still ends where it did. Erasing the pick keeps any note from moving
    // twice.
    for (double k = 0; k < count && !(beats.empty() && eighths.empty()); ++k) {
        std::vector<std::size_t>& list = beats.empty() ? eighths : beats;
        const std::size_t at = pick(rng(), list.size());
        Ev& e = (*out.events)[list[at]];
        e.s -= 1;
        e.l += 1;
        onBeat += &list == &beats ? 1 : 0;
        ++moves;
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
    }
    const char* middle = onBeat == moves ? " on the beat" : onBeat > 0 ? " on the beat and the eighths" : " on the eighths";
    out.sentence = plural(count) + middle + " pushed a sixteenth early (anticipation).";
    return out;
}

} // namespace

// Example: old gap 4, length 2 and new gap 2 give round(2 / 4 × 2 × 4) × 0.25 = 1. An old gap of
// 0, or none at all, counts as 1.
std::vector<Ev> chFromGaps(const Analysis& a, const std::vector<double>& gaps, double start)
{
    std::vector<Ev> out = a.ev;
    double t = start;
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i].s = t;
        const double gap = i < gaps.size() ? gaps[i] : std::nan("");
        const double g = i < a.iois.size() && a.iois[i] != 0 ? a.iois[i] : 1;
        out[i].l = jsMax(0.25, jsRound(a.ev[i].l / g * gap * 4) * 0.25);
        t += gap;
    }
    return out;
}

// The keys are the recipe ids: "retro" runs backwards and "push" runs anticipate.
const RecipeTable& rhythmRecipes()
{
    static const RecipeTable table = {
        {"swap", swap}, {"rotate", rotate}, {"retro", backwards}, {"displace", displace}, {"even", even}, {"push", anticipate},
    };
    return table;
}

} // namespace tv8::chaos
