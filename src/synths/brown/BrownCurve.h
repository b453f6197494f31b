#pragma once

#include <cstddef>

namespace brown {

// A measured mapping: ascending x points with y values, read by bisection and
// interpolated linearly or geometrically, clamped to the end values outside.
// The points live in static arrays, so a curve is a cheap view that never allocates.
struct Curve {
    const double* xs = nullptr;
    const double* ys = nullptr;
    int count = 0;
    bool logarithmic = false;

    double operator()(double x) const;
};

template <std::size_t N>
constexpr Curve makeCurve(const double (&xs)[N], const double (&ys)[N], bool logarithmic) {
    return Curve{xs, ys, static_cast<int>(N), logarithmic};
}

} // namespace brown
