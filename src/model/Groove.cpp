/*
 * Reshapes note onsets on a 16-step grid by metric strength. movesOf ranks candidate onsets, then
 * greedily builds a list of moves against a private copy, so each move is judged after the ones
 * before it. apply replays only the leading share of that list on the caller's notes and re-sorts
 * them. level and nextStronger define the strength order that both the ranking and the syncopation
 * measure rely on.
 */
#include "model/Groove.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "model/Energy.h"
#include "model/XfHash.h"

namespace tv8::seq::groove {
namespace {

using energy::atOnset;
using energy::onGrid;
using energy::onsets;
using energy::roundHalfAway;

constexpr double kTieKind = 7;
constexpr double kTieSalt = 25600;

// Floored remainder in [0, m) for positive m, so negative positions fold back into the bar:
// fold(-3, 16) is 13.
double fold(double x, double m)
{
    return std::fmod(std::fmod(x, m) + m, m);
}

// True when no onset lies in the stretch just after k up to and including its
// next stronger position, looking around the end of the span.
bool stretchEmpty(const std::vector<double>& os, double k, double span)
{
    // The extra 0.01 lets the stronger position itself count. For k = 6 (level 3) the limit is
    // 2.01, so an onset at 7 or 8 makes the stretch non-empty. Distances wrap modulo span, so with
    // a span of 16 an onset at 0 falls in the stretch of 14.
    const double limit = nextStronger(k) - k + 0.01;
    for (double x : os) {
        double d = std::fmod(x - k, span);
        if (d < 0)
            d += span;
        if (d > 0.01 && d < limit)
            return false;
    }
    return true;
}

struct Move {
    double from, to;
};

void applyMove(std::vector<Note>& notes, const Move& m)
{
    // Every note starting at from moves. Its length changes by from - to so the note end stays
    // put, with a floor of 0.25: pulling 6 to 8 shortens a 3-step note to 1.
    for (Note& note : notes)
        if (atOnset(note.s, m.from)) {
            note.s = m.to;
            note.l = std::max(note.l + (m.from - m.to), 0.25);
        }
}

struct C {
    double score;
    double tie;
    double onset;
};

// notes is a private copy. Each accepted move is applied to it at once, so later candidates are
// judged against onsets that have already moved.
std::vector<Move> movesOf(std::vector<Note> notes, bool push, double span, double seed)
{
    std::vector<C> cands;
    for (double o : onsets(notes)) {
        if (!onGrid(o))
            continue;
        const double k = roundHalfAway(o);
        // Bar starts are never candidates.
        if (fold(k, 16) == 0)
            continue;
        double score;
        if (push) {
            if (!(k > 0) || fold(k, 2) != 0)
                continue;
            // Lower scores sort first, so pushes try steps at 2 mod 4 first, then 4 mod 8, then 8.
            score = fold(k, 4) == 2 ? -3 : fold(k, 8) == 4 ? -2 : -1;
        } else {
            // The level drop to the next stronger position, negated. 7 to 8 gives 1 - 4 = -3 and
            // 15 to 16 gives 0 - 4 = -4, so the largest drops are pulled first.
            score = level(nextStronger(k)) - level(k);
        }
        // Equal scores are ordered by a hash of the seed and the onset in thousandths, which makes
        // the order repeatable for a given seed.
        cands.push_back({score, xfHash(seed, roundHalfAway(o * 1000), kTieKind, kTieSalt), o});
    }
    std::stable_sort(cands.begin(), cands.end(), [](const C& a, const C& b) {
        if (a.score != b.score)
            return a.score < b.score;
        return a.tie < b.tie;
    });

    std::vector<Move> moves;
    for (const C& c : cands) {
        const std::vector<double> os = onsets(notes);
        const double k = roundHalfAway(c.onset);
        Move m{c.onset, 0};
        if (push) {
            // A push needs the step before k to be free and something in the stretch after k. It
            // then moves k one step earlier.
            const bool before = std::any_of(os.begin(), os.end(),
                                            [&](double x) { return k - 1.01 < x && x < k - 0.01; });
            if (before || stretchEmpty(os, k, span))
                continue;
            m.to = k - 1;
        } else {
            // A pull needs a target inside the span and an empty stretch, so nothing sits between
            // k and its target.
            if (nextStronger(k) >= span || !stretchEmpty(os, k, span))
                continue;
            m.to = nextStronger(k);
        }
        applyMove(notes, m);
        moves.push_back(m);
    }
    return moves;
}

void sortByStartThenPitch(std::vector<Note>& notes)
{
    std::stable_sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) {
        if (a.s != b.s)
            return a.s < b.s;
        return a.p < b.p;
    });
}

} // namespace

int level(double k)
{
    // Checked from strongest down: 12 is 0 mod 4 but not 0 mod 8, so it is level 2; 13 is level 4.
    if (fold(k, 16) == 0)
        return 0;
    if (fold(k, 8) == 0)
        return 1;
    if (fold(k, 4) == 0)
        return 2;
    if (fold(k, 2) == 0)
        return 3;
    return 4;
}

double nextStronger(double k)
{
    // Indexed by level: step 6 (level 3) gives 8, and step 8 (level 1) gives 16.
    static constexpr double kStride[] = {16, 8, 4, 2, 1};
    return k + kStride[level(k)];
}

std::vector<Note> apply(std::vector<Note> notes, double amount, const std::string& role, double span,
                        double seed)
{
    // A NaN amount fails this comparison and also returns here.
    if (!(std::fabs(amount) >= 1e-9) || notes.empty() || role == "PAD")
        return notes;
    const double g = std::clamp(amount, -1.0, 1.0);
    const std::vector<Move> moves = movesOf(notes, g > 0, energy::spanOf(span), seed);
    // Rounded half away from zero: with 5 moves, an amount of 0.5 applies the first 3.
    const double t = roundHalfAway(static_cast<double>(moves.size()) * std::fabs(g));
    for (std::size_t i = 0; static_cast<double>(i) < t; ++i)
        applyMove(notes, moves[i]);
    sortByStartThenPitch(notes);
    return notes;
}

double syncopation(const std::vector<Note>& notes, double span)
{
    const double span16 = energy::spanOf(span);
    const std::vector<double> os = onsets(notes);
    double sum = 0;
    for (double o : os) {
        if (!onGrid(o))
            continue;
        const double k = roundHalfAway(o);
        // Only onsets with nothing after them up to the next stronger position score, each adding
        // its positive level drop. A lone onset at 14 in a 16-step span adds 3, but not if 0 also
        // sounds, because the stretch wraps.
        if (stretchEmpty(os, k, span16))
            sum += level(k) - level(nextStronger(k));
    }
    return sum;
}

} // namespace tv8::seq::groove
