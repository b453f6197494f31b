// The melody recipes of TWIST IT (respace, colour, the three interval recipes and
// neighbour) and the melody table. They change pitches only; every draw is listed with
// its recipe, including draws whose value is not used.
#include <algorithm>
#include <cmath>
#include <map>

#include "chaos/Live.h"
#include "chaos/Recipe.h"
#include "model/Json.h"
#include "model/ScriptNumber.h"

namespace tv8::chaos {

std::optional<Recipe> markovRecipe(const Analysis& a, Rng& rng, double amount, const std::vector<double>& vocab,
                                   const Corpus& corpus, const Keep& keep);

namespace {

using model::jsMax;
using model::jsMin;
using model::jsRound;

bool contains(const std::vector<double>& list, double x)
{
    return std::find(list.begin(), list.end(), x) != list.end();
}

// Same sign rule as in the Markov recipe: NaN yields NaN, which compares unequal to every sign.
double signOf(double x)
{
    return x > 0 ? 1 : x < 0 ? -1 : x == 0 ? 0 : std::nan("");
}

// Index into a list of size n for a draw r in [0, 1).
std::size_t pick(double r, std::size_t n)
{
    return static_cast<std::size_t>(std::floor(r * static_cast<double>(n)));
}

// Builds a ladder of the distinct pitches, lowest first with NaN last. Each gap is measured in
// vocab steps from the snapped lower rung, up to 24, and with chance amount is nudged by ±1, or by
// ±2 when r3 < amount. After the rebuild the ladder is shifted so its middle rung returns to its
// old pitch. Every note then maps to its rung, so equal pitches stay equal and their order is
// kept.
std::optional<Recipe> respace(const Analysis& a, Rng& rng, double amount, const std::vector<double>& vocab,
                              const Corpus&, const Keep&)
{
    std::vector<double> L;
    for (double p : a.pitch)
        if (!contains(L, p))
            L.push_back(p);
    std::sort(L.begin(), L.end(), [](double x, double y) { return !std::isnan(x) && (std::isnan(y) || x < y); });
    if (L.size() < 2)
        return std::nullopt;
    std::vector<double> N(L.size());
    N[0] = chSnap(L[0], vocab);
    for (std::size_t i = 1; i < L.size(); ++i) {
        double o = 0;
        for (double c = chSnap(L[i - 1], vocab); c < L[i] && o < 24; c = chStep(c, 1, vocab))
            ++o;
        // Three draws are taken per gap whether or not the gap changes, keeping the draw sequence
        // fixed.
        const double r1 = rng(), r2 = rng(), r3 = rng();
        double u = 0;
        if (!(r1 >= amount))
            u = (r2 < 0.5 ? -1 : 1) * (1 + (r3 < amount ? 1 : 0));
        // jsMax(1, …) keeps every gap at least one step, so distinct pitches stay distinct and
        // ascending.
        N[i] = chStep(N[i - 1], jsMax(1, o + u), vocab);
    }
    // The anchor rung is the middle one, e.g. index 2 of 5 distinct pitches.
    const std::size_t m = L.size() / 2;
    const double d = chDegrees(N[m], L[m], vocab);
    if (d != 0)
        for (double& x : N)
            x = chStep(x, d, vocab);
    Recipe out{a.ev, "Rhythm and contour kept; the distances between your notes re-spaced."};
    for (std::size_t i = 0; i < out.events->size(); ++i) {
        const auto j = std::find(L.begin(), L.end(), a.pitch[i]);
        if (j != L.end())
            (*out.events)[i].p = N[static_cast<std::size_t>(j - L.begin())];
    }
    return out;
}

// Recolours one pitch class other than the key root, or two when amount is at least 0.8 and two
// exist. Each moves by a semitone or a whole tone to a pitch class that is new in the line, and
// with a firm key the target must also lie in the key. Notes then shift by the shortest signed
// distance to their new class.
std::optional<Recipe> colour(const Analysis& a, Rng& rng, double amount, const std::vector<double>&, const Corpus&,
                             const Keep& keep)
{
    if (keep.pitch)
        return std::nullopt;
    std::vector<double> pool;
    for (double pc : a.pcs)
        if (pc != a.key.root)
            pool.push_back(pc);
    if (pool.empty())
        return std::nullopt;
    const bool twice = pool.size() > 1 && amount >= 0.8;
    const bool keyed = a.keyFirm && !a.key.pcs.empty();
    std::vector<std::pair<double, double>> subst; // pc -> target, in order made
    std::vector<std::string> changes;
    auto isTarget = [&](double t) {
        return std::any_of(subst.begin(), subst.end(), [&](const auto& e) { return e.second == t; });
    };
    auto pass = [&] {
        if (pool.empty())
            return;
        // Each chosen class is removed from the pool, so the second pass never picks the same
        // class.
        const std::size_t at = pick(rng(), pool.size());
        const double pc = pool[at];
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(at));
        const double d = rng() < 0.5 ? 1 : -1;
        auto cand = [&](double c) { return model::jsRem(pc + c + 12, 12); };
        std::optional<double> target;
        auto tryList = [&](std::initializer_list<double> offsets, bool fresh) {
            for (double c : offsets) {
                const double t = cand(c);
                // A class already chosen as a target is skipped, so two passes never merge onto
                // one class.
                if (isTarget(t))
                    continue;
                const bool ok = keyed ? contains(a.key.pcs, t) && (!fresh || !contains(a.pcs, t)) : !contains(a.pcs, t);
                if (ok) {
                    target = t;
                    return;
                }
            }
        };
        // With a key, it first tries ±1 and ±2 onto an unused key class, then up to ±4 onto any
        // key class, nearest first in the drawn direction. Without a key, only ±1 onto an unused
        // class.
        if (keyed) {
            tryList({d, -d, 2 * d, -2 * d}, true);
            if (!target)
                tryList({d, 2 * d, 3 * d, 4 * d, -d, -2 * d, -3 * d, -4 * d}, false);
        } else {
            tryList({d, -d}, true);
        }
        // A pass that finds no target changes nothing; if both passes fail, the recipe declines.
        if (!target)
            return;
        subst.emplace_back(pc, *target);
        changes.push_back(pitchClassName(pc) + " \u2192 " + pitchClassName(*target));
    };
    pass();
    if (twice)
        pass();
    if (changes.empty())
        return std::nullopt;

