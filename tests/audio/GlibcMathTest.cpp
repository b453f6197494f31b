#include "audio/GlibcMath.h"
#include "audio/GlibcTrig.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace {

// Called through volatile pointers so the compiler can neither fold nor inline them:
// the reference is this machine's libm at run time.
double (*volatile libmExp)(double) = ::exp;
double (*volatile libmExp2)(double) = ::exp2;
double (*volatile libmExpm1)(double) = ::expm1;
double (*volatile libmLog)(double) = ::log;
double (*volatile libmLog2)(double) = ::log2;
double (*volatile libmLog10)(double) = ::log10;
double (*volatile libmTanh)(double) = ::tanh;
double (*volatile libmPow)(double, double) = ::pow;
float (*volatile libmExpf)(float) = ::expf;
float (*volatile libmExp2f)(float) = ::exp2f;
float (*volatile libmLog2f)(float) = ::log2f;
float (*volatile libmSinf)(float) = ::sinf;
float (*volatile libmPowf)(float, float) = ::powf;

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }
bool sameBits(double a, double b) { return bits(a) == bits(b) || (std::isnan(a) && std::isnan(b)); }
bool sameBitsF(float a, float b)
{
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b) || (std::isnan(a) && std::isnan(b));
}

constexpr double kInf = std::numeric_limits<double>::infinity();

struct Unary {
    const char* name;
    double (*port)(double);
    double (*volatile* libm)(double);
    double lo, hi; // the range the engines use, and beyond
};

const Unary kUnary[] = {
    {"exp", tv8::glibc_exp, &libmExp, -750, 710},
    {"exp2", tv8::glibc_exp2, &libmExp2, -1080, 1025},
    {"expm1", tv8::glibc_expm1, &libmExpm1, -40, 710},
    {"log", tv8::glibc_log, &libmLog, 0, 1e6},
    {"log2", tv8::glibc_log2, &libmLog2, 0, 1e6},
    {"log10", tv8::glibc_log10, &libmLog10, 0, 1e6},
    {"tanh", tv8::glibc_tanh, &libmTanh, -25, 25},
};

struct UnaryF {
    const char* name;
    float (*port)(float);
    float (*volatile* libm)(float);
};

const UnaryF kUnaryF[] = {
    {"expf", tv8::glibc_expf, &libmExpf},
    {"exp2f", tv8::glibc_exp2f, &libmExp2f},
    {"log2f", tv8::glibc_log2f, &libmLog2f},
    {"sinf", tv8::glibc_sinf, &libmSinf},
};

// Every 401st float bit pattern (a prime stride, so every exponent and sign and
// scattered mantissas): 10.7 million inputs.
constexpr std::uint64_t kFloatStride = 401;

// x, y for powf: random bits, the reverb's bases and exponents, negative x with integer y.
void powfInput(std::mt19937_64& rng, long i, float& x, float& y)
{
    auto uniform = [&](double a, double b) {
        return static_cast<float>(a + (b - a) * static_cast<double>(rng() >> 11) * 0x1p-53);
    };
    switch (i % 3) {
    case 0:
        x = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
        y = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
        break;
    case 1: x = uniform(0, 100); y = uniform(-5, 5); break;
    default: x = uniform(-10, 10); y = std::round(uniform(-40, 40)); break;
    }
}

// The i-th of a seeded sweep: a fifth random bit patterns (every exponent, both
// signs, NaN and infinity), the rest spread over lo..hi, over -2..2 and around 1
// (where the logarithms take their separate path), each a few ulps either side
// of a branch threshold now and then.
double unaryInput(std::mt19937_64& rng, long i, double lo, double hi)
{
    auto uniform = [&](double a, double b) { return a + (b - a) * static_cast<double>(rng() >> 11) * 0x1p-53; };
    switch (i % 5) {
    case 0: return std::bit_cast<double>(rng());
    case 1: return uniform(lo, hi);
    case 2: return uniform(-2, 2);
    case 3: return uniform(0.9, 1.1);
    default: {
        static const double kEdges[] = {0.0, 0x1p-1074, 0x1p-1022, 0x1p-55, 0x1p-54, 0x1p-28, 0.5 * 0.6931471805599453,
                                        1.5 * 0.6931471805599453, 1.0 - 0x1p-4, 1.0 + 0x1.09p-4, 1.0 - 0x1.5b51p-5,
                                        1.0 + 0x1.6ab2p-5, 1.0, 22.0, 38.816242111356935, 512.0, 708.0,
                                        709.782712893384, 928.0, 1024.0, 1075.0, kInf};
        const double e = kEdges[rng() % std::size(kEdges)];
        const std::int64_t d = static_cast<std::int64_t>(rng() % 9) - 4;
        const double x = std::bit_cast<double>(bits(e) + static_cast<std::uint64_t>(d > 0 || e != 0.0 ? d : -d));
        return (rng() & 1) ? -x : x;
    }
    }
}

