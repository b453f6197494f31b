/*
 * Shapes a note list by an energy amount through a fixed chain in apply: it splits or thins
 * onsets, moves octaves, shapes lengths and velocities, then rounds to thousandths and
 * stable-sorts by s and p. Onset grouping underlies the chain, so notes at one onset split, drop
 * or move together. Each random choice is xfHash of the seed, a kind constant and the onset in
 * thousandths. score rates a list separately, using the same onset and gap helpers.
 */
#include "model/Energy.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "model/XfHash.h"

namespace tv8::seq::energy {
namespace {

constexpr double kSalt = 3678;
// Separate kinds give the split, thin and bass-octave draws different values for the same onset.
constexpr double kKindSplit = 1;
constexpr double kKindThin = 2;
constexpr double kKindBassOctave = 3;

struct Register {
    double low, high;
};

// These are the pitch bounds an octave move must stay within; any other role gets 48..96.
Register registerOf(const std::string& role)
{
    if (role == "PAD")
        return {36, 88};
    if (role == "BASS")
        return {24, 60};
    if (role == "CHORDS")
        return {40, 88};
    return {48, 96};
}

double hashAt(double seed, double kind, double o)
{
    // The onset is keyed in thousandths, so 2.5 uses 2500.
    return xfHash(seed, roundHalfAway(o * 1000), kind, kSalt);
}

bool isBeat(double o)
{
    // Beats are on-grid onsets at multiples of 4, such as 0, 4, 8 and 12.
    return onGrid(o) && std::fmod(roundHalfAway(o), 4.0) == 0;
}

double round3(double x)
{
    return roundHalfAway(x * 1000) / 1000;
}

// The index of the first onset a note belongs to: every note with a finite
// start has one, because its start was either collected or joined a collected
// onset. A non-finite start is at no onset and gives sortedOnsets.size().
std::size_t onsetIndexOf(const std::vector<double>& sortedOnsets, double s)
{
    for (std::size_t i = 0; i < sortedOnsets.size(); ++i)
        if (atOnset(s, sortedOnsets[i]))
            return i;
    return sortedOnsets.size();
}

std::vector<Note> split(const std::vector<Note>& notes, const std::vector<double>& os, double chance,
                        double seed)
{
    std::vector<std::size_t> owner(notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i)
        owner[i] = onsetIndexOf(os, notes[i].s);

    std::vector<Note> out;
    out.reserve(notes.size() * 2);
    for (std::size_t k = 0; k < os.size(); ++k) {
        // An onset splits only as a whole, and only when every note there has l ≥ 2 and r ≤ 1.
        bool splittable = true;
        for (std::size_t i = 0; i < notes.size(); ++i)
            if (owner[i] == k && !(notes[i].l >= 2 && notes[i].r <= 1))
                splittable = false;
        const bool doSplit = splittable && hashAt(seed, kKindSplit, os[k]) < chance;
        for (std::size_t i = 0; i < notes.size(); ++i) {
            if (owner[i] != k)
                continue;
            if (!doSplit) {
                out.push_back(notes[i]);
                continue;
            }
            // With l = 4, the first note gets 1.7, leaving a gap, and the second gets 2 starting
            // at s + 2.
            const double half = notes[i].l / 2;
            Note first = notes[i];
            first.l = half * 0.85;
            Note second = notes[i];
            second.s = notes[i].s + half;
            second.l = half;
            out.push_back(first);
            out.push_back(second);
        }
    }
    // A note at no onset (non-finite start) is kept as it is, not lost.
    for (std::size_t i = 0; i < notes.size(); ++i)
        if (owner[i] == os.size())
            out.push_back(notes[i]);
    return out;
}

void thin(std::vector<Note>& notes, const std::vector<double>& os, double chance, double seed)
{
    const std::size_t n = os.size();
    const std::size_t half = (n + 1) / 2;
    // Keeps half the onsets rounded up, or 3 when that half is below 4: 4 onsets drop at most 1, 6
    // drop 3, and 8 drop 4. apply calls this only with 4 or more onsets.
    const std::size_t keep = half >= 4 ? half : 3;
    std::size_t drops = n - keep;

    std::vector<std::pair<double, double>> pairs; // (hash, onset)
    // The first onset and beats are never candidates to drop.
    for (std::size_t i = 1; i < n; ++i)
        if (!isBeat(os[i]))
            pairs.emplace_back(hashAt(seed, kKindThin, os[i]), os[i]);
    std::sort(pairs.begin(), pairs.end());

    std::vector<double> dropped;
    for (const auto& [h, o] : pairs) {
        // Pairs are sorted by hash, so the first one at or above chance ends the loop.
        if (h >= chance || drops == 0)
            break;
        dropped.push_back(o);
        --drops;
    }
    if (dropped.empty())
        return;
    std::erase_if(notes, [&](const Note& note) {
        return std::any_of(dropped.begin(), dropped.end(), [&](double o) { return atOnset(note.s, o); });
    });
}

void moveOctaves(std::vector<Note>& notes, double e, bool bass, const Register& reg, double seed)
{
    if (bass) {
        if (e <= 0.45)
            return;
        // Onsets are recounted because split or thin may have changed the list.
        const std::vector<double> os = onsets(notes);
        // The odds for every second onset rise from 0 at e = 0.45 to 1 at e = 1.
        const double chance = (e - 0.45) / 0.55;
        for (std::size_t i = 1; i < os.size(); i += 2) {
            const double o = os[i];
            if (!(hashAt(seed, kKindBassOctave, o) < chance))
                continue;
            bool fits = true;
            for (const Note& note : notes)
                if (atOnset(note.s, o) && note.p + 12 > reg.high)
                    fits = false;
            if (!fits)
                continue;
            for (Note& note : notes)
                if (atOnset(note.s, o))
                    note.p += 12;
        }
        return;
    }
    if (std::fabs(e) < 0.75)
        return;
    const double shift = e > 0 ? 12 : -12;
    // notes is not empty here, because apply returns on an empty list and thin never drops the
    // first onset.
    double low = notes.front().p;
    double high = notes.front().p;
    for (const Note& note : notes) {
        low = std::min(low, note.p);
        high = std::max(high, note.p);
    }
    if (low + shift < reg.low || high + shift > reg.high)
        return;
    for (Note& note : notes)
        note.p += shift;
}

void shapeLengths(std::vector<Note>& notes, double e, bool pad, double span)
{
    if (e > 0) {
        // l = 1 at e = 1 becomes 0.55, or 0.8 for a pad.
        const double f = pad ? 0.2 : 0.45;
        for (Note& note : notes)
            if (note.l > 0.25)
                note.l = std::max(note.l * (1 - f * e), 0.25);
        return;
    }
    if (e < 0) {
        const std::vector<double> os = onsets(notes);
        for (Note& note : notes) {
            const double gap = gapAfter(os, note.s, span);
            // Moves l towards 95% of the gap by 0.8|e| of the way and never shortens it: l = 1
            // with a gap of 4 at e = -1 gives 3.24.
            note.l = note.l + (std::max(0.95 * gap, note.l) - note.l) * (-e) * 0.8;
        }
    }
}

void shapeVelocities(std::vector<Note>& notes, double e, bool pad)
{
    double sum = 0;
    for (const Note& note : notes)
        sum += note.v;
    const double mean = sum / static_cast<double>(notes.size());
    const double z = pad ? 0.3 : 0.6;
    const double w = pad ? 0 : std::max(e, 0.0) * 0.12;
    for (Note& note : notes) {
        const double accent = isBeat(note.s) ? 1.0 : -0.5;
        // Off-beat v = 0.4 with mean 0.5 at e = 1 gives (-0.06 + 0.5 - 0.16) × 1.35 = 0.378.
        const double v = (accent * w + mean + (note.v - mean) * (1 + z * e)) * (1 + 0.35 * e);
        note.v = std::clamp(v, 0.08, 1.0);
    }
}

} // namespace

double roundHalfAway(double x)
{
    // std::round already rounds halves away from zero.
    return std::round(x);
}

double spanOf(double span)
{
    return span > 0 && std::isfinite(span) ? span : 16;
}

std::vector<double> onsets(const std::vector<Note>& notes)
{
    std::vector<double> out;
    for (const Note& note : notes) {
        const bool known = std::any_of(out.begin(), out.end(), [&](double o) { return atOnset(note.s, o); });
        if (!known)
            out.push_back(note.s);
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool atOnset(double s, double onset)
{
    return std::fabs(s - onset) < kOnsetTol;
}

bool onGrid(double o)
{
    return std::fabs(o - roundHalfAway(o)) < 0.01;
}

double gapAfter(const std::vector<double>& sortedOnsets, double s, double span)
{
    for (double o : sortedOnsets)
        if (o > s + kOnsetTol)
            return o - s;
    // When no later onset exists, the gap wraps: onsets 0, 4, 8 and 12 with s = 12 and span 16
    // give 4.
    return sortedOnsets.front() + spanOf(span) - s;
}

std::vector<Note> apply(std::vector<Note> notes, double amount, const std::string& role, double span,
                        double seed)
{
    // A NaN amount has no direction; it leaves the list alone like 0 does.
    if (!(std::fabs(amount) >= 1e-9) || notes.empty())
        return notes;

    const double e = std::clamp(amount, -1.0, 1.0);
    const bool pad = role == "PAD";
    const bool bass = role == "BASS";
    const double span16 = spanOf(span);
    const Register reg = registerOf(role);
    const std::vector<double> os = onsets(notes);
    const double n = static_cast<double>(os.size());

    // Only sparse parts, with fewer onsets than half the steps, are split, with odds of up to 0.6
    // at e = 1. Thinning reaches up to 0.5 at e = -1.
    if (e > 0.3 && !pad && n / span16 < 0.5)
        notes = split(notes, os, (e - 0.3) / 0.7 * 0.6, seed);
    else if (e < -0.3 && !pad && os.size() >= 4)
        thin(notes, os, (-0.3 - e) / 0.7 * 0.5, seed);

    moveOctaves(notes, e, bass, reg, seed);
    shapeLengths(notes, e, pad, span16);
    shapeVelocities(notes, e, pad);

    for (Note& note : notes) {
        note.s = round3(note.s);
        note.l = round3(note.l);
        note.v = round3(note.v);
    }
    std::stable_sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) {
        if (a.s != b.s)
            return a.s < b.s;
        return a.p < b.p;
    });
    return notes;
}

double score(const std::vector<Note>& notes, double span)
{
    if (notes.empty())
        return 0;
    const double span16 = spanOf(span);
    const std::vector<double> os = onsets(notes);
    const double count = static_cast<double>(notes.size());
    const double density = std::min(static_cast<double>(os.size()) / span16, 1.0);

    double fillSum = 0, pitchSum = 0, velSum = 0;
    for (const Note& note : notes) {
        // Each note's l over its gap is capped at 1, so legato parts score lower.
        fillSum += std::min(note.l / gapAfter(os, note.s, span16), 1.0);
        pitchSum += note.p;
        velSum += note.v;
    }
    const double meanFill = fillSum / count;
    const double meanPitch = pitchSum / count;
    const double meanVel = velSum / count;
    double var = 0;
    for (const Note& note : notes)
        var += (note.v - meanVel) * (note.v - meanVel);
    const double spread = std::sqrt(var / count);
    // The five weights sum to 1. Mean pitch maps 36..96 onto 0..1, and the velocity spread is
    // multiplied by four, capped at 1.
    const double h = std::clamp((meanPitch - 36) / 60, 0.0, 1.0);
    return 0.35 * meanVel + 0.25 * density + 0.15 * (1 - meanFill) + 0.15 * h
         + 0.1 * std::min(4 * spread, 1.0);
}

} // namespace tv8::seq::energy
