/*
 * Fits a varied note list to the other slots in three stages that work on one note vector. Stage 1
 * moves onsets in place through Stage1, whose first and last stay the extreme onsets from before
 * any move: BASS notes go toward a kick, LEAD notes step off another slot's off-beat onset. Unless
 * KEEP PITCH or a context with no tones and no key stops there, Stage 2 wraps each note in a Rec
 * and sets changed notes back by whole pitch class when that class clashes. Stage 3 sorts the
 * records, groups them by onset and lets Fitter pick a pitch for each still-moved note from the
 * output built so far. A contour guard then may restore the Stage 2 notes.
 */
#include "chaos/Harmonise.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "model/ScriptNumber.h"

namespace tv8::chaos {
namespace {

using model::jsMax;
using model::jsMin;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool same(double a, double b)
{
    return std::fabs(a - b) < 1e-6;
}

// Ascending with NaN last, so sorting stays a strict order whatever the input.
bool lessNanLast(double a, double b)
{
    if (std::isnan(a))
        return false;
    if (std::isnan(b))
        return true;
    return a < b;
}

double signOf(double x)
{
    if (x > 0)
        return 1;
    if (x < 0)
        return -1;
    return x == 0 ? 0 : kNaN;
}

bool contains(const std::vector<double>& list, double x)
{
    return std::find(list.begin(), list.end(), x) != list.end();
}

// A tone sounds at s from its onset up to, but not including, its end; the tolerance makes a tone
// that ends exactly at s count as silent. With s=0, l=2 it sounds at 0 and 1.9 but not at 2.
bool sounds(const Context::Tone& t, double s)
{
    return t.s <= s + 1e-6 && s < t.s + t.l - 1e-6;
}

// On the beat means within 1e-6 of a whole step that is a multiple of 4: 8 qualifies, 6 and 8.5 do
// not.
bool onBeat(double s)
{
    const double r = model::jsRound(s);
    return std::fabs(s - r) <= 1e-6 && model::jsRem(r, 4) == 0;
}

// A semitone or major seventh against the tone counts only when the tone goes on for 2 or more
// steps after s. For example, x=61 against a tone at 60 from 0 for 4 steps, at s=1, has 3 steps
// left and clashes. Outside the bass role, hitting a bass tone's exact pitch also clashes.
bool clashes(double x, const Context::Tone& t, double s, bool bassRole)
{
    const double pc = pitchClass(x - t.p);
    if ((pc == 1 || pc == 11) && t.s + t.l - s >= 2)
        return true;
    return !bassRole && t.bass && x == t.p;
}

// Holds the note vector being changed by reference, so every move is seen at once by the later
// checks and by the caller's vector.
struct Stage1 {
    std::vector<ChNote>& notes;
    const std::vector<ChNote>& src;
    double len;
    double first, last; // onsets on entry

