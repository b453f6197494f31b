#pragma once
// A random source that plays back given draws and records every bound asked for,
// so tests can check the number and order of draws as well as the results.
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tv8::test {

struct ScriptedRng {
    std::vector<double> draws;  // returned in order
    std::vector<double> bounds; // bounds seen, one per call

    explicit ScriptedRng(std::vector<double> d) : draws(std::move(d)) {}

    std::function<double(double)> fn() {
        return [this](double bound) {
            bounds.push_back(bound);
            if (bounds.size() > draws.size()) throw std::runtime_error("unexpected draw");
            return draws[bounds.size() - 1];
        };
    }
};

// Fails the test if it is ever called.
inline std::function<double(double)> noDraws() {
    return [](double) -> double { throw std::runtime_error("unexpected draw"); };
}

} // namespace tv8::test
