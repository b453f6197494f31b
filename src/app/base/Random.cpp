// The default random source of the hub and its seeding from the system's random device.
#include "app/base/Random.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <random>

namespace tv8 {

namespace {
std::atomic<long> seedCount{0};
}

std::uint64_t splitmix64(std::uint64_t v) noexcept
{
    std::uint64_t z = v + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

Random::Random(std::uint64_t seed) noexcept
{
    s0 = splitmix64(seed);
    s1 = splitmix64(s0 ^ 0xD1B54A32D192ED03ull);
    // An all-zero state would stay zero for ever.
    if (s0 == 0 && s1 == 0)
        s1 = 1;
}

std::uint64_t Random::nextBits() noexcept
{
    std::uint64_t a = s0;
    const std::uint64_t b = s1;
    s0 = b;
    a ^= a << 23;
    s1 = a ^ b ^ (a >> 17) ^ (b >> 26);
    return s1 + b;
}

double Random::next() noexcept
{
    return static_cast<double>(nextBits() >> 11) * 0x1p-53;
}

std::uint64_t deviceSeed()
{
    seedCount.fetch_add(1, std::memory_order_relaxed);
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    // A device that cannot be opened throws; the hub must still be built, so the
    // seed then falls back to the clock.
    try {
        std::random_device first("/dev/urandom");
        a = first();
        std::random_device second("/dev/urandom");
        b = second();
    } catch (...) {
        const auto t = static_cast<std::uint64_t>(
            std::chrono::steady_clock::now().time_since_epoch().count());
        a = t >> 32;
        b = t;
    }
    return (a << 32) + (b & 0xFFFFFFFFull);
}

long deviceSeedCount() noexcept
{
    return seedCount.load(std::memory_order_relaxed);
}

std::function<double()> defaultRandomSource()
{
    // The state is held by value: a copy of the source (a throw-away hub's) continues on its
    // own and never moves the original on.
    return [rng = Random(deviceSeed())]() mutable { return rng.next(); };
}

} // namespace tv8
