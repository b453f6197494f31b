// Writes fdlibm_vectors.bin: StrictMath results (fdlibm 5.3 bit for bit) for a
// deterministic sweep of inputs, hashed per block of BLOCK inputs.
//
//   javac GenVectors.java && java GenVectors fdlibm_vectors.bin
//   java GenVectors dump <function> <first> <count>   (prints inputs and results)
//
// The input generator and the skip rule are mirrored in tests/audio/FdlibmTest.cpp;
// change both together.
//
// File layout (little-endian): "TV8FDLB1", u32 function count, then per function:
// 16-byte zero-padded name, u32 input count, u32 block size, one u64 FNV-1a hash
// per block over the result bits (any NaN hashed as 0x7FF8000000000000; skipped
// inputs contribute nothing).

import java.io.*;
import java.nio.*;
import java.nio.charset.StandardCharsets;
import java.util.*;

public class GenVectors {
    static final int COUNT = 300000;
    static final int BLOCK = 1000;
    static final long SIGN = 0x8000000000000000L;
    static final long MANT = 0x000FFFFFFFFFFFFFL;

    // One input distribution: five classes chosen by the index.
    static final class Dist {
        final int eLo, eHi; final double a, b; final double step; final long kSpan; final double[] anchors; final boolean sym;
        Dist(int eLo, int eHi, double a, double b, double step, long kSpan, boolean sym, double... anchors) {
            this.eLo = eLo; this.eHi = eHi; this.a = a; this.b = b; this.step = step; this.kSpan = kSpan;
            this.sym = sym; this.anchors = anchors;
        }
    }

    static final class Rng {
        long state;
        Rng(long seed) { state = seed; }
        long next() {
            long z = (state += 0x9E3779B97F4A7C15L);
            z = (z ^ (z >>> 30)) * 0xBF58476D1CE4E5B9L;
            z = (z ^ (z >>> 27)) * 0x94D049BB133111EBL;
            return z ^ (z >>> 31);
        }
    }

    static long remU(long r, long n) { return Long.remainderUnsigned(r, n); }

    // x moved by d units in the last place of its magnitude (zero moves to subnormals).
    static double offset(double x, long d) {
        long bits = Double.doubleToRawLongBits(x);
        if (d == 0) return x;
        long mag = bits & ~SIGN;
        if (mag == 0) return Double.longBitsToDouble((bits & SIGN) | Math.abs(d));
        mag = Math.abs(mag + d);
        return Double.longBitsToDouble((bits & SIGN) | mag);
    }

    static double draw(Dist p, int cls, long r1, long r2) {
        switch (cls) {
        case 0:
            return Double.longBitsToDouble(r1);
        case 1: {
            long e = p.eLo + remU(r1, p.eHi - p.eLo + 1);
            long bits = ((e + 1023) << 52) | (r2 & MANT);
            if (p.sym && r2 < 0) bits |= SIGN;
            return Double.longBitsToDouble(bits);
        }
        case 2: {
            double u = (double) (r1 >>> 11) * 0x1.0p-53;
            double x = p.a + (p.b - p.a) * u;
            if (p.sym && r2 < 0) x = -x;
            return x;
        }
        case 3: {
            long k = remU(r1, 2 * p.kSpan + 1) - p.kSpan;
            double x = (double) k * p.step;
            return offset(x, remU(r2, 7) - 3);
        }
        default: {
            double x = p.anchors[(int) remU(r1, p.anchors.length)];
            long d = ((r2 & 3) == 0) ? 0 : remU(r2 >>> 2, 4001) - 2000;
            x = offset(x, d);
            if (p.sym && ((r2 >>> 40) & 1) == 1) x = -x;
            return x;
        }
        }
    }

    interface F1 { double f(double x); }
    interface F2 { double f(double x, double y); }

    static final class Fn {
        final String name; final Dist dx, dy; final F1 f1; final F2 f2;
        Fn(String name, Dist dx, F1 f1) { this.name = name; this.dx = dx; this.dy = null; this.f1 = f1; this.f2 = null; }
        Fn(String name, Dist dx, Dist dy, F2 f2) { this.name = name; this.dx = dx; this.dy = dy; this.f1 = null; this.f2 = f2; }
    }