// x, y for pow: random bits, the brown saturation's y = 0.4, the envelopes'
// and dB curves' ranges, integer y with negative x, and x near 1 with large y.
void powInput(std::mt19937_64& rng, long i, double& x, double& y)
{
    auto uniform = [&](double a, double b) { return a + (b - a) * static_cast<double>(rng() >> 11) * 0x1p-53; };
    switch (i % 6) {
    case 0: x = std::bit_cast<double>(rng()); y = std::bit_cast<double>(rng()); break;
    case 1: x = uniform(1, 40); y = 0.4; break;
    case 2: x = uniform(0, 100); y = uniform(-5, 5); break;
    case 3: x = uniform(-10, 10); y = std::round(uniform(-40, 40)); break;
    case 4: x = uniform(0.999, 1.001); y = uniform(-1e6, 1e6); break;
    default: x = std::ldexp(uniform(0.5, 1), static_cast<int>(rng() % 2100) - 1080); y = uniform(-3, 3); break;
    }
}

constexpr long kSweep = 10'000'000;

bool processorHasFma()
{
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_cpu_supports("fma");
#else
    return false;
#endif
}

} // namespace

// glibc selects its FMA builds of exp, expm1, log, log2 and pow (and through them
// tanh and log10) on processors with FMA; the copy reproduces those builds, so
// compare only there. Ten million inputs per function.
TEST(GlibcMath, MatchesThisMachinesLibm)
{
    if (!processorHasFma())
        GTEST_SKIP() << "libm uses its non-FMA builds on this processor";
    for (const Unary& f : kUnary) {
        std::mt19937_64 rng(91);
        long bad = 0;
        for (long i = 0; i < kSweep; ++i) {
            const double x = unaryInput(rng, i, f.lo, f.hi);
            const double ours = f.port(x), theirs = (*f.libm)(x);
            if (!sameBits(ours, theirs) && bad++ < 5)
                ADD_FAILURE() << std::hexfloat << f.name << "(" << x << "): " << ours << " vs libm " << theirs;
        }
        std::printf("  %s: %ld of %ld differ\n", f.name, bad, kSweep);
        EXPECT_EQ(bad, 0) << f.name;
    }
    std::mt19937_64 rng(91);
    long bad = 0;
    for (long i = 0; i < kSweep; ++i) {
        double x, y;
        powInput(rng, i, x, y);
        const double ours = tv8::glibc_pow(x, y), theirs = libmPow(x, y);
        if (!sameBits(ours, theirs) && bad++ < 5)
            ADD_FAILURE() << std::hexfloat << "pow(" << x << ", " << y << "): " << ours << " vs libm " << theirs;
    }
    std::printf("  pow: %ld of %ld differ\n", bad, kSweep);
    EXPECT_EQ(bad, 0);
}

// The single-precision ones, also taken from the FMA builds.
TEST(GlibcMath, SinglePrecisionMatchesThisMachinesLibm)
{
    if (!processorHasFma())
        GTEST_SKIP() << "libm uses its non-FMA builds on this processor";
    for (const UnaryF& f : kUnaryF) {
        long bad = 0, count = 0;
        for (std::uint64_t b = 0; b < (1ULL << 32); b += kFloatStride, ++count) {
            const float x = std::bit_cast<float>(static_cast<std::uint32_t>(b));
            const float ours = f.port(x), theirs = (*f.libm)(x);
            if (!sameBitsF(ours, theirs) && bad++ < 5)
                ADD_FAILURE() << std::hexfloat << f.name << "(" << x << "): " << ours << " vs libm " << theirs;
        }
        std::printf("  %s: %ld of %ld differ\n", f.name, bad, count);
        EXPECT_EQ(bad, 0) << f.name;
    }
    std::mt19937_64 rng(91);
    long bad = 0;
    for (long i = 0; i < kSweep; ++i) {
        float x, y;
        powfInput(rng, i, x, y);
        const float ours = tv8::glibc_powf(x, y), theirs = libmPowf(x, y);
        if (!sameBitsF(ours, theirs) && bad++ < 5)
            ADD_FAILURE() << std::hexfloat << "powf(" << x << ", " << y << "): " << ours << " vs libm " << theirs;
    }
    std::printf("  powf: %ld of %ld differ\n", bad, kSweep);
    EXPECT_EQ(bad, 0);
}

