/*
 * C++ port of fdlibm 5.3 (the routines listed in audio/Fdlibm.h), with the
 * later FreeBSD msun revisions of cbrt and log2, and the changes listed in
 * the header. Algorithms, constants and order of operations are fdlibm's.
 *
 * ====================================================
 * Copyright (C) 1993 by Sun Microsystems, Inc. All rights reserved.
 * Copyright (C) 2004 by Sun Microsystems, Inc. All rights reserved.
 *
 * Developed at SunSoft, a Sun Microsystems, Inc. business.
 * Permission to use, copy, modify, and distribute this
 * software is freely granted, provided that this notice
 * is preserved.
 * ====================================================
 */

#include "audio/Fdlibm.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace tv8 {
namespace {

using std::int32_t;
using std::uint32_t;
using std::uint64_t;

// ---- word access (fdlibm's __HI / __LO) ----

inline int32_t HI(double x) { return static_cast<int32_t>(std::bit_cast<uint64_t>(x) >> 32); }
inline uint32_t LO(double x) { return static_cast<uint32_t>(std::bit_cast<uint64_t>(x)); }
inline double fromWords(int32_t hi, uint32_t lo)
{
    return std::bit_cast<double>((static_cast<uint64_t>(static_cast<uint32_t>(hi)) << 32) | lo);
}
inline double withHi(double x, int32_t hi) { return fromWords(hi, LO(x)); }
inline double withLo(double x, uint32_t lo) { return fromWords(HI(x), lo); }

// Fixed NaNs of the domain errors.
inline double nanDomain() { return std::bit_cast<double>(uint64_t{0x7FF4000000000000ULL}); }
inline double nanQuiet() { return std::bit_cast<double>(uint64_t{0x7FF8000000000000ULL}); }
constexpr double negInf = -std::numeric_limits<double>::infinity();

// Overflow and underflow are produced at run time, as fdlibm does (raising the
// flags), not folded into constants by the compiler.
inline double hugeVal() { volatile double h = 1.0e300; return h; }
inline double tinyVal() { volatile double t = 1.0e-300; return t; }
inline double twom1000Val() { volatile double t = 9.33263618503218878990e-302; return t; } /* 2**-1000 */

constexpr double one = 1.0;
constexpr double zero = 0.0;
constexpr double huge = 1.0e300;

// ---- k_sin / k_cos ----

constexpr double
    S1 = -1.66666666666666324348e-01, /* 0xBFC55555, 0x55555549 */
    S2 = 8.33333333332248946124e-03,  /* 0x3F811111, 0x1110F8A6 */
    S3 = -1.98412698298579493134e-04, /* 0xBF2A01A0, 0x19C161D5 */
    S4 = 2.75573137070700676789e-06,  /* 0x3EC71DE3, 0x57B1FE7D */
    S5 = -2.50507602534068634195e-08, /* 0xBE5AE5E6, 0x8A2B9CEB */
    S6 = 1.58969099521155010221e-10;  /* 0x3DE5D93A, 0x5ACFD57C */

double kernelSin(double x, double y, int iy)
{
    double z, r, v;
    int32_t ix = HI(x) & 0x7fffffff;
    if (ix < 0x3e400000) {        /* |x| < 2**-27 */
        if (static_cast<int>(x) == 0)
            return x; /* generate inexact */
    }
    z = x * x;
    v = z * x;
    r = S2 + z * (S3 + z * (S4 + z * (S5 + z * S6)));
    if (iy == 0)
        return x + v * (S1 + z * r);
    else
        return x - ((z * (0.5 * y - v * r) - y) - v * S1);
}

constexpr double
    C1 = 4.16666666666666019037e-02,  /* 0x3FA55555, 0x5555554C */
    C2 = -1.38888888888741095749e-03, /* 0xBF56C16C, 0x16C15177 */
    C3 = 2.48015872894767294178e-05,  /* 0x3EFA01A0, 0x19CB1590 */
    C4 = -2.75573143513906633035e-07, /* 0xBE927E4F, 0x809C52AD */
    C5 = 2.08757232129817482790e-09,  /* 0x3E21EE9E, 0xBDB4B1C4 */
    C6 = -1.13596475577881948265e-11; /* 0xBDA8FAE9, 0xBE8838D4 */

double kernelCos(double x, double y)
{
    double a, hz, z, r, qx;
    int32_t ix = HI(x) & 0x7fffffff;
    if (ix < 0x3e400000) {        /* if x < 2**27 */
        if (static_cast<int>(x) == 0)
            return one; /* generate inexact */
    }
    z = x * x;
    r = z * (C1 + z * (C2 + z * (C3 + z * (C4 + z * (C5 + z * C6)))));
    if (ix < 0x3FD33333) /* if |x| < 0.3 */
        return one - (0.5 * z - (z * r - x * y));
    if (ix > 0x3fe90000) /* x > 0.78125 */
        qx = 0.28125;
    else
        qx = fromWords(ix - 0x00200000, 0); /* x/4 */
    hz = 0.5 * z - qx;
    a = one - qx;
    return a - (hz - (z * r - x * y));
}

// ---- k_tan (the 2004 revision) ----

constexpr double
    pio4 = 7.85398163397448278999e-01,   /* 0x3FE921FB, 0x54442D18 */
    pio4lo = 3.06161699786838301793e-17; /* 0x3C81A626, 0x33145C07 */
constexpr double T[] = {
    3.33333333333334091986e-01,  /* 0x3FD55555, 0x55555563 */
    1.33333333333201242699e-01,  /* 0x3FC11111, 0x1110FE7A */
    5.39682539762260521377e-02,  /* 0x3FABA1BA, 0x1BB341FE */
    2.18694882948595424599e-02,  /* 0x3F9664F4, 0x8406D637 */
    8.86323982359930005737e-03,  /* 0x3F8226E3, 0xE96E8493 */
    3.59207910759131235356e-03,  /* 0x3F6D6D22, 0xC9560328 */
    1.45620945432529025516e-03,  /* 0x3F57DBC8, 0xFEE08315 */
    5.88041240820264096874e-04,  /* 0x3F4344D8, 0xF2F26501 */
    2.46463134818469906812e-04,  /* 0x3F3026F7, 0x1A8D1068 */
    7.81794442939557092300e-05,  /* 0x3F147E88, 0xA03792A6 */
    7.14072491382608190305e-05,  /* 0x3F12B80F, 0x32F0A7E9 */
    -1.85586374855275456654e-05, /* 0xBEF375CB, 0xDB605373 */
    2.59073051863633712884e-05,  /* 0x3EFB2A70, 0x74BF7AD4 */
};

double kernelTan(double x, double y, int iy)
{
    double z, r, v, w, s;
    int32_t hx = HI(x);
    int32_t ix = hx & 0x7fffffff; /* high word of |x| */
    if (ix < 0x3e300000) {        /* x < 2**-28 */
        if (static_cast<int>(x) == 0) { /* generate inexact */
            if (((static_cast<uint32_t>(ix) | LO(x)) | static_cast<uint32_t>(iy + 1)) == 0)
                return one / std::fabs(x);
            if (iy == 1)
                return x;
            /* compute -1 / (x+y) carefully */
            double a, t;
            z = w = x + y;
            z = withLo(z, 0);
            v = y - (z - x);
            t = a = -one / w;
            t = withLo(t, 0);
            s = one + t * z;
            return t + a * (s + t * v);
        }
    }
    if (ix >= 0x3FE59428) { /* |x| >= 0.6744 */
        if (hx < 0) {
            x = -x;
            y = -y;
        }
        z = pio4 - x;
        w = pio4lo - y;
        x = z + w;
        y = 0.0;
    }
    z = x * x;
    w = z * z;
    /*
     * Break x^5*(T[1]+x^2*T[2]+...) into
     * x^5(T[1]+x^4*T[3]+...+x^20*T[11]) +
     * x^5(x^2*(T[2]+x^4*T[4]+...+x^22*[T12]))
     */
    r = T[1] + w * (T[3] + w * (T[5] + w * (T[7] + w * (T[9] + w * T[11]))));
    v = z * (T[2] + w * (T[4] + w * (T[6] + w * (T[8] + w * (T[10] + w * T[12])))));
    s = z * x;
    r = y + z * (s * (r + v) + y);
    r += T[0] * s;
    w = x + r;
    if (ix >= 0x3FE59428) {
        v = static_cast<double>(iy);
        return static_cast<double>(1 - ((hx >> 30) & 2)) * (v - 2.0 * (x - (w * w / (w + v) - r)));
    }
    if (iy == 1)
        return w;
    /* compute -1.0 / (x+r) accurately */
    double a, t;
    z = w;
    z = withLo(z, 0);
    v = r - (z - x);  /* z+v = r+x */
    t = a = -1.0 / w; /* a = -1.0/w */
    t = withLo(t, 0);
    s = 1.0 + t * z;
    return t + a * (s + t * v);
}

// ---- k_rem_pio2 / e_rem_pio2 ----

constexpr int init_jk[] = {2, 3, 4, 6}; /* initial value for jk */

constexpr double PIo2[] = {
    1.57079625129699707031e+00, /* 0x3FF921FB, 0x40000000 */
    7.54978941586159635335e-08, /* 0x3E74442D, 0x00000000 */
    5.39030252995776476554e-15, /* 0x3CF84698, 0x80000000 */
    3.28200341580791294123e-22, /* 0x3B78CC51, 0x60000000 */
    1.27065575308067607349e-29, /* 0x39F01B83, 0x80000000 */
    1.22933308981111328932e-36, /* 0x387A2520, 0x40000000 */
    2.73370053816464559624e-44, /* 0x36E38222, 0x80000000 */
    2.16741683877804819444e-51, /* 0x3569F31D, 0x00000000 */
};

constexpr double
    two24 = 1.67772160000000000000e+07,  /* 0x41700000, 0x00000000 */
    twon24 = 5.96046447753906250000e-08; /* 0x3E700000, 0x00000000 */

int kernelRemPio2(const double* x, double* y, int e0, int nx, int prec, const int32_t* ipio2)
{
    int32_t jz, jx, jv, jp, jk, carry, n, iq[20] = {}, i, j, k, m, q0, ih;
    double z, fw, f[20] = {}, fq[20] = {}, q[20] = {};

    /* initialize jk*/
    jk = init_jk[prec];
    jp = jk;

    /* determine jx,jv,q0, note that 3>q0 */
    jx = nx - 1;
    jv = (e0 - 3) / 24;
    if (jv < 0)
        jv = 0;
    q0 = e0 - 24 * (jv + 1);

    /* set up f[0] to f[jx+jk] where f[jx+jk] = ipio2[jv+jk] */
    j = jv - jx;
    m = jx + jk;
    for (i = 0; i <= m; i++, j++)
        f[i] = (j < 0) ? zero : static_cast<double>(ipio2[j]);

    /* compute q[0],q[1],...q[jk] */
    for (i = 0; i <= jk; i++) {
        for (j = 0, fw = 0.0; j <= jx; j++)
            fw += x[j] * f[jx + i - j];
        q[i] = fw;
    }

    jz = jk;
recompute:
    /* distill q[] into iq[] reversingly */
    for (i = 0, j = jz, z = q[jz]; j > 0; i++, j--) {
        fw = static_cast<double>(static_cast<int32_t>(twon24 * z));
        iq[i] = static_cast<int32_t>(z - two24 * fw);
        z = q[j - 1] + fw;
    }

    /* compute n */
    z = std::scalbn(z, q0);              /* actual value of z */
    z -= 8.0 * std::floor(z * 0.125);    /* trim off integer >= 8 */
    n = static_cast<int32_t>(z);
    z -= static_cast<double>(n);
    ih = 0;
    if (q0 > 0) { /* need iq[jz-1] to determine n */
        i = (iq[jz - 1] >> (24 - q0));
        n += i;
        iq[jz - 1] -= i << (24 - q0);
        ih = iq[jz - 1] >> (23 - q0);
    } else if (q0 == 0)
        ih = iq[jz - 1] >> 23;
    else if (z >= 0.5)
        ih = 2;

    if (ih > 0) { /* q > 0.5 */
        n += 1;
        carry = 0;
        for (i = 0; i < jz; i++) { /* compute 1-q */
            j = iq[i];
            if (carry == 0) {
                if (j != 0) {
                    carry = 1;
                    iq[i] = 0x1000000 - j;
                }
            } else
                iq[i] = 0xffffff - j;
        }
        if (q0 > 0) { /* rare case: chance is 1 in 12 */
            switch (q0) {
            case 1: iq[jz - 1] &= 0x7fffff; break;
            case 2: iq[jz - 1] &= 0x3fffff; break;
            }
        }
        if (ih == 2) {
            z = one - z;
            if (carry != 0)
                z -= std::scalbn(one, q0);
        }
    }

    /* check if recomputation is needed */
    if (z == zero) {
        j = 0;
        for (i = jz - 1; i >= jk; i--)
            j |= iq[i];
        if (j == 0) { /* need recomputation */
            for (k = 1; iq[jk - k] == 0; k++)
                ; /* k = no. of terms needed */

            for (i = jz + 1; i <= jz + k; i++) { /* add q[jz+1] to q[jz+k] */
                f[jx + i] = static_cast<double>(ipio2[jv + i]);
                for (j = 0, fw = 0.0; j <= jx; j++)
                    fw += x[j] * f[jx + i - j];
                q[i] = fw;
            }
            jz += k;
            goto recompute;
        }
    }

    /* chop off zero terms */
    if (z == 0.0) {
        jz -= 1;
        q0 -= 24;
        while (iq[jz] == 0) {
            jz--;
            q0 -= 24;
        }
    } else { /* break z into 24-bit if necessary */
        z = std::scalbn(z, -q0);
        if (z >= two24) {
            fw = static_cast<double>(static_cast<int32_t>(twon24 * z));
            iq[jz] = static_cast<int32_t>(z - two24 * fw);
            jz += 1;
            q0 += 24;
            iq[jz] = static_cast<int32_t>(fw);
        } else
            iq[jz] = static_cast<int32_t>(z);
    }

    /* convert integer "bit" chunk to floating-point value */
    fw = std::scalbn(one, q0);
    for (i = jz; i >= 0; i--) {
        q[i] = fw * static_cast<double>(iq[i]);
        fw *= twon24;
    }

    /* compute PIo2[0,...,jp]*q[jz,...,0] */
    for (i = jz; i >= 0; i--) {
        for (fw = 0.0, k = 0; k <= jp && k <= jz - i; k++)
            fw += PIo2[k] * q[i + k];
        fq[jz - i] = fw;
    }

    /* compress fq[] into y[] */
    switch (prec) {
    case 0:
        fw = 0.0;
        for (i = jz; i >= 0; i--)
            fw += fq[i];
        y[0] = (ih == 0) ? fw : -fw;
        break;
    case 1:
    case 2:
        fw = 0.0;
        for (i = jz; i >= 0; i--)
            fw += fq[i];
        y[0] = (ih == 0) ? fw : -fw;
        fw = fq[0] - fw;
        for (i = 1; i <= jz; i++)
            fw += fq[i];
        y[1] = (ih == 0) ? fw : -fw;
        break;
    case 3: /* painful */
        for (i = jz; i > 0; i--) {
            fw = fq[i - 1] + fq[i];
            fq[i] += fq[i - 1] - fw;
            fq[i - 1] = fw;
        }
        for (i = jz; i > 1; i--) {
            fw = fq[i - 1] + fq[i];
            fq[i] += fq[i - 1] - fw;
            fq[i - 1] = fw;
        }
        for (fw = 0.0, i = jz; i >= 2; i--)
            fw += fq[i];
        if (ih == 0) {
            y[0] = fq[0];
            y[1] = fq[1];
            y[2] = fw;
        } else {
            y[0] = -fq[0];
            y[1] = -fq[1];
            y[2] = -fw;
        }
    }
    return n & 7;
}

/* Table of constants for 2/pi, 396 Hex digits (476 decimal) of 2/pi */
constexpr int32_t two_over_pi[] = {
    0xA2F983, 0x6E4E44, 0x1529FC, 0x2757D1, 0xF534DD, 0xC0DB62,
    0x95993C, 0x439041, 0xFE5163, 0xABDEBB, 0xC561B7, 0x246E3A,
    0x424DD2, 0xE00649, 0x2EEA09, 0xD1921C, 0xFE1DEB, 0x1CB129,
    0xA73EE8, 0x8235F5, 0x2EBB44, 0x84E99C, 0x7026B4, 0x5F7E41,
    0x3991D6, 0x398353, 0x39F49C, 0x845F8B, 0xBDF928, 0x3B1FF8,
    0x97FFDE, 0x05980F, 0xEF2F11, 0x8B5A0A, 0x6D1F6D, 0x367ECF,
    0x27CB09, 0xB74F46, 0x3F669E, 0x5FEA2D, 0x7527BA, 0xC7EBE5,
    0xF17B3D, 0x0739F7, 0x8A5292, 0xEA6BFB, 0x5FB11F, 0x8D5D08,
    0x560330, 0x46FC7B, 0x6BABF0, 0xCFBC20, 0x9AF436, 0x1DA9E3,
    0x91615E, 0xE61B08, 0x659985, 0x5F14A0, 0x68408D, 0xFFD880,
    0x4D7327, 0x310606, 0x1556CA, 0x73A8C9, 0x60E27B, 0xC08C6B,
};

constexpr int32_t npio2_hw[] = {
    0x3FF921FB, 0x400921FB, 0x4012D97C, 0x401921FB, 0x401F6A7A, 0x4022D97C,
    0x4025FDBB, 0x402921FB, 0x402C463A, 0x402F6A7A, 0x4031475C, 0x4032D97C,
    0x40346B9C, 0x4035FDBB, 0x40378FDB, 0x403921FB, 0x403AB41B, 0x403C463A,
    0x403DD85A, 0x403F6A7A, 0x40407E4C, 0x4041475C, 0x4042106C, 0x4042D97C,
    0x4043A28C, 0x40446B9C, 0x404534AC, 0x4045FDBB, 0x4046C6CB, 0x40478FDB,
    0x404858EB, 0x404921FB,
};

/*
 * invpio2:  53 bits of 2/pi
 * pio2_1:   first  33 bit of pi/2
 * pio2_1t:  pi/2 - pio2_1
 * pio2_2:   second 33 bit of pi/2
 * pio2_2t:  pi/2 - (pio2_1+pio2_2)
 * pio2_3:   third  33 bit of pi/2
 * pio2_3t:  pi/2 - (pio2_1+pio2_2+pio2_3)
 */
constexpr double
    invpio2 = 6.36619772367581382433e-01, /* 0x3FE45F30, 0x6DC9C883 */
    pio2_1 = 1.57079632673412561417e+00,  /* 0x3FF921FB, 0x54400000 */
    pio2_1t = 6.07710050650619224932e-11, /* 0x3DD0B461, 0x1A626331 */
    pio2_2 = 6.07710050630396597660e-11,  /* 0x3DD0B461, 0x1A600000 */
    pio2_2t = 2.02226624879595063154e-21, /* 0x3BA3198A, 0x2E037073 */
    pio2_3 = 2.02226624871116645580e-21,  /* 0x3BA3198A, 0x2E000000 */
    pio2_3t = 8.47842766036889956997e-32; /* 0x397B839A, 0x252049C1 */

int remPio2(double x, double* y)
{
    double z = 0.0, w, t, r, fn;
    double tx[3];
    int32_t e0, i, j, nx, n, ix, hx;

    hx = HI(x);
    ix = hx & 0x7fffffff;
    if (ix <= 0x3fe921fb) { /* |x| ~<= pi/4 , no need for reduction */
        y[0] = x;
        y[1] = 0;
        return 0;
    }
    if (ix < 0x4002d97c) { /* |x| < 3pi/4, special case with n=+-1 */
        if (hx > 0) {
            z = x - pio2_1;
            if (ix != 0x3ff921fb) { /* 33+53 bit pi is good enough */
                y[0] = z - pio2_1t;
                y[1] = (z - y[0]) - pio2_1t;
            } else { /* near pi/2, use 33+33+53 bit pi */
                z -= pio2_2;
                y[0] = z - pio2_2t;
                y[1] = (z - y[0]) - pio2_2t;
            }
            return 1;
        } else { /* negative x */
            z = x + pio2_1;
            if (ix != 0x3ff921fb) { /* 33+53 bit pi is good enough */
                y[0] = z + pio2_1t;
                y[1] = (z - y[0]) + pio2_1t;
            } else { /* near pi/2, use 33+33+53 bit pi */
                z += pio2_2;
                y[0] = z + pio2_2t;
                y[1] = (z - y[0]) + pio2_2t;
            }
            return -1;
        }
    }
    if (ix <= 0x413921fb) { /* |x| ~<= 2^19*(pi/2), medium size */
        t = std::fabs(x);
        n = static_cast<int32_t>(t * invpio2 + 0.5);
        fn = static_cast<double>(n);
        r = t - fn * pio2_1;
        w = fn * pio2_1t; /* 1st round good to 85 bit */
        if (n < 32 && ix != npio2_hw[n - 1]) {
            y[0] = r - w; /* quick check no cancellation */
        } else {
            j = ix >> 20;
            y[0] = r - w;
            i = j - ((HI(y[0]) >> 20) & 0x7ff);
            if (i > 16) { /* 2nd iteration needed, good to 118 */
                t = r;
                w = fn * pio2_2;
                r = t - w;
                w = fn * pio2_2t - ((t - r) - w);
                y[0] = r - w;
                i = j - ((HI(y[0]) >> 20) & 0x7ff);
                if (i > 49) { /* 3rd iteration need, 151 bits acc */
                    t = r;    /* will cover all possible cases */
                    w = fn * pio2_3;
                    r = t - w;
                    w = fn * pio2_3t - ((t - r) - w);
                    y[0] = r - w;
                }
            }
        }
        y[1] = (r - y[0]) - w;
        if (hx < 0) {
            y[0] = -y[0];
            y[1] = -y[1];
            return -n;
        }
        return n;
    }
    /*
     * all other (large) arguments
     */
    if (ix >= 0x7ff00000) { /* x is inf or NaN */
        y[0] = y[1] = x - x;
        return 0;
    }
    /* set z = scalbn(|x|,ilogb(x)-23) */
    e0 = (ix >> 20) - 1046; /* e0 = ilogb(z)-23; */
    z = fromWords(ix - (e0 << 20), LO(x));
    for (i = 0; i < 2; i++) {
        tx[i] = static_cast<double>(static_cast<int32_t>(z));
        z = (z - tx[i]) * two24;
    }
    tx[2] = z;
    nx = 3;
    while (tx[nx - 1] == zero)
        nx--; /* skip zero term */
    n = kernelRemPio2(tx, y, e0, nx, 2, two_over_pi);
    if (hx < 0) {
        y[0] = -y[0];
        y[1] = -y[1];
        return -n;
    }
    return n;
}

// ---- s_sin / s_cos / s_tan ----

double sinImpl(double x)
{
    double y[2], z = 0.0;
    int32_t n, ix = HI(x) & 0x7fffffff;
    if (ix <= 0x3fe921fb) /* |x| ~< pi/4 */
        return kernelSin(x, z, 0);
    if (ix >= 0x7ff00000) /* sin(Inf or NaN) is NaN */
        return x - x;
    n = remPio2(x, y);
    switch (n & 3) {
    case 0: return kernelSin(y[0], y[1], 1);
    case 1: return kernelCos(y[0], y[1]);
    case 2: return -kernelSin(y[0], y[1], 1);
    default: return -kernelCos(y[0], y[1]);
    }
}

double cosImpl(double x)
{
    double y[2], z = 0.0;
    int32_t n, ix = HI(x) & 0x7fffffff;
    if (ix <= 0x3fe921fb) /* |x| ~< pi/4 */
        return kernelCos(x, z);
    if (ix >= 0x7ff00000) /* cos(Inf or NaN) is NaN */
        return x - x;
    n = remPio2(x, y);
    switch (n & 3) {
    case 0: return kernelCos(y[0], y[1]);
    case 1: return -kernelSin(y[0], y[1], 1);
    case 2: return -kernelCos(y[0], y[1]);
    default: return kernelSin(y[0], y[1], 1);
    }
}

double tanImpl(double x)
{
    double y[2], z = 0.0;
    int32_t n, ix = HI(x) & 0x7fffffff;
    if (ix <= 0x3fe921fb) /* |x| ~< pi/4 */
        return kernelTan(x, z, 1);
    if (ix >= 0x7ff00000) /* tan(Inf or NaN) is NaN */
        return x - x;
    n = remPio2(x, y);
    return kernelTan(y[0], y[1], 1 - ((n & 1) << 1)); /* 1 -- n even, -1 -- n odd */
}

// ---- e_asin / e_acos ----

constexpr double
    pio2_hi = 1.57079632679489655800e+00, /* 0x3FF921FB, 0x54442D18 */
    pio2_lo = 6.12323399573676603587e-17, /* 0x3C91A626, 0x33145C07 */
    pio4_hi = 7.85398163397448278999e-01, /* 0x3FE921FB, 0x54442D18 */
    pi = 3.14159265358979311600e+00,      /* 0x400921FB, 0x54442D18 */
    /* coefficient for R(x^2) */
    pS0 = 1.66666666666666657415e-01,  /* 0x3FC55555, 0x55555555 */
    pS1 = -3.25565818622400915405e-01, /* 0xBFD4D612, 0x03EB6F7D */
    pS2 = 2.01212532134862925881e-01,  /* 0x3FC9C155, 0x0E884455 */
    pS3 = -4.00555345006794114027e-02, /* 0xBFA48228, 0xB5688F3B */
    pS4 = 7.91534994289814532176e-04,  /* 0x3F49EFE0, 0x7501B288 */
    pS5 = 3.47933107596021167570e-05,  /* 0x3F023DE1, 0x0DFDF709 */
    qS1 = -2.40339491173441421878e+00, /* 0xC0033A27, 0x1C8A2D4B */
    qS2 = 2.02094576023350569471e+00,  /* 0x40002AE5, 0x9C598AC8 */
    qS3 = -6.88283971605453293030e-01, /* 0xBFE6066C, 0x1B8D0159 */
    qS4 = 7.70381505559019352791e-02;  /* 0x3FB3B8C5, 0xB12E9282 */

double asinImpl(double x)
{
    double t = 0, w, p, q, c, r, s;
    int32_t hx = HI(x);
    int32_t ix = hx & 0x7fffffff;
    if (ix >= 0x3ff00000) { /* |x|>= 1 */
        if (((static_cast<uint32_t>(ix) - 0x3ff00000u) | LO(x)) == 0)
            /* asin(1)=+-pi/2 with inexact */
            return x * pio2_hi + x * pio2_lo;
        return nanDomain(); /* asin(|x|>1) is NaN */
    } else if (ix < 0x3fe00000) { /* |x|<0.5 */
        if (ix < 0x3e400000) {    /* if |x| < 2**-27 */
            if (huge + x > one)
                return x; /* return x with inexact if x!=0*/
        }
        t = x * x;
        p = t * (pS0 + t * (pS1 + t * (pS2 + t * (pS3 + t * (pS4 + t * pS5)))));
        q = one + t * (qS1 + t * (qS2 + t * (qS3 + t * qS4)));
        w = p / q;
        return x + x * w;
    }
    /* 1> |x|>= 0.5 */
    w = one - std::fabs(x);
    t = w * 0.5;
    p = t * (pS0 + t * (pS1 + t * (pS2 + t * (pS3 + t * (pS4 + t * pS5)))));
    q = one + t * (qS1 + t * (qS2 + t * (qS3 + t * qS4)));
    s = std::sqrt(t);
    if (ix >= 0x3FEF3333) { /* if |x| > 0.975 */
        w = p / q;
        t = pio2_hi - (2.0 * (s + s * w) - pio2_lo);
    } else {
        w = s;
        w = withLo(w, 0);
        c = (t - w * w) / (s + w);
        r = p / q;
        p = 2.0 * s * r - (pio2_lo - 2.0 * c);
        q = pio4_hi - 2.0 * w;
        t = pio4_hi - (p - q);
    }
    if (hx > 0)
        return t;
    return -t;
}

double acosImpl(double x)
{
    double z, p, q, r, w, s, c, df;
    int32_t hx = HI(x);
    int32_t ix = hx & 0x7fffffff;
    if (ix >= 0x3ff00000) { /* |x| >= 1 */
        if (((static_cast<uint32_t>(ix) - 0x3ff00000u) | LO(x)) == 0) { /* |x|==1 */
            if (hx > 0)
                return 0.0;             /* acos(1) = 0  */
            return pi + 2.0 * pio2_lo;  /* acos(-1)= pi */
        }
        return nanDomain(); /* acos(|x|>1) is NaN */
    }
    if (ix < 0x3fe00000) { /* |x| < 0.5 */
        if (ix <= 0x3c600000)
            return pio2_hi + pio2_lo; /*if|x|<2**-57*/
        z = x * x;
        p = z * (pS0 + z * (pS1 + z * (pS2 + z * (pS3 + z * (pS4 + z * pS5)))));
        q = one + z * (qS1 + z * (qS2 + z * (qS3 + z * qS4)));
        r = p / q;
        return pio2_hi - (x - (pio2_lo - x * r));
    } else if (hx < 0) { /* x < -0.5 */
        z = (one + x) * 0.5;
        p = z * (pS0 + z * (pS1 + z * (pS2 + z * (pS3 + z * (pS4 + z * pS5)))));
        q = one + z * (qS1 + z * (qS2 + z * (qS3 + z * qS4)));
        s = std::sqrt(z);
        r = p / q;
        w = r * s - pio2_lo;
        return pi - 2.0 * (s + w);
    } else { /* x > 0.5 */
        z = (one - x) * 0.5;
        s = std::sqrt(z);
        df = s;
        df = withLo(df, 0);
        c = (z - df * df) / (s + df);
        p = z * (pS0 + z * (pS1 + z * (pS2 + z * (pS3 + z * (pS4 + z * pS5)))));
        q = one + z * (qS1 + z * (qS2 + z * (qS3 + z * qS4)));
        r = p / q;
        w = r * s + c;
        return 2.0 * (df + w);
    }
}

// ---- s_atan / e_atan2 ----

constexpr double atanhi[] = {
    4.63647609000806093515e-01, /* atan(0.5)hi 0x3FDDAC67, 0x0561BB4F */
    7.85398163397448278999e-01, /* atan(1.0)hi 0x3FE921FB, 0x54442D18 */
    9.82793723247329054082e-01, /* atan(1.5)hi 0x3FEF730B, 0xD281F69B */
    1.57079632679489655800e+00, /* atan(inf)hi 0x3FF921FB, 0x54442D18 */
};
constexpr double atanlo[] = {
    2.26987774529616870924e-17, /* atan(0.5)lo 0x3C7A2B7F, 0x222F65E2 */
    3.06161699786838301793e-17, /* atan(1.0)lo 0x3C81A626, 0x33145C07 */
    1.39033110312309984516e-17, /* atan(1.5)lo 0x3C700788, 0x7AF0CBBD */
    6.12323399573676603587e-17, /* atan(inf)lo 0x3C91A626, 0x33145C07 */
};
constexpr double aT[] = {
    3.33333333333329318027e-01,  /* 0x3FD55555, 0x5555550D */
    -1.99999999998764832476e-01, /* 0xBFC99999, 0x9998EBC4 */
    1.42857142725034663711e-01,  /* 0x3FC24924, 0x920083FF */
    -1.11111104054623557880e-01, /* 0xBFBC71C6, 0xFE231671 */
    9.09088713343650656196e-02,  /* 0x3FB745CD, 0xC54C206E */
    -7.69187620504482999495e-02, /* 0xBFB3B0F2, 0xAF749A6D */
    6.66107313738753120669e-02,  /* 0x3FB10D66, 0xA0D03D51 */
    -5.83357013379057348645e-02, /* 0xBFADDE2D, 0x52DEFD9A */
    4.97687799461593236017e-02,  /* 0x3FA97B4B, 0x24760DEB */
    -3.65315727442169155270e-02, /* 0xBFA2B444, 0x2C6A6C2F */
    1.62858201153657823623e-02,  /* 0x3F90AD3A, 0xE322DA11 */
};

double atanImpl(double x)
{
    double w, s1, s2, z;
    int32_t ix, hx, id;
    hx = HI(x);
    ix = hx & 0x7fffffff;
    if (ix >= 0x44100000) { /* if |x| >= 2^66 */
        if (ix > 0x7ff00000 || (ix == 0x7ff00000 && (LO(x) != 0)))
            return x + x; /* NaN */
        if (hx > 0)
            return atanhi[3] + atanlo[3];
        return -atanhi[3] - atanlo[3];
    }
    if (ix < 0x3fdc0000) {     /* |x| < 0.4375 */
        if (ix < 0x3e400000) { /* |x| < 2^-27 */
            if (huge + x > one)
                return x; /* raise inexact */
        }
        id = -1;
    } else {
        x = std::fabs(x);
        if (ix < 0x3ff30000) {     /* |x| < 1.1875 */
            if (ix < 0x3fe60000) { /* 7/16 <=|x|<11/16 */
                id = 0;
                x = (2.0 * x - one) / (2.0 + x);
            } else { /* 11/16<=|x|< 19/16 */
                id = 1;
                x = (x - one) / (x + one);
            }
        } else {
            if (ix < 0x40038000) { /* |x| < 2.4375 */
                id = 2;
                x = (x - 1.5) / (one + 1.5 * x);
            } else { /* 2.4375 <= |x| < 2^66 */
                id = 3;
                x = -1.0 / x;
            }
        }
    }
    /* end of argument reduction */
    z = x * x;
    w = z * z;
    /* break sum from i=0 to 10 aT[i]z**(i+1) into odd and even poly */
    s1 = z * (aT[0] + w * (aT[2] + w * (aT[4] + w * (aT[6] + w * (aT[8] + w * aT[10])))));
    s2 = w * (aT[1] + w * (aT[3] + w * (aT[5] + w * (aT[7] + w * aT[9]))));
    if (id < 0)
        return x - x * (s1 + s2);
    z = atanhi[id] - ((x * (s1 + s2) - atanlo[id]) - x);
    return (hx < 0) ? -z : z;
}

constexpr double
    tiny = 1.0e-300,
    pi_o_4 = 7.8539816339744827900E-01, /* 0x3FE921FB, 0x54442D18 */
    pi_o_2 = 1.5707963267948965580E+00, /* 0x3FF921FB, 0x54442D18 */
    pi_lo = 1.2246467991473531772E-16;  /* 0x3CA1A626, 0x33145C07 */

double atan2Impl(double y, double x)
{
    double z;
    int32_t k, m, hx, hy, ix, iy;
    uint32_t lx, ly;

    hx = HI(x);
    lx = LO(x);
    ix = hx & 0x7fffffff;
    hy = HI(y);
    ly = LO(y);
    iy = hy & 0x7fffffff;
    if ((static_cast<uint32_t>(ix) | ((lx | (0u - lx)) >> 31)) > 0x7ff00000u ||
        (static_cast<uint32_t>(iy) | ((ly | (0u - ly)) >> 31)) > 0x7ff00000u) /* x or y is NaN */
        return x + y;
    if (((static_cast<uint32_t>(hx) - 0x3ff00000u) | lx) == 0)
        return atanImpl(y); /* x=1.0 */
    m = ((hy >> 31) & 1) | ((hx >> 30) & 2); /* 2*sign(x)+sign(y) */

    /* when y = 0 */
    if ((static_cast<uint32_t>(iy) | ly) == 0) {
        switch (m) {
        case 0:
        case 1: return y;           /* atan(+-0,+anything)=+-0 */
        case 2: return pi + tiny;   /* atan(+0,-anything) = pi */
        case 3: return -pi - tiny;  /* atan(-0,-anything) =-pi */
        }
    }
    /* when x = 0 */
    if ((static_cast<uint32_t>(ix) | lx) == 0)
        return (hy < 0) ? -pi_o_2 - tiny : pi_o_2 + tiny;

    /* when x is INF */
    if (ix == 0x7ff00000) {
        if (iy == 0x7ff00000) {
            switch (m) {
            case 0: return pi_o_4 + tiny;        /* atan(+INF,+INF) */
            case 1: return -pi_o_4 - tiny;       /* atan(-INF,+INF) */
            case 2: return 3.0 * pi_o_4 + tiny;  /*atan(+INF,-INF)*/
            default: return -3.0 * pi_o_4 - tiny; /*atan(-INF,-INF)*/
            }
        } else {
            switch (m) {
            case 0: return zero;        /* atan(+...,+INF) */
            case 1: return -zero;       /* atan(-...,+INF) */
            case 2: return pi + tiny;   /* atan(+...,-INF) */
            default: return -pi - tiny; /* atan(-...,-INF) */
            }
        }
    }
    /* when y is INF */
    if (iy == 0x7ff00000)
        return (hy < 0) ? -pi_o_2 - tiny : pi_o_2 + tiny;

    /* compute y/x */
    k = (iy - ix) >> 20;
    if (k > 60) { /* |y/x| >  2**60 */
        z = pi_o_2 + 0.5 * pi_lo;
        m &= 1;
    } else if (hx < 0 && k < -60)
        z = 0.0; /* |y|/x < -2**60 */
    else
        z = atanImpl(std::fabs(y / x)); /* safe to do y/x */
    switch (m) {
    case 0: return z;                  /* atan(+,+) */
    case 1: return -z;                 /* atan(-,+) */
    case 2: return pi - (z - pi_lo);   /* atan(+,-) */
    default: return (z - pi_lo) - pi;  /* atan(-,-) */
    }
}

// ---- e_exp / s_expm1 ----

constexpr double
    halF[2] = {0.5, -0.5},
    o_threshold = 7.09782712893383973096e+02, /* 0x40862E42, 0xFEFA39EF */
    u_threshold = -7.45133219101941108420e+02, /* 0xc0874910, 0xD52D3051 */
    ln2HI[2] = {6.93147180369123816490e-01,   /* 0x3fe62e42, 0xfee00000 */
                -6.93147180369123816490e-01}, /* 0xbfe62e42, 0xfee00000 */
    ln2LO[2] = {1.90821492927058770002e-10,   /* 0x3dea39ef, 0x35793c76 */
                -1.90821492927058770002e-10}, /* 0xbdea39ef, 0x35793c76 */
    invln2 = 1.44269504088896338700e+00,      /* 0x3ff71547, 0x652b82fe */
    P1 = 1.66666666666666019037e-01,          /* 0x3FC55555, 0x5555553E */
    P2 = -2.77777777770155933842e-03,         /* 0xBF66C16C, 0x16BEBD93 */
    P3 = 6.61375632143793436117e-05,          /* 0x3F11566A, 0xAF25DE2C */
    P4 = -1.65339022054652515390e-06,         /* 0xBEBBBD41, 0xC5D26BF1 */
    P5 = 4.13813679705723846039e-08,          /* 0x3E663769, 0x72BEA4D0 */
    E = 2.718281828459045,                    /* 0x4005BF0A, 0x8B145769 */
    two1023 = 8.988465674311579539e307,       /* 0x1p1023 */
    twom1000 = 9.33263618503218878990e-302;   /* 2**-1000 */

double expImpl(double x) /* default IEEE double exp */
{
    double y, hi = 0.0, lo = 0.0, c, t, twopk;
    int32_t k = 0, xsb;
    uint32_t hx;

    hx = static_cast<uint32_t>(HI(x)); /* high word of x */
    xsb = (hx >> 31) & 1;              /* sign bit of x */
    hx &= 0x7fffffff;                  /* high word of |x| */

    /* filter out non-finite argument */
    if (hx >= 0x40862E42) { /* if |x|>=709.78... */
        if (hx >= 0x7ff00000) {
            if (((hx & 0xfffff) | LO(x)) != 0)
                return x + x;                /* NaN */
            return (xsb == 0) ? x : 0.0;     /* exp(+-inf)={inf,0} */
        }
        if (x > o_threshold)
            return hugeVal() * hugeVal(); /* overflow */
        if (x < u_threshold)
            return twom1000Val() * twom1000Val(); /* underflow */
    }

    /* argument reduction */
    if (hx > 0x3fd62e42) {       /* if  |x| > 0.5 ln2 */
        if (hx < 0x3FF0A2B2) {   /* and |x| < 1.5 ln2 */
            if (x == 1.0)
                return E;
            hi = x - ln2HI[xsb];
            lo = ln2LO[xsb];
            k = 1 - xsb - xsb;
        } else {
            k = static_cast<int32_t>(invln2 * x + halF[xsb]);
            t = k;
            hi = x - t * ln2HI[0]; /* t*ln2HI is exact here */
            lo = t * ln2LO[0];
        }
        x = hi - lo;
    } else if (hx < 0x3e300000) { /* when |x|<2**-28 */
        if (huge + x > one)
            return one + x; /* trigger inexact */
    } else
        k = 0;

    /* x is now in primary range */
    t = x * x;
    if (k >= -1021)
        twopk = fromWords(0x3ff00000 + (k << 20), 0);
    else
        twopk = fromWords(0x3ff00000 + ((k + 1000) << 20), 0);
    c = x - t * (P1 + t * (P2 + t * (P3 + t * (P4 + t * P5))));
    if (k == 0)
        return one - ((x * c) / (c - 2.0) - x);
    y = one - ((lo - (x * c) / (2.0 - c)) - hi);
    if (k >= -1021) {
        if (k == 1024)
            return y * 2.0 * two1023;
        return y * twopk;
    }
    return y * twopk * twom1000;
}

constexpr double
    ln2_hi = 6.93147180369123816490e-01, /* 0x3fe62e42, 0xfee00000 */
    ln2_lo = 1.90821492927058770002e-10, /* 0x3dea39ef, 0x35793c76 */
    /* scaled coefficients related to expm1 */
    Q1 = -3.33333333333331316428e-02, /* BFA11111 111110F4 */
    Q2 = 1.58730158725481460165e-03,  /* 3F5A01A0 19FE5585 */
    Q3 = -7.93650757867487942473e-05, /* BF14CE19 9EAADBB7 */
    Q4 = 4.00821782732936239552e-06,  /* 3ED0CFCA 86E65239 */
    Q5 = -2.01099218183624371326e-07; /* BE8AFDB7 6E09C32D */

double expm1Impl(double x)
{
    double y, hi, lo, c = 0.0, t, e, hxs, hfx, r1, twopk;
    int32_t k, xsb;
    uint32_t hx;

    hx = static_cast<uint32_t>(HI(x));
    xsb = hx & 0x80000000; /* sign bit of x */
    hx &= 0x7fffffff;      /* high word of |x| */

    /* filter out huge and non-finite argument */
    if (hx >= 0x4043687A) {     /* if |x|>=56*ln2 */
        if (hx >= 0x40862E42) { /* if |x|>=709.78... */
            if (hx >= 0x7ff00000) {
                if (((hx & 0xfffff) | LO(x)) != 0)
                    return x + x;              /* NaN */
                return (xsb == 0) ? x : -1.0;  /* exp(+-inf)={inf,-1} */
            }
            if (x > o_threshold)
                return hugeVal() * hugeVal(); /* overflow */
        }
        if (xsb != 0) {          /* x < -56*ln2, return -1.0 with inexact */
            if (x + tiny < 0.0)  /* raise inexact */
                return tiny - one; /* return -1 */
        }
    }

    /* argument reduction */
    if (hx > 0x3fd62e42) {     /* if  |x| > 0.5 ln2 */
        if (hx < 0x3FF0A2B2) { /* and |x| < 1.5 ln2 */
            if (xsb == 0) {
                hi = x - ln2_hi;
                lo = ln2_lo;
                k = 1;
            } else {
                hi = x + ln2_hi;
                lo = -ln2_lo;
                k = -1;
            }
        } else {
            k = static_cast<int32_t>(invln2 * x + ((xsb == 0) ? 0.5 : -0.5));
            t = k;
            hi = x - t * ln2_hi; /* t*ln2_hi is exact here */
            lo = t * ln2_lo;
        }
        x = hi - lo;
        c = (hi - x) - lo;
    } else if (hx < 0x3c900000) { /* when |x|<2**-54, return x */
        t = huge + x; /* return x with inexact flags when x!=0 */
        return x - (t - (huge + x));
    } else
        k = 0;

    /* x is now in primary range */
    hfx = 0.5 * x;
    hxs = x * hfx;
    r1 = one + hxs * (Q1 + hxs * (Q2 + hxs * (Q3 + hxs * (Q4 + hxs * Q5))));
    t = 3.0 - r1 * hfx;
    e = hxs * ((r1 - t) / (6.0 - x * t));
    if (k == 0)
        return x - (x * e - hxs); /* c is 0 */
    twopk = fromWords(0x3ff00000 + (k << 20), 0); /* 2^k */
    e = (x * (e - c) - c);
    e -= hxs;
    if (k == -1)
        return 0.5 * (x - e) - 0.5;
    if (k == 1) {
        if (x < -0.25)
            return -2.0 * (e - (x + 0.5));
        return one + 2.0 * (x - e);
    }
    if (k <= -2 || k > 56) { /* suffice to return exp(x)-1 */
        y = one - (e - x);
        if (k == 1024)
            y = y * 2.0 * two1023;
        else
            y = y * twopk;
        return y - one;
    }
    t = one;
    if (k < 20) {
        t = fromWords(0x3ff00000 - (0x200000 >> k), 0); /* t=1-2^-k */
        y = t - (e - x);
        y = y * twopk;
    } else {
        t = fromWords((0x3ff - k) << 20, 0); /* 2^-k */
        y = x - (e + t);
        y += one;
        y = y * twopk;
    }
    return y;
}

// ---- e_log / e_log10 / s_log1p / log2 ----

constexpr double
    two54 = 1.80143985094819840000e+16, /* 43500000 00000000 */
    Lg1 = 6.666666666666735130e-01,     /* 3FE55555 55555593 */
    Lg2 = 3.999999999940941908e-01,     /* 3FD99999 9997FA04 */
    Lg3 = 2.857142874366239149e-01,     /* 3FD24924 94229359 */
    Lg4 = 2.222219843214978396e-01,     /* 3FCC71C5 1D8E78AF */
    Lg5 = 1.818357216161805012e-01,     /* 3FC74664 96CB03DE */
    Lg6 = 1.531383769920937332e-01,     /* 3FC39A09 D078C69F */
    Lg7 = 1.479819860511658591e-01;     /* 3FC2F112 DF3E5244 */

double logImpl(double x)
{
    double hfsq, f, s, z, R, w, t1, t2, dk;
    int32_t k, hx, i, j;
    uint32_t lx;

    hx = HI(x);
    lx = LO(x);
    k = 0;
    if (hx < 0x00100000) { /* x < 2**-1022  */
        if (((hx & 0x7fffffff) | static_cast<int32_t>(lx)) == 0)
            return negInf; /* log(+-0)=-inf */
        if (hx < 0)
            return nanDomain(); /* log(-#) = NaN */
        k -= 54;
        x *= two54; /* subnormal number, scale up x */
        hx = HI(x);
    }
    if (hx >= 0x7ff00000)
        return x + x;
    k += (hx >> 20) - 1023;
    hx &= 0x000fffff;
    i = (hx + 0x95f64) & 0x100000;
    x = withHi(x, hx | (i ^ 0x3ff00000)); /* normalize x or x/2 */
    k += (i >> 20);
    f = x - 1.0;
    if ((0x000fffff & (2 + hx)) < 3) { /* |f| < 2**-20 */
        if (f == zero) {
            if (k == 0)
                return zero;
            dk = static_cast<double>(k);
            return dk * ln2_hi + dk * ln2_lo;
        }
        R = f * f * (0.5 - 0.33333333333333333 * f);
        if (k == 0)
            return f - R;
        dk = static_cast<double>(k);
        return dk * ln2_hi - ((R - dk * ln2_lo) - f);
    }
    s = f / (2.0 + f);
    dk = static_cast<double>(k);
    z = s * s;
    i = hx - 0x6147a;
    w = z * z;
    j = 0x6b851 - hx;
    t1 = w * (Lg2 + w * (Lg4 + w * Lg6));
    t2 = z * (Lg1 + w * (Lg3 + w * (Lg5 + w * Lg7)));
    i |= j;
    R = t2 + t1;
    if (i > 0) {
        hfsq = 0.5 * f * f;
        if (k == 0)
            return f - (hfsq - s * (hfsq + R));
        return dk * ln2_hi - ((hfsq - (s * (hfsq + R) + dk * ln2_lo)) - f);
    }
    if (k == 0)
        return f - s * (f - R);
    return dk * ln2_hi - ((s * (f - R) - dk * ln2_lo) - f);
}

constexpr double
    ivln10 = 4.34294481903251816668e-01,    /* 0x3FDBCB7B, 0x1526E50E */
    log10_2hi = 3.01029995663611771306e-01, /* 0x3FD34413, 0x509F6000 */
    log10_2lo = 3.69423907715893078616e-13; /* 0x3D59FEF3, 0x11F12B36 */

double log10Impl(double x)
{
    double y, z;
    int32_t i, k, hx;
    uint32_t lx;

    hx = HI(x);
    lx = LO(x);
    k = 0;
    if (hx < 0x00100000) { /* x < 2**-1022  */
        if (((hx & 0x7fffffff) | static_cast<int32_t>(lx)) == 0)
            return negInf; /* log(+-0)=-inf */
        if (hx < 0)
            return nanQuiet(); /* log(-#) = NaN */
        k -= 54;
        x *= two54; /* subnormal number, scale up x */
        hx = HI(x);
    }
    if (hx >= 0x7ff00000)
        return x + x;
    if (hx == 0x3ff00000 && lx == 0)
        return zero; /* log(1) = +0 */
    k += (hx >> 20) - 1023;
    i = static_cast<int32_t>((static_cast<uint32_t>(k) & 0x80000000u) >> 31);
    hx = (hx & 0x000fffff) | ((0x3ff - i) << 20);
    y = static_cast<double>(k + i);
    x = withHi(x, hx);
    z = y * log10_2lo + ivln10 * logImpl(x);
    return z + y * log10_2hi;
}

constexpr double
    Lp1 = 6.666666666666735130e-01, /* 3FE55555 55555593 */
    Lp2 = 3.999999999940941908e-01, /* 3FD99999 9997FA04 */
    Lp3 = 2.857142874366239149e-01, /* 3FD24924 94229359 */
    Lp4 = 2.222219843214978396e-01, /* 3FCC71C5 1D8E78AF */
    Lp5 = 1.818357216161805012e-01, /* 3FC74664 96CB03DE */
    Lp6 = 1.531383769920937332e-01, /* 3FC39A09 D078C69F */
    Lp7 = 1.479819860511658591e-01; /* 3FC2F112 DF3E5244 */

double log1pImpl(double x)
{
    double hfsq, f = 0, c = 0, s, z, R, u;
    int32_t k, hx, hu = 0, ax;

    hx = HI(x);
    ax = hx & 0x7fffffff;

    k = 1;
    if (hx < 0x3FDA827A) {          /* x < 0.41422  */
        if (ax >= 0x3ff00000) {     /* x <= -1.0 */
            if (x == -1.0)
                return negInf;      /* log1p(-1)=-inf */
            return nanDomain();     /* log1p(x<-1)=NaN */
        }
        if (ax < 0x3e200000) {                     /* |x| < 2**-29 */
            if (two54 + x > zero && ax < 0x3c900000) /* |x| < 2**-54 */
                return x;
            return x - x * x * 0.5;
        }
        if (hx > 0 || hx <= static_cast<int32_t>(0xbfd2bec3)) {
            k = 0;
            f = x;
            hu = 1;
        } /* -0.2929<x<0.41422 */
    }
    if (hx >= 0x7ff00000)
        return x + x;
    if (k != 0) {
        if (hx < 0x43400000) {
            u = 1.0 + x;
            hu = HI(u); /* high word of u */
            k = (hu >> 20) - 1023;
            c = (k > 0) ? 1.0 - (u - x) : x - (u - 1.0); /* correction term */
            c /= u;
        } else {
            u = x;
            hu = HI(u); /* high word of u */
            k = (hu >> 20) - 1023;
            c = 0;
        }
        hu &= 0x000fffff;
        if (hu < 0x6a09e) {
            u = withHi(u, hu | 0x3ff00000); /* normalize u */
        } else {
            k += 1;
            u = withHi(u, hu | 0x3fe00000); /* normalize u/2 */
            hu = (0x00100000 - hu) >> 2;
        }
        f = u - 1.0;
    }
    hfsq = 0.5 * f * f;
    if (hu == 0) { /* |f| < 2**-20 */
        if (f == zero) {
            if (k == 0)
                return zero;
            c += k * ln2_lo;
            return k * ln2_hi + c;
        }
        R = hfsq * (1.0 - 0.66666666666666666 * f);
        if (k == 0)
            return f - R;
        return k * ln2_hi - ((R - (k * ln2_lo + c)) - f);
    }
    s = f / (2.0 + f);
    z = s * s;
    R = z * (Lp1 + z * (Lp2 + z * (Lp3 + z * (Lp4 + z * (Lp5 + z * (Lp6 + z * Lp7))))));
    if (k == 0)
        return f - (hfsq - s * (hfsq + R));
    return k * ln2_hi - ((hfsq - (s * (hfsq + R) + (k * ln2_lo + c))) - f);
}

constexpr double
    ivln2hi = 1.44269504072144627571e+00, /* 0x3ff71547, 0x65200000 */
    ivln2lo = 1.67517131648865118353e-10; /* 0x3de705fc, 0x2eefa200 */

// log(1+f) - f + f*f/2 for sqrt(2)/2 <= 1+f < sqrt(2): the shared log kernel.
inline double kLog1p(double f)
{
    double hfsq, s, z, R, w, t1, t2;
    s = f / (2.0 + f);
    z = s * s;
    w = z * z;
    t1 = w * (Lg2 + w * (Lg4 + w * Lg6));
    t2 = z * (Lg1 + w * (Lg3 + w * (Lg5 + w * Lg7)));
    R = t2 + t1;
    hfsq = 0.5 * f * f;
    return s * (hfsq + R);
}

double log2Impl(double x)
{
    double f, hfsq, hi, lo, r, val_hi, val_lo, w, y;
    int32_t i, k, hx;
    uint32_t lx;

    hx = HI(x);
    lx = LO(x);
    k = 0;
    if (hx < 0x00100000) { /* x < 2**-1022  */
        if (((hx & 0x7fffffff) | static_cast<int32_t>(lx)) == 0)
            return negInf; /* log(+-0)=-inf */
        if (hx < 0)
            return nanDomain(); /* log(-#) = NaN */
        k -= 54;
        x *= two54; /* subnormal number, scale up x */
        hx = HI(x);
    }
    if (hx >= 0x7ff00000)
        return x + x;
    if (hx == 0x3ff00000 && lx == 0)
        return zero; /* log(1) = +0 */
    k += (hx >> 20) - 1023;
    hx &= 0x000fffff;
    i = (hx + 0x95f64) & 0x100000;
    x = withHi(x, hx | (i ^ 0x3ff00000)); /* normalize x or x/2 */
    k += (i >> 20);
    y = static_cast<double>(k);
    f = x - 1.0;
    hfsq = 0.5 * f * f;
    r = kLog1p(f);

    // f - hfsq split into hi (low word cleared) and lo, so that hi*ivln2hi is exact.
    hi = f - hfsq;
    hi = withLo(hi, 0);
    lo = (f - hi) - hfsq + r;
    val_hi = hi * ivln2hi;
    val_lo = (lo + hi) * ivln2lo + lo * ivln2hi;

    w = y + val_hi;
    val_lo += (y - w) + val_hi;
    val_hi = w;

    return val_lo + val_hi;
}

// ---- e_sinh / e_cosh / s_tanh ----

constexpr double
    shuge = 1.0e307,
    kOverflowThreshold = 710.4758600739439, /* 0x408633CE, 0x8FB9F87D */
    kLogMaxDouble = 709.7822265625;         /* 0x40862E42, 0x00000000 */

double sinhImpl(double x)
{
    double t, w, h;
    int32_t ix, jx;

    jx = HI(x);
    ix = jx & 0x7fffffff;
    h = 0.5;
    if (jx < 0)
        h = -h;
    double ax = std::fabs(x);
    /* |x| in [0,22], return sign(x)*0.5*(E+E/(E+1))) */
    if (ix < 0x40360000) {     /* |x|<22 */
        if (ix < 0x3e300000)   /* |x|<2**-28 */
            if (shuge + x > one)
                return x; /* sinh(tiny) = tiny with inexact */
        t = expm1Impl(ax);
        if (ix < 0x3ff00000)
            return h * (2.0 * t - t * t / (t + one));
        return h * (t + t / (t + one));
    }
    /* |x| in [22, log(maxdouble)] return 0.5*exp(|x|) */
    if (ax < kLogMaxDouble)
        return h * expImpl(ax);
    /* |x| in [log(maxdouble), overflowthresold] */
    if (ax <= kOverflowThreshold) {
        w = expImpl(0.5 * ax);
        t = h * w;
        return t * w;
    }
    /* |x| > overflowthresold or NaN: x*shuge */
    return x * shuge;
}

double coshImpl(double x)
{
    double t, w;
    int32_t ix = HI(x) & 0x7fffffff;

    /* x is INF or NaN */
    if (ix >= 0x7ff00000)
        return x * x;
    double ax = std::fabs(x);
    /* |x| in [0,0.5*ln2], return 1+expm1(|x|)^2/(2*exp(|x|)) */
    if (ix < 0x3fd62e43) {
        t = expm1Impl(ax);
        w = one + t;
        if (ix < 0x3c800000)
            return w; /* cosh(tiny) = 1 */
        return one + (t * t) / (w + w);
    }
    /* |x| in [0.5*ln2,22], return (exp(|x|)+1/exp(|x|)/2; */
    if (ix < 0x40360000) {
        t = expImpl(ax);
        return 0.5 * t + 0.5 / t;
    }
    /* |x| in [22, log(maxdouble)] return half*exp(|x|) */
    if (ax < kLogMaxDouble)
        return 0.5 * expImpl(ax);
    /* |x| in [log(maxdouble), overflowthresold] */
    if (ax <= kOverflowThreshold) {
        w = expImpl(0.5 * ax);
        t = 0.5 * w;
        return t * w;
    }
    /* |x| > overflowthresold, cosh(x) overflow */
    return hugeVal() * hugeVal();
}

double tanhImpl(double x)
{
    double t, z;
    int32_t jx, ix;

    jx = HI(x);
    ix = jx & 0x7fffffff;
    /* x is INF or NaN */
    if (ix >= 0x7ff00000) {
        if (jx >= 0)
            return one / x + one; /* tanh(+-inf)=+-1 */
        return one / x - one;     /* tanh(NaN) = NaN */
    }
    if (ix < 0x40360000) {       /* |x|<22 */
        if (ix < 0x3e300000) {   /* |x|<2**-28 */
            if (huge + x > one)
                return x; /* tanh(tiny) = tiny with inexact */
        }
        if (ix >= 0x3ff00000) { /* |x|>=1  */
            t = expm1Impl(2.0 * std::fabs(x));
            z = one - 2.0 / (t + 2.0);
        } else {
            t = expm1Impl(-2.0 * std::fabs(x));
            z = -t / (t + 2.0);
        }
    } else { /* |x| >= 22, return +-1 */
        z = one - tiny; /* raise inexact flag */
    }
    return (jx >= 0) ? z : -z;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TV8_FDLIBM_AVX2 1

const bool hasAvx2 = __builtin_cpu_supports("avx2");

// 2^(bias + k - 0x3ff) for each lane's k, built from bits as expm1Impl builds 2^k.
__attribute__((target("avx2"))) inline __m256d bitsOfExponent(__m128i k, int bias)
{
    const __m256i wide = _mm256_cvtepi32_epi64(k);
    return _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_add_epi64(wide, _mm256_set1_epi64x(bias)), 52));
}

