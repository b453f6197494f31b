#pragma once
// Shared helpers of the variation engine tests: a generator that counts its draws and
// plays back given values, and short ways to build lines and analyses.
#include <cstddef>
#include <functional>
#include <vector>

#include "chaos/Analysis.h"

namespace tv8test {

// Returns the given values in turn (the last one again when they run out) and counts draws.
struct CountingRng {
    std::vector<double> values;
    std::size_t draws = 0;

    explicit CountingRng(std::vector<double> v = {0.5}) : values(std::move(v)) {}

    std::function<double()> fn()
    {
        return [this] {
            const double v = values[draws < values.size() ? draws : values.size() - 1];
            ++draws;
            return v;
        };
    }
};

// One note per pitch on the given onsets (step i when onsets is empty), length 1.
inline std::vector<tv8::chaos::ChNote> lineNotes(const std::vector<double>& pitches, std::vector<double> onsets = {})
{
    std::vector<tv8::chaos::ChNote> out;
    for (std::size_t i = 0; i < pitches.size(); ++i)
        out.push_back({onsets.empty() ? static_cast<double>(i) : onsets[i], 1, pitches[i], 0.8});
    return out;
}

inline tv8::chaos::Analysis lineAnalysis(const std::vector<double>& pitches, std::vector<double> onsets = {},
                                         double len = 16)
{
    return tv8::chaos::chAnalyze(lineNotes(pitches, std::move(onsets)), len);
}

} // namespace tv8test
