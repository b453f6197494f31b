/*
 * Loads the reference renders and case lists for the Web Audio comparison tests and turns their
 * fields into test inputs. Raw files become strings or float samples, typed JSON fields are read
 * with a fallback, seeded noise is regenerated sample for sample, and recorded automation calls
 * are replayed onto an AudioParam. The helpers share no state and each call stands alone. A test
 * parses a case, builds its graph from these pieces, and compares the render with a float file.
 */
#pragma once
// Readers for the reference renders under tests/data/webaudio: raw float files,
// the JSON case lists, the reference tool's noise signal and its automation calls.
#include "audio/AudioParam.h"
#include "model/Json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace tv8test {

inline std::string readFile(const std::string& path)
{
    // A file that cannot be opened leaves nothing to copy, so the result is an empty string rather
    // than an error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Little-endian float32 samples.
inline std::vector<float> readFloats(const std::string& path)
{
    const std::string bytes = readFile(path);
    // Trailing bytes that do not fill a whole float are dropped: a 10-byte file gives 2 samples.
    // The bytes are copied as they lie, so they read correctly only where the host stores floats
    // little-endian.
    std::vector<float> out(bytes.size() / sizeof(float));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
    return out;
}

inline double number(const tv8::json::Value& v, const char* key, double fallback)
{
    const tv8::json::Value* m = v.get(key);
    // Falls back when the key is absent or holds another kind, so a field written as a string gets
    // the default.
    return m && m->kind == tv8::json::Kind::Number ? m->num : fallback;
}

inline std::string text(const tv8::json::Value& v, const char* key, const std::string& fallback)
{
    const tv8::json::Value* m = v.get(key);
    return m && m->kind == tv8::json::Kind::String ? m->str : fallback;
}

// The reference tool's white noise: mulberry32 of the seed, scaled to [-1, 1).
inline std::vector<float> mulberryNoise(std::uint32_t seed, std::size_t frames, double gain = 1.0)
{
    std::vector<float> out(frames);
    // The seed only sets the starting state, so the same seed and frame count always give the same
    // samples.
    std::uint32_t a = seed;
    for (float& x : out) {
        a += 0x6D2B79F5u;
        std::uint32_t t = a;
        t = (t ^ (t >> 15)) * (t | 1u);
        t ^= t + (t ^ (t >> 7)) * (t | 61u);
        t ^= t >> 14;
        // t / 2^32 lies in [0, 1); doubling and subtracting 1 maps t = 0 to -1 and t = 2^31 to 0,
        // and then gain scales the range.
        x = static_cast<float>((static_cast<double>(t) / 4294967296.0 * 2.0 - 1.0) * gain);
    }
    return out;
}

// Replays a case's automation calls, ["method", args...], on a timeline.
inline void applyAutomation(tv8::AudioParam& p, const tv8::json::Value& calls)
{
    // Calls are applied in list order, which matters because the cancel calls act on whatever was
    // scheduled before them.
    for (const tv8::json::Value& call : calls.arr) {
        const std::string& method = call.arr[0].str;
        // Arguments after the method name are read as numbers, with index 1 as the first argument.
        auto arg = [&](std::size_t i) { return call.arr[i].num; };
        // An unrecognised method records a non-fatal failure, and the loop carries on with the
        // next call.
        if (method == "setValueAtTime")
            p.setValueAtTime(static_cast<float>(arg(1)), arg(2));
        else if (method == "linearRampToValueAtTime")
            p.linearRampToValueAtTime(static_cast<float>(arg(1)), arg(2));
        else if (method == "exponentialRampToValueAtTime")
            p.exponentialRampToValueAtTime(static_cast<float>(arg(1)), arg(2));
        else if (method == "setTargetAtTime")
            p.setTargetAtTime(static_cast<float>(arg(1)), arg(2), arg(3));
        else if (method == "setValueCurveAtTime") {
            std::vector<float> curve;
            // Here argument 1 is itself an array holding the curve's points, which are converted
            // to float one by one.
            for (const tv8::json::Value& x : call.arr[1].arr)
                curve.push_back(static_cast<float>(x.num));
            p.setValueCurveAtTime(curve, arg(2), arg(3));
        } else if (method == "cancelScheduledValues")
            p.cancelScheduledValues(arg(1));
        else if (method == "cancelAndHoldAtTime")
            p.cancelAndHoldAtTime(arg(1));
        else
            ADD_FAILURE() << "unknown method " << method;
    }
}

} // namespace tv8test
