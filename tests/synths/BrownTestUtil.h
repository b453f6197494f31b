#pragma once

// Helpers shared by the "brown" engine tests: offline rendering and a
// fundamental-frequency estimate taken from the samples.

#include <cmath>
#include <vector>

namespace browntest {

template <typename Render>
std::vector<float> renderFrames(Render&& render, int frames, int block = 128) {
    std::vector<float> out(static_cast<std::size_t>(frames));
    std::vector<float> right(static_cast<std::size_t>(block));
    for (int done = 0; done < frames; done += block) {
        const int n = std::min(block, frames - done);
        render(out.data() + done, right.data(), n);
    }
    return out;
}

// Frequency from rising zero crossings (linearly interpolated) after `skip`
// samples, with a small hysteresis so that noise near zero cannot double-count.
inline double fundamentalHz(const std::vector<float>& x, double sampleRate, std::size_t skip) {
    double peak = 0;
    for (std::size_t i = skip; i < x.size(); ++i) peak = std::max(peak, std::fabs(double(x[i])));
    const double arm = -0.1 * peak;
    bool armed = false;
    double first = -1, last = -1;
    int cycles = -1;
    for (std::size_t i = skip + 1; i < x.size(); ++i) {
        const double a = x[i - 1], b = x[i];
        if (a < arm) armed = true;
        if (armed && a < 0 && b >= 0) {
            const double t = double(i - 1) + a / (a - b);
            if (first < 0) first = t;
            last = t;
            ++cycles;
            armed = false;
        }
    }
    if (cycles <= 0) return 0;
    return cycles * sampleRate / (last - first);
}

inline double cents(double f, double ref) { return 1200.0 * std::log2(f / ref); }

} // namespace browntest