// tanhImpl on four lanes. Every path that tanh and expm1Impl take for
// |x| < 22 is computed on all lanes, with the same operations in the same
// order (no contraction: -ffp-contract=off and no FMA target), and each lane
// keeps the result of its own path. |x| >= 22 and NaN are left to the scalar
// routine: false, nothing written.
__attribute__((target("avx2"))) bool tanh4(const double* in, double* out)
{
    const __m256d v = _mm256_loadu_pd(in);
    const __m256d signBit = _mm256_set1_pd(-0.0);
    const __m256d one4 = _mm256_set1_pd(one);
    const __m256d two4 = _mm256_set1_pd(2.0);
    const __m256d half4 = _mm256_set1_pd(0.5);
    const __m256d av = _mm256_andnot_pd(signBit, v);
    if (_mm256_movemask_pd(_mm256_cmp_pd(av, _mm256_set1_pd(22.0), _CMP_LT_OQ)) != 0xF)
        return false;

    // tanh: t = expm1(2|x|) for |x| >= 1, expm1(-2|x|) below.
    const __m256d big = _mm256_cmp_pd(av, one4, _CMP_GE_OQ);
    const __m256d ax = _mm256_mul_pd(two4, av);
    const __m256d x = _mm256_xor_pd(ax, _mm256_andnot_pd(big, signBit));

    // expm1: the argument reduction. k = 0 for |x| <= 0.5 ln2 (hx <= 0x3fd62e42),
    // +-1 below 1.5 ln2 (hx < 0x3FF0A2B2), else rounded from x / ln2; with
    // k = 0, hi = x and lo = c = 0, as the unreduced path has them.
    const __m256d reduce = _mm256_cmp_pd(ax, _mm256_set1_pd(fromWords(0x3fd62e43, 0)), _CMP_GE_OQ);
    const __m256d near = _mm256_cmp_pd(ax, _mm256_set1_pd(fromWords(0x3FF0A2B2, 0)), _CMP_LT_OQ);
    const __m256d halfSigned = _mm256_blendv_pd(_mm256_set1_pd(-0.5), half4, big);
    const __m256d rounded = _mm256_round_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(invln2), x), halfSigned),
                                            _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256d unit = _mm256_blendv_pd(_mm256_set1_pd(-1.0), one4, big);
    const __m256d kd = _mm256_and_pd(reduce, _mm256_blendv_pd(rounded, unit, near));
    const __m256d hi = _mm256_sub_pd(x, _mm256_mul_pd(kd, _mm256_set1_pd(ln2_hi)));
    const __m256d lo = _mm256_mul_pd(kd, _mm256_set1_pd(ln2_lo));
    const __m256d xr = _mm256_sub_pd(hi, lo);
    const __m256d c = _mm256_sub_pd(_mm256_sub_pd(hi, xr), lo);

    // The primary range.
    const __m256d hfx = _mm256_mul_pd(half4, xr);
    const __m256d hxs = _mm256_mul_pd(xr, hfx);
    __m256d r1 = _mm256_mul_pd(hxs, _mm256_set1_pd(Q5));
    r1 = _mm256_mul_pd(hxs, _mm256_add_pd(_mm256_set1_pd(Q4), r1));
    r1 = _mm256_mul_pd(hxs, _mm256_add_pd(_mm256_set1_pd(Q3), r1));
    r1 = _mm256_mul_pd(hxs, _mm256_add_pd(_mm256_set1_pd(Q2), r1));
    r1 = _mm256_mul_pd(hxs, _mm256_add_pd(_mm256_set1_pd(Q1), r1));
    r1 = _mm256_add_pd(one4, r1);
    const __m256d t = _mm256_sub_pd(_mm256_set1_pd(3.0), _mm256_mul_pd(r1, hfx));
    const __m256d e = _mm256_mul_pd(
        hxs, _mm256_div_pd(_mm256_sub_pd(r1, t), _mm256_sub_pd(_mm256_set1_pd(6.0), _mm256_mul_pd(xr, t))));

    // k == 0
    const __m256d r0 = _mm256_sub_pd(xr, _mm256_sub_pd(_mm256_mul_pd(xr, e), hxs));
    // k != 0
    const __m256d ek = _mm256_sub_pd(_mm256_sub_pd(_mm256_mul_pd(xr, _mm256_sub_pd(e, c)), c), hxs);
    const __m256d rMinus1 = _mm256_sub_pd(_mm256_mul_pd(half4, _mm256_sub_pd(xr, ek)), half4);
    const __m256d rPlus1 = _mm256_blendv_pd(
        _mm256_add_pd(one4, _mm256_mul_pd(two4, _mm256_sub_pd(xr, ek))),
        _mm256_mul_pd(_mm256_set1_pd(-2.0), _mm256_sub_pd(ek, _mm256_add_pd(xr, half4))),
        _mm256_cmp_pd(xr, _mm256_set1_pd(-0.25), _CMP_LT_OQ));
    const __m128i k = _mm256_cvtpd_epi32(kd);
    const __m256d twopk = bitsOfExponent(k, 0x3ff);
    const __m256d twomk = bitsOfExponent(_mm_sub_epi32(_mm_setzero_si128(), k), 0x3ff);
    const __m256d rOuter = _mm256_sub_pd(_mm256_mul_pd(_mm256_sub_pd(one4, _mm256_sub_pd(ek, xr)), twopk), one4);
    const __m256d rLow = _mm256_mul_pd(_mm256_sub_pd(_mm256_sub_pd(one4, twomk), _mm256_sub_pd(ek, xr)), twopk);
    const __m256d rHigh = _mm256_mul_pd(_mm256_add_pd(_mm256_sub_pd(xr, _mm256_add_pd(ek, twomk)), one4), twopk);

    const __m256d outer = _mm256_or_pd(_mm256_cmp_pd(kd, _mm256_set1_pd(-2.0), _CMP_LE_OQ),
                                       _mm256_cmp_pd(kd, _mm256_set1_pd(56.0), _CMP_GT_OQ));
    __m256d em1 = _mm256_blendv_pd(rHigh, rLow, _mm256_cmp_pd(kd, _mm256_set1_pd(20.0), _CMP_LT_OQ));
    em1 = _mm256_blendv_pd(em1, rOuter, outer);
    em1 = _mm256_blendv_pd(em1, rPlus1, _mm256_cmp_pd(kd, one4, _CMP_EQ_OQ));
    em1 = _mm256_blendv_pd(em1, rMinus1, _mm256_cmp_pd(kd, _mm256_set1_pd(-1.0), _CMP_EQ_OQ));
    em1 = _mm256_blendv_pd(em1, r0, _mm256_cmp_pd(kd, _mm256_setzero_pd(), _CMP_EQ_OQ));

    // tanh from t = expm1(..): 1 - 2 / (t + 2) for |x| >= 1, -t / (t + 2) below;
    // the sign of x; x itself below 2^-28.
    const __m256d sum = _mm256_add_pd(em1, two4);
    const __m256d zBig = _mm256_sub_pd(one4, _mm256_div_pd(two4, sum));
    const __m256d zSmall = _mm256_div_pd(_mm256_xor_pd(em1, signBit), sum);
    __m256d z = _mm256_blendv_pd(zSmall, zBig, big);
    z = _mm256_xor_pd(z, _mm256_and_pd(v, signBit));
    z = _mm256_blendv_pd(z, v, _mm256_cmp_pd(av, _mm256_set1_pd(fromWords(0x3e300000, 0)), _CMP_LT_OQ));
    _mm256_storeu_pd(out, z);
    return true;
}
#endif

