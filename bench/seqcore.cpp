// Cost of one step-engine tick for one slot over a busy 16-pattern song: every
// direction, note, random, hold and rest steps, own step lengths, lenses with
// seeds and a chain that moves on after each pattern's loops.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "model/Pattern.h"
#include "model/SeqCore.h"

namespace {

tv8::seq::Song busySong() {
    tv8::seq::Song song = tv8::model::freshSet();
    for (int k = 0; k < 16; ++k) {
        tv8::model::Pattern& p = *song[static_cast<std::size_t>(k)];
        p.direction = k % 7;
        p.start = 1 + (k * 5) % 16;
        p.length = 4 + (k * 3) % 13;
        p.loop = k % 3;
        p.next = 1 + (k + 1) % 16;
        p.part.gateLength = 3 + k % 10;
        p.part.scale = k % 7;
        for (std::size_t i = 0; i < 16; ++i) {
            const int v = static_cast<int>((i * 7 + static_cast<std::size_t>(k) * 3) % 20);
            p.part.steps[i] = v < 12 ? v * 4 : v < 15 ? 253 : v < 17 ? 254 : 255;
            p.part.accents[i] = i % 4 == 0;
            p.part.velocities[i] = 0.5 + 0.03 * static_cast<double>(i);
            p.stepLength[i] = (i + static_cast<std::size_t>(k)) % 5 == 0 ? 3 : 0;
        }
        if (k % 2 == 0) {
            p.xf.emplace();
            p.xf->seed = 1000 + k;
        }
    }
    return song;
}

// The runtime's kind of source: floor of a uniform draw times the bound.
struct Uniform {
    std::uint64_t s = 0x9E3779B97F4A7C15ull;
    double operator()(double n) {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return std::floor(static_cast<double>(s >> 11) * 0x1.0p-53 * n);
    }
};

void tick(benchmark::State& state) {
    const double clockDiv = static_cast<double>(state.range(0));
    tv8::seq::Song song = busySong();
    Uniform u;
    const tv8::seq::Rng rng = [&u](double n) { return u(n); };
    tv8::seq::EngineState s = tv8::seq::seqInitialState(song, 1, true);
    std::int64_t events = 0;
    for (auto _ : state) {
        tv8::seq::TickResult r = tv8::seq::processTick(song, clockDiv, s, rng);
        events += static_cast<std::int64_t>(r.events.size());
        s = r.state;
        benchmark::DoNotOptimize(s);
    }
    state.counters["events/tick"] =
        benchmark::Counter(static_cast<double>(events) / static_cast<double>(state.iterations()));
}

} // namespace

// Argument: ticks per step (6 is the default sixteenth; 1 advances on every tick).
BENCHMARK(tick)->Arg(6)->Arg(1);
