/*
 * Turns four doubles into a number in [0, 1): each argument becomes a 32-bit integer plus a fixed
 * offset, the first seeds a multiply-xorshift mixer, the other three are folded in one at a time,
 * and the final 32 bits are divided by 2^32.
 */
#include "model/XfHash.h"

#include "model/ScriptNumber.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace tv8::seq {
namespace {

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
    const std::uint32_t ka = tv8::model::toUint32(a) + kGolden;
    const std::uint32_t kb = tv8::model::toUint32(b) + kGolden;
    const std::uint32_t kc = tv8::model::toUint32(c) + kGolden;
    const std::uint32_t kd = tv8::model::toUint32(d) + kGolden;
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