// What holds on any processor, FMA or not, whatever its libm.
TEST(GlibcMath, SpecialValues)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        double got, want;
    } cases[] = {
        {"exp(0)", tv8::glibc_exp(0.0), 1.0},
        {"exp(-inf)", tv8::glibc_exp(-kInf), 0.0},
        {"exp(800)", tv8::glibc_exp(800.0), kInf},
        {"exp(-800)", tv8::glibc_exp(-800.0), 0.0},
        {"exp2(10)", tv8::glibc_exp2(10.0), 1024.0},
        {"exp2(-1074)", tv8::glibc_exp2(-1074.0), 0x1p-1074},
        {"expm1(-0)", tv8::glibc_expm1(-0.0), -0.0},
        {"expm1(-50)", tv8::glibc_expm1(-50.0), -1.0},
        {"log(1)", tv8::glibc_log(1.0), 0.0},
        {"log(0)", tv8::glibc_log(0.0), -kInf},
        {"log(-1)", tv8::glibc_log(-1.0), nan},
        {"log2(0x1p-1074)", tv8::glibc_log2(0x1p-1074), -1074.0},
        {"log2(8)", tv8::glibc_log2(8.0), 3.0},
        {"log10(1000)", tv8::glibc_log10(1000.0), 3.0},
        {"log10(0)", tv8::glibc_log10(0.0), -kInf},
        {"tanh(-0)", tv8::glibc_tanh(-0.0), -0.0},
        {"tanh(inf)", tv8::glibc_tanh(kInf), 1.0},
        {"tanh(-30)", tv8::glibc_tanh(-30.0), -1.0},
        {"pow(nan, 0)", tv8::glibc_pow(nan, 0.0), 1.0},
        {"pow(1, nan)", tv8::glibc_pow(1.0, nan), 1.0},
        {"pow(-8, 1/3)", tv8::glibc_pow(-8.0, 1.0 / 3), nan},
        {"pow(-2, 3)", tv8::glibc_pow(-2.0, 3.0), -8.0},
        {"pow(-0, -1)", tv8::glibc_pow(-0.0, -1.0), -kInf},
        {"pow(2, -1075)", tv8::glibc_pow(2.0, -1075.0), 0.0},
        {"pow(10, 308.5)", tv8::glibc_pow(10.0, 308.5), kInf},
        {"pow(0.5, inf)", tv8::glibc_pow(0.5, kInf), 0.0},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(sameBits(c.got, c.want)) << c.what << " = " << std::hexfloat << c.got;
}

// The build for FMA and SSE4.1 and the plain one must agree bit for bit, NaN
// payloads included: forcing the plain build is what a processor without them runs.
TEST(GlibcMath, PlainBuildGivesTheSameBits)
{
    if (!tv8::glibcTrigUsesHardware())
        GTEST_SKIP() << "this processor runs the plain build only";
    constexpr long kCount = 1'000'000;
    auto run = [&]() {
        std::vector<std::uint64_t> out;
        out.reserve((std::size(kUnary) + std::size(kUnaryF) + 2) * kCount);
        for (const Unary& f : kUnary) {
            std::mt19937_64 rng(7);
            for (long i = 0; i < kCount; ++i)
                out.push_back(bits(f.port(unaryInput(rng, i, f.lo, f.hi))));
        }
        std::mt19937_64 rng(7);
        for (long i = 0; i < kCount; ++i) {
            double x, y;
            powInput(rng, i, x, y);
            out.push_back(bits(tv8::glibc_pow(x, y)));
        }
        for (const UnaryF& f : kUnaryF)
            for (long i = 0; i < kCount; ++i)
                out.push_back(std::bit_cast<std::uint32_t>(
                    f.port(std::bit_cast<float>(static_cast<std::uint32_t>(i * 4294u + 12345u)))));
        for (long i = 0; i < kCount; ++i) {
            float x, y;
            powfInput(rng, i, x, y);
            out.push_back(std::bit_cast<std::uint32_t>(tv8::glibc_powf(x, y)));
        }
        return out;
    };
    const std::vector<std::uint64_t> hardware = run();
    tv8::glibcTrigForcePlain(true);
    ASSERT_FALSE(tv8::glibcTrigUsesHardware());
    const std::vector<std::uint64_t> plain = run();
    tv8::glibcTrigForcePlain(false);
    EXPECT_TRUE(tv8::glibcTrigUsesHardware());
    long bad = 0;
    for (std::size_t i = 0; i < hardware.size(); ++i)
        if (hardware[i] != plain[i] && bad++ < 5)
            ADD_FAILURE() << "function " << i / kCount << ", input " << i % kCount;
    EXPECT_EQ(bad, 0);
}