    bool isSrcOnset(double a) const
    {
        return std::any_of(src.begin(), src.end(), [&](const ChNote& n) { return same(n.s, a); });
    }
    bool noteStartsAt(double b) const
    {
        return std::any_of(notes.begin(), notes.end(), [&](const ChNote& n) { return same(n.s, b); });
    }
    bool isEnd(double a) const { return same(a, first) || same(a, last); }
    // True when moving the chord at a to b would pass another onset or land within 1e-6 of it.
    // This keeps the order of onsets. With onsets 3 and 4, moving 3 to 4.5 crosses 4.
    bool crosses(double a, double b) const
    {
        for (const ChNote& n : notes) {
            const double x = n.s;
            if (same(x, a))
                continue;
            if ((a > x && b <= x + 1e-6) || (a < x && b >= x - 1e-6))
                return true;
        }
        return false;
    }
    // The whole chord at a moves; notes that would end past the window are shortened.
    void move(double a, double b)
    {
        // Every note whose onset equals a moves, so a chord stays together. A note cut by the
        // window keeps a length of at least 0.1.
        for (ChNote& n : notes) {
            if (!same(n.s, a))
                continue;
            n.s = b;
            if (n.l + b > len)
                n.l = jsMax(0.1, len - b);
        }
    }
};

// For each note that is neither at a source onset nor on a kick, the nearest kick within one step
// and before len is chosen; on equal distance the kick listed first wins. The move is skipped when
// a note already starts there, when the note is an end under KEEP ENDS, or when it would cross
// another onset. With kicks 0, 4, 8, a note at 4.5 goes to 4.
void snapBassToKicks(Stage1& st, const Context& ctx, const Keep& keep)
{
    for (std::size_t i = 0; i < st.notes.size(); ++i) {
        const double a = st.notes[i].s;
        if (st.isSrcOnset(a) || contains(ctx.kicks, a))
            continue;
        std::optional<double> best;
        for (double k : ctx.kicks)
            if (std::fabs(k - a) <= 1.000001 && k < st.len && (!best || std::fabs(k - a) < std::fabs(*best - a)))
                best = k;
        if (!best || st.noteStartsAt(*best) || (keep.ends && st.isEnd(a)) || st.crosses(a, *best))
            continue;
        st.move(a, *best);
    }
}

// Only off-beat onsets that are not from the source and that coincide with a tone's onset are
// moved. One step later is tried before one step earlier. The first target inside [0, len) that is
// free of tones and notes and crosses nothing wins.
void stepLeadAside(Stage1& st, const Context& ctx, const Keep& keep)
{
    auto toneStartsAt = [&](double b) {
        return std::any_of(ctx.tones.begin(), ctx.tones.end(), [&](const Context::Tone& t) { return same(t.s, b); });
    };
    for (std::size_t i = 0; i < st.notes.size(); ++i) {
        const double a = st.notes[i].s;
        if (st.isSrcOnset(a) || onBeat(a) || !toneStartsAt(a))
            continue;
        if (keep.ends && st.isEnd(a))
            continue;
        for (double b : {a + 1, a - 1}) {
            if (!(b >= 0 && b < st.len) || toneStartsAt(b) || st.noteStartsAt(b) || st.crosses(a, b))
                continue;
            st.move(a, b);
            break;
        }
    }
}

// moved: the pitch may still be refitted. before: the pitch before the recipe, NaN when unknown.
// changed: before is known and differs from the current pitch.
struct Rec {
    ChNote n;
    bool moved = false;
    bool changed = false;
    double before = kNaN;
};

struct Fitter {
    const Context& ctx;
    const Key& key;
    bool bassRole;
    double lo, hi;
    bool contourMode;
    const std::vector<double>& refLine;
    const std::vector<Rec>& recs;
    const std::vector<int>& groupOf;     // group index of each record
    const std::vector<bool>& startsGroup;