// ---- e_acosh / s_asinh / e_atanh ----

constexpr double ln2 = 6.93147180559945286227e-01; /* 0x3FE62E42, 0xFEFA39EF */

double acoshImpl(double x)
{
    double t;
    int32_t hx = HI(x);
    uint32_t lx = LO(x);
    if (hx < 0x3ff00000) { /* x < 1 */
        return nanDomain();
    } else if (hx >= 0x41b00000) { /* x > 2**28 */
        if (hx >= 0x7ff00000)      /* x is inf of NaN */
            return x + x;
        return logImpl(x) + ln2; /* acosh(huge)=log(2x) */
    } else if (((hx - 0x3ff00000) | static_cast<int32_t>(lx)) == 0) {
        return 0.0; /* acosh(1) = 0 */
    } else if (hx > 0x40000000) { /* 2**28 > x > 2 */
        t = x * x;
        return logImpl(2.0 * x - one / (x + std::sqrt(t - one)));
    } else { /* 1<x<2 */
        t = x - one;
        return log1pImpl(t + std::sqrt(2.0 * t + t * t));
    }
}

double asinhImpl(double x)
{
    double t, w;
    int32_t hx = HI(x);
    int32_t ix = hx & 0x7fffffff;
    if (ix >= 0x7ff00000)
        return x + x; /* x is inf or NaN */
    if (ix < 0x3e300000) { /* |x|<2**-28 */
        if (huge + x > one)
            return x; /* return x inexact except 0 */
    }
    if (ix > 0x41b00000) { /* |x| > 2**28 */
        w = logImpl(std::fabs(x)) + ln2;
    } else if (ix > 0x40000000) { /* 2**28 > |x| > 2.0 */
        t = std::fabs(x);
        w = logImpl(2.0 * t + one / (std::sqrt(x * x + one) + t));
    } else { /* 2.0 > |x| > 2**-28 */
        t = x * x;
        w = log1pImpl(std::fabs(x) + t / (one + std::sqrt(one + t)));
    }
    if (hx > 0)
        return w;
    return -w;
}

