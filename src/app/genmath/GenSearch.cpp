// Candidate search and scoring: the grids, sim, and the retry rule of one variation.
#include "app/genmath/GenSearch.h"

#include <algorithm>
#include <cmath>

#include "app/genmath/GenFrame.h"
#include "chaos/ChNote.h"

namespace tv8::app::gen {

namespace {

// A category missing from the map counts as unticked.
bool isTicked(const std::map<std::string, bool>& ticked, const std::string& cat)
{
    const auto it = ticked.find(cat);
    return it != ticked.end() && it->second;
}

// Returns null when the project has no entry for the category; callers then mark the part as not
// in the idea.
const GCat* catOf(const Proj& proj, const std::string& cat)
{
    const auto it = proj.cats.find(cat);
    return it == proj.cats.end() ? nullptr : &it->second;
}

// Pairs grids by index only up to the shorter list, and with ideaOnly it skips references not in
// the idea. `any` tells the caller whether anything was compared, because the return value is also
// 0 when nothing was.
double meanSim(const std::vector<Part>& ref, const std::vector<Part>& cand, bool ideaOnly,
               bool& any)
{
    double sum = 0;
    int count = 0;
    for (std::size_t r = 0; r < cand.size() && r < ref.size(); ++r) {
        if (ideaOnly && !ref[r].inIdea)
            continue;
        sum += sim(ref[r].lanes, cand[r].lanes);
        ++count;
    }
    any = count > 0;
    return count > 0 ? sum / count : 0;
}

} // namespace

// Compares lanes by index. Each onset of a takes the first unused onset of b within 0.13 steps,
// greedily in a's order. A timing match scores 0.55, and an equal pitch class on top of it adds
// 0.45; the sum is divided by the larger note count. For example, 4 notes against 2, both matched
// with equal pitch class, gives (1.1 + 0.9) / 4 = 0.5.
double sim(const Lanes& a, const Lanes& b)
{
    const std::size_t n = std::max(a.size(), b.size());
    static const std::vector<std::pair<double, double>> none;
    double total = 0;
    int counted = 0;
    std::vector<char> taken;
    for (std::size_t i = 0; i < n; ++i) {
        const auto& A = i < a.size() ? a[i] : none;
        const auto& B = i < b.size() ? b[i] : none;
        // A lane empty on both sides is left out of the mean, while a lane empty on one side
        // counts and scores 0.
        if (A.empty() && B.empty())
            continue;
        ++counted;
        if (A.empty() || B.empty())
            continue; // scores 0
        taken.assign(B.size(), 0);
        double matched = 0;
        double same = 0;
        for (const auto& [t, p] : A)
            for (std::size_t j = 0; j < B.size(); ++j) {
                if (taken[j] || !(std::fabs(B[j].first - t) < 0.13))
                    continue;
                taken[j] = 1;
                matched += 1;
                if (chaos::pitchClass(B[j].second) == chaos::pitchClass(p))
                    same += 1;
                break;
            }
        total += (0.55 * matched + 0.45 * same) /
                 static_cast<double>(std::max(A.size(), B.size()));
    }
    return counted == 0 ? 1.0 : total / counted;
}

std::vector<Part> genGrids(const Proj& proj, const std::map<std::string, bool>& ticked,
                           const GenVariation* v)
{
    std::vector<Part> out;
    // Compares at most 16 bars, and none when nBars is negative.
    const auto bars = static_cast<std::size_t>(std::max(0, std::min(proj.nBars, 16)));
    for (const std::string& c : CATS4) {
        if (!isTicked(ticked, c))
            continue;
        const GCat* cat = catOf(proj, c);
        for (std::size_t j = 0; j < proj.slots.size(); ++j) {
            const GSlot& slot = proj.slots[j];
            // Takes each slot whose role is the category, plus the slot the category points at.
            if (slot.role != c && !(cat && cat->slot == static_cast<int>(j)))
                continue;
            // inIdea can hold only for the idea's own grids, and only when the category has
            // content.
            Part part{c, static_cast<int>(j), !v && cat && cat->has, {}};
            part.lanes.resize(bars);
            if (!v) {
                // Subtracts the first pattern's note offset so that idea pitches are on the same
                // footing as the candidate patterns' stored notes. slot.notes must hold at least
                // `bars` entries.
                const double o = !slot.patterns.empty() && slot.patterns[0]
                                     ? slot.patterns[0]->part.noteOffset
                                     : 0.0;
                for (std::size_t b = 0; b < bars; ++b)
                    for (const GNote& n : slot.notes[b])
                        part.lanes[b].emplace_back(n.start, n.pitch - o);
            } else {
                const model::PatternRow& row = v->songs[j];
                // A missing pattern leaves that bar's lane empty.
                for (std::size_t b = 0; b < bars && b < row.size(); ++b)
                    if (row[b])
                        for (const auto& n : row[b]->part.notes)
                            part.lanes[b].emplace_back(n->s, n->p);
            }
            out.push_back(std::move(part));
        }
    }
    for (const char* c : {"drums", "perc"}) {
        if (!isTicked(ticked, c))
            continue;
        const GCat* cat = catOf(proj, c);
        const bool drums = std::string(c) == "drums";
        // Stores the index k within G_DRUMS or G_PERC, not the drum key index, so the idea and
        // candidate grids share one numbering.
        std::vector<std::string> names(drums ? G_DRUMS.begin() : G_PERC.begin(),
                                       drums ? G_DRUMS.end() : G_PERC.end());
        Part part{c, -1, !v && cat && cat->has, {}};
        part.lanes.resize(bars);
        for (std::size_t b = 0; b < bars; ++b)
            for (std::size_t k = 0; k < names.size(); ++k) {
                const int lane = model::drumKeyIndex(names[k]);
                const auto li = static_cast<std::size_t>(lane);
                for (std::size_t s = 0; s < 16; ++s) {
                    bool on = false;
                    if (!v)
                        on = proj.drums[b][li].on[s];
                    else if (b < v->drums.size() && v->drums[b] && v->drums[b]->drums[li])
                        on = v->drums[b]->drums[li]->pattern[s];
                    if (on)
                        part.lanes[b].emplace_back(static_cast<double>(s),
                                                   static_cast<double>(k));
                }
            }
        out.push_back(std::move(part));
    }
    return out;
}

std::vector<VarPick> genSearch(const Proj& proj, const Analysis& analysis,
                               const std::map<std::string, bool>& ticked, double valence,
                               double energy, double base, const VariationMaker& make)
{
    const std::vector<Part> idea = genGrids(proj, ticked, nullptr);
    std::vector<VarPick> picks;
    // Each of the eight variations tries up to six candidates, seeded base + 7919·k. A base of 100
    // gives seeds 100, 8019, 15938 and so on.
    for (int i = 0; i < 8; ++i) {
        std::optional<VarPick> best;
        for (int k = 0;; ++k) {
            VarPick cand;
            cand.variation = make(proj, analysis, ticked, valence, energy, i, base + 7919.0 * k);
            cand.parts = genGrids(proj, ticked, cand.variation.get());
            bool any = false;
            const double toIdea = meanSim(idea, cand.parts, true, any);
            if (any)
                cand.toIdea = toIdea;
            // maxSim is the highest mean similarity to any pick already kept. Where the candidate
            // has fewer parts, the kept part is compared with empty lanes, which scores 0 wherever
            // the kept part has notes.
            if (!cand.parts.empty())
                for (const VarPick& kept : picks) {
                    // The mean runs over the kept one's grids; a run's picks share one shape.
                    double sum = 0;
                    for (std::size_t r = 0; r < kept.parts.size(); ++r)
                        sum += r < cand.parts.size()
                                   ? sim(kept.parts[r].lanes, cand.parts[r].lanes)
                                   : sim(kept.parts[r].lanes, {});
                    const double m =
                        kept.parts.empty() ? 0 : sum / static_cast<double>(kept.parts.size());
                    cand.maxSim = std::max(cand.maxSim, m);
                }
            double far = 0, close = 0, distance = 0;
            if (cand.toIdea) {
                far = *cand.toIdea < 0.18 ? 1 : 0;
                close = *cand.toIdea > 0.97 ? 0.5 : 0;
                distance = 0.5 * std::fabs(*cand.toIdea - cand.variation->target);
            }
            // Subtracts 3 per unit of maxSim above 0.88, 1 when toIdea < 0.18, 0.5 when toIdea >
            // 0.97, and half the distance to the target. With maxSim 0.9, toIdea 0.5 and target
            // 0.4, the score is −0.06 − 0.05 = −0.11.
            cand.score = -3 * std::max(0.0, cand.maxSim - 0.88) - far - close - distance;
            const bool retry = cand.maxSim > 0.88 ||
                               (cand.toIdea && (*cand.toIdea < 0.18 || *cand.toIdea > 0.97));
            // The strict comparison means that, on a tie, the earlier candidate is kept.
            if (!best || cand.score > best->score)
                best = std::move(cand);
            if (k >= 5 || !retry)
                break;
        }
        picks.push_back(std::move(*best));
    }
    const bool allKnown =
        std::all_of(picks.begin(), picks.end(), [](const VarPick& p) { return p.toIdea; });
    // The stable sort orders by descending closeness. If any pick lacks toIdea, the picks stay in
    // variation order.
    if (allKnown)
        std::stable_sort(picks.begin(), picks.end(), [](const VarPick& a, const VarPick& b) {
            return *a.toIdea > *b.toIdea;
        });
    return picks;
}

} // namespace tv8::app::gen
