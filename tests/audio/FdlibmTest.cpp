/*
 * Checks the tv8::cfdlibm math routines and their tv8::fdlibm twins against reference hashes,
 * fixed bit patterns and wider-precision references. The main sweep replays the inputs of the Java
 * vector generator: Rng is seeded from each routine's name, draw() turns its words into inputs of
 * five classes, and results are hashed block by block and compared with the hashes that
 * readVectors() loads from the binary vector file. functions() must list the routines in the same
 * order as that file. The other tests pin down domain-error NaNs, changed results, pow's two
 * copies, the float wrappers, routines without a reference and the block form of tanh.
 */
#include "audio/Fdlibm.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace cf = tv8::cfdlibm;
namespace fd = tv8::fdlibm;

namespace {

using u64 = std::uint64_t;
using i64 = std::int64_t;

// Bit casts keep NaN payloads and the sign of zero, which is why results are compared through
// bits() rather than with ==.
u64 bits(double x) { return std::bit_cast<u64>(x); }
double fromBits(u64 b) { return std::bit_cast<double>(b); }
std::uint32_t fbits(float x) { return std::bit_cast<std::uint32_t>(x); }
const double inf = std::numeric_limits<double>::infinity();

// ---- The input sweep of tests/data/fdlibm/GenVectors.java, mirrored exactly ----

constexpr u64 SIGN = 0x8000000000000000ULL;
constexpr u64 MANT = 0x000FFFFFFFFFFFFFULL;

// One input distribution: eLo..eHi bound class 1's unbiased exponent, [a, b) is class 2's range,
// step and kSpan set class 3's lattice, sym allows negated values, and anchors are class 4's
// threshold values.
struct Dist {
    int eLo, eHi;
    double a, b, step;
    i64 kSpan;
    bool sym;
    std::vector<double> anchors;
};

// Deterministic 64-bit generator: each next() adds a fixed increment to state and scrambles the
// sum with xor-shifts and multiplies, so one seed always replays one sequence, which the stored
// hashes depend on.
struct Rng {
    u64 state;
    u64 next()
    {
        u64 z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
};

// Moves x by d units in the last place of its magnitude, keeping its sign. From zero the result is
// |d| smallest subnormals, and a step past zero reflects: a magnitude of 2 with d = -5 becomes 3,
// not a sign change. One step up from the largest finite value gives infinity.
double offset(double x, i64 d)
{
    u64 b = bits(x);
    if (d == 0)
        return x;
    i64 mag = static_cast<i64>(b & ~SIGN);
    if (mag == 0)
        return fromBits((b & SIGN) | static_cast<u64>(d < 0 ? -d : d));
    mag += d;
    if (mag < 0)
        mag = -mag;
    return fromBits((b & SIGN) | static_cast<u64>(mag));
}

// Maps two random words to one input by class: 0 raw bits including NaN and infinities, 1 a random
// exponent and mantissa, 2 uniform in [a, b), 3 a lattice point within three ulps, and any other
// class an anchor, exact or nudged.
double draw(const Dist& p, int cls, u64 r1, u64 r2)
{
    switch (cls) {
    case 0:
        return fromBits(r1);
    case 1: {
        // The exponent is uniform in [eLo, eHi]; eLo = -1023 gives a biased exponent of 0, so that
        // case yields subnormals and zero.
        i64 e = p.eLo + static_cast<i64>(r1 % static_cast<u64>(p.eHi - p.eLo + 1));
        u64 b = (static_cast<u64>(e + 1023) << 52) | (r2 & MANT);
        // Bit 63 of r2 picks the sign, while its low 52 bits gave the mantissa.
        if (p.sym && static_cast<i64>(r2) < 0)
            b |= SIGN;
        return fromBits(b);
    }
    case 2: {
        // The top 53 bits of r1 scaled by 2^-53 give u in [0, 1).
        double u = static_cast<double>(r1 >> 11) * 0x1.0p-53;
        double x = p.a + (p.b - p.a) * u;
        if (p.sym && static_cast<i64>(r2) < 0)
            x = -x;
        return x;
    }
    case 3: {
        // k is uniform over [-kSpan, kSpan]; with trig's step of pi/2 and kSpan of 2^22 the
        // lattice reaches about 6.6 million.
        i64 k = static_cast<i64>(r1 % static_cast<u64>(2 * p.kSpan + 1)) - p.kSpan;
        double x = static_cast<double>(k) * p.step;
        // r2 % 7 - 3 gives an ulp offset from -3 to 3.
        return offset(x, static_cast<i64>(r2 % 7) - 3);
    }
    default: {
        double x = p.anchors[r1 % p.anchors.size()];
        // When the low two bits of r2 are zero, a quarter of the time, the anchor is kept exact;
        // otherwise it moves by -2000 to 2000 ulps.
        i64 d = ((r2 & 3) == 0) ? 0 : static_cast<i64>((r2 >> 2) % 4001) - 2000;
        x = offset(x, d);
        // Bit 40 of r2 negates anchors of symmetric distributions.
        if (p.sym && ((r2 >> 40) & 1) == 1)
            x = -x;
        return x;
    }
    }
}

// The high 32 bits as a signed int, sign included; callers mask with 0x7fffffff to keep the
// exponent and top mantissa bits.
int hiWord(double x) { return static_cast<int>(bits(x) >> 32); }

// Inputs where the port deliberately differs from fdlibm 5.3 (checked on their own below).
bool skip(const std::string& fn, double x, double y)
{
    int ix = hiWord(x) & 0x7fffffff;
    // Each true result keeps that input out of the hash, while the twin comparison still covers
    // it; exp(1.0), and cosh(+-1) through it, are checked in ChangedResultsAndEdgeCases.
    if (fn == "exp")
        return x == 1.0;
    if (fn == "tanh")
        return ix >= 0x3c800000 && ix < 0x3e300000;
    if (fn == "cosh")
        return std::fabs(x) == 1.0; // goes through exp(1.0)
    // A negative second argument whose exponent is far below the first's, matching the atan2 cases
    // checked in ChangedResultsAndEdgeCases.
    if (fn == "atan2") {
        int iy = hiWord(x) & 0x7fffffff, ixx = hiWord(y) & 0x7fffffff;
        return hiWord(y) < 0 && ((iy - ixx) >> 20) > 60;
    }
    return false;
}

// Hashes the name byte by byte (xor, then multiply), so each routine's input sequence depends only
// on its name and not on its place in functions().
u64 seedOf(const std::string& name)
{
    u64 h = 0xcbf29ce484222325ULL;
    for (unsigned char c : name) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return h;
}

// Every NaN hashes as one pattern, so NaN payloads never fail the sweep.
u64 canon(double r) { return std::isnan(r) ? 0x7FF8000000000000ULL : bits(r); }

// Lattice steps: pi/2 for the trig routines and half of ln2 for exp and the hyperbolics.
constexpr double PIO2 = 1.5707963267948966, LN2H = 0.34657359027997264;
const double DMAX = std::numeric_limits<double>::max();
const double DMIN = std::numeric_limits<double>::denorm_min();

// One routine under test: its input distributions, the cfdlibm routine and its fdlibm twin behind
// one two-argument signature, and whether a second argument is drawn.
struct Fn {
    std::string name;
    Dist dx, dy;
    double (*ours)(double, double);   // tv8::cfdlibm
    double (*twin)(double, double);   // tv8::fdlibm namesake
    bool binary;
};

// Adapters giving unary and binary routines one signature; un ignores the second argument, which
// is 0.0 for unary routines.
template <double (*F)(double)>
double un(double x, double) { return F(x); }
template <double (*F)(double, double)>
double bin(double x, double y) { return F(x, y); }

// The order must match the vector file, since the sweep pairs entries by index before checking
// names.
std::vector<Fn> functions()
{
    Dist trig{-1023, 1023, -10, 10, PIO2, i64{1} << 22, true,
              {1e22, 1e300, DMAX, PIO2, 0.7853981633974483, 2.356194490192345, 823549.6654807325,
               0.6743981838226318, 7.450580596923828e-9, 3.725290298461914e-9, 0.3, 0.78125, DMIN, 0.0}};
    Dist inv{-70, 1, -1, 1, 0.5, 2, true, {1.0, 0.5, 0.975, 7.450580596923828e-9, 6.938893903907228e-18, 0.0}};
    Dist atan{-1023, 1023, -3, 3, 0.0625, 64, true,
              {7.378697629483821e19, 7.450580596923828e-9, 1.862645149230957e-9, 0.4375, 2.4375, 1.1875, 0.6875, 0.0}};
    // exp's exponent tops out at 10 and its uniform range is [-750, 750), so draws straddle both
    // overflow and underflow.
    Dist exp{-1023, 10, -750, 750, LN2H, 2200, true,
             {709.782712893384, 745.1332191019411, 709.0895657128241, 0.34657359027997264, 1.0397207708399179,
              1.0, 3.725290298461914e-9, 708.3964185322641, 38.816242111356935, 5.551115123125783e-17, 0.0}};
    Dist log{-1023, 1023, 0, 4, 1.0 / 1024, 4096, false,
             {1.0, 2.0, 0.5, 1.4142135623730951, 0.7071067811865476, 2.2250738585072014e-308, DMIN, DMAX, 10.0,
              0.1, 0.0}};
    Dist log1p{-1023, 1023, -1, 3, 1.0 / 64, 256, true,
               {1.0, 0.41421356237309503, 0.2928932188134524, 1.862645149230957e-9, 5.551115123125783e-17,
                9007199254740992.0, 1.8014398509481984e16, 0.0}};
    Dist hyp{-1023, 11, -30, 30, LN2H, 2100, true,
             {22.0, 709.7822265625, 710.4758600739439, 0.34657359027997264, 3.725290298461914e-9,
              2.7755575615628914e-17, 1.0, 0.0}};
    Dist tanh{-1023, 8, -25, 25, 0.25, 100, true, {22.0, 1.0, 3.725290298461914e-9, 2.7755575615628914e-17, 0.0}};
    Dist powX{-1023, 1023, -4, 4, 0.5, 16, true,
              {0.0, 1.0, 2.0, 0.5, inf, 1.0000001, 0.9999999, 2.2250738585072014e-308, DMAX, 10.0}};
    Dist powY{-1023, 1023, -50, 50, 1.0, 1100, true,
              {0.0, 0.5, 1.0, 2.0, 2147483648.0, 1.8446744073709552e19, 1e300, inf, 0.3333333333333333, 1075.0,
               1024.0}};
    Dist a2{-1023, 1023, -10, 10, 1.0, 64, true, {0.0, 1.0, inf, 1e300, 1e-300}};

    // Only atan2 and pow draw y, and pow's twin is the legacy copy.
    return {
        {"sin", trig, {}, un<cf::sin>, un<fd::fdlibm_sin>, false},
        {"cos", trig, {}, un<cf::cos>, un<fd::fdlibm_cos>, false},
        {"tan", trig, {}, un<cf::tan>, un<fd::tan>, false},
        {"asin", inv, {}, un<cf::asin>, un<fd::asin>, false},
        {"acos", inv, {}, un<cf::acos>, un<fd::acos>, false},
        {"atan", atan, {}, un<cf::atan>, un<fd::atan>, false},
        {"exp", exp, {}, un<cf::exp>, un<fd::exp>, false},
        {"expm1", exp, {}, un<cf::expm1>, un<fd::expm1>, false},
        {"log", log, {}, un<cf::log>, un<fd::log>, false},
        {"log10", log, {}, un<cf::log10>, un<fd::log10>, false},
        {"log1p", log1p, {}, un<cf::log1p>, un<fd::log1p>, false},
        {"sinh", hyp, {}, un<cf::sinh>, un<fd::sinh>, false},
        {"cosh", hyp, {}, un<cf::cosh>, un<fd::cosh>, false},
        {"tanh", tanh, {}, un<cf::tanh>, un<fd::tanh>, false},
        {"atan2", a2, a2, bin<cf::atan2>, bin<fd::atan2>, true},
        {"pow", powX, powY, bin<cf::pow>, bin<fd::legacy::pow>, true},
    };
}

// Reference for one routine: inputs drawn, inputs per hash block, and one hash per full block.
struct RefFn {
    std::string name;
    std::uint32_t count = 0, block = 0;
    std::vector<u64> hashes;
};

// Reads the file: 8-byte magic, function count, then per function a 16-byte name, count, block and
// count / block 64-bit hashes. Any failure returns an empty list, which the test reports as
// missing or unreadable.
std::vector<RefFn> readVectors()
{
    std::ifstream in(std::string(TV8_TEST_DATA_DIR) + "/fdlibm/fdlibm_vectors.bin", std::ios::binary);
    std::vector<RefFn> out;
    if (!in)
        return out;
    // Bytes are assembled least significant first, so the result doesn't depend on the host's byte
    // order; a short read leaves zero bytes and puts the stream in a failed state.
    auto u32 = [&] {
        unsigned char b[4] = {};
        in.read(reinterpret_cast<char*>(b), 4);
        return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
    };
    auto u64le = [&] {
        u64 lo = u32();
        u64 hi = u32();
        return lo | hi << 32;
    };
    char magic[8] = {};
    in.read(magic, 8);
    if (std::memcmp(magic, "TV8FDLB1", 8) != 0)
        return out;
    std::uint32_t n = u32();
    for (std::uint32_t f = 0; f < n && in; f++) {
        RefFn r;
        // 17 bytes so a name using all 16 still ends in a terminator.
        char name[17] = {};
        in.read(name, 16);
        r.name = name;
        r.count = u32();
        r.block = u32();
        // A zero block would divide by zero here and in the sweep.
        if (r.block == 0)
            return {};
        // The last count % block inputs get no hash.
        for (std::uint32_t b = 0; b < r.count / r.block; b++)
            r.hashes.push_back(u64le());
        out.push_back(r);
    }
    // A read that ran short discards every function, not just the last.
    return in ? out : std::vector<RefFn>{};
}

} // namespace

// Every routine that Java's StrictMath also has (defined as fdlibm 5.3 bit for bit) agrees
// bit for bit on a few hundred thousand inputs each: random bit patterns, every
// exponent, the core ranges, lattices such as multiples of pi/2 and ln2/2 give or take
// a few ulps, and the thresholds of each routine. The twin in tv8::fdlibm agrees too.
TEST(Fdlibm, MatchesStrictMathSweep)
{
    std::vector<RefFn> ref = readVectors();
    ASSERT_FALSE(ref.empty()) << "missing or unreadable tests/data/fdlibm/fdlibm_vectors.bin";
    std::vector<Fn> fns = functions();
    ASSERT_EQ(ref.size(), fns.size());

    for (size_t f = 0; f < fns.size(); f++) {
        const Fn& fn = fns[f];
        const RefFn& r = ref[f];
        ASSERT_EQ(r.name, fn.name);
        // Same seed and same draw order as the generator; one extra or missing next() would shift
        // every later input.
        Rng rng{seedOf(fn.name)};
        u64 h = 0xcbf29ce484222325ULL;
        long compared = 0, badBlocks = 0, twinDiffs = 0;
        double firstOfBlock = 0, firstY = 0;
        for (std::uint32_t i = 0; i < r.count; i++) {
            u64 r1 = rng.next(), r2 = rng.next();
            // x cycles through the five classes with i and y with i / 5, so all 25 class pairs
            // appear in every run of 25 inputs.
            double x = draw(fn.dx, static_cast<int>(i % 5), r1, r2), y = 0.0;
            if (fn.binary) {
                u64 r3 = rng.next(), r4 = rng.next();
                y = draw(fn.dy, static_cast<int>((i / 5) % 5), r3, r4);
            }
            // Each block hashes on its own, so a mismatch names one block and its first inputs.
            if (i % r.block == 0) {
                h = 0xcbf29ce484222325ULL;
                firstOfBlock = x;
                firstY = y;
            }
            double got = fn.ours(x, y);
            // The twin is compared on every input, skipped ones included; two NaNs agree whatever
            // their bits.
            if (bits(got) != bits(fn.twin(x, y)) && !(std::isnan(got) && std::isnan(fn.twin(x, y))))
                twinDiffs++;
            // Skipped inputs have still consumed their random words, so the stream stays aligned
            // with the generator.
            if (!skip(fn.name, x, y)) {
                h = (h ^ canon(got)) * 0x100000001b3ULL;
                compared++;
            }
            // The hash is compared at each full block's last input; only the first three bad
            // blocks are printed.
            if (i % r.block == r.block - 1 && h != r.hashes[i / r.block]) {
                if (badBlocks < 3)
                    ADD_FAILURE() << fn.name << ": block " << i / r.block << " differs (inputs from index "
                                  << i + 1 - r.block << ", first x = " << std::hexfloat << firstOfBlock
                                  << ", y = " << firstY << std::defaultfloat
                                  << "); list it with: java GenVectors dump " << fn.name << " "
                                  << i + 1 - r.block << " " << r.block;
                badBlocks++;
            }
        }
        EXPECT_EQ(badBlocks, 0) << fn.name;
        EXPECT_EQ(twinDiffs, 0) << fn.name << ": tv8::cfdlibm and tv8::fdlibm disagree";
        RecordProperty(fn.name + "_compared", std::to_string(compared));
        std::printf("  %-6s %ld inputs compared, %zu of %zu blocks equal\n", fn.name.c_str(), compared,
                    r.hashes.size() - static_cast<size_t>(badBlocks), r.hashes.size());
    }
}

// Domain errors give fixed NaN bit patterns, not fdlibm's computed ones.
TEST(Fdlibm, DomainErrorsReturnFixedNaNs)
{
    const double qnan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        double got;
        u64 want;
    } cases[] = {
        {"acos(2)", cf::acos(2.0), 0x7FF4000000000000ULL},
        {"acos(NaN)", cf::acos(qnan), 0x7FF4000000000000ULL},
        {"asin(-1.5)", cf::asin(-1.5), 0x7FF4000000000000ULL},
        {"asin(NaN)", cf::asin(-qnan), 0x7FF4000000000000ULL},
        {"acosh(0.5)", cf::acosh(0.5), 0x7FF4000000000000ULL},
        {"atanh(1.5)", cf::atanh(1.5), 0x7FF4000000000000ULL},
        {"atanh(NaN)", cf::atanh(qnan), 0x7FF4000000000000ULL},
        {"log(-1)", cf::log(-1.0), 0x7FF4000000000000ULL},
        {"log(-inf)", cf::log(-inf), 0x7FF4000000000000ULL},
        {"log2(-1)", cf::log2(-1.0), 0x7FF4000000000000ULL},
        {"log1p(-2)", cf::log1p(-2.0), 0x7FF4000000000000ULL},
        {"pow(-8,1/3)", cf::pow(-8.0, 1.0 / 3.0), 0x7FF4000000000000ULL},
        {"legacy pow(-8,1/3)", fd::legacy::pow(-8.0, 1.0 / 3.0), 0x7FF4000000000000ULL},
        {"pow(-1,0.5)", cf::pow(-1.0, 0.5), 0x7FF4000000000000ULL},
        {"pow(-1,-2.5)", cf::pow(-1.0, -2.5), 0x7FF4000000000000ULL},
        {"log10(-1)", cf::log10(-1.0), 0x7FF8000000000000ULL},
        {"fdlibm::log(-1)", fd::log(-1.0), 0x7FF4000000000000ULL},
        {"fdlibm::log10(-1)", fd::log10(-1.0), 0x7FF8000000000000ULL},
    };
    // Bits are compared because NaNs never compare equal with ==; log10 is expected to give a
    // different pattern from log.
    for (const Case& c : cases)
        EXPECT_EQ(bits(c.got), c.want) << c.what << std::hex << " gave 0x" << bits(c.got);
    EXPECT_EQ(fbits(cf::log10f(-1.0f)), 0x7FC00000u);
    // A NaN outside the domain-error branches is passed on, not replaced.
    EXPECT_EQ(bits(cf::log(fromBits(0x7FF8000000000123ULL))), 0x7FF8000000000123ULL);
}