    static int hiWord(double x) { return (int) (Double.doubleToRawLongBits(x) >>> 32); }

    // Inputs where the port deliberately differs from fdlibm 5.3.
    static boolean skip(String fn, double x, double y) {
        int ix = hiWord(x) & 0x7fffffff;
        switch (fn) {
        case "exp": return x == 1.0;
        case "tanh": return ix >= 0x3c800000 && ix < 0x3e300000;
        case "cosh": return Math.abs(x) == 1.0; // goes through exp(1.0)
        case "atan2": {
            // atan2(y, x): here x is the first drawn value (y) and y the second (x).
            int iy = hiWord(x) & 0x7fffffff, ixx = hiWord(y) & 0x7fffffff;
            return hiWord(y) < 0 && ((iy - ixx) >> 20) > 60;
        }
        default: return false;
        }
    }

    static final double PIO2 = 1.5707963267948966, LN2H = 0.34657359027997264;

    static List<Fn> functions() {
        Dist trig = new Dist(-1023, 1023, -10, 10, PIO2, 1L << 22, true,
            1e22, 1e300, Double.MAX_VALUE, PIO2, 0.7853981633974483, 2.356194490192345, 823549.6654807325,
            0.6743981838226318, 7.450580596923828e-9, 3.725290298461914e-9, 0.3, 0.78125, Double.MIN_VALUE, 0.0);
        Dist inv = new Dist(-70, 1, -1, 1, 0.5, 2, true, 1.0, 0.5, 0.975, 7.450580596923828e-9, 6.938893903907228e-18, 0.0);
        Dist atan = new Dist(-1023, 1023, -3, 3, 0.0625, 64, true,
            7.378697629483821e19, 7.450580596923828e-9, 1.862645149230957e-9, 0.4375, 2.4375, 1.1875, 0.6875, 0.0);
        Dist exp = new Dist(-1023, 10, -750, 750, LN2H, 2200, true,
            709.782712893384, 745.1332191019411, 709.0895657128241, 0.34657359027997264, 1.0397207708399179,
            1.0, 3.725290298461914e-9, 708.3964185322641, 38.816242111356935, 5.551115123125783e-17, 0.0);
        Dist log = new Dist(-1023, 1023, 0, 4, 1.0 / 1024, 4096, false,
            1.0, 2.0, 0.5, 1.4142135623730951, 0.7071067811865476, 2.2250738585072014e-308, Double.MIN_VALUE,
            Double.MAX_VALUE, 10.0, 0.1, 0.0);
        Dist log1p = new Dist(-1023, 1023, -1, 3, 1.0 / 64, 256, true,
            1.0, 0.41421356237309503, 0.2928932188134524, 1.862645149230957e-9, 5.551115123125783e-17,
            9007199254740992.0, 1.8014398509481984e16, 0.0);
        Dist hyp = new Dist(-1023, 11, -30, 30, LN2H, 2100, true,
            22.0, 709.7822265625, 710.4758600739439, 0.34657359027997264, 3.725290298461914e-9,
            2.7755575615628914e-17, 1.0, 0.0);
        Dist tanh = new Dist(-1023, 8, -25, 25, 0.25, 100, true, 22.0, 1.0, 3.725290298461914e-9, 2.7755575615628914e-17, 0.0);
        Dist powX = new Dist(-1023, 1023, -4, 4, 0.5, 16, true,
            0.0, 1.0, 2.0, 0.5, Double.POSITIVE_INFINITY, 1.0000001, 0.9999999, 2.2250738585072014e-308,
            Double.MAX_VALUE, 10.0);
        Dist powY = new Dist(-1023, 1023, -50, 50, 1.0, 1100, true,
            0.0, 0.5, 1.0, 2.0, 2147483648.0, 1.8446744073709552e19, 1e300, Double.POSITIVE_INFINITY,
            0.3333333333333333, 1075.0, 1024.0);
        Dist a2 = new Dist(-1023, 1023, -10, 10, 1.0, 64, true, 0.0, 1.0, Double.POSITIVE_INFINITY, 1e300, 1e-300);

        List<Fn> l = new ArrayList<>();
        l.add(new Fn("sin", trig, StrictMath::sin));
        l.add(new Fn("cos", trig, StrictMath::cos));
        l.add(new Fn("tan", trig, StrictMath::tan));
        l.add(new Fn("asin", inv, StrictMath::asin));
        l.add(new Fn("acos", inv, StrictMath::acos));
        l.add(new Fn("atan", atan, StrictMath::atan));
        l.add(new Fn("exp", exp, StrictMath::exp));
        l.add(new Fn("expm1", exp, StrictMath::expm1));
        l.add(new Fn("log", log, StrictMath::log));
        l.add(new Fn("log10", log, StrictMath::log10));
        l.add(new Fn("log1p", log1p, StrictMath::log1p));
        l.add(new Fn("sinh", hyp, StrictMath::sinh));
        l.add(new Fn("cosh", hyp, StrictMath::cosh));
        l.add(new Fn("tanh", tanh, StrictMath::tanh));
        l.add(new Fn("atan2", a2, a2, StrictMath::atan2));
        l.add(new Fn("pow", powX, powY, StrictMath::pow));
        return l;
    }

