/*
 * Evolves drum kits with deterministic seeded hash draws. step lets each lane of the running kit
 * drift from or back towards the reference kit with per-lane odds. play derives one pattern's kit
 * from the running kit through energy and groove edits, velocity shaping, a phrase-end fill and a
 * phrase-start crash, in that order. Both work on a copy and leave their inputs alone. Reads go
 * through hasHit, so an absent lane counts as empty, and addHit is the only writer that goes
 * through ensureDrumLane; removeHit leaves the old velocity, which a later addHit overwrites.
 */
#include "model/DrumEvolve.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "model/XfHash.h"

namespace tv8::seq::drumevo {
namespace {

using tv8::model::DrumLane;
using tv8::model::ensureDrumLane;

bool hasHit(const Kit& kit, int lane, int j)
{
    const auto& l = kit[static_cast<std::size_t>(lane)];
    return l && l->pattern[static_cast<std::size_t>(j)];
}

// The lane must be present, because it is dereferenced without a check.
double velocityAt(const Kit& kit, int lane, int j)
{
    return kit[static_cast<std::size_t>(lane)]->velocity[static_cast<std::size_t>(j)];
}

void addHit(Kit& kit, int lane, int j, double velocity)
{
    DrumLane& l = ensureDrumLane(kit, lane);
    l.pattern[static_cast<std::size_t>(j)] = true;
    l.velocity[static_cast<std::size_t>(j)] = velocity;
}

// Clears the hit; the velocity stays as it was.
void removeHit(Kit& kit, int lane, int j)
{
    auto& l = kit[static_cast<std::size_t>(lane)];
    if (l)
        l->pattern[static_cast<std::size_t>(j)] = false;
}

bool isQuarter(int j)
{
    return j % 4 == 0;
}

double clampVel(double v)
{
    return std::clamp(v, 0.1, 1.0);
}

// NaN counts as the lower bound.
double clampUnit(double x)
{
    return std::isnan(x) ? -1.0 : std::clamp(x, -1.0, 1.0);
}

struct Weight {
    int lane;
    double add, remove;
    bool oddsAlone;
};

// These are per-lane base odds for one step: add applies to an empty step and remove to a hit one,
// and both are scaled in step. A lane with oddsAlone is never edited on odd steps. CY has no
// entry, so step leaves it as it is.
constexpr Weight kWeights[] = {
    {CH, 0.05, 0.1, false},  {OH, 0.025, 0.25, true}, {RD, 0.02, 0.15, false}, {LT, 0.02, 0.3, false},
    {MT, 0.02, 0.3, false},  {HT, 0.02, 0.3, false},  {RS, 0.03, 0.25, false}, {HC, 0.02, 0.3, false},
    {BD, 0.07, 0.25, false}, {SD, 0.035, 0.35, false},
};

double addedVelocity(int lane, int j)
{
    switch (lane) {
    case BD:
        return 0.85;
    case SD:
        return 0.75;
    case CH:
    case OH:
    case RD:
        // Step 4 gives 0.8, step 6 gives 0.65 and step 7 gives 0.5.
        return isQuarter(j) ? 0.8 : j % 2 == 0 ? 0.65 : 0.5;
    default:
        return 0.6;
    }
}

constexpr double kStepSalt = 53761;

void energyUp(Kit& k, const Kit& current, double e, double seed)
{
    // Energy only grows a hat part when the running kit already has at least three closed hats.
    if (!(e > 0) || hits(current, CH) < 3)
        return;
    // p1 rises from 0 at e = 0.1 to 0.8 at e = 1, so e = 0.55 gives 0.4.
    const double p1 = std::clamp((e - 0.1) / 0.9, 0.0, 1.0) * 0.8;
    for (int j = 1; j < 16; j += 2)
        if (!hasHit(k, CH, j) && xfHash(seed, j, 7, 53771) < p1)
            addHit(k, CH, j, 0.42);
    if (e > 0.35) {
        // Closed hats on 2, 6, 10 and 14 turn open with odds of up to 0.6 at e = 1.
        const double p = (e - 0.35) / 0.65 * 0.6;
        for (int j : {2, 6, 10, 14})
            if (hasHit(k, CH, j) && xfHash(seed, j, 8, 53772) < p) {
                removeHit(k, CH, j);
                addHit(k, OH, j, 0.7);
            }
    }
    if (e > 0.5) {
        // Rim shots fill odd steps the snare leaves free, with odds of up to 0.25 at e = 1.
        const double p = (e - 0.5) / 2;
        for (int j = 1; j < 16; j += 2)
            if (!hasHit(k, RS, j) && !hasHit(k, SD, j) && xfHash(seed, j, 5, 53773) < p)
                addHit(k, RS, j, 0.5);
    }
}

void energyDown(Kit& k, const Kit& current, double e, double seed)
{
    if (!(e < 0))
        return;
    const double mag = std::fabs(e);

    const int c = hits(k, CH);
    // (c + 1) / 2 is half rounded up, so at least max(3, half) hats survive: c = 10 removes up to
    // 5, c = 4 up to 1, and c ≤ 3 none.
    int budget = c - std::max(3, (c + 1) / 2);
    // ranked orders the candidates by hash, not by list order. The list only limits removals to
    // odd steps and 2, 6, 10 and 14, so quarter hats stay.
    for (int s : ranked({1, 3, 5, 7, 9, 11, 13, 15, 2, 6, 10, 14}, seed, 7, 14)) {
        if (budget <= 0)
            break;
        if (hasHit(k, CH, s) && xfHash(seed, s, 7, 53775) < 0.6 * mag) {
            removeHit(k, CH, s);
            --budget;
        }
    }

    if (e < -0.2 && k[OH]) {
        for (int j = 0; j < 16; ++j)
            if (hasHit(k, OH, j)) {
                removeHit(k, OH, j);
                // current holds this OH hit too, because k differs from current only by the
                // closed-hat removals above; energyUp does nothing when e < 0.
                addHit(k, CH, j, clampVel(velocityAt(current, OH, j)));
            }
    }

    // Each RS, HC, LT, MT and HT hit is dropped with odds |e|.
    for (int lane : {RS, HC, LT, MT, HT}) {
        if (!k[static_cast<std::size_t>(lane)])
            continue;
        for (int j = 0; j < 16; ++j)
            if (hasHit(k, lane, j) && xfHash(seed, j, lane, 53776) < mag)
                removeHit(k, lane, j);
    }
}

void kickPickups(Kit& k, double g)
{
    // The caller needs g > 0.4, so m is 0 to 3: g = 0.5 gives 1, g = 0.7 rounds 1.5 to 2, and g =
    // 1 gives 3.
    const double m = std::round((g - 0.4) / 0.6 * 3);
    int added = 0;
    auto tryAdd = [&](int j) {
        if (static_cast<double>(added) >= m || hasHit(k, BD, j))
            return;
        addHit(k, BD, j, 0.8);
        ++added;
    };
    // One pass over the candidates: when every one is refused or already hit
    // there is nothing more to add.
    const bool refused15 = hasHit(k, BD, 0);
    const bool refused7 = hasHit(k, BD, 8);
    if (!refused15)
        tryAdd(15);
    if (!refused7)
        tryAdd(7);
    if (!hasHit(k, BD, 12))
        tryAdd(11);
    if (!hasHit(k, BD, 4))
        tryAdd(3);
    if (refused7)
        tryAdd(6);
    if (refused15)
        tryAdd(14);
}

void grooveUp(Kit& k, double g, double seed)
{
    if (!(g > 0))
        return;
    // Ghost snares need an existing snare. With m = round(6g), g = 0.5 adds up to 3 ghosts on odd
    // steps in hash order, each quiet from 0.2 upwards.
    if (hits(k, SD) >= 1) {
        const double m = std::round(6 * g);
        int added = 0;
        for (int s : ranked({3, 5, 11, 13, 7, 9, 15, 1}, seed, 1, 21)) {
            if (static_cast<double>(added) >= m)
                break;
            if (hasHit(k, SD, s))
                continue;
            addHit(k, SD, s, clampVel(0.2 + 0.12 * xfHash(seed, s, 1, 53782)));
            ++added;
        }
    }
    if (g > 0.4)
        kickPickups(k, g);
    if (g > 0.6) {
        // Hats on 2, 6, 10 and 14 gain up to 0.12 at g = 1, and g = 0.8 adds 0.06.
        const double d = (g - 0.6) * 0.12 / 0.4;
        for (int lane : {CH, OH})
            for (int j : {2, 6, 10, 14})
                if (hasHit(k, lane, j)) {
                    double& v = k[static_cast<std::size_t>(lane)]->velocity[static_cast<std::size_t>(j)];
                    v = clampVel(v + d);
                }
    }
}

void grooveDown(Kit& k, const Kit& reference, double g, double seed)
{
    if (!(g < 0))
        return;
    const double mag = std::fabs(g);
    for (int j = 0; j < 16; ++j) {
        // Only snares below 0.5 can go, and never a quarter snare the reference shares.
        // Off-quarter kicks go with odds 0.8|g|, while quarter kicks stay.
        if (hasHit(k, SD, j) && velocityAt(k, SD, j) < 0.5 && !(isQuarter(j) && hasHit(reference, SD, j))
            && xfHash(seed, j, 1, 53783) < mag)
            removeHit(k, SD, j);
        if (hasHit(k, BD, j) && !isQuarter(j) && xfHash(seed, j, 0, 53784) < 0.8 * mag)
            removeHit(k, BD, j);
    }
}

void shapeVelocities(Kit& k, double e)
{
    if (!(std::fabs(e) > 1e-9))
        return;
    for (int lane = 0; lane < tv8::model::kDrumLaneCount; ++lane) {
        auto& l = k[static_cast<std::size_t>(lane)];
        if (!l)
            continue;
        for (int j = 0; j < 16; ++j) {
            const auto sj = static_cast<std::size_t>(j);
            // Snares below 0.35, such as the ghosts grooveUp adds, keep their quiet velocity.
            if (!l->pattern[sj] || (lane == SD && l->velocity[sj] < 0.35))
                continue;
            const double c = isQuarter(j) ? 0.1 : -0.05;
            // Quarters shift by +0.1e and other steps by -0.05e, then everything scales by 1 +
            // 0.25e: 0.8 on a quarter at e = 0.5 gives 0.85 × 1.125, rounded to 0.956.
            const double v = (l->velocity[sj] + c * e) * (1 + 0.25 * e);
            l->velocity[sj] = clampVel(std::round(v * 1000) / 1000);
        }
    }
}

void fill(Kit& k, const Kit& reference, double e01, double seed, int n, int count)
{
    const long long next = static_cast<long long>(n) + 1; // no overflow at the int limit
    double f = 0;
    // f is 1 on the last pattern or before each multiple of 8 (n = 7, 15), and 0.5 before other
    // multiples of 4 (n = 3, 11).
    if (n == count || next % 8 == 0)
        f = 1;
    else if (next % 4 == 0)
        f = 0.5;
    if (f == 0)
        return;
    // Capped at 0.95: e01 = 1 with f = 1 gives 0.88.
    const double p = std::clamp((0.5 * e01 + 0.3) * f * 1.1, 0.0, 0.95);
    if (!(xfHash(seed, n, 0, 53791) < p))
        return;
    const bool longFill = f == 1 && e01 > 0.5;
    // Strong fills at high energy start at step 10, others at 13. The keys below mix n in, so each
    // pattern's fill differs.
    const int first = longFill ? 10 : 13;
    const double q = 0.4 * e01 + 0.5;
    for (int s = first; s < 16; ++s) {
        // Quarters where the reference has a kick or snare keep that beat.
        if (isQuarter(s) && (hasHit(reference, BD, s) || hasHit(reference, SD, s)))
            continue;
        if (!(xfHash(seed, 31.0 * n + s, 1, 53792) < q))
            continue;
        // Steps up to 12 go to HT, 13 and 14 to MT, and 15 to LT, unless a draw below 0.35 picks
        // SD.
        int lane = s <= 12 ? HT : s <= 14 ? MT : LT;
        if (xfHash(seed, 37.0 * n + s, 2, 53793) < 0.35)
            lane = SD;
        // Velocity climbs through the fill: a long fill goes from about 0.62 at step 10 to 0.95 at
        // 15, a short one from about 0.68 at 13 to 0.95.
        const double x = longFill ? (s - 9) / 6.0 : (s - 12) / 3.0;
        addHit(k, lane, s, clampVel(0.55 + 0.4 * x));
        for (int hat : {CH, OH, RD})
            removeHit(k, hat, s);
    }
}

void crash(Kit& k, double e01, double seed, int n)
{
    // Crashes only come on patterns 4, 8, 12 and so on, and multiples of 8 get twice the odds: e01
    // = 0.5 at n = 8 gives 1.0 × 0.6 = 0.6.
    if (n <= 0 || n % 4 != 0)
        return;
    const double f = n % 8 == 0 ? 0.6 : 0.3;
    const double p = std::clamp((1.2 * e01 + 0.4) * f, 0.0, 0.95);
    if (xfHash(seed, n, 3, 53794) < p)
        addHit(k, CY, 0, 0.9);
}

} // namespace

int hits(const Kit& kit, int lane)
{
    const auto& l = kit[static_cast<std::size_t>(lane)];
    if (!l)
        return 0;
    return static_cast<int>(std::count(l->pattern.begin(), l->pattern.end(), true));
}

int totalHits(const Kit& kit)
{
    int sum = 0;
    for (int lane = 0; lane < tv8::model::kDrumLaneCount; ++lane)
        sum += hits(kit, lane);
    return sum;
}

bool sameKit(const Kit& a, const Kit& b)
{
    for (int lane = 0; lane < tv8::model::kDrumLaneCount; ++lane)
        for (int j = 0; j < 16; ++j) {
            const bool ha = hasHit(a, lane, j);
            if (ha != hasHit(b, lane, j))
                return false;
            if (ha && !(std::fabs(velocityAt(a, lane, j) - velocityAt(b, lane, j)) <= 1e-6))
                return false;
        }
    return true;
}

std::vector<int> ranked(std::vector<int> candidates, double seed, int lane, double salt)
{
    std::vector<std::pair<double, int>> keyed;
    keyed.reserve(candidates.size());
    for (int s : candidates)
        keyed.emplace_back(xfHash(seed, s, lane, 53760 + salt), s);
    std::sort(keyed.begin(), keyed.end());
    for (std::size_t i = 0; i < keyed.size(); ++i)
        candidates[i] = keyed[i].second;
    return candidates;
}

Kit step(const Kit& reference, const Kit& current, double amount, double seed, int n)
{
    // std::fmin prefers 100 over NaN, so a NaN amount gives a = 1, while an amount of 3 gives
    // 0.05.
    const double a = std::fmax(std::fmin(amount, 100.0), 5.0) / 100;
    Kit k = current;
    for (const Weight& w : kWeights) {
        const int g = w.lane;
        const int hR = hits(reference, g);
        // Removal stops once the lane is down to max(2, half the reference hits). hits(k, g) is
        // recounted at each step because k changes as the loop goes.
        const int keep = std::max(2, hR / 2);
        const bool kickOrSnare = g == BD || g == SD;
        for (int j = 0; j < 16; ++j) {
            const bool refHit = hasHit(reference, g, j);
            // Quarter kicks and snares that the reference has are never touched, whether k has
            // them or not.
            if (kickOrSnare && isQuarter(j) && refHit)
                continue;
            if (w.oddsAlone && j % 2 == 1)
                continue;
            const bool hit = hasHit(k, g, j);
            double p;
            if (hit) {
                // Hits outside the reference go 1.6 times faster: BD at a = 1 has odds 0.35 on a
                // reference hit and 0.56 elsewhere.
                p = w.remove * a * 1.4 * (refHit ? 1.0 : 1.6);
                if (hits(k, g) <= keep)
                    p = 0;
            } else {
                // Reference steps refill 1.6 times more readily: BD at a = 1 gives 0.2464 there
                // and 0.154 elsewhere. A lane other than BD and SD that is empty in the reference
                // gets half.
                p = w.add * a * 2.2 * (refHit ? 1.6 : 1.0);
                if (hR == 0 && !kickOrSnare)
                    p /= 2;
            }
            if (xfHash(seed, 17.0 * n + j, g, kStepSalt) < p) {
                if (hit)
                    removeHit(k, g, j);
                else
                    addHit(k, g, j, addedVelocity(g, j));
            }
        }
    }
    return k;
}

Kit play(const Kit& current, const Kit& reference, double energy, double groove, double seed, int n,
         int count)
{
    const double e = clampUnit(energy);
    const double g = clampUnit(groove);
    // Maps e from -1..1 onto 0..1 for the fill and crash odds.
    const double e01 = (1 + e) / 2;
    Kit k = current;
    // Each energy and groove pass checks the sign itself, so only one pass of each pair acts. fill
    // runs after shapeVelocities, so fill velocities are not scaled.
    energyUp(k, current, e, seed);
    energyDown(k, current, e, seed);
    grooveUp(k, g, seed);
    grooveDown(k, reference, g, seed);
    shapeVelocities(k, e);
    fill(k, reference, e01, seed, n, count);
    crash(k, e01, seed, n);
    return k;
}

} // namespace tv8::seq::drumevo