// The changes to fdlibm's results, and the edge cases callers rely on.
TEST(Fdlibm, ChangedResultsAndEdgeCases)
{
    // For sinh and cosh at the overflow threshold, got is 1.0 when the result is finite, so want =
    // 1.0 checks finiteness without fixing the value.
    struct Case {
        const char* what;
        double got;
        double want;
    } cases[] = {
        {"exp(1)", cf::exp(1.0), fromBits(0x4005BF0A8B145769ULL)},
        {"fdlibm::exp(1)", fd::exp(1.0), fromBits(0x4005BF0A8B145769ULL)},
        {"exp(710)", cf::exp(710.0), inf},
        {"exp(-746)", cf::exp(-746.0), 0.0},
        {"exp(-inf)", cf::exp(-inf), 0.0},
        {"tanh(2^-30)", fd::tanh(0x1p-30), 0x1p-30},
        {"tanh(-2^-40)", fd::tanh(-0x1p-40), -0x1p-40},
        {"tanh(inf)", fd::tanh(inf), 1.0},
        {"tanh(-inf)", fd::tanh(-inf), -1.0},
        {"tanh(25)", fd::tanh(25.0), 1.0},
        {"atan(2^-28)", cf::atan(0x1p-28), 0x1p-28},
        {"log(0)", cf::log(0.0), -inf},
        {"log(-0)", cf::log(-0.0), -inf},
        {"log10(-0)", cf::log10(-0.0), -inf},
        {"log2(0)", cf::log2(0.0), -inf},
        {"log1p(-1)", cf::log1p(-1.0), -inf},
        {"pow(NaN,0)", cf::pow(std::numeric_limits<double>::quiet_NaN(), 0.0), 1.0},
        {"pow(-0,0.5)", cf::pow(-0.0, 0.5), 0.0},
        {"pow(4,0.5)", cf::pow(4.0, 0.5), 2.0},
        {"pow(-0,-1)", cf::pow(-0.0, -1.0), -inf},
        {"legacy pow(-0,-1)", fd::legacy::pow(-0.0, -1.0), -inf},
        {"pow(0,-3)", cf::pow(0.0, -3.0), inf},
        {"pow(-0,-3)", cf::pow(-0.0, -3.0), -inf},
        {"pow(-0,-2)", cf::pow(-0.0, -2.0), inf},
        {"pow(2,-1074)", cf::pow(2.0, -1074.0), DMIN},
        {"pow(2,-1075)", cf::pow(2.0, -1075.0), 0.0},
        {"pow(2,1024)", cf::pow(2.0, 1024.0), inf},
        {"pow(-2,3)", cf::pow(-2.0, 3.0), -8.0},
        {"sin(1e22)", cf::sin(1e22), fromBits(0xbfeb453ab76bf397ULL)},
        {"cos(1e22)", cf::cos(1e22), fromBits(0x3fe0be2cef01c8f4ULL)},
        {"fdlibm_sin(1e300)", fd::fdlibm_sin(1e300), fromBits(0xbfea2c16b010e385ULL)},
        {"tan(1e22)", fd::tan(1e22), fromBits(0xbffa0f79c1b6b258ULL)},
        // |y/x| > 2^60 with negative x: pi/2 with y's sign, no quadrant correction.
        {"atan2(1e300,-1e-300)", cf::atan2(1e300, -1e-300), 1.5707963267948966},
        {"atan2(-1e300,-1)", cf::atan2(-1e300, -1.0), -1.5707963267948966},
        {"sinh(710.4758600739439)", cf::sinh(710.4758600739439) == inf ? 0.0 : 1.0, 1.0},
        {"sinh(next up)", cf::sinh(std::nextafter(710.4758600739439, inf)), inf},
        {"cosh(-710.4758600739439)", cf::cosh(-710.4758600739439) == inf ? 0.0 : 1.0, 1.0},
        {"cosh(next up)", cf::cosh(std::nextafter(710.4758600739439, inf)), inf},
        {"log10(1)", cf::log10(1.0), 0.0},
        {"log2(1)", cf::log2(1.0), 0.0},
    };
    // Comparing bits also tells 0.0 from -0.0 and checks the exact rounding of each value.
    for (const Case& c : cases)
        EXPECT_EQ(bits(c.got), bits(c.want)) << c.what << ": got " << std::hexfloat << c.got << ", want " << c.want;

    // Just below the overflow threshold exp and expm1 scale by 2*2^1023 and stay finite.
    for (double x : {709.78, 709.782712893384, 709.7}) {
        EXPECT_TRUE(std::isfinite(cf::exp(x))) << x;
        EXPECT_TRUE(std::isfinite(cf::expm1(x))) << x;
    }
    EXPECT_EQ(bits(cf::exp(709.78)), 0x7fefe9ce5c4c52b4ULL); // StrictMath gives the same

    // NaN results without a fixed pattern: just NaN.
    EXPECT_TRUE(std::isnan(cf::pow(1.0, std::numeric_limits<double>::quiet_NaN())));
    EXPECT_TRUE(std::isnan(cf::pow(-1.0, inf)));
    EXPECT_TRUE(std::isnan(cf::pow(1.0, -inf)));
    EXPECT_TRUE(std::isnan(cf::sin(inf)));
    EXPECT_TRUE(std::isnan(fd::fdlibm_cos(-inf)));
    EXPECT_TRUE(std::isnan(cf::sinh(std::numeric_limits<double>::quiet_NaN())));

    // Signed zeros survive.
    EXPECT_EQ(bits(cf::sin(-0.0)), bits(-0.0));
    EXPECT_EQ(bits(fd::fdlibm_sin(0.0)), bits(0.0));
    EXPECT_EQ(bits(fd::tan(-0.0)), bits(-0.0));
    EXPECT_EQ(bits(fd::tanh(-0.0)), bits(-0.0));
    EXPECT_EQ(bits(cf::cbrt(-0.0)), bits(-0.0));
}