// Four powers at once must give each lane the bits of its own call, whatever the
// other lanes hold (lanes off the main path are redone one by one), in the
// vector build and in the plain one; so must the wanted lanes of fewer than four,
// and every lane of a batch.
TEST(GlibcMath, FourPowersAtOnceGiveTheBitsOfOneAtATime)
{
    const double awkward[] = {1.0, 0.0, -0.0, -2.0, 0x1p-1074, 1e308, kInf, std::numeric_limits<double>::quiet_NaN(),
                              1.0 + 0x1p-52, 1.0 - 0x1p-53};
    for (bool plain : {false, true}) {
        tv8::glibcTrigForcePlain(plain);
        std::mt19937_64 rng(4);
        auto uniform = [&](double a, double b) { return a + (b - a) * static_cast<double>(rng() >> 11) * 0x1p-53; };
        long bad = 0;
        for (long i = 0; i < 1'000'000; ++i) {
            double x[4], out[4];
            const double y = i % 4 == 0 ? 0.4 : i % 4 == 1 ? uniform(-5, 5) : i % 4 == 2 ? std::round(uniform(-9, 9))
                                                                                         : std::bit_cast<double>(rng());
            for (double& v : x) {
                const std::uint64_t pick = rng() % 8;
                v = pick == 0 ? awkward[rng() % std::size(awkward)] : pick == 1 ? std::bit_cast<double>(rng())
                                                                                 : uniform(1, 40);
            }
            // Each kind of exponent with 1, 2, 3 and 4 wanted lanes in turn.
            const int n = 1 + static_cast<int>(i / 4 % 4);
            if (n == 4)
                tv8::glibc_pow4(x, y, out);
            else
                tv8::glibc_pow_lanes(x, y, out, n);
            for (int j = 0; j < n; ++j)
                if (!sameBits(out[j], tv8::glibc_pow(x[j], y)) && bad++ < 5)
                    ADD_FAILURE() << std::hexfloat << (plain ? "plain " : "") << "pow lane " << j << " of " << n << ": "
                                  << x[j] << "^" << y << " = " << out[j] << ", one at a time " << tv8::glibc_pow(x[j], y);
            // Every sixteenth exponent also for a batch of 1 to 40.
            if (i % 16 == 0) {
                double xs[40], outs[40];
                const int count = 1 + static_cast<int>(i / 16 % 40);
                for (double& v : xs) {
                    const std::uint64_t pick = rng() % 8;
                    v = pick == 0 ? awkward[rng() % std::size(awkward)] : pick == 1 ? std::bit_cast<double>(rng())
                                                                                     : uniform(1, 40);
                }
                tv8::glibc_pow_many(xs, y, outs, count);
                for (int j = 0; j < count; ++j)
                    if (!sameBits(outs[j], tv8::glibc_pow(xs[j], y)) && bad++ < 5)
                        ADD_FAILURE() << std::hexfloat << (plain ? "plain " : "") << "pow batch lane " << j << " of "
                                      << count << ": " << xs[j] << "^" << y << " = " << outs[j];
            }
        }
        EXPECT_EQ(bad, 0) << (plain ? "plain build" : "");
    }
    tv8::glibcTrigForcePlain(false);
}

// exp2 and tanh in lanes: ten million inputs each, four lanes a call (of them
// n wanted, the rest any value), every wanted lane with the bits of its own
// call, in the vector build and in the plain one. The sweep's edges sit a few
// ulps from every branch threshold of exp2, of tanh and of the expm1 inside it.
TEST(GlibcMath, ExpTwoAndTanhInLanesGiveTheBitsOfOneAtATime)
{
    struct Lanes {
        const char* name;
        void (*lanes)(const double*, double*, int);
        double (*one)(double);
        double lo, hi;
    };
    const Lanes kLanes[] = {
        {"exp2", tv8::glibc_exp2_lanes, tv8::glibc_exp2, -1080, 1025},
        {"tanh", tv8::glibc_tanh_lanes, tv8::glibc_tanh, -25, 25},
    };
    for (bool plain : {false, true}) {
        tv8::glibcTrigForcePlain(plain);
        for (const Lanes& f : kLanes) {
            std::mt19937_64 rng(12);
            long bad = 0;
            for (long i = 0; i < kSweep / 4; ++i) {
                double x[4], out[4];
                for (double& v : x)
                    v = unaryInput(rng, static_cast<long>(rng() % 5), f.lo, f.hi);
                const int n = i % 8 == 0 ? 1 + static_cast<int>(rng() % 3) : 4;
                f.lanes(x, out, n);
                for (int j = 0; j < n; ++j)
                    if (!sameBits(out[j], f.one(x[j])) && bad++ < 5)
                        ADD_FAILURE() << std::hexfloat << (plain ? "plain " : "") << f.name << " lane " << j << "("
                                      << x[j] << ") = " << out[j] << ", one at a time " << f.one(x[j]);
            }
            EXPECT_EQ(bad, 0) << f.name << (plain ? " plain build" : "");
        }
    }
    tv8::glibcTrigForcePlain(false);
}