double atanhImpl(double x)
{
    double t;
    int32_t hx = HI(x);
    uint32_t lx = LO(x);
    int32_t ix = hx & 0x7fffffff;
    if ((static_cast<uint32_t>(ix) | ((lx | (0u - lx)) >> 31)) > 0x3ff00000u) /* |x|>1 */
        return nanDomain();
    if (ix == 0x3ff00000)
        return x / zero;
    if (ix < 0x3e300000 && (huge + x) > zero)
        return x; /* x<2**-28 */
    x = withHi(x, ix);
    if (ix < 0x3fe00000) { /* x < 0.5 */
        t = x + x;
        t = 0.5 * log1pImpl(t + t * x / (one - x));
    } else
        t = 0.5 * log1pImpl((x + x) / (one - x));
    if (hx >= 0)
        return t;
    return -t;
}

// ---- cbrt (FreeBSD revision) ----

constexpr uint32_t
    B1 = 715094163, /* B1 = (1023-1023/3-0.03306235651)*2**20 */
    B2 = 696219795; /* B2 = (1023-1023/3-54/3-0.03306235651)*2**20 */

/* |1/cbrt(x) - p(x)| < 2**-23.5 (~[-7.93e-8, 7.929e-8]). */
constexpr double
    CP0 = 1.87595182427177009643,   /* 0x3ffe03e6, 0x0f61e692 */
    CP1 = -1.88497979543377169875,  /* 0xbffe28e0, 0x92f02420 */
    CP2 = 1.621429720105354466140,  /* 0x3ff9f160, 0x4a49d6c2 */
    CP3 = -0.758397934778766047437, /* 0xbfe844cb, 0xbee751d9 */
    CP4 = 0.145996192886612446982;  /* 0x3fc2b000, 0xd4e4edd7 */