// pow's special cases, including every zero and infinity combination, agree between
// the checked-division copy and the legacy one; y = 2 is always x*x.
TEST(Fdlibm, PowCopiesAgreeAndSquareIsExact)
{
    // 21 specials give 441 ordered pairs, covering signed zeros, infinities, subnormals, NaN and
    // odd and even integer exponents together.
    const double specials[] = {0.0, -0.0, 1.0, -1.0, 0.5, -0.5, 2.0, -2.0, 3.0, -3.0, inf, -inf, DMIN, -DMIN,
                               DMAX, -DMAX, 1e-300, 0x1p31, 0x1p64, 1.0 / 3.0, std::numeric_limits<double>::quiet_NaN()};
    for (double x : specials)
        for (double y : specials) {
            double a = cf::pow(x, y), b = fd::legacy::pow(x, y);
            EXPECT_TRUE(bits(a) == bits(b) || (std::isnan(a) && std::isnan(b))) << x << " ^ " << y;
        }
    // Random bit patterns reach every exponent, so overflow of x*x to infinity and underflow to
    // zero must match too.
    Rng rng{42};
    for (int i = 0; i < 20000; i++) {
        double x = fromBits(rng.next());
        // NaN is skipped since its bits need not match.
        if (std::isnan(x))
            continue;
        EXPECT_EQ(bits(cf::pow(x, 2.0)), bits(x * x)) << std::hexfloat << x;
    }
}