// Powers of 2 and of 10 with the base's logarithm fixed, one at a time and in
// batches of 1 to 23 (four lanes a step): the bits of glibc_pow(2, y) and
// glibc_pow(10, y), in the vector build and in the plain one. The sweep holds random bit patterns (every exponent, NaN, infinity,
// zeros, subnormals), the cut-off's and the decibel curves' ranges, and a few
// ulps either side of each place where pow leaves its main path: |y| near 2^-65
// and 2^63, results near overflow, the subnormal range and underflow.
TEST(GlibcMath, PowersOfTwoAndTenGiveTheBitsOfPow)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double edges[] = {0.0, 0x1p-1074, 0x1p-1022, 0x1p-66, 0x1p-65, 0x1p-64, 0x1p-54, 1.0, 0x1p62, 0x1p63, 0x1p64,
                            // 2^y: the largest finite, the smallest normal and subnormal, underflow.
                            1024.0, 1023.0, 1022.0, 1075.0, 1074.0,
                            // 10^y, the same places.
                            308.25471555991675, 307.65265556858878, 323.30621534311580, 324.0,
                            // |y log x| at 512 and 1024, where powExp changes path.
                            738.66, 739.0, 1477.3, 222.36, 444.72, kInf, nan};
    struct Base {
        const char* name;
        double x;
        double (*fixed)(double);
        void (*many)(const double*, double*, int);
    };
    const Base bases[] = {{"2", 2.0, tv8::glibc_pow_base2, tv8::glibc_pow_base2_many},
                          {"10", 10.0, tv8::glibc_pow_base10, tv8::glibc_pow_base10_many}};
    for (bool plain : {false, true}) {
        tv8::glibcTrigForcePlain(plain);
        for (const Base& b : bases) {
            std::mt19937_64 rng(21);
            auto uniform = [&](double a, double c) { return a + (c - a) * static_cast<double>(rng() >> 11) * 0x1p-53; };
            long bad = 0;
            std::vector<double> ys(2'000'000 + 3);
            for (long i = 0; i < 2'000'000; ++i) {
                double& y = ys[i];
                switch (i % 5) {
                case 0: y = std::bit_cast<double>(rng()); break;
                case 1: y = uniform(-1200, 1200); break;
                case 2: y = uniform(-5, 20); break;
                case 3: y = uniform(-0.05, 0.05); break;
                default: {
                    const double e = edges[rng() % std::size(edges)];
                    const std::int64_t d = static_cast<std::int64_t>(rng() % 9) - 4;
                    y = std::bit_cast<double>(bits(e) + static_cast<std::uint64_t>(d > 0 || e != 0.0 ? d : -d));
                    if (rng() & 1)
                        y = -y;
                }
                }
                const double got = b.fixed(y), want = tv8::glibc_pow(b.x, y);
                if (!sameBits(got, want) && bad++ < 5)
                    ADD_FAILURE() << std::hexfloat << (plain ? "plain " : "") << b.name << "^" << y << " = " << got
                                  << ", pow gives " << want;
            }
            double out[24];
            for (long i = 0, count = 1; i + count <= 2'000'000; i += count, count = count % 23 + 1) {
                b.many(&ys[i], out, static_cast<int>(count));
                for (long j = 0; j < count; ++j)
                    if (!sameBits(out[j], tv8::glibc_pow(b.x, ys[i + j])) && bad++ < 5)
                        ADD_FAILURE() << std::hexfloat << (plain ? "plain " : "") << b.name << "^" << ys[i + j]
                                      << " lane " << j << " of " << count << " = " << out[j];
            }
            EXPECT_EQ(bad, 0) << b.name << (plain ? " plain build" : "");
        }
    }
    tv8::glibcTrigForcePlain(false);
}