double cbrtImpl(double x)
{
    double r, s, t = 0.0, w;
    int32_t hx = HI(x);
    uint32_t low = LO(x);
    uint32_t sign = static_cast<uint32_t>(hx) & 0x80000000u; /* sign= sign(x) */
    hx = static_cast<int32_t>(static_cast<uint32_t>(hx) ^ sign);
    if (hx >= 0x7ff00000)
        return x + x; /* cbrt(NaN,INF) is itself */

    /* rough cbrt to 5 bits */
    if (hx < 0x00100000) { /* zero or subnormal? */
        if ((static_cast<uint32_t>(hx) | low) == 0)
            return x; /* cbrt(0) is itself */
        t = fromWords(0x43500000, 0); /* set t= 2**54 */
        t *= x;
        uint32_t high = static_cast<uint32_t>(HI(t));
        t = fromWords(static_cast<int32_t>(sign | ((high & 0x7fffffff) / 3 + B2)), 0);
    } else
        t = fromWords(static_cast<int32_t>(sign | (static_cast<uint32_t>(hx) / 3 + B1)), 0);

    /* new cbrt to 23 bits: cbrt(x) = t*cbrt(x/t**3) ~= t*P(t**3/x) */
    r = (t * t) * (t / x);
    t = t * ((CP0 + r * (CP1 + r * CP2)) + ((r * r) * r) * (CP3 + r * CP4));

    /* round t away from zero to 23 bits */
    uint64_t bits = std::bit_cast<uint64_t>(t);
    bits = (bits + 0x80000000ULL) & 0xffffffffc0000000ULL;
    t = std::bit_cast<double>(bits);

    /* one step Newton iteration to 53 bits with error < 0.667 ulps */
    s = t * t;         /* t*t is exact */
    r = x / s;         /* error <= 0.5 ulps; |r| < |t| */
    w = t + t;         /* t+t is exact */
    r = (r - t) / (w + r); /* r-t is exact; w+r ~= 3*t */
    t = t + t * r;     /* error <= 0.5 + 0.5/3 + epsilon */
    return t;
}

