// Key and chord analysis of the idea.
#include "app/genmath/GenAnalysis.h"

#include <cmath>

#include "chaos/ChNote.h"
#include "chaos/ChRand.h"
#include "chaos/Key.h"
#include "model/Pattern.h"
#include "model/ScriptNumber.h"

namespace tv8::app::gen {

namespace {

using model::jsMax;
using model::jsMin;
using model::jsRem;

// Gives how much a slot's notes count in windowChord, bass most and melody least. Any other role
// gives 0, and its notes are skipped entirely.
double roleWeight(const std::string& role)
{
    if (role == "bass")
        return 1.3;
    if (role == "chords" || role == "pad")
        return 1.0;
    if (role == "melody")
        return 0.35;
    return 0;
}

// A whole pitch class 0..11 as an index, or -1; checked before any conversion.
int pcIndex(double pitch)
{
    const double pc = chaos::pitchClass(pitch);
    if (!(pc >= 0 && pc < 12) || pc != std::floor(pc))
        return -1;
    return static_cast<int>(pc);
}

// True when pc equals key plus a scale degree, mod 12: key 2 with degree 11 gives jsRem(13, 12) =
// 1.
bool inScale(const std::array<int, 7>& scale, double key, int pc)
{
    for (int d : scale)
        if (jsRem(key + d, 12) == pc)
            return true;
    return false;
}

// Holds a triad name with its intervals. windowChord tells the diminished one apart by comparing
// the pointer with &DIM3.
struct Quality {
    const char* name;
    const std::array<int, 3>* triad;
};
const std::array<Quality, 3> kQualities = {{{"maj", &MAJ3}, {"min", &MIN3}, {"dim", &DIM3}}};

} // namespace

// Picks the best triad for one bar's notes overlapping [from, to). Each note adds its overlap
// times its role weight to its pitch class; a pitch class that is not whole adds to total only.
// The earliest-starting bass note in the window becomes held. A bar outside 0..15, or under 0.5 of
// weighted sound, gives no chord.
std::optional<WindowChord> windowChord(const Proj& proj, double key, bool minor, int bar,
                                       double from, double to)
{
    std::array<double, 12> hist{};
    double total = 0;
    const GNote* held = nullptr;
    for (const auto& slot : proj.slots) {
        const double weight = roleWeight(slot.role);
        if (weight == 0 || bar < 0 || bar >= 16)
            continue;
        for (const auto& n : slot.notes[static_cast<std::size_t>(bar)]) {
            const double lo = jsMax(from, n.start);
            const double hi = jsMin(to, n.start + n.length);
            if (lo >= hi)
                continue;
            const double w = (hi - lo) * weight;
            const int pc = pcIndex(n.pitch);
            if (pc >= 0)
                hist[static_cast<std::size_t>(pc)] += w;
            total += w;
            if (slot.role == "bass" && (!held || n.start < held->start))
                held = &n;
        }
    }
    if (total < 0.5)
        return std::nullopt;
    const auto& scale = minor ? MIN : MAJ;
    const int heldPc = held ? pcIndex(held->pitch) : -1;
    std::optional<WindowChord> best;
    for (int r = 0; r < 12; ++r)
        for (const auto& q : kQualities) {
            // Root, second and third tones weigh 1, 0.85 and 0.6, and each other pitch class costs
            // 0.3. For one bass note of pitch class 0 lasting 1, hist[0] = total = 1.3, so root 0
            // major scores 1.3 + 0.455 for the held bass, plus 0.104 if all its tones are in the
            // scale.
            const int R = r, T = (r + (*q.triad)[1]) % 12, F = (r + (*q.triad)[2]) % 12;
            double others = 0;
            for (int k = 0; k < 12; ++k)
                if (k != R && k != T && k != F)
                    others += hist[static_cast<std::size_t>(k)];
            double score = hist[static_cast<std::size_t>(R)] + 0.85 * hist[static_cast<std::size_t>(T)] +
                           0.6 * hist[static_cast<std::size_t>(F)] - 0.3 * others;
            if (held && heldPc == r)
                score += 0.35 * total;
            if (inScale(scale, key, R) && inScale(scale, key, T) && inScale(scale, key, F))
                score += 0.08 * total;
            if (q.triad == &DIM3)
                score -= 0.1 * total;
            // Only a strictly higher score replaces the best, so ties go to the lower root, and to
            // maj before min before dim.
            if (!best || score > best->score)
                best = WindowChord{static_cast<double>(r), q.name, score};
        }
    return best;
}

const std::string& degreeQuality(int degree, bool minor)
{
    const auto d = static_cast<std::size_t>(degree);
    return minor ? QMIN.at(d) : QMAJ.at(d);
}

std::vector<double> chordPcs(const Seg& seg)
{
    const auto& t = seg.quality == "maj" ? MAJ3 : seg.quality == "min" ? MIN3 : DIM3;
    return {jsRem(seg.root + t[0], 12), jsRem(seg.root + t[1], 12), jsRem(seg.root + t[2], 12)};
}

Analysis genAnalyze(const Proj& proj, const Mood& mood)
{
    Analysis a;
    const int nBars = proj.nBars;
    const auto nb = static_cast<std::size_t>(nBars);

    // 1. Key.
    std::vector<chaos::ChNote> all;
    // The key comes from every note of the first nBars bars in all slots, whatever their role.
    // With no notes, negative valence chooses minor and the key becomes 9 or 0 to match.
    for (const auto& slot : proj.slots)
        for (int b = 0; b < nBars; ++b)
            for (const auto& n : slot.notes[static_cast<std::size_t>(b)])
                all.push_back({n.start, n.length, n.pitch, n.velocity});
    if (all.empty()) {
        a.minor = mood.valence < 0;
        a.key = a.minor ? 9 : 0;
    } else {
        const chaos::Key k = chaos::chKey(all);
        a.key = k.root;
        a.minor = k.minor;
    }
    a.modeMinor = a.minor;

    // 3. Chords per bar.
    a.bars.assign(nb, {});
    for (int b = 0; b < nBars; ++b) {
        const double L = proj.len[static_cast<std::size_t>(b)];
        const auto W = windowChord(proj, a.key, a.minor, b, 0, L);
        const auto A = windowChord(proj, a.key, a.minor, b, 0, L * 0.5);
        const auto B = windowChord(proj, a.key, a.minor, b, L * 0.5, L);
        auto& segs = a.bars[static_cast<std::size_t>(b)];
        // A bar is split at L/2 only when both halves yield chords that differ in root or quality.
        // Otherwise the whole-bar chord is used, and a bar with neither is filled in step 5.
        if (A && B && (A->root != B->root || A->quality != B->quality)) {
            segs.push_back({0, L / 2, A->root, A->quality});
            segs.push_back({L / 2, L, B->root, B->quality});
        } else if (W) {
            segs.push_back({0, L, W->root, W->quality});
        }
    }

    // 4. Fallback progression: the draw is made whatever the bars hold.
    auto rng = chaos::chRand(chaos::chSeedOf(nBars, a.key, 7));
    // Minor keys use pair 0; major keys use pair 1 when valence is below -0.2, else pair 2. The
    // draw then picks the first or second progression of the pair.
    const std::size_t pair = a.minor ? 0 : mood.valence < -0.2 ? 1 : 2;
    const double r = rng();
    const auto& prog = FALLBACK_PROGS[pair][r < 0.5 ? 0 : 1];

    // 5. Bars without a chord hold the last one, or take the progression before any.
    const auto& scale = a.minor ? MIN : MAJ;
    int lastChordBar = -1;
    // lastChordBar moves only on bars with their own chord. With chords only in bar 2 of five,
    // bars 0 and 1 take degrees prog[0] and prog[1], and bars 3 and 4 repeat bar 2's last segment.
    for (int b = 0; b < nBars; ++b) {
        auto& segs = a.bars[static_cast<std::size_t>(b)];
        const double L = proj.len[static_cast<std::size_t>(b)];
        if (!segs.empty()) {
            lastChordBar = b;
        } else if (lastChordBar >= 0) {
            const Seg& held = a.bars[static_cast<std::size_t>(lastChordBar)].back();
            segs.push_back({0, L, held.root, held.quality});
        } else {
            const int d = prog[static_cast<std::size_t>(b % 4)];
            segs.push_back({0, L, jsRem(a.key + scale[static_cast<std::size_t>(d)], 12),
                            degreeQuality(d, a.minor)});
        }
    }

    // 6. Accent grid, kicks and snares.
    std::array<double, 16> raw{};
    a.kicks.assign(nb, {});
    a.snares.assign(nb, {});
    bool anyHit = false;
    for (int b = 0; b < nBars; ++b) {
        const auto bi = static_cast<std::size_t>(b);
        // Each hit adds its lane's weight to its step in raw, summed over all bars. BD hits become
        // that bar's kicks, and SD or HC hits its snares.
        for (const auto& dw : DRUM_WEIGHTS) {
            const std::string key = dw.key;
            const auto& lane = proj.drums[bi][static_cast<std::size_t>(model::drumKeyIndex(key))];
            for (std::size_t s = 0; s < 16; ++s) {
                if (!lane.on[s])
                    continue;
                anyHit = true;
                raw[s] += dw.weight;
                if (key == "BD")
                    a.kicks[bi].push_back(static_cast<double>(s));
                else if (key == "SD" || key == "HC")
                    a.snares[bi].push_back(static_cast<double>(s));
            }
        }
    }
    // With no drum hit anywhere, bass and chord note starts stand in: each adds 0.6 at its floored
    // step, and bass starts become kicks.
    if (!anyHit) {
        for (int b = 0; b < nBars; ++b) {
            const auto bi = static_cast<std::size_t>(b);
            for (const auto& slot : proj.slots) {
                if (slot.role != "bass" && slot.role != "chords")
                    continue;
                for (const auto& n : slot.notes[bi]) {
                    const double s = std::floor(n.start);
                    // A start before the grid or not a number adds nothing.
                    if (!(s >= 0 && s < 16))
                        continue;
                    raw[static_cast<std::size_t>(s)] += 0.6;
                    if (slot.role == "bass")
                        a.kicks[bi].push_back(s);
                }
            }
        }
    }
    // The largest raw step adds 0.7 to ACCENT_BASE; with a maximum of 3, a step at 1.5 adds 0.35.
    // An all-zero grid divides by 1 and leaves only the base.
    double m = 0;
    for (double x : raw)
        m = std::fmax(m, x);
    if (m == 0)
        m = 1;
    for (std::size_t s = 0; s < 16; ++s)
        a.accent[s] = 0.7 * raw[s] / m + ACCENT_BASE[s];
    for (int b = 0; b < nBars; ++b) {
        const auto bi = static_cast<std::size_t>(b);
        const double L = proj.len[bi];
        // A bar still without kicks gets one at step 0 when its length is positive and one at step
        // 8 when its length exceeds 8: length 16 gives {0, 8}, length 8 only {0}.
        if (!a.kicks[bi].empty())
            continue;
        if (L > 0)
            a.kicks[bi].push_back(0);
        if (L > 8)
            a.kicks[bi].push_back(8);
    }
    return a;
}

} // namespace tv8::app::gen