// The float wrappers widen once, call the double routine once and round once.
TEST(Fdlibm, FloatWrappersRoundTheDoubleResult)
{
    EXPECT_EQ(fbits(cf::powf(2.0f, 0.5f)), fbits(static_cast<float>(cf::pow(2.0, 0.5))));
    EXPECT_EQ(cf::powf(2.0f, 0.5f), 1.41421354f);
    Rng rng{7};
    long n = 0;
    for (int i = 0; i < 100000; i++) {
        u64 r = rng.next();
        // a and b are the two halves of one random word, so any float bit pattern can appear.
        float a = std::bit_cast<float>(static_cast<std::uint32_t>(r));
        float b = std::bit_cast<float>(static_cast<std::uint32_t>(r >> 32));
        // The top 24 bits of r scaled by 2^-24 lie in [0, 1); times 8 minus 4 gives [-4, 4), e.g.
        // r >> 40 = 2^23 gives 0.
        float small = static_cast<float>(static_cast<double>(r >> 40) * 0x1p-24 * 8.0 - 4.0); // in [-4, 4)
        double d = fromBits(rng.next());
        // NaN draws are skipped; n counts the rest and must exceed 90000.
        if (std::isnan(a) || std::isnan(b) || std::isnan(d))
            continue;
        // same() rounds the double result once to float and compares bits.
        auto same = [](float p, double q) { return fbits(p) == fbits(static_cast<float>(q)); };
        EXPECT_TRUE(same(cf::powf(a, b), cf::pow(a, b))) << a << " " << b;
        EXPECT_TRUE(same(cf::powf(std::fabs(a), small), cf::pow(std::fabs(a), small)));
        // small * 20 spans [-80, 80), where exp stays finite and normal in float, while exp(a)
        // reaches overflow and underflow.
        EXPECT_TRUE(same(cf::expf(small * 20.0f), cf::exp(small * 20.0f)));
        EXPECT_TRUE(same(cf::expf(a), cf::exp(a)));
        EXPECT_TRUE(same(cf::log10f(std::fabs(a)), cf::log10(std::fabs(a))));
        EXPECT_TRUE(same(cf::sinf(d), cf::sin(d)));
        // small / 4 lies in [-1, 1), asin's domain.
        EXPECT_TRUE(same(cf::asinf(small / 4.0f), cf::asin(small / 4.0f)));
        n++;
    }
    EXPECT_GT(n, 90000);
}

