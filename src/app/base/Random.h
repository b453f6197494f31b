#pragma once
// The hub's default random source: xorshift128+ seeded through splitmix64. Only new
// seeds, analog drum noise and new lane hues come from it; every pattern tool draws
// from its own stored seed, so results never depend on this stream's history.
#include <cstdint>
#include <functional>

namespace tv8 {

// One SplitMix64 output for the state v (the state is advanced by the golden gamma first).
std::uint64_t splitmix64(std::uint64_t v) noexcept;

class Random {
public:
    explicit Random(std::uint64_t seed) noexcept;
    // The next value in [0, 1): the top 53 bits of the xorshift128+ sum.
    double next() noexcept;
    // The 64-bit sum whose top 53 bits next() returns; advances the state the same way.
    std::uint64_t nextBits() noexcept;

    std::uint64_t s0 = 0;
    std::uint64_t s1 = 0;
};

// A seed from the system's random device: two 32-bit draws a and b from two devices on
// /dev/urandom, giving a * 2^32 + b. Every call counts, so tests can prove that a hub
// given its own source never opens the device.
std::uint64_t deviceSeed();
long deviceSeedCount() noexcept;

// The hub's default source: a Random seeded by deviceSeed(), as a callable.
std::function<double()> defaultRandomSource();

} // namespace tv8