// ---- e_pow ----

constexpr double
    bp[] = {1.0, 1.5},
    dp_h[] = {0.0, 5.84962487220764160156e-01}, /* 0x3FE2B803, 0x40000000 */
    dp_l[] = {0.0, 1.35003920212974897128e-08}, /* 0x3E4CFDEB, 0x43CFD006 */
    two53 = 9007199254740992.0,                 /* 0x43400000, 0x00000000 */
    /* poly coefs for (3/2)*(log(x)-2s-2/3*s**3 */
    L1 = 5.99999999999994648725e-01,     /* 0x3FE33333, 0x33333303 */
    L2 = 4.28571428578550184252e-01,     /* 0x3FDB6DB6, 0xDB6FABFF */
    L3 = 3.33333329818377432918e-01,     /* 0x3FD55555, 0x518F264D */
    L4 = 2.72728123808534006489e-01,     /* 0x3FD17460, 0xA91D4101 */
    L5 = 2.30660745775561754067e-01,     /* 0x3FCD864A, 0x93C9DB65 */
    L6 = 2.06975017800338417784e-01,     /* 0x3FCA7E28, 0x4A454EEF */
    lg2 = 6.93147180559945286227e-01,    /* 0x3FE62E42, 0xFEFA39EF */
    lg2_h = 6.93147182464599609375e-01,  /* 0x3FE62E43, 0x00000000 */
    lg2_l = -1.90465429995776804525e-09, /* 0xBE205C61, 0x0CA86C39 */
    ovt = 8.0085662595372944372e-0017,   /* -(1024-log2(ovfl+.5ulp)) */
    cp = 9.61796693925975554329e-01,     /* 0x3FEEC709, 0xDC3A03FD =2/(3ln2) */
    cp_h = 9.61796700954437255859e-01,   /* 0x3FEEC709, 0xE0000000 =(float)cp */
    cp_l = -7.02846165095275826516e-09,  /* 0xBE3E2FE0, 0x145B01F5 =tail of cp_h*/
    ivln2 = 1.44269504088896338700e+00,  /* 0x3FF71547, 0x652B82FE =1/ln2 */
    ivln2_h = 1.44269502162933349609e+00, /* 0x3FF71547, 0x60000000 =24b 1/ln2*/
    ivln2_l = 1.92596299112661746887e-08; /* 0x3E54AE0B, 0xF85DDF44 =1/ln2 tail*/