    // Collects the tones sounding at s and their distinct pitch classes, then picks a root by
    // score: fifth present 4, third 2, seventh 1, with ties going to the lower class. For classes
    // {0,4,7}, class 0 scores 6, class 4 scores 2 (via 7 as its minor third) and class 7 scores 0,
    // so the root is 0 and the fifth 7.
    double pitchFor(std::size_t i, const std::vector<ChNote>& out, const std::vector<double>& outLine) const
    {
        const double s = recs[i].n.s, p = recs[i].n.p;
        const int u = groupOf[i];
        const bool lineNote = contourMode && startsGroup[i];

        std::vector<const Context::Tone*> tones;
        std::vector<double> classes;
        for (const Context::Tone& t : ctx.tones) {
            if (!sounds(t, s))
                continue;
            tones.push_back(&t);
            const double c = pitchClass(t.p);
            if (!contains(classes, c))
                classes.push_back(c);
        }
        double root = kNaN, fifth = kNaN;
        int bestScore = -1;
        for (double c : classes) {
            auto has = [&](double d) { return contains(classes, pitchClass(c + d)); };
            const int score = (has(7) ? 4 : 0) + (has(4) || has(3) ? 2 : 0) + (has(10) || has(11) ? 1 : 0);
            if (score > bestScore || (score == bestScore && c < root)) {
                bestScore = score;
                root = c;
            }
        }
        if (!classes.empty())
            fifth = pitchClass(root + 7);

        // Look-ahead: leave at least a semitone per reference step before the next fixed note.
        bool constrained = false;
        // Scans the later group starts. While every reference step from u onward keeps the
        // direction of the first step, the first unmoved group becomes the target, and the pitch
        // must stay at least one semitone per group short of it. With refLine 60,62,64, group 1
        // moved and group 2 fixed at 67, a line note at group 0 must stay at or below 65.
        double target = 0, dir = 0, steps = 0;
        if (lineNote) {
            const auto uu = static_cast<std::size_t>(u);
            const double first = uu + 1 < refLine.size() ? signOf(refLine[uu + 1] - refLine[uu]) : 0;
            bool steady = true;
            for (std::size_t j = i + 1; j < recs.size(); ++j) {
                if (!startsGroup[j])
                    continue;
                const auto w = static_cast<std::size_t>(groupOf[j]);
                for (std::size_t k = uu; k < w && steady; ++k)
                    steady = k + 1 < refLine.size() && signOf(refLine[k + 1] - refLine[k]) == first;
                const double d = steady ? first : 0;
                if (!recs[j].moved && d != 0) {
                    constrained = true;
                    target = recs[j].n.p;
                    dir = d;
                    steps = static_cast<double>(w - uu);
                    break;
                }
                if (recs[j].moved && d == 0)
                    break;
            }
        }

        // The kinds are 0 for root or fifth, 1 for any sounding class, 2 for the key scale (any
        // class when the scale is empty) and 3 for no class test. Off-beat or without chord tones,
        // only the key counts. A bass on the beat tries root or fifth first. Line notes get kind 3
        // as a last resort.
        std::vector<int> kinds;
        if (!onBeat(s) || classes.empty())
            kinds = {2};
        else if (bassRole)
            kinds = {0, 1, 2};
        else
            kinds = {1, 2};
        if (lineNote)
            kinds.push_back(3);

        // A candidate must lie in lo..hi and in 0..127, and must not repeat a pitch already output
        // at the same onset. A line note must also follow the reference's direction from the
        // previous group's output pitch and respect the look-ahead bound.
        auto passes = [&](double x, int kind, bool avoidClash) {
            if (!(x >= lo && x <= hi && x >= 0 && x <= 127))
                return false;
            for (const ChNote& o : out)
                if (same(o.s, s) && o.p == x)
                    return false;
            if (lineNote) {
                const auto uu = static_cast<std::size_t>(u);
                if (u > 0 && signOf(x - outLine.back()) != signOf(refLine[uu] - refLine[uu - 1]))
                    return false;
                if (constrained && !((target - x) * dir >= steps))
                    return false;
            }
            const double pc = pitchClass(x);
            switch (kind) {
            case 0:
                if (!(pc == root || pc == fifth))
                    return false;
                break;
            case 1:
                if (!contains(classes, pc))
                    return false;
                break;
            case 2:
                if (!key.pcs.empty() && !contains(key.pcs, pc))
                    return false;
                break;
            default:
                break;
            }
            if (avoidClash)
                for (const Context::Tone* t : tones)
                    if (clashes(x, *t, s, bassRole))
                        return false;
            return true;
        };
        // Clash avoidance is tried across every kind before being dropped. Within a kind the
        // distance grows from 0 to 12: bass tries below first, other roles above first. For p=61,
        // a non-bass note, and a C major key, 62 passes at d=1. When nothing passes, the pitch
        // stays.
        for (bool avoidClash : {true, false})
            for (int kind : kinds)
                for (int d = 0; d <= 12; ++d) {
                    const double first = bassRole ? p - d : p + d, second = bassRole ? p + d : p - d;
                    if (passes(first, kind, avoidClash))
                        return first;
                    if (passes(second, kind, avoidClash))
                        return second;
                }
        return p;
    }
};

// Consecutive notes within 1e-6 of one onset form one entry holding their lowest pitch. The
// callers' sorted notes thus give one entry per onset group.
std::vector<double> lineOf(const std::vector<ChNote>& notes)
{
    std::vector<double> onsets;
    for (const ChNote& n : notes)
        if (onsets.empty() || !same(n.s, onsets.back()))
            onsets.push_back(n.s);
    std::vector<double> line;
    for (double s : onsets) {
        double low = kInf;
        for (const ChNote& n : notes)
            if (same(n.s, s))
                low = jsMin(low, n.p);
        line.push_back(low);
    }
    return line;
}

// Stable, so notes that share an onset keep their relative order. NaN onsets go last.
void sortByOnset(std::vector<ChNote>& notes)
{
    std::stable_sort(notes.begin(), notes.end(), [](const ChNote& a, const ChNote& b) { return lessNanLast(a.s, b.s); });
}

} // namespace

std::vector<ChNote> chHarmonise(std::vector<ChNote> notes, const std::vector<ChNote>& src, double len,
                                const Context& ctx, const Key& key, const Keep& keep, std::vector<bool> moved,
                                std::vector<double> before, HarmReport* report,
                                const std::vector<ChNote>* reference)
{
    if (notes.empty())
        return notes;

    // ------ Stage 1: onset moves by role
    double first = kInf, last = -kInf;
    // The extreme onsets are taken before Stage 1 moves anything, so that KEEP ENDS protects the
    // original first and last onsets.
    for (const ChNote& n : notes) {
        first = jsMin(first, n.s);
        last = jsMax(last, n.s);
    }
    Stage1 st{notes, src, len, first, last};
    if (ctx.role == "BASS" && !ctx.kicks.empty())
        snapBassToKicks(st, ctx, keep);
    if (ctx.role == "LEAD" && !ctx.tones.empty())
        stepLeadAside(st, ctx, keep);

    // With KEEP PITCH, or with no tones and no key, only the onset moves apply.
    if (keep.pitch || (ctx.tones.empty() && ctx.keyPcs.empty())) {
        sortByOnset(notes);
        return notes;
    }

    // Without KEEP RANGE the whole MIDI range is allowed. With it, the source's lowest and highest
    // pitch bound every fitted note.
    double lo = 0, hi = 127;
    if (keep.range && !src.empty()) {
        lo = kInf;
        hi = -kInf;
        for (const ChNote& n : src) {
            lo = jsMin(lo, n.p);
            hi = jsMax(hi, n.p);
        }
    }
    const bool bassRole = ctx.role == "BASS";

    std::vector<Rec> recs;
    recs.reserve(notes.size());
    // moved and before are used only when they have one entry per note. Otherwise a note counts as
    // moved when no source note has its onset and pitch, and before stays NaN, so Stage 2 changes
    // nothing.
    const bool useMoved = moved.size() == notes.size(), useBefore = before.size() == notes.size();
    for (std::size_t i = 0; i < notes.size(); ++i) {
        Rec r;
        r.n = notes[i];
        if (useMoved)
            r.moved = moved[i];
        else
            r.moved = std::none_of(src.begin(), src.end(), [&](const ChNote& o) { return same(o.s, r.n.s) && o.p == r.n.p; });
        r.before = useBefore ? before[i] : kNaN;
        r.changed = !std::isnan(r.before) && r.before != r.n.p;
        recs.push_back(r);
    }

    // ------ Stage 2: colour notes that clash are set back
    std::vector<double> bad;
    // A pitch class is marked bad if any changed note with that class falls outside keyPcs or
    // clashes with a sounding tone. Every changed note of a bad class is then reverted, so the
    // decision is made per class, not per note.
    for (const Rec& r : recs) {
        if (!r.moved || !r.changed)
            continue;
        const double pc = pitchClass(r.n.p);
        bool isBad = !ctx.keyPcs.empty() && !contains(ctx.keyPcs, pc);
        for (const Context::Tone& t : ctx.tones)
            isBad = isBad || (sounds(t, r.n.s) && clashes(r.n.p, t, r.n.s, bassRole));
        if (isBad && !contains(bad, pc))
            bad.push_back(pc);
    }
    for (Rec& r : recs) {
        if (!r.moved || !r.changed)
            continue;
        if (contains(bad, pitchClass(r.n.p))) {
            r.n.p = r.before;
            if (report)
                ++report->colourDropped;
        } else if (report) {
            ++report->colourKept;
        }
        // Every changed note is frozen, whether reverted or kept, so Stage 3 never refits it.
        r.moved = false;
    }

    // ------ Stage 3: pitch fitting
    std::stable_sort(recs.begin(), recs.end(), [](const Rec& a, const Rec& b) {
        // Ties on onset are ordered by pitch, so each group's first record holds its lowest pitch
        // before fitting.
        if (lessNanLast(a.n.s, b.n.s))
            return true;
        if (lessNanLast(b.n.s, a.n.s))
            return false;
        return lessNanLast(a.n.p, b.n.p);
    });
    // A snapshot of the Stage 2 result and the fitted counter, restored together when the contour
    // guard fires.
    std::vector<ChNote> kept;
    for (const Rec& r : recs)
        kept.push_back(r.n);
    const int keptFitted = report ? report->fitted : 0;

    const std::vector<double> refLine = lineOf(reference ? *reference : src);
    std::vector<int> groupOf(recs.size());
    std::vector<bool> startsGroup(recs.size());
    // Records within 1e-6 of their group's first onset share a group. Onsets 0, 0, 2 give groups
    // 0, 0, 1.
    int groups = 0;
    double groupOnset = kNaN;
    for (std::size_t i = 0; i < recs.size(); ++i) {
        startsGroup[i] = i == 0 || !same(recs[i].n.s, groupOnset);
        if (startsGroup[i]) {
            groupOnset = recs[i].n.s;
            ++groups;
        }
        groupOf[i] = groups - 1;
    }
    // The contour is followed only when the notes form exactly as many onset groups as the
    // reference line has entries.
    const bool contourMode = (reference || keep.contour) && static_cast<std::size_t>(groups) == refLine.size();

    Fitter fit{ctx, key, bassRole, lo, hi, contourMode, refLine, recs, groupOf, startsGroup};
    std::vector<ChNote> out;
    std::vector<double> outLine;
    // The output is built in sorted order, so pitchFor sees every earlier choice for its duplicate
    // and direction checks.
    for (std::size_t i = 0; i < recs.size(); ++i) {
        ChNote n = recs[i].n;
        if (recs[i].moved) {
            const double p = fit.pitchFor(i, out, outLine);
            if (report && p != n.p)
                ++report->fitted;
            n.p = p;
        }
        if (startsGroup[i])
            outLine.push_back(n.p);
        out.push_back(n);
    }

    // Any step whose direction between lowest pitches differs from the reference discards the
    // whole fitting, not just that note. The guard needs at least two groups.
    if (contourMode) {
        const std::vector<double> result = lineOf(out);
        if (result.size() == refLine.size() && result.size() >= 2) {
            for (std::size_t k = 1; k < result.size(); ++k) {
                if (signOf(result[k] - result[k - 1]) != signOf(refLine[k] - refLine[k - 1])) {
                    out = kept;
                    if (report)
                        report->fitted = keptFitted;
                    break;
                }
            }
        }
    }
    sortByOnset(out);
    return out;
}

} // namespace tv8::chaos