// Routines StrictMath lacks (log2, cbrt, acosh, asinh, atanh): exact where the answer
// is exact, otherwise within an ulp or two of a long double reference.
TEST(Fdlibm, RoutinesWithoutStrictMathReference)
{
    // Every power of two from the smallest subnormal up to 2^1023 must give its exponent exactly.
    for (int k = -1074; k <= 1023; k++)
        ASSERT_EQ(cf::log2(std::ldexp(1.0, k)), static_cast<double>(k)) << k;
    // k^3 for |k| up to 300 is at most 2.7e7 and exactly representable, so cbrt must be exact.
    for (int k = -300; k <= 300; k++)
        ASSERT_EQ(cf::cbrt(static_cast<double>(k) * k * k), static_cast<double>(k)) << k;
    EXPECT_EQ(cf::cbrt(0x1p-1074), 0x1p-358); // subnormal argument
    // -1065 / 3 = -355 exactly, so the cube root is a power of two.
    EXPECT_EQ(cf::cbrt(-0x1p-1065), -0x1p-355);
    EXPECT_EQ(cf::acosh(1.0), 0.0);
    EXPECT_EQ(bits(cf::atanh(-1.0)), bits(-inf));
    EXPECT_EQ(bits(cf::asinh(-0.0)), bits(-0.0));

    // Ulp distance is the gap between bit patterns of same-signed values; a sign mismatch returns
    // 2^30 to fail any bound, while 0.0 and -0.0 return 0 through the equality test.
    auto ulps = [](double a, double b) -> i64 {
        if (a == b)
            return 0;
        i64 ia = static_cast<i64>(bits(a)), ib = static_cast<i64>(bits(b));
        if ((ia < 0) != (ib < 0))
            return 1 << 30;
        return ia > ib ? ia - ib : ib - ia;
    };
    Rng rng{99};
    i64 worst[5] = {};
    for (int i = 0; i < 200000; i++) {
        u64 r = rng.next();
        // Keeps r's sign and mantissa and sets the exponent field to 1..2046, so wide is always a
        // normal finite double.
        double wide = fromBits((r & 0x800FFFFFFFFFFFFFULL) | (static_cast<u64>((r >> 52) % 2046 + 1) << 52));
        double unit = static_cast<double>(r >> 11) * 0x1p-53 * 2.0 - 1.0; // (-1, 1)
        // Long double references, rounded once to double (glibc's double cbrt is off by up to 2 ulps).
        auto ref = [](long double v) { return static_cast<double>(v); };
        long double w = wide, aw = std::fabs(w);
        // log2 takes |wide| because negative arguments are domain errors.
        worst[0] = std::max(worst[0], ulps(cf::log2(std::fabs(wide)), ref(std::log2(aw))));
        worst[1] = std::max(worst[1], ulps(cf::cbrt(wide), ref(std::cbrt(w))));
        // 1 + |wide| is at least 1, inside acosh's domain.
        double up = 1.0 + std::fabs(wide);
        worst[2] = std::max(worst[2], ulps(cf::acosh(up), ref(std::acosh(static_cast<long double>(up)))));
        worst[3] = std::max(worst[3], ulps(cf::asinh(wide), ref(std::asinh(w))));
        worst[4] = std::max(worst[4], ulps(cf::atanh(unit), ref(std::atanh(static_cast<long double>(unit)))));
    }
    EXPECT_LE(worst[0], 1) << "log2";
    EXPECT_LE(worst[1], 1) << "cbrt";
    EXPECT_LE(worst[2], 2) << "acosh";
    EXPECT_LE(worst[3], 2) << "asinh";
    EXPECT_LE(worst[4], 2) << "atanh";
}

