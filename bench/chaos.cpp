// The variation engine's base: draws, key finding and note analysis.
#include <benchmark/benchmark.h>

#include <vector>

#include "chaos/Analysis.h"
#include "chaos/ChRand.h"
#include "chaos/Harmonise.h"
#include "chaos/Identity.h"
#include "chaos/Key.h"
#include "chaos/Live.h"
#include "chaos/Recipe.h"

namespace {

// Each call starts a fresh generator from seed 7; starts are truncated to multiples of 0.25 and
// pitches are 48 plus a whole number.
std::vector<tv8::chaos::ChNote> notes(int count)
{
    auto r = tv8::chaos::chRand(7);
    std::vector<tv8::chaos::ChNote> out;
    for (int i = 0; i < count; ++i)
        out.push_back({static_cast<double>(static_cast<int>(r() * 64)) / 4, 0.5 + r(), 48.0 + static_cast<int>(r() * 24), 0.8});
    return out;
}

void draw(benchmark::State& state)
{
    // One generator lives across all iterations, so each iteration times a single draw from a
    // running sequence.
    auto r = tv8::chaos::chRand(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(r());
}
BENCHMARK(draw);

void key(benchmark::State& state)
{
    // The argument, 16 or 64, is the note count.
    const auto n = notes(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(tv8::chaos::chKey(n));
}
BENCHMARK(key)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

void analyze(benchmark::State& state)
{
    const auto n = notes(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(tv8::chaos::chAnalyze(n, 16));
}
BENCHMARK(analyze)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

// The worst case: contour mode, every note moved, 48 tones of other slots sounding.
void harmonise(benchmark::State& state)
{
    const auto src = notes(64);
    // Every pitch is raised by one, so each note of `moved` differs from its source note.
    auto moved = src;
    for (auto& n : moved)
        n.p += 1;
    tv8::chaos::Context ctx;
    ctx.role = "CHORDS";
    // The sounding tones come from 48 more generated notes, each pitched a fifth (7 semitones)
    // above.
    for (const auto& n : notes(48))
        ctx.tones.push_back({n.s, 4, n.p + 7, 1.5, false});
    // The key's pitch classes are the major scale on 0.
    ctx.keyPcs = {0, 2, 4, 5, 7, 9, 11};
    tv8::chaos::Key key;
    key.pcs = ctx.keyPcs;
    tv8::chaos::Keep keep;
    keep.contour = true;
    for (auto _ : state) {
        tv8::chaos::HarmReport r;
        // The vector of 64 trues holds one flag per note of `moved`.
        benchmark::DoNotOptimize(tv8::chaos::chHarmonise(moved, src, 16, ctx, key, keep, std::vector<bool>(64, true), {}, &r, &src));
    }
}
BENCHMARK(harmonise)->Unit(benchmark::kMicrosecond);

void identity(benchmark::State& state)
{
    const auto a = tv8::chaos::chAnalyze(notes(64), 16);
    auto other = notes(64);
    // Shifting every start by 0.05 makes `b` close to `a` but not equal.
    for (auto& n : other)
        n.s += 0.05;
    const auto b = tv8::chaos::chAnalyze(other, 16);
    for (auto _ : state)
        benchmark::DoNotOptimize(tv8::chaos::chIdentity(a, b, ""));
}
BENCHMARK(identity)->Unit(benchmark::kMicrosecond);

// TWIST IT as it runs under the hub lock: every group on "auto", 48 tones of other slots.
void live(benchmark::State& state)
{
    const auto n = notes(static_cast<int>(state.range(0)));
    tv8::chaos::Options o;
    o.groups = {true, true, true};
    o.amount = 0.6;
    o.role = "LEAD";
    tv8::chaos::Context ctx;
    ctx.role = "LEAD";
    for (const auto& t : notes(48))
        ctx.tones.push_back({t.s, 2, t.p - 12, 1.5, false});
    ctx.keyPcs = {0, 2, 4, 5, 7, 9, 11};
    ctx.kicks = {0, 4, 8, 12};
    o.context = ctx;
    for (auto _ : state) {
        // Bumping the seed gives each iteration different draws, rather than timing one repeated
        // outcome.
        o.seed += 1;
        benchmark::DoNotOptimize(tv8::chaos::chaosLive(n, 16, o));
    }
}
BENCHMARK(live)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

// The Markov recipe rebuilds its model on every call: 16 song lines of 63 intervals.
void markov(benchmark::State& state)
{
    auto r = tv8::chaos::chRand(11);
    // The corpus has 16 lines, each filled with 63 whole-number intervals.
    tv8::chaos::Corpus corpus(16);
    for (auto& line : corpus)
        for (int i = 0; i < 63; ++i)
            line.push_back(static_cast<int>(r() * 15) - 7);
    const auto a = tv8::chaos::chAnalyze(notes(16), 16);
    const auto& recipe = tv8::chaos::melodyRecipes()[3].second;
    const auto vocab = tv8::chaos::chVocab(a, 0.8, {});
    for (auto _ : state) {
        // The generator is reseeded inside the loop, so every timed call sees the same draws.
        tv8::chaos::Rng rng = tv8::chaos::chRand(3);
        benchmark::DoNotOptimize(recipe(a, rng, 0.8, vocab, corpus, {}));
    }
}
BENCHMARK(markov)->Unit(benchmark::kMicrosecond);

} // namespace
