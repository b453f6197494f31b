/*
 * Ranks the rhythm, melody and motif recipe groups by weighted draws and gives a role's register
 * bounds. The weights come from the analysed material: the spread of its gaps, its share of small
 * steps, its pitch-class count and its motif. Each drawn group leaves the pool, so every group
 * that remains appears once.
 */
#include "chaos/Surprise.h"

#include <cmath>

#include "chaos/Analysis.h"
#include "chaos/ChRand.h"
#include "model/ScriptNumber.h"

namespace tv8::chaos {

std::vector<std::string> chaosSurpriseOrder(const std::vector<ChNote>& notes, double len, const Keep& keep,
                                            double seedA, double seedB)
{
    const Analysis a = chAnalyze(notes, len);
    const double m = std::max(1, a.n);
    // The mean gap is len over the note count, with an n of 0 counted as 1; sd below divides by
    // the same m.
    const double mean = a.len / m;
    double sq = 0;
    for (double g : a.iois)
        sq += (g - mean) * (g - mean);
    const double sd = std::sqrt(sq / m);
    double stepwise = 0;
    for (double i : a.intervals)
        stepwise += std::fabs(i) <= 2 ? 1 : 0;
    // The share of intervals of at most 2 in size; with no intervals the share is 0, not a
    // division by zero.
    stepwise /= std::max<double>(1, static_cast<double>(a.intervals.size()));

    struct Cand {
        const char* name;
        double weight;
    };
    std::vector<Cand> cands = {
        {"rhythm", keep.rhythm ? 0 : (a.offbeat < 0.15 ? 0.7 : 0.35) + (sd < 0.6 ? 0.2 : 0)},
        {"melody", (stepwise > 0.7 ? 0.15 : 0) + (a.pcs.size() < 4 ? 0.7 : 0.35) - (keep.pitch && keep.contour ? 0.2 : 0)},
        {"motif", keep.motif ? 0 : a.motif && !a.motif->fallback ? 0.55 : a.n >= 5 ? 0.3 : 0.1},
    };
    // Melody's weight is at least 0.15, so only a kept rhythm or motif reaches 0 and is dropped
    // here.
    std::erase_if(cands, [](const Cand& c) { return !(c.weight > 0); });

    auto rng = chRand(chSeedOf(seedA, seedB, 23057));
    std::vector<std::string> order;
    while (!cands.empty()) {
        double total = 0;
        for (const Cand& c : cands)
            total += c.weight;
        double r = rng() * total;
        std::size_t i = 0;
        // A roulette walk: with weights 0.7, 0.35 and 0.3 and an r of 0.81, the walk passes rhythm
        // and leaves 0.11, which is below melody's 0.35, so melody is drawn. The i + 1 bound puts
        // any leftover on the last candidate.
        while (i + 1 < cands.size() && r >= cands[i].weight) {
            r -= cands[i].weight;
            ++i;
        }
        order.push_back(cands[i].name);
        cands.erase(cands.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return order;
}

std::pair<double, double> chRoleBounds(const std::string& role, double lo, double hi)
{
    std::string up = role;
    for (char& c : up)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    double low = 0, high = 127;
    if (up == "BASS") {
        low = 24;
        high = 60;
    } else if (up == "LEAD") {
        low = 48;
        high = 96;
    } else if (up == "CHORDS" || up == "PAD") {
        low = 36;
        high = 84;
    }
    // The bounds only widen: role LEAD with lo 40 and hi 90 gives 40..96, and an unknown role
    // gives 0..127 widened to lo..hi.
    return {model::jsMin(lo, low), model::jsMax(hi, high)};
}

} // namespace tv8::chaos
