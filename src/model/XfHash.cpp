#include "model/XfHash.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace tv8::seq {
namespace {

// ECMAScript ToInt32 reduced to its unsigned bit pattern; the range is checked
// on the double, so huge or non-finite inputs never reach an integer cast.
std::uint32_t toUint32Bits(double x)
{
    if (!std::isfinite(x))
        return 0;
    constexpr double kTwo32 = 4294967296.0;
    double t = std::fmod(std::trunc(x), kTwo32); // exact, |t| < 2^32
    if (t < 0)
        t += kTwo32;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(t));
}

std::uint32_t mix(std::uint32_t h)
{
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    return h;
}

std::uint32_t hash32(double a, double b, double c, double d)
{
    constexpr std::uint32_t kGolden = 0x9E3779B9u;
    const std::uint32_t ka = toUint32Bits(a) + kGolden;
    const std::uint32_t kb = toUint32Bits(b) + kGolden;
    const std::uint32_t kc = toUint32Bits(c) + kGolden;
    const std::uint32_t kd = toUint32Bits(d) + kGolden;
    std::uint32_t h = mix(ka ^ 0x811C9DC5u);
    for (std::uint32_t k : {kb, kc, kd})
        h = mix(h ^ (h >> 16) ^ k);
    return h ^ (h >> 16);
}

} // namespace

double xfHash(double a, double b, double c, double d)
{
    return static_cast<double>(hash32(a, b, c, d)) / 4294967296.0;
}

} // namespace tv8::seq
