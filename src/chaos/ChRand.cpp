/*
 * Makes a seeded 32-bit generator whose draws all advance one shared state, and turns three
 * numbers into such a seed through the hash.
 */
#include "chaos/ChRand.h"

#include <cmath>
#include <cstdint>
#include <memory>

#include "model/ScriptNumber.h"
#include "model/XfHash.h"

namespace tv8::chaos {

std::function<double()> chRand(double seed)
{
    std::uint32_t s = model::toUint32(seed);
    if (s == 0)
        s = 0x9E3779B9u;
    auto state = std::make_shared<std::uint32_t>(s);
    return [state]() {
        std::uint32_t t = (*state += 0x6D2B79F5u);
        t = (t ^ (t >> 15)) * (t | 1u);
        t ^= t + (t ^ (t >> 7)) * (t | 61u);
        // Dividing by 2^32 keeps the draw in [0, 1): the largest, 4294967295, gives just under 1.
        return static_cast<double>(t ^ (t >> 14)) / 4294967296.0;
    };
}

double chSeedOf(double a, double b, double c)
{
    const double f = seq::xfHash(a, b, c, 805381);
    return static_cast<double>(model::toUint32(std::floor(f * 4294967296.0)));
}

} // namespace tv8::chaos