// a / b. The checked form never divides by zero: it forms the quotient IEEE 754
// defines (infinity signed by the operands, 0/0 as the quiet NaN) directly.
template <bool Checked>
inline double divide(double a, double b)
{
    if constexpr (Checked) {
        if (b == 0.0) {
            if (a == 0.0 || a != a)
                return nanQuiet();
            bool negative = std::signbit(a) != std::signbit(b);
            return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        }
    }
    return a / b;
}

template <bool Checked>
double powImpl(double x, double y)
{
    double z, ax, z_h, z_l, p_h, p_l;
    double y1, t1, t2, r, s, t, u, v, w;
    int32_t i, j, k, yisint, n;
    int32_t hx, hy, ix, iy;
    uint32_t lx, ly;

    hx = HI(x);
    lx = LO(x);
    hy = HI(y);
    ly = LO(y);
    ix = hx & 0x7fffffff;
    iy = hy & 0x7fffffff;

    /* y==zero: x**0 = 1 */
    if ((static_cast<uint32_t>(iy) | ly) == 0)
        return one;

    /* +-NaN return x+y */
    if (ix > 0x7ff00000 || ((ix == 0x7ff00000) && (lx != 0)) || iy > 0x7ff00000 ||
        ((iy == 0x7ff00000) && (ly != 0)))
        return x + y;

    /* determine if y is an odd int when x < 0
     * yisint = 0	... y is not an integer
     * yisint = 1	... y is an odd int
     * yisint = 2	... y is an even int
     */
    yisint = 0;
    if (hx < 0) {
        if (iy >= 0x43400000)
            yisint = 2; /* even integer y */
        else if (iy >= 0x3ff00000) {
            k = (iy >> 20) - 0x3ff; /* exponent */
            if (k > 20) {
                uint32_t jj = ly >> (52 - k);
                if ((jj << (52 - k)) == ly)
                    yisint = 2 - static_cast<int32_t>(jj & 1);
            } else if (ly == 0) {
                j = iy >> (20 - k);
                if ((j << (20 - k)) == iy)
                    yisint = 2 - (j & 1);
            }
        }
    }

    /* special value of y */
    if (ly == 0) {
        if (iy == 0x7ff00000) { /* y is +-inf */
            if (((static_cast<uint32_t>(ix) - 0x3ff00000u) | lx) == 0)
                return y - y; /* inf**+-1 is NaN */
            else if (ix >= 0x3ff00000) /* (|x|>1)**+-inf = inf,0 */
                return (hy >= 0) ? y : zero;
            else /* (|x|<1)**-,+inf = inf,0 */
                return (hy < 0) ? -y : zero;
        }
        if (iy == 0x3ff00000) { /* y is  +-1 */
            if (hy < 0)
                return divide<Checked>(one, x);
            return x;
        }
        if (hy == 0x40000000)
            return x * x; /* y is  2 */
        if (hy == 0x3fe00000) { /* y is  0.5 */
            if (hx >= 0)        /* x >= +0 */
                return std::sqrt(x);
        }
    }

    ax = std::fabs(x);
    /* special value of x */
    if (lx == 0) {
        if (ix == 0x7ff00000 || ix == 0 || ix == 0x3ff00000) {
            z = ax; /*x is +-0,+-inf,+-1*/
            if (hy < 0)
                z = divide<Checked>(one, z); /* z = (1/|x|) */
            if (hx < 0) {
                if (((ix - 0x3ff00000) | yisint) == 0) {
                    z = nanDomain(); /* (-1)**non-int is NaN */
                } else if (yisint == 1)
                    z = -z; /* (x<0)**odd = -(|x|**odd) */
            }
            return z;
        }
    }

    n = (hx >> 31) + 1;

    /* (x<0)**(non-int) is NaN */
    if ((n | yisint) == 0)
        return nanDomain();

    s = one; /* s (sign of result -ve**odd) = -1 else = 1 */
    if ((n | (yisint - 1)) == 0)
        s = -one; /* (-ve)**(odd int) */

    /* |y| is huge */
    if (iy > 0x41e00000) {     /* if |y| > 2**31 */
        if (iy > 0x43f00000) { /* if |y| > 2**64, must o/uflow */
            if (ix <= 0x3fefffff)
                return (hy < 0) ? hugeVal() * hugeVal() : tinyVal() * tinyVal();
            if (ix >= 0x3ff00000)
                return (hy > 0) ? hugeVal() * hugeVal() : tinyVal() * tinyVal();
        }
        /* over/underflow if x is not close to one */
        if (ix < 0x3fefffff)
            return (hy < 0) ? s * hugeVal() * hugeVal() : s * tinyVal() * tinyVal();
        if (ix > 0x3ff00000)
            return (hy > 0) ? s * hugeVal() * hugeVal() : s * tinyVal() * tinyVal();
        /* now |1-x| is tiny <= 2**-20, suffice to compute
           log(x) by x-x^2/2+x^3/3-x^4/4 */
        t = ax - one; /* t has 20 trailing zeros */
        w = (t * t) * (0.5 - t * (0.3333333333333333333333 - t * 0.25));
        u = ivln2_h * t; /* ivln2_h has 21 sig. bits */
        v = t * ivln2_l - w * ivln2;
        t1 = u + v;
        t1 = withLo(t1, 0);
        t2 = v - (t1 - u);
    } else {
        double ss, s2, s_h, s_l, t_h, t_l;
        n = 0;
        /* take care subnormal number */
        if (ix < 0x00100000) {
            ax *= two53;
            n -= 53;
            ix = HI(ax);
        }
        n += ((ix) >> 20) - 0x3ff;
        j = ix & 0x000fffff;
        /* determine interval */
        ix = j | 0x3ff00000; /* normalize ix */
        if (j <= 0x3988E)
            k = 0; /* |x|<sqrt(3/2) */
        else if (j < 0xBB67A)
            k = 1; /* |x|<sqrt(3)   */
        else {
            k = 0;
            n += 1;
            ix -= 0x00100000;
        }
        ax = withHi(ax, ix);

        /* compute ss = s_h+s_l = (x-1)/(x+1) or (x-1.5)/(x+1.5) */
        u = ax - bp[k]; /* bp[0]=1.0, bp[1]=1.5 */
        v = divide<Checked>(one, ax + bp[k]);
        ss = u * v;
        s_h = ss;
        s_h = withLo(s_h, 0);
        /* t_h=ax+bp[k] High */
        t_h = zero;
        t_h = withHi(t_h, ((ix >> 1) | 0x20000000) + 0x00080000 + (k << 18));
        t_l = ax - (t_h - bp[k]);
        s_l = v * ((u - s_h * t_h) - s_h * t_l);
        /* compute log(ax) */
        s2 = ss * ss;
        r = s2 * s2 * (L1 + s2 * (L2 + s2 * (L3 + s2 * (L4 + s2 * (L5 + s2 * L6)))));
        r += s_l * (s_h + ss);
        s2 = s_h * s_h;
        t_h = 3.0 + s2 + r;
        t_h = withLo(t_h, 0);
        t_l = r - ((t_h - 3.0) - s2);
        /* u+v = ss*(1+...) */
        u = s_h * t_h;
        v = s_l * t_h + t_l * ss;
        /* 2/(3log2)*(ss+...) */
        p_h = u + v;
        p_h = withLo(p_h, 0);
        p_l = v - (p_h - u);
        z_h = cp_h * p_h; /* cp_h+cp_l = 2/(3*log2) */
        z_l = cp_l * p_h + p_l * cp + dp_l[k];
        /* log2(ax) = (ss+..)*2/(3*log2) = n + dp_h + z_h + z_l */
        t = static_cast<double>(n);
        t1 = (((z_h + z_l) + dp_h[k]) + t);
        t1 = withLo(t1, 0);
        t2 = z_l - (((t1 - t) - dp_h[k]) - z_h);
    }

    /* split up y into y1+y2 and compute (y1+y2)*(t1+t2) */
    y1 = y;
    y1 = withLo(y1, 0);
    p_l = (y - y1) * t1 + y * t2;
    p_h = y1 * t1;
    z = p_l + p_h;
    j = HI(z);
    i = static_cast<int32_t>(LO(z));
    if (j >= 0x40900000) {                 /* z >= 1024 */
        if (((j - 0x40900000) | i) != 0)   /* if z > 1024 */
            return s * hugeVal() * hugeVal(); /* overflow */
        if (p_l + ovt > z - p_h)
            return s * hugeVal() * hugeVal(); /* overflow */
    } else if ((j & 0x7fffffff) >= 0x4090cc00) { /* z <= -1075 */
        if (((static_cast<uint32_t>(j) - 0xc090cc00u) | static_cast<uint32_t>(i)) != 0) /* z < -1075 */
            return s * tinyVal() * tinyVal(); /* underflow */
        if (p_l <= z - p_h)
            return s * tinyVal() * tinyVal(); /* underflow */
    }
    /*
     * compute 2**(p_h+p_l)
     */
    i = j & 0x7fffffff;
    k = (i >> 20) - 0x3ff;
    n = 0;
    if (i > 0x3fe00000) { /* if |z| > 0.5, set n = [z+0.5] */
        n = j + (0x00100000 >> (k + 1));
        k = ((n & 0x7fffffff) >> 20) - 0x3ff; /* new k for n */
        t = zero;
        t = withHi(t, n & ~(0x000fffff >> k));
        n = ((n & 0x000fffff) | 0x00100000) >> (20 - k);
        if (j < 0)
            n = -n;
        p_h -= t;
    }
    t = p_l + p_h;
    t = withLo(t, 0);
    u = t * lg2_h;
    v = (p_l - (t - p_h)) * lg2 + t * lg2_l;
    z = u + v;
    w = v - (z - u);
    t = z * z;
    t1 = z - t * (P1 + t * (P2 + t * (P3 + t * (P4 + t * P5))));
    r = divide<Checked>(z * t1, t1 - 2.0) - (w + z * w);
    z = one - (r - z);
    j = HI(z);
    j += static_cast<int32_t>(static_cast<uint32_t>(n) << 20);
    if ((j >> 20) <= 0)
        z = std::scalbn(z, n); /* subnormal output */
    else
        z = withHi(z, j);
    return s * z;
}

} // namespace

