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

} // namespace tv8::vec
