// Chord and pad builders: hits by technique, the added tone, voicings, arpeggios and the
// finishing cut.
#include "app/genmath/GenChords.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "chaos/ChNote.h"
#include "model/ScriptNumber.h"

namespace tv8::app::gen {

using model::jsMax;
using model::jsMin;
using model::jsRem;

namespace {

bool has(const std::vector<double>& pcs, double pc)
{
    return std::find(pcs.begin(), pcs.end(), pc) != pcs.end();
}

// Register lo..hi in MIDI pitches, a length factor, strike and arpeggio base velocities, and the
// steps between arpeggio notes.
struct PartConst {
    double lo, hi, factor, strikeBase, arpBase, arpStep;
};

PartConst partConst(bool pad, double e)
{
    // Pads sit at 57..81, keep 0.98 of their length and arpeggiate every 4 steps; chords sit at
    // 53..74, shorten with positive energy (e = 1 gives 0.55) and arpeggiate every step above
    // energy 0.3.
    if (pad)
        return {57, 81, 0.98, 0.55 + 0.12 * e, 0.62 + 0.12 * e, 4};
    return {53, 74, 0.9 - 0.35 * jsMax(0, e), 0.66 + 0.12 * e, 0.62 + 0.12 * e, e > 0.3 ? 1.0 : 2.0};
}

// Strike rhythm per technique; "arp" and unknown chord techniques give none.
std::vector<Hit> hits(const std::string& t, bool pad, double e, double len, const std::vector<Seg>& segs,
                      const GLine* src, const Analysis& a)
{
    std::vector<Hit> out;
    // One strike per distinct start in the idea's bar, the first note's length winning; no source
    // gives no strikes.
    if (t == "seed") {
        std::vector<double> seen;
        if (src)
            for (const auto& n : *src)
                if (!has(seen, n.start)) {
                    seen.push_back(n.start);
                    out.push_back({n.start, n.length});
                }
    } else if (t == "sustain" || t == "open" || (pad && t != "arp")) {
        for (const auto& s : segs) {
            const double d = s.end - s.start;
            out.push_back({s.start, d});
            if (pad && (t == "swell" || e > 0.35) && d >= 8)
                out.push_back({s.start + d * 0.5, d * 0.5});
        }
    } else if (!pad && t == "stabs") {
        for (double x = 0; x < len && x < 16; ++x)
            if (x == 0 || a.accent[static_cast<std::size_t>(x)] > 0.5)
                out.push_back({x, 1.5});
    } else if (!pad && t == "pulse") {
        for (double x = 0; x < len; x += 2)
            out.push_back({x, 1.5});
    } else if (!pad && t == "offbeat") {
        // Steps 2, 6, 10, 14; a bar too short for step 2 gets one strike on 0.
        for (double x = 2; x < len; x += 4)
            out.push_back({x, 1});
        if (out.empty())
            out.push_back({0, 1});
    }
    return out;
}

} // namespace

// Tries each chord-tone bass b in lo..hi−7, stacks the other pitch classes upward at their first
// occurrence, and rejects stacks that miss a tone or top hi. Cost is the summed distance to
// previous by index (its last note reused when the new chord has more), else the bass's distance
// to (lo+hi)/2−6; strict < keeps the lowest bass on ties.
std::vector<double> voicing(const Seg& seg, const std::vector<double>* previous, double lo, double hi,
                            double tone)
{
    std::vector<double> pcs = chordPcs(seg);
    // The added tone is tone semitones above the root.
    if (tone != 0)
        pcs.push_back(jsRem(tone + seg.root, 12));
    std::optional<std::vector<double>> best;
    double bestCost = 0;
    if (lo <= hi - 7) {
        // One pair of lists for all the bass notes tried: this runs for every chord of every
        // candidate of a generation run.
        std::vector<double> cand;
        std::vector<double> used;
        cand.reserve(pcs.size());
        used.reserve(pcs.size());
        for (double b = lo; b <= hi - 7; ++b) {
            if (!has(pcs, chaos::pitchClass(b)))
                continue;
            cand.assign(1, b);
            used.assign(1, chaos::pitchClass(b));
            // For C major in 53..74, b = 55 stacks 55, 60, 64; b = 60 stacks 60, 64, 67.
            for (double x = b + 1; x <= hi + 12 && cand.size() < pcs.size(); ++x) {
                const double pc = chaos::pitchClass(x);
                if (has(pcs, pc) && !has(used, pc)) {
                    cand.push_back(x);
                    used.push_back(pc);
                }
            }
            if (cand.size() < pcs.size() || cand.back() > hi)
                continue;
            double cost = 0;
            if (previous && !previous->empty()) {
                for (std::size_t i = 0; i < cand.size(); ++i)
                    cost += std::fabs(cand[i] - (*previous)[std::min(i, previous->size() - 1)]);
            } else {
                cost = std::fabs(cand[0] - ((lo + hi) / 2 - 6));
            }
            if (!best || cost < bestCost) {
                best = cand;
                bestCost = cost;
            }
        }
    }
    if (best)
        return *best;
    // No fitting stack: the plain triad from 60 up, each tone folded by octaves toward lo..hi.
    std::vector<double> out;
    for (double c : chordPcs(seg)) {
        double x = c + 60;
        // Bounded like the folds elsewhere: lo and hi are the part's register.
        for (int k = 0; x < lo && k < 64; ++k)
            x += 12;
        for (int k = 0; x > hi && k < 64; ++k)
            x -= 12;
        out.push_back(x);
    }
    return out;
}

std::vector<GLine> devChords(const Analysis& analysis, const Mood& mood, const Proj& proj,
                             const std::vector<GLine>* source, GenRng& rng,
                             const std::string& technique, double target, bool pad)
{
    const double v = mood.valence, e = mood.energy;
    const PartConst k = partConst(pad, e);
    // Valence above 0.35 adds 2 semitones, below −0.35 adds 10, otherwise nothing.
    const double moodTone = v > 0.35 ? 2 : v < -0.35 ? 10 : 0;
    // Last voicing, carried across strikes and bars for voice leading; reset after a copied bar.
    std::optional<std::vector<double>> prev;
    std::vector<GLine> out;
    for (int bar = 0; bar < proj.nBars; ++bar) {
        const auto bi = static_cast<std::size_t>(bar);
        const double len = proj.len[bi];
        const auto& segs = analysis.bars.at(bi);
        const GLine* src = source && bi < source->size() ? &(*source)[bi] : nullptr;
        if (src && !src->empty()) {
            const double r = rng();
            // The copy is skipped when the variation flipped the mode.
            if (r < target && !analysis.flipped) {
                out.push_back(*src);
                prev.reset();
                continue;
            }
        }
        const std::vector<Hit> strikes = hits(technique, pad, e, len, segs, src, analysis);
        double tone = 0;
        if (!pad) {
            // Chords add the mood tone 35% of the time; pads always add it, or 2 with chance 0.5
            // when the mood gives none.
            tone = rng() < 0.35 ? moodTone : 0;
        } else {
            tone = moodTone;
            if (tone == 0)
                tone = rng() < 0.5 ? 2 : 0;
        }
        GLine notes;
        if (technique != "arp") {
            for (const Hit& h : strikes) {
                std::vector<double> vo = voicing(chordAt(segs, h.start), prev ? &*prev : nullptr, k.lo, k.hi, tone);
                prev = vo;
                // [60, 64, 67] becomes 48, 76, 67, sorted to [48, 67, 76].
                if (technique == "open" && vo.size() >= 3) {
                    vo[0] -= 12;
                    vo[1] += 12;
                    std::stable_sort(vo.begin(), vo.end());
                }
                for (double p : vo)
                    notes.push_back({h.start, h.length, p, noteVel(k.strikeBase, h.start)});
            }
        } else {
            for (const Seg& s : segs) {
                const std::vector<double> vo = voicing(s, prev ? &*prev : nullptr, k.lo, k.hi, tone);
                prev = vo;
                std::vector<double> order = vo;
                const std::size_t n = vo.size();
                // Half the time the inner notes come back down: [a, b, c, d] plays a b c d c b.
                if (rng() < 0.5 && n >= 3)
                    for (std::size_t j = n - 2; j >= 1; --j)
                        order.push_back(vo[j]);
                std::size_t count = 0;
                for (double t = s.start; t < s.end; t += k.arpStep, ++count)
                    notes.push_back({t, k.arpStep, order[count % order.size()], noteVel(k.arpBase, t)});
            }
        }
        GLine kept;
        for (GNote n : notes) {
            // Drops notes at or past the bar end, then scales length by factor, caps it at the bar
            // end with a floor of 0.5 and rounds; a chord stab of 1.5 at e = 0 becomes 1.35.
            if (!(n.start < len))
                continue;
            n.length = round3(jsMax(0.5, jsMin(n.length * k.factor, len - n.start)));
            kept.push_back(n);
        }
        out.push_back(std::move(kept));
    }
    return out;
}

} // namespace tv8::app::gen