    Recipe out{a.ev, ""};
    for (Ev& e : *out.events) {
        const double pc = pitchClass(e.p);
        for (const auto& [from, to] : subst) {
            if (from != pc)
                continue;
            // Wraps the move into -6..6, e.g. class 11 to 0 gives -11, which becomes +1.
            double delta = to - pc;
            if (delta > 6)
                delta -= 12;
            if (delta < -6)
                delta += 12;
            e.p += delta;
            break;
        }
    }
    // Only the sentence depends on whether every interval's direction survived.
    bool contourKept = true;
    for (std::size_t i = 1; i < out.events->size(); ++i)
        contourKept = contourKept && signOf((*out.events)[i].p - (*out.events)[i - 1].p) == signOf(a.pitch[i] - a.pitch[i - 1]);
    std::string joined;
    for (const auto& c : changes)
        joined += (joined.empty() ? "" : ", ") + c;
    out.sentence = std::string(contourKept ? "Rhythm and contour kept; " : "Rhythm kept; ") + joined +
                   " \u2014 a new colour on your line.";
    return out;
}

std::optional<Recipe> neighbour(const Analysis& a, Rng& rng, double amount, const std::vector<double>& vocab,
                                const Corpus&, const Keep&)
{
    // Needs at least three notes, because the first and last are never candidates.
    if (a.n < 3)
        return std::nullopt;
    std::vector<int> cands;
    for (int i = 1; i <= a.n - 2; ++i) {
        const double s = a.onsets[static_cast<std::size_t>(i)];
        const double r = jsRound(s);
        // A candidate's onset is off a whole number by 0.01 or more, or is a whole number not
        // divisible by 4.
        if (std::fabs(s - r) >= 0.01 || model::jsRem(r, 4) != 0)
            cands.push_back(i);
    }
    if (cands.empty())
        return std::nullopt;
    // At least one note changes, e.g. amount 0.5 with 5 candidates gives jsRound(2.5) = 3.
    const double count = jsMax(1, jsRound(amount * static_cast<double>(cands.size())));
    Recipe out{a.ev, plural(count) + " off the beat swapped for the neighbouring note."};
    for (double k = 0; k < count && !cands.empty(); ++k) {
        const std::size_t at = pick(rng(), cands.size());
        const auto i = static_cast<std::size_t>(cands[at]);
        cands.erase(cands.begin() + static_cast<std::ptrdiff_t>(at));
        // Each note steps one vocab degree from its original pitch, and a drawn note leaves the
        // list, so no note is moved twice.
        const double d = rng() < 0.5 ? 1 : -1;
        (*out.events)[i].p = chStep(a.pitch[i], d, vocab);
    }
    return out;
}

// Folds x into lowB..highB by octaves, then raises it to lowB.
double foldInto(double x, double lowB, double highB)
{
    // An infinite or NaN x skips the octave moves.
    if (!std::isfinite(x))
        return jsMax(lowB, x);
    // A bound applies only when it is finite, leaving that side open. The final jsMax lifts x to
    // lowB when the range is narrower than an octave and folding down overshoots.
    if (std::isfinite(lowB))
        x = octavesUpTo(x, lowB);
    if (std::isfinite(highB))
        x = octavesDownTo(x, highB);
    return jsMax(lowB, x);
}

// One interval scaled by k from prev: never collapses a step into a repeat.
double scaledStep(double prev, double iv, double k, const std::vector<double>& vocab)
{
    // E.g. k 1.5 with iv 3 gives jsRound(4.5) = 5 semitones above prev before snapping.
    double x = chSnap(jsRound(k * iv) + prev, vocab);
    if (iv != 0 && x == prev)
        x = chStep(prev, signOf(iv), vocab);
    return x;
}

} // namespace