    static long seedOf(String name) {
        long h = 0xcbf29ce484222325L;
        for (byte b : name.getBytes(StandardCharsets.US_ASCII)) { h ^= b; h *= 0x100000001b3L; }
        return h;
    }

    // Calls back with (index, x, y, result) for every input of fn.
    interface Sink { void take(int i, double x, double y, double r); }

    static void sweep(Fn fn, int count, Sink sink) {
        Rng rng = new Rng(seedOf(fn.name));
        for (int i = 0; i < count; i++) {
            long r1 = rng.next(), r2 = rng.next();
            double x = draw(fn.dx, i % 5, r1, r2);
            double y = 0.0, r;
            if (fn.f2 != null) {
                long r3 = rng.next(), r4 = rng.next();
                y = draw(fn.dy, (i / 5) % 5, r3, r4);
                r = fn.f2.f(x, y);
            } else {
                r = fn.f1.f(x);
            }
            sink.take(i, x, y, r);
        }
    }

    static long canon(double r) { return Double.isNaN(r) ? 0x7FF8000000000000L : Double.doubleToRawLongBits(r); }

    public static void main(String[] args) throws IOException {
        List<Fn> fns = functions();
        if (args.length == 4 && args[0].equals("dump")) {
            int first = Integer.parseInt(args[2]), n = Integer.parseInt(args[3]);
            for (Fn fn : fns) {
                if (!fn.name.equals(args[1])) continue;
                sweep(fn, first + n, (i, x, y, r) -> {
                    if (i >= first)
                        System.out.printf("%d %016x %016x -> %016x%s%n", i, Double.doubleToRawLongBits(x),
                            Double.doubleToRawLongBits(y), canon(r), skip(fn.name, x, y) ? " (skipped)" : "");
                });
            }
            return;
        }
        ByteBuffer buf = ByteBuffer.allocate(1 << 20).order(ByteOrder.LITTLE_ENDIAN);
        buf.put("TV8FDLB1".getBytes(StandardCharsets.US_ASCII));
        buf.putInt(fns.size());
        for (Fn fn : fns) {
            byte[] name = Arrays.copyOf(fn.name.getBytes(StandardCharsets.US_ASCII), 16);
            buf.put(name);
            buf.putInt(COUNT);
            buf.putInt(BLOCK);
            long[] hashes = new long[COUNT / BLOCK];
            Arrays.fill(hashes, 0xcbf29ce484222325L);
            sweep(fn, COUNT, (i, x, y, r) -> {
                if (skip(fn.name, x, y)) return;
                long h = hashes[i / BLOCK];
                h ^= canon(r);
                h *= 0x100000001b3L;
                hashes[i / BLOCK] = h;
            });
            for (long h : hashes) buf.putLong(h);
        }
        try (FileOutputStream out = new FileOutputStream(args.length > 0 ? args[0] : "fdlibm_vectors.bin")) {
            out.write(buf.array(), 0, buf.position());
        }
    }
}
