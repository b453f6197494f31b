// Cost of the lens questions the step player asks on every step of every slot:
// the play list on a DIV cache hit and on a miss, the DENSITY choice and one
// PROB decision, for patterns of 16 and 64 notes.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

#include "model/LensPlay.h"
#include "model/Pattern.h"

namespace {

// Notes spread over the 16 steps with a few shared onsets, DIV 2 with two step
// velocities, DENSITY 60 and PROB 50.
tv8::model::Pattern busyPattern(int count)
{
    tv8::model::Pattern p;
    p.part.usesNotes = true;
    for (int i = 0; i < count; ++i) {
        auto n = std::make_shared<tv8::model::Note>();
        n->s = (i * 5) % 16 + (i % 7 == 0 ? 0.5 : 0);
        n->l = 1 + i % 3;
        n->p = 48 + (i * 7) % 24;
        n->v = 0.5 + 0.01 * i;
        p.part.notes.push_back(std::move(n));
    }
    auto& lens = p.xf.emplace();
    lens.div = 2;
    lens.divVel = {{3, 0.5}, {11, 0.75}};
    lens.density = 60;
    lens.prob = 50;
    lens.seed = 17;
    return p;
}

void playNotesHit(benchmark::State& state)
{
    const tv8::model::Pattern p = busyPattern(static_cast<int>(state.range(0)));
    tv8::seq::xfPlayNotes(p);
    for (auto _ : state)
        benchmark::DoNotOptimize(tv8::seq::xfPlayNotes(p).data());
}

void playNotesMiss(benchmark::State& state)
{
    tv8::model::Pattern p = busyPattern(static_cast<int>(state.range(0)));
    double v = 0.5;
    for (auto _ : state) {
        v = v == 0.5 ? 0.25 : 0.5; // a changed velocity: the cache no longer matches
        p.part.notes[0]->v = v;
        benchmark::DoNotOptimize(tv8::seq::xfPlayNotes(p).data());
    }
}

void densityKeep(benchmark::State& state)
{
    const tv8::model::Pattern p = busyPattern(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto kept = tv8::seq::xfDensityKeep(p);
        benchmark::DoNotOptimize(kept);
    }
}

void probHit(benchmark::State& state)
{
    const tv8::model::Pattern p = busyPattern(static_cast<int>(state.range(0)));
    const auto& notes = tv8::seq::xfPlayNotes(p);
    std::optional<tv8::seq::ProbCount> counters;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tv8::seq::xfProbHit(counters, p, notes[i]));
        i = i + 1 == notes.size() ? 0 : i + 1;
    }
}

} // namespace

// Argument: notes in the pattern.
BENCHMARK(playNotesHit)->Arg(16)->Arg(64);
BENCHMARK(playNotesMiss)->Arg(16)->Arg(64);
BENCHMARK(densityKeep)->Arg(16)->Arg(64);
BENCHMARK(probHit)->Arg(16)->Arg(64);
