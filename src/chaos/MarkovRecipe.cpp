// The Markov melody recipe: new intervals drawn from how the song's own lines move (the
// corpus plus the line itself), within a band around the input's register, ending on the
// pitch class of the input's last note.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "chaos/Recipe.h"
#include "model/Json.h"
#include "model/ScriptNumber.h"

namespace tv8::chaos {
namespace {

using model::jsRound;

// Gives 1, -1 or 0 by sign, and NaN for NaN, so any equality test against a NaN sign is false.
double signOf(double x)
{
    return x > 0 ? 1 : x < 0 ? -1 : x == 0 ? 0 : std::nan("");
}

// Maps a draw in [0,1) to an index 0..n-1, e.g. r 0.7 with n 3 gives floor(2.1) = 2.
std::size_t pick(double r, std::size_t n)
{
    return static_cast<std::size_t>(std::floor(r * static_cast<double>(n)));
}

} // namespace

// The key is the order digit, a bar, then the k preceding intervals comma-separated, e.g. k 2 over
// {2,-1} gives "2|2,-1". The digit keeps contexts of different lengths apart.
std::string markovContextKey(const double* before, int k)
{
    // Orders are 1 to 3, one digit.
    std::string key(1, static_cast<char>('0' + k));
    key += '|';
    for (int i = 0; i < k; ++i) {
        if (i > 0)
            key += ',';
        key += json::jsNumber(before[i]);
    }
    return key;
}

std::optional<Recipe> markovRecipe(const Analysis& a, Rng& rng, double amount, const std::vector<double>& vocab,
                                   const Corpus& corpus, const Keep& keep)
{
    std::vector<double> pool;
    std::map<std::string, std::vector<double>> model;
    // Every interval goes into the pool and under each context of its last 1..min(j,3) intervals,
    // so a line's first interval has no context and its fourth onward has all three orders.
    auto learn = [&](const std::vector<double>& line) {
        for (std::size_t j = 0; j < line.size(); ++j) {
            pool.push_back(line[j]);
            for (int k = 1; k <= static_cast<int>(std::min<std::size_t>(j, 3)); ++k)
                model[markovContextKey(line.data() + j - static_cast<std::size_t>(k), k)].push_back(line[j]);
        }
    };
    for (const auto& line : corpus)
        learn(line);
    // The input's own intervals are learned too, so the pool is empty only when the corpus and the
    // line are both empty.
    learn(a.intervals);
    if (pool.empty())
        return std::nullopt;

    // A lower amount gives a longer context: 0.2 gives order 3, 0.5 gives order 2, 0.8 gives order
    // 1.
    const int order = amount < 0.34 ? 3 : amount < 0.67 ? 2 : 1;
    // With amount 0.5, jsRound(5.5) is 6, so the band runs from lo-6 to hi+6.
    const double margin = jsRound(5 * amount + 3);
    const double loB = a.lo - margin, hiB = a.hi + margin, mid = (a.lo + a.hi) / 2;
    // Below amount 0.5, or with KEEP contour set, a drawn interval must move in the same direction
    // as the input's.
    const bool signedRule = amount < 0.5 || keep.contour;
    // If a non-zero interval snaps back onto prev, it is replaced by one vocab step in its
    // direction, so a move never turns into a repeat.
    auto land = [&](double prev, double x) {
        double t = chSnap(prev + x, vocab);
        if (x != 0 && t == prev)
            t = chStep(prev, signOf(x), vocab);
        return t;
    };
    auto inBand = [&](double t) { return t >= loB && t <= hiB; };

    Recipe out{a.ev, "Rhythm kept; new intervals drawn from how your own lines move (Markov, order " +
                         std::to_string(order) + "), ending where your line ends."};
    const std::size_t n = a.ev.size();
    if (n == 0)
        return out;
    std::vector<Ev>& E = *out.events;
    double prev = a.pitch[0];
    std::vector<double> history;
    bool generated = false;
    for (std::size_t i = 1; i < n; ++i) {
        const double orig = a.intervals[i - 1];
        // Three draws are taken for every note even when the branch uses fewer, so the draw
        // sequence depends only on the note count.
        const double r1 = rng(), r2 = rng(), r3 = rng();
        double next;
        // With chance 1-amount the note repeats the input's step, counted in vocab degrees, from
        // the possibly changed previous pitch.
        if (r1 >= amount) {
            next = chStep(prev, chDegrees(a.pitch[i - 1], a.pitch[i], vocab), vocab);
        } else {
            generated = true;
            const double want = a.contour[i - 1];
            auto signOk = [&](double x) { return !signedRule || signOf(x) == want; };
            auto acceptable = [&](double x) { return x != orig && signOk(x); };
            std::vector<double> cands;
            // Tries the longest context that history allows first and falls back to shorter ones
            // only while no acceptable candidate exists. History holds generated intervals, not
            // the input's.
            for (int k = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(order), history.size())); k >= 1 && cands.empty(); --k) {
                const auto it = model.find(markovContextKey(history.data() + history.size() - static_cast<std::size_t>(k), k));
                if (it != model.end())
                    for (double x : it->second)
                        if (acceptable(x))
                            cands.push_back(x);
            }
            if (cands.empty())
                for (double x : pool)
                    if (acceptable(x))
                        cands.push_back(x);
            // With no acceptable interval anywhere, the original interval stands, so cands is
            // never empty.
            if (cands.empty())
                cands.push_back(orig);
            // With chance 0.3·amount duplicates are removed, flattening the learned weights;
            // otherwise each repeat counts as an extra chance.
            if (r2 < 0.3 * amount) {
                std::vector<double> distinct;
                for (double x : cands)
                    if (std::find(distinct.begin(), distinct.end(), x) == distinct.end())
                        distinct.push_back(x);
                cands = std::move(distinct);
            }
            std::vector<double> band;
            for (double x : cands)
                if (inBand(land(prev, x)))
                    band.push_back(x);
            double x;
            if (!band.empty()) {
                x = band[pick(r3, band.size())];
            } else {
                std::vector<double> second;
                for (double y : pool)
                    if (acceptable(y) && inBand(land(prev, y)) && std::find(second.begin(), second.end(), y) == second.end())
                        second.push_back(y);
                if (!second.empty()) {
                    x = second[pick(r3, second.size())];
                } else {
                    // Last resort: start from the first candidate and take the first pool interval
                    // that lands strictly nearer the middle of the input's range. Only the sign
                    // rule is checked here, so the original interval may come back.
                    x = cands.front();
                    for (double y : pool)
                        if (signOk(y) && std::fabs(land(prev, y) - mid) < std::fabs(land(prev, x) - mid))
                            x = y;
                }
            }
            next = land(prev, x);
        }
        // Records the interval actually landed after snapping, which can differ from the drawn x.
        history.push_back(next - prev);
        E[i].p = next;
        prev = next;
    }

    // Moves the last note to the input's final pitch class at the nearer octave, e.g. last 62 with
    // target 0 gives down 60 and up 72. The move is taken only if the note stays in the band,
    // within 7 semitones, and passes the sign rule; otherwise the generated pitch stays.
    if (generated && n >= 2) {
        const double last = E[n - 2].p;
        const double target = pitchClass(a.pitch[n - 1]);
        const double pcLast = pitchClass(last);
        const double down = last - model::jsRem(pcLast - target + 12, 12);
        const double up = last + model::jsRem(target - pcLast + 12, 12);
        auto takes = [&](double c) {
            return c >= loB && c <= hiB && std::fabs(c - last) <= 7 &&
                   (!signedRule || signOf(c - last) == a.contour[n - 2]);
        };
        // Ties go down: when up and down are equally far, down is tried first.
        const bool downFirst = !(up - last < last - down);
        const double order2[2] = {downFirst ? down : up, downFirst ? up : down};
        for (double c : order2) {
            if (takes(c)) {
                E[n - 1].p = c;
                break;
            }
        }
    }
    return out;
}

} // namespace tv8::chaos