// ---- tv8::cfdlibm ----

namespace cfdlibm {

double acos(double x) { return acosImpl(x); }
double acosh(double x) { return acoshImpl(x); }
double asin(double x) { return asinImpl(x); }
double asinh(double x) { return asinhImpl(x); }
double atan(double x) { return atanImpl(x); }
double atan2(double y, double x) { return atan2Impl(y, x); }
double atanh(double x) { return atanhImpl(x); }
double cbrt(double x) { return cbrtImpl(x); }
double cos(double x) { return cosImpl(x); }
double cosh(double x) { return coshImpl(x); }
double exp(double x) { return expImpl(x); }
double expm1(double x) { return expm1Impl(x); }
double log(double x) { return logImpl(x); }
double log1p(double x) { return log1pImpl(x); }
double log2(double x) { return log2Impl(x); }
double log10(double x) { return log10Impl(x); }
double pow(double x, double y) { return powImpl<true>(x, y); }
double sin(double x) { return sinImpl(x); }
double sinh(double x) { return sinhImpl(x); }
double tan(double x) { return tanImpl(x); }
double tanh(double x) { return tanhImpl(x); }
int __ieee754_rem_pio2(double x, double* y) { return remPio2(x, y); }
double __kernel_tan(double x, double y, int iy) { return kernelTan(x, y, iy); }

float powf(float x, float y) { return static_cast<float>(powImpl<true>(static_cast<double>(x), static_cast<double>(y))); }
float expf(float x) { return static_cast<float>(expImpl(static_cast<double>(x))); }
float log10f(float x) { return static_cast<float>(log10Impl(static_cast<double>(x))); }
float sinf(double x) { return static_cast<float>(sinImpl(x)); }
float asinf(double x) { return static_cast<float>(asinImpl(x)); }

} // namespace cfdlibm

// ---- tv8::fdlibm ----

namespace fdlibm {

double acos(double x) { return acosImpl(x); }
double acosh(double x) { return acoshImpl(x); }
double asin(double x) { return asinImpl(x); }
double asinh(double x) { return asinhImpl(x); }
double atan(double x) { return atanImpl(x); }
double atan2(double y, double x) { return atan2Impl(y, x); }
double atanh(double x) { return atanhImpl(x); }
double cbrt(double x) { return cbrtImpl(x); }
double fdlibm_cos(double x) { return cosImpl(x); }
double cosh(double x) { return coshImpl(x); }
double exp(double x) { return expImpl(x); }
double expm1(double x) { return expm1Impl(x); }
double log(double x) { return logImpl(x); }
double log1p(double x) { return log1pImpl(x); }
double log2(double x) { return log2Impl(x); }
double log10(double x) { return log10Impl(x); }
double fdlibm_sin(double x) { return sinImpl(x); }
double sinh(double x) { return sinhImpl(x); }
double tan(double x) { return tanImpl(x); }
double tanh(double x) { return tanhImpl(x); }
void tanh(double* values, int n)
{
    int i = 0;
#ifdef TV8_FDLIBM_AVX2
    if (hasAvx2)
        for (; i + 4 <= n; i += 4)
            if (!tanh4(values + i, values + i))
                for (int j = i; j < i + 4; ++j)
                    values[j] = tanhImpl(values[j]);
#endif
    for (; i < n; ++i)
        values[i] = tanhImpl(values[i]);
}
int __ieee754_rem_pio2(double x, double* y) { return remPio2(x, y); }
double __kernel_tan(double x, double y, int iy) { return kernelTan(x, y, iy); }

namespace legacy {
double pow(double x, double y) { return powImpl<false>(x, y); }
} // namespace legacy

} // namespace fdlibm

} // namespace tv8