// tanh of a block, four lanes at a time where the processor allows, gives the
// bits of tanh one by one: every path of tanh and expm1 (the thresholds at
// 2^-28, 0.5 ln2, 1, 1.5 ln2, the k of 20 and 56, 22), signed zeros, NaN and
// infinities, and lanes of different paths side by side.
TEST(Fdlibm, TanhOfABlockIsTanhOfEach)
{
    std::vector<double> in;
    const double edges[] = {0.0,
                            0x1p-28,
                            0.5 * 0.6931471805599453 / 2,
                            0.25,
                            0.5,
                            1.0,
                            1.5 * 0.6931471805599453 / 2,
                            2.0,
                            20 * 0.6931471805599453 / 2,
                            56 * 0.6931471805599453 / 2,
                            19.4,
                            22.0,
                            30.0,
                            inf};
    for (double e : edges)
        for (int ulps = -3; ulps <= 3; ++ulps) {
            // Adding ulps to the bit pattern gives NaN below zero's pattern and past infinity; the
            // check below drops both, and negatives come from pushing -x.
            const double x = fromBits(bits(e) + static_cast<u64>(ulps));
            if (!(x >= 0) || (e == 0.0 && ulps < 0))
                continue;
            in.push_back(x);
            in.push_back(-x);
        }
    // A single NaN input.
    in.push_back(std::numeric_limits<double>::quiet_NaN());
    // A spread over the range the drums' drive covers, and far beyond it.
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    for (int i = 0; i < 200000; ++i) {
        // Xorshift steps; a nonzero state never becomes zero.
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        const double unit = static_cast<double>(state >> 11) * 0x1p-53;
        // Every third value is unit * 2^(-30 + i % 36), exponents -30 to 5, for tiny and large
        // arguments; the rest are uniform in [0, 24).
        const double x = (i % 3 == 0) ? std::ldexp(unit, -30 + i % 36) : 24.0 * unit;
        in.push_back((state & 1) ? -x : x);
    }
    // Every offset, so each value meets the others in every lane.
    for (int offset = 0; offset < 4; ++offset) {
        // Dropping offset leading values changes which lane each input lands in and the length of
        // the final partial group.
        std::vector<double> out(in.begin() + offset, in.end());
        // The block form overwrites out in place.
        fd::tanh(out.data(), static_cast<int>(out.size()));
        // Each output must equal the scalar tanh of the same input, bit for bit.
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(bits(out[i]), bits(fd::tanh(in[i + static_cast<std::size_t>(offset)])))
                << "tanh(" << in[i + static_cast<std::size_t>(offset)] << ")";
    }
}
