#include "synths/brown/BrownCurve.h"

#include "audio/GlibcMath.h"

#include <cmath>

namespace brown {

double Curve::operator()(double x) const {
    if (count <= 0) return 0.0;
    if (x <= xs[0] || count == 1) return ys[0];
    if (x >= xs[count - 1]) return ys[count - 1];
    // First point whose x is greater than x; kept inside 1..count-1 so that a
    // NaN input cannot run off the table.
    int lo = 1, hi = count - 1;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (xs[mid] > x) hi = mid;
        else lo = mid + 1;
    }
    const int i1 = lo, i0 = lo - 1;
    const double t = (x - xs[i0]) / (xs[i1] - xs[i0]);
    const double y0 = ys[i0], y1 = ys[i1];
    if (logarithmic && y0 > 0.0 && y1 > 0.0) {
        const double l0 = tv8::glibc_log(y0);
        return tv8::glibc_exp(l0 + t * (tv8::glibc_log(y1) - l0));
    }
    return y0 + t * (y1 - y0);
}

} // namespace brown
