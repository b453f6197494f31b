#pragma once
// Random ideas for the generator's sweeps: notes with ordinary values mixed with NaN,
// the infinities, ±1e300 and negative values, and random drum hits. Seeded, so a failing
// idea can be rebuilt from its number.
#include <cmath>
#include <cstdint>
#include <limits>

#include "app/genmath/GenIdea.h"

namespace tv8test {

class SweepRng {
public:
    explicit SweepRng(std::uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
    std::uint64_t next()
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }

private:
    std::uint64_t s;
};

// An ordinary value in lo..hi most of the time, else one of the bad values.
inline double sweepValue(SweepRng& r, double lo, double hi, bool bad)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double odd[] = {std::nan(""), inf, -inf, 1e300, -1e300, -3.5, -0.0, 1e-300};
    if (bad && r.below(8) == 0)
        return odd[r.below(8)];
    return lo + (hi - lo) * r.unit();
}

// A Proj as the read would give it, with roles, notes, drums and lengths made up.
inline tv8::app::gen::Proj sweepIdea(std::uint64_t seed, bool bad)
{
    using namespace tv8::app::gen;
    SweepRng r(seed);
    Proj p;
    const char* roles[] = {"bass", "chords", "melody", "pad", ""};
    std::array<double, 16> lengths;
    for (auto& l : lengths)
        l = r.below(3) == 0 ? sweepValue(r, -2, 24, bad) : 16;
    const int bars = 1 + r.below(16);
    for (int k = 0; k < 4; ++k) {
        GSlot& s = p.slots[static_cast<std::size_t>(k)];
        s.index = k;
        s.role = r.below(4) == 0 ? roles[r.below(5)] : roles[k == 2 ? 2 : k == 3 ? 3 : k];
        if (r.below(5) == 0)
            continue; // an empty slot
        for (int b = 0; b < bars; ++b) {
            const int n = r.below(7);
            for (int i = 0; i < n; ++i)
                s.notes[static_cast<std::size_t>(b)].push_back(
                    {sweepValue(r, 0, 16, bad), sweepValue(r, 0.1, 8, bad), sweepValue(r, 24, 96, bad),
                     sweepValue(r, 0, 1, bad)});
        }
    }
    if (r.below(3) != 0)
        for (int b = 0; b < bars; ++b)
            for (auto& lane : p.drums[static_cast<std::size_t>(b)])
                for (std::size_t st = 0; st < 16; ++st)
                    if (r.below(6) == 0) {
                        lane.on[st] = true;
                        lane.vel[st] = sweepValue(r, 0, 1, bad);
                    }
    genSummarise(p, lengths);
    return p;
}

} // namespace tv8test