std::optional<Recipe> intervalsRecipe(const Analysis& a, Rng& rng, double amount, const std::vector<double>& vocab,
                                      const Keep& keep, IntervalsVariant variant)
{
    // Mirror always inverts direction, so it declines under KEEP contour; Scale then drops -1 from
    // its list.
    if (variant == IntervalsVariant::Mirror && keep.contour)
        return std::nullopt;
    std::vector<double> factors;
    switch (variant) {
    case IntervalsVariant::Widen:
        factors = {2, 1.5};
        break;
    case IntervalsVariant::Mirror:
        factors = {-1};
        break;
    default:
        factors = keep.contour ? std::vector<double>{2, 1.5, 0.5} : std::vector<double>{2, 1.5, 0.5, -1};
        break;
    }
    double f = factors[pick(rng(), factors.size())];
    double eff = amount;
    const int n = a.n;
    // Widen looks for the first setting that changes some interval: strength amount, then full;
    // factor f, then the other of 2 and 1.5. When none does, it runs at full strength with the
    // first drawn factor.
    if (variant == IntervalsVariant::Widen && n >= 2) {
        auto changes = [&](double s, double g) {
            // k blends towards g by s, e.g. g 2 with s 0.5 gives 1.5.
            const double k = (g - 1) * s + 1;
            double prev = a.pitch[0];
            for (int i = 1; i < n; ++i) {
                const double iv = a.intervals[static_cast<std::size_t>(i - 1)];
                const double t = scaledStep(prev, iv, k, vocab);
                if (t - prev != iv)
                    return true;
                prev = t;
            }
            return false;
        };
        bool found = false;
        for (double s : {amount, 1.0}) {
            for (double g : {f, f == 2 ? 1.5 : 2.0}) {
                if (changes(s, g)) {
                    eff = s;
                    f = g;
                    found = true;
                    break;
                }
            }
            if (found)
                break;
        }
        if (!found)
            eff = 1;
    }
    // With no notes the events come back unchanged with an empty sentence.
    if (n < 1)
        return Recipe{a.ev, ""};
    const double p0 = a.pitch[0];
    // The band widens by jsRound(12·amount) on each side, e.g. 6 at amount 0.5.
    double lowB = a.lo - jsRound(12 * amount), highB = a.hi + jsRound(12 * amount);
    double start = n;
    // The band also takes the range reflected about the first pitch, plus 2. Only the last m
    // intervals are inverted, e.g. n 9 at amount 0.5 gives m 4 and start 5.
    if (f == -1) {
        lowB = jsMin(lowB, 2 * p0 - a.hi - 2);
        highB = jsMax(highB, 2 * p0 - a.lo + 2);
        const double m = jsMax(1, jsRound(amount * (n - 1)));
        start = n - m;
    }
    // Mirror leaves the earlier intervals at k 1; other factors move k from 1 towards f by eff.
    const double k = f == -1 ? 1 : (f - 1) * eff + 1;
    Recipe out{a.ev, ""};
    double prev = p0;
    for (int i = 1; i < n; ++i) {
        const auto u = static_cast<std::size_t>(i);
        double x;
        if (i < start)
            x = scaledStep(prev, a.intervals[u - 1], k, vocab);
        else
            x = chStep(prev, -chDegrees(a.pitch[u - 1], a.pitch[u], vocab), vocab);
        // Every note, changed or not, is folded into the band, so a note can move even where its
        // interval was kept.
        x = foldInto(x, lowB, highB);
        (*out.events)[u].p = x;
        prev = x;
    }
    std::string what;
    // start below 2 means the inversion begins at the first interval.
    if (f == -1)
        what = start < 2 ? "mirrored (every interval upside down)" : "mirrored towards the end (an answer upside down)";
    else
        what = std::string(f <= 1 ? "narrowed \u00D7" : "widened \u00D7") + json::jsNumber(jsRound(k * 100) / 100);
    out.sentence = "Rhythm kept; your intervals " + what + ".";
    return out;
}

const RecipeTable& melodyRecipes()
{
    // Built once on the first call, as a function-local static, and then shared. The lambdas adapt
    // intervalsRecipe to the table's signature and ignore the corpus.
    static const RecipeTable table = {
        {"respace", respace},
        {"colour", colour},
        {"scale", [](const Analysis& a, Rng& rng, double amount, const std::vector<double>& vocab, const Corpus&,
                     const Keep& keep) { return intervalsRecipe(a, rng, amount, vocab, keep, IntervalsVariant::Scale); }},
        {"markov", markovRecipe},
        {"neighbour", neighbour},
        {"widen", [](const Analysis& a, Rng& rng, double amount, const std::vector<double>& vocab, const Corpus&,
                     const Keep& keep) { return intervalsRecipe(a, rng, amount, vocab, keep, IntervalsVariant::Widen); }},
        {"mirror", [](const Analysis& a, Rng& rng, double amount, const std::vector<double>& vocab, const Corpus&,
                      const Keep& keep) { return intervalsRecipe(a, rng, amount, vocab, keep, IntervalsVariant::Mirror); }},
    };
    return table;
}

} // namespace tv8::chaos
