// The motif recipes of TWIST IT (sequence, invert, backwards, ostinato, off-beat,
// long/short, line backwards), chNames and the motif table. Only sequence, shift and
// stretch draw, each at most once.
#include <algorithm>
#include <cmath>

#include "chaos/Recipe.h"
#include "model/Json.h"
#include "model/ScriptNumber.h"

namespace tv8::chaos {
namespace {

using model::jsMax;
using model::jsRound;

// True once the motif has a second start; invert, retro and occurrence then act on the later
// starts instead of the slot after the first one.
bool repeats(const Motif& m)
{
    return m.starts.size() >= 2;
}

// reps = round(amount * count), at least 1; all targets when that is not a number.
std::size_t repsOf(double amount, std::size_t count)
{
    // Example: amount 0.4 with 3 targets gives round(1.2) = 1; amount 2 gives 6, which the last
    // line cuts to 3.
    const double reps = jsMax(1, jsRound(amount * static_cast<double>(count)));
    if (std::isnan(reps))
        return count;
    return static_cast<std::size_t>(std::min(reps, static_cast<double>(count)));
}

// Rewrites each block of L notes after the motif's first start. A block's first note is the
// previous block's first note moved by step vocabulary steps, and its other notes follow the
// motif's own intervals counted in vocabulary steps.
std::optional<Recipe> sequence(const Analysis& a, Rng& rng, double amount, const std::vector<double>& vocab,
                               const Corpus&, const Keep&)
{
    if (!a.motif || a.motif->starts.empty())
        return std::nullopt;
    const int n = a.n, L = a.motif->len, m0 = a.motif->starts[0];
    if (!(m0 + L < n))
        return std::nullopt;
    Recipe out{a.ev, ""};
    const double d = rng();
    int H = 0;
    // H counts the blocks that begin before the end, whole or cut short: m0 = 0, L = 3, n = 10
    // gives starts 3, 6 and 9, so H = 3, and amount 0.5 then gives reps 2.
    for (int j = 1; m0 + j * L < n; ++j)
        ++H;
    const double reps = jsMax(1, jsRound(amount * H));
    // The size is 1 below amount 0.5 and 2 from 0.5; the single draw sets the sign and the "up" or
    // "down" of the sentence.
    const double step = (amount < 0.5 ? 1 : 2) * (d < 0.5 ? 1 : -1);
    // A block whose first note would leave the line's range, widened by 7 on each side, ends the
    // sequence, so that block and the later ones keep their pitches.
    const double low = a.lo - 7, high = a.hi + 7;
    auto P = [&](int i) { return a.pitch[static_cast<std::size_t>(i)]; };
    double S = P(m0);
    for (int b = 1; b <= reps; ++b) { // no block when reps is not a number
        const int q = m0 + b * L;
        if (q >= n)
            break;
        double Z = chStep(S, step, vocab);
        if (Z < low || Z > high)
            break;
        (*out.events)[static_cast<std::size_t>(q)].p = Z;
        for (int i = 1; i < L && q + i < n; ++i) {
            Z = chStep(Z, chDegrees(P(m0 + i - 1), P(m0 + i), vocab), vocab);
            (*out.events)[static_cast<std::size_t>(q + i)].p = Z;
        }
        if (q + L >= n)
            break;
        // The next block steps from this block's written first note, not from the original, so the
        // shifts add up: +2, +4 and so on.
        S = (*out.events)[static_cast<std::size_t>(q)].p;
    }
    std::vector<double> figure(a.pitch.begin() + m0, a.pitch.begin() + m0 + L);
    out.sentence = "Motif " + chNames(figure) + " repeated as a sequence, a step " + (d < 0.5 ? "up" : "down") +
                   " each time.";
    return out;
}

// Keeps each target's first note and moves each later note by the negated vocabulary-step interval
// of the target's own original notes, so a rise of two steps becomes a fall of two. repsOf takes
// that many targets from the front.
std::optional<Recipe> invert(const Analysis& a, Rng&, double amount, const std::vector<double>& vocab, const Corpus&,
                             const Keep&)
{
    if (!a.motif || a.motif->starts.empty())
        return std::nullopt;
    const int n = a.n, L = a.motif->len, m0 = a.motif->starts[0];
    std::vector<int> targets;
    if (repeats(*a.motif))
        targets.assign(a.motif->starts.begin() + 1, a.motif->starts.end());
    else if (m0 + 2 * L <= n)
        targets = {m0 + L};
    if (targets.empty())
        return std::nullopt;
    const std::size_t reps = repsOf(amount, targets.size());
    Recipe out{a.ev, ""};
    for (std::size_t r = 0; r < reps; ++r) {
        const int t = targets[r];
        double B = a.pitch[static_cast<std::size_t>(t)];
        for (int i = 1; i < L && t + i < n; ++i) {
            const auto u = static_cast<std::size_t>(t + i);
            B = chStep(B, -chDegrees(a.pitch[u - 1], a.pitch[u], vocab), vocab);
            (*out.events)[u].p = B;
        }
    }
    out.sentence = reps < 2 ? "The motif turned upside down where it comes back."
                            : "The motif turned upside down where it comes back (" +
                                  json::jsNumber(static_cast<double>(reps)) + " times).";
    return out;
}

// When the motif repeats, each later occurrence that fits has its own pitches reversed in place.
// Otherwise the L notes after the first start keep their first pitch and follow the reversed
// motif's intervals. Motif C–D–E in C major gives steps -1, -1, so a slot starting on G becomes
// G–F–E.
std::optional<Recipe> retro(const Analysis& a, Rng&, double amount, const std::vector<double>& vocab, const Corpus&,
                            const Keep&)
{
    if (!a.motif || a.motif->starts.empty())
        return std::nullopt;
    const int n = a.n, L = a.motif->len, m0 = a.motif->starts[0];
    const bool again = repeats(*a.motif);
    std::vector<int> targets;
    if (again) {
        // Starts whose occurrence would run past n are left out, so t + L - 1 stays inside the
        // pitches.
        for (std::size_t k = 1; k < a.motif->starts.size(); ++k)
            if (a.motif->starts[k] + L <= n)
                targets.push_back(a.motif->starts[k]);
    } else if (m0 + 2 * L <= n) {
        targets = {m0 + L};
    }
    if (targets.empty())
        return std::nullopt;
    Recipe out{a.ev, "The motif played backwards where it comes back."};
    if (again) {
        const std::size_t reps = repsOf(amount, targets.size());
        for (std::size_t r = 0; r < reps; ++r) {
            const int t = targets[r];
            for (int k = 0; k < L; ++k)
                (*out.events)[static_cast<std::size_t>(t + k)].p = a.pitch[static_cast<std::size_t>(t + L - 1 - k)];
        }
    } else {
        std::vector<double> R(a.pitch.begin() + m0, a.pitch.begin() + m0 + L);
        std::reverse(R.begin(), R.end());
        const int t = m0 + L;
        double B = a.pitch[static_cast<std::size_t>(t)];
        for (int k = 1; k < L; ++k) {
            B = chStep(B, chDegrees(R[static_cast<std::size_t>(k - 1)], R[static_cast<std::size_t>(k)], vocab), vocab);
            (*out.events)[static_cast<std::size_t>(t + k)].p = B;
        }
    }
    return out;
}

// The notes after the motif alternate its first two pitches. With rest 5 and amount 0.3, ceil(1.5)
// = 2 notes change and the other 3 keep their pitches.
std::optional<Recipe> fragment(const Analysis& a, Rng&, double amount, const std::vector<double>&, const Corpus&,
                               const Keep&)
{
    if (!a.motif || a.motif->starts.empty())
        return std::nullopt;
    const int L = a.motif->len, m0 = a.motif->starts[0];
    const int rest = a.n - (m0 + L);
    if (rest <= 0)
        return std::nullopt;
    const std::vector<double> cell = {a.pitch[static_cast<std::size_t>(m0)], a.pitch[static_cast<std::size_t>(m0 + 1)]};
    const double count = jsMax(2, std::ceil(amount * rest));
    Recipe out{a.ev, "The first two notes of the motif (" + chNames(cell) + ") turned into an ostinato."};
    for (int u = 0; u < count && u < rest; ++u) // none when count is not a number
        (*out.events)[static_cast<std::size_t>(m0 + L + u)].p = cell[static_cast<std::size_t>(u % 2)];
    return out;
}

// Shift and stretch change the L notes from this start, cut at the line's end.
int occurrence(const Motif& m)
{
    return repeats(m) ? m.starts[1] : m.starts[0];
}

std::optional<Recipe> shift(const Analysis& a, Rng& rng, double amount, const std::vector<double>&, const Corpus&,
                            const Keep&)
{
    if (!a.motif || a.motif->starts.empty())
        return std::nullopt;
    const int t = occurrence(*a.motif), L = a.motif->len;
    // Below amount 0.5 the move is one sixteenth later with no draw; from 0.5 a single draw picks
    // 2 later or 1 earlier.
    double d = 1;
    if (amount >= 0.5)
        d = rng() < 0.5 ? 2 : -1;
    Recipe out{a.ev, ""};
    for (int k = 0; k < L && t + k < a.n; ++k)
        (*out.events)[static_cast<std::size_t>(t + k)].s += d;
    const std::string x = d <= 0 ? "a sixteenth earlier" : json::jsNumber(d) + " sixteenth" + (d > 1 ? "s" : "") + " later";
    out.sentence = "The motif moved " + x + ", off its beat.";
    return out;
}

std::optional<Recipe> stretch(const Analysis& a, Rng& rng, double amount, const std::vector<double>&, const Corpus&,
                              const Keep&)
{
    if (!a.motif || a.motif->starts.empty())
        return std::nullopt;
    const int t = occurrence(*a.motif), L = a.motif->len;
    const double r = rng();
    // Each length becomes length × f rounded to a quarter step, at least 0.25: length 2 with
    // amount 0.5 becomes 3 when held and 1.5 when cut.
    const double f = r < 0.5 ? 1 + amount : 1 - amount / 2;
    Recipe out{a.ev, std::string("The motif\u2019s notes ") + (r < 0.5 ? "held longer" : "cut shorter") + "."};
    for (int k = 0; k < L && t + k < a.n; ++k) {
        const auto u = static_cast<std::size_t>(t + k);
        (*out.events)[u].l = jsMax(0.25, jsRound(a.ev[u].l * f * 4) * 0.25);
    }
    return out;
}

// Needs no motif. With n = 8 and amount 0.5, kk = 4 and notes 4..7 take the pitches of notes 7, 6,
// 5, 4.
std::optional<Recipe> reverse(const Analysis& a, Rng&, double amount, const std::vector<double>&, const Corpus&,
                              const Keep&)
{
    const std::size_t n = a.ev.size();
    if (n < 2)
        return std::nullopt;
    const double k = jsMax(2, jsRound(static_cast<double>(n) * amount));
    const std::size_t kk = std::isnan(k) ? n : static_cast<std::size_t>(std::min(k, static_cast<double>(n)));
    Recipe out{a.ev, kk < n ? "Rhythm kept; the end of your line in reverse order."
                            : "Rhythm kept; your notes played in reverse order."};
    for (std::size_t j = 0; j < kk; ++j)
        (*out.events)[n - kk + j].p = a.pitch[n - 1 - j];
    return out;
}

} // namespace

std::string chNames(const std::vector<double>& pitches)
{
    std::string out;
    for (std::size_t i = 0; i < pitches.size(); ++i)
        out += (i ? "\u2013" : "") + pitchClassName(pitchClass(pitches[i]));
    return out;
}

// The string keys, not the function names, are the recipe ids.
const RecipeTable& motifRecipes()
{
    static const RecipeTable table = {
        {"sequence", sequence}, {"invert", invert}, {"retro", retro}, {"fragment", fragment},
        {"shift", shift}, {"stretch", stretch}, {"reverse", reverse},
    };
    return table;
}

} // namespace tv8::chaos
