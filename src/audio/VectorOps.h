#pragma once
// The small vector layer of the audio side. Each routine computes element by
// element in the order written, so results do not depend on how the compiler
// vectorises the loops (the build never contracts into FMA). Every node that
// needs a vector primitive takes it from here.
#include <cstring>

namespace tv8::vec {

// out[i] = a[i] + b[i]
inline void vadd(const float* a, const float* b, float* out, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = a[i] + b[i];
}

// out[i] = a[i] * s
inline void vsmul(const float* a, float s, float* out, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = a[i] * s;
}

// out[i] = a[i] * s + b[i] (one rounding after the product, one after the sum)
inline void vsma(const float* a, float s, const float* b, float* out, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = a[i] * s + b[i];
}

// out[i] = a[i] * b[i]
inline void vmul(const float* a, const float* b, float* out, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = a[i] * b[i];
}

// out[i] = 0
inline void vclr(float* out, int n)
{
    if (n > 0)
        std::memset(out, 0, sizeof(float) * static_cast<unsigned>(n));
}

// out[i] = v
inline void vfill(float v, float* out, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = v;
}

// out[i] = a[i]; the ranges may not overlap.
inline void vcopy(const float* a, float* out, int n)
{
    if (n > 0 && a != out)
        std::memcpy(out, a, sizeof(float) * static_cast<unsigned>(n));
}

// Two-pole two-zero difference equation in double precision over n frames:
// y[i] = b0 x[i] + b1 x[i-1] + b2 x[i-2] - a1 y[i-1] - a2 y[i-2] for i = 2 .. n+1,
// summed left to right. x and y each hold two history values in front of the
// n frames; coefficients are {b0, b1, b2, a1, a2}.
inline void deq22D(const double* x, const double* coefficients, double* y, int n)
{
    const double b0 = coefficients[0];
    const double b1 = coefficients[1];
    const double b2 = coefficients[2];
    const double a1 = coefficients[3];
    const double a2 = coefficients[4];
    double x2 = x[0];
    double x1 = x[1];
    double y2 = y[0];
    double y1 = y[1];
    for (int i = 2; i < n + 2; ++i) {
        const double x0 = x[i];
        const double y0 = b0 * x0 + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        y[i] = y0;
        x2 = x1;
        x1 = x0;
        y2 = y1;
        y1 = y0;
    }
}

} // namespace tv8::vec
