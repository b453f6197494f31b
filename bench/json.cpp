// Parse and stringify speed on a ~1 MB document shaped like a project file: nested objects
// and arrays of notes with numbers and strings.
#include "model/Json.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

using tv8::json::Kind;
using tv8::json::Value;
using tv8::json::boolValue;
using tv8::json::numberValue;
using tv8::json::stringValue;

// Patterns are appended until the patterns array, stringified with indent 1, reaches targetBytes.
// The whole array is stringified again on every pass, so the build grows quadratically with the
// pattern count, but it runs only once.
Value projectLike(std::size_t targetBytes)
{
    std::uint32_t seed = 12345;
    // A linear congruential step with a fixed seed, so every run builds the same document. The
    // shift drops the low bits, which cycle quickly in such a generator, and leaves a value below
    // 2^24.
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    Value project;
    project.set("name", stringValue("Bench project"));
    project.set("tempo", numberValue(123.5));
    project.set("swing", numberValue(0.0625));
    Value patterns;
    patterns.kind = Kind::Array;
    for (int p = 0; tv8::json::stringify(patterns, 1).size() < targetBytes; ++p) {
        Value pattern;
        pattern.set("id", stringValue("pattern-" + std::to_string(p)));
        pattern.set("start", numberValue(1));
        pattern.set("length", numberValue(16));
        pattern.set("dir", numberValue(p % 7));
        Value notes;
        notes.kind = Kind::Array;
        for (int n = 0; n < 64; ++n) {
            Value note;
            note.set("step", numberValue(n % 16 + 1));
            note.set("pitch", numberValue(36 + next() % 48));
            note.set("vel", numberValue((next() % 1000) / 1000.0));
            note.set("len", numberValue(0.25 * (1 + next() % 8)));
            note.set("prob", numberValue(next() % 101));
            // Every fourth tag carries escaped quotes, so parse and stringify also go through
            // string escapes.
            note.set("tag", stringValue(n % 4 == 0 ? "accent \"hi\"" : "n"));
            notes.arr.push_back(std::move(note));
        }
        pattern.set("notes", std::move(notes));
        Value xf;
        xf.set("density", numberValue(100));
        // next() is below 2^24 = 16777216, so the seed lands in [0, 1).
        xf.set("seed", numberValue(next() / 16777216.0));
        pattern.set("xf", std::move(xf));
        patterns.arr.push_back(std::move(pattern));
    }
    project.set("patterns", std::move(patterns));
    return project;
}

const Value& document()
{
    // Built on the first call and shared by both benchmarks; BM_Parse calls it before its timed
    // loop.
    static const Value doc = projectLike(1 << 20);
    return doc;
}

void BM_Parse(benchmark::State& state)
{
    // The argument is the indent: 0 parses compact text and 1 parses indented text. The text is
    // made outside the loop so only parsing is timed.
    const std::string text = tv8::json::stringify(document(), static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Value v;
        bool ok = tv8::json::parse(text, v, nullptr);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_Parse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Stringify(benchmark::State& state)
{
    const int indent = static_cast<int>(state.range(0));
    std::size_t size = 0;
    for (auto _ : state) {
        std::string text = tv8::json::stringify(document(), indent);
        // Every iteration gives the same size, so the last one stands for all in the throughput
        // figure.
        size = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_Stringify)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
