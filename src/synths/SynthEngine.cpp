/*
 * Keeps an engine's parameter values as atomics in arrays parallel to its table, so control
 * threads can store them while the audio thread renders. set and setIndex snap a value, store it
 * and raise its row's dirty flag and anyDirty; render pushes each dirty row before processing,
 * keeping the trim row as a gain here and handing every other row to the engine's apply. init must
 * run first, as it appends the trim row and allocates the value and flag arrays.
 */
#include "synths/SynthEngine.h"

#include "audio/GlibcMath.h"

#include <cmath>

namespace tv8::synths {

// Choice rows without choice values are clamped like continuous ones; with choices {0, 0.5, 1},
// 0.3 snaps to 0.5 and 0.25 stays at 0.
double snap(const ParamDesc& row, double value)
{
    if (row.kind != ParamKind::Continuous && !row.choiceValues.empty()) {
        double best = row.choiceValues[0];
        double bestDiff = std::fabs(value - best);
        for (size_t i = 1; i < row.choiceValues.size(); ++i) {
            const double d = std::fabs(value - row.choiceValues[i]);
            if (d < bestDiff) {
                best = row.choiceValues[i];
                bestDiff = d;
            }
        }
        return best;
    }
    if (value < 0.0)
        return 0.0;
    if (value > 1.0)
        return 1.0;
    return value;
}

int choiceIndex(const ParamDesc& row, double value)
{
    if (row.choiceValues.size() < 2)
        return 0;
    int best = 0;
    double bestDiff = std::fabs(value - row.choiceValues[0]);
    for (size_t i = 1; i < row.choiceValues.size(); ++i) {
        const double d = std::fabs(value - row.choiceValues[i]);
        if (d < bestDiff) {
            best = static_cast<int>(i);
            bestDiff = d;
        }
    }
    return best;
}

SynthEngine::~SynthEngine() = default;

// Defaults are snapped before storing and no row starts dirty, so nothing reaches the engine until
// applyAll or a later set.
void SynthEngine::init(std::vector<ParamDesc> table)
{
    params = std::move(table);
    ParamDesc trim;
    trim.id = "trim";
    trim.group = "OUT";
    trim.label = "Trim";
    trim.kind = ParamKind::Continuous;
    trim.defaultValue = 0.5;
    trim.engineParam = kTrimEngineParam;
    params.push_back(std::move(trim));
    trimIndex = static_cast<int>(params.size()) - 1;

    const size_t n = params.size();
    values.reset(new std::atomic<double>[n]);
    dirty.reset(new std::atomic<bool>[n]);
    for (size_t i = 0; i < n; ++i) {
        params[i].defaultValue = snap(params[i], params[i].defaultValue);
        values[i].store(params[i].defaultValue);
        dirty[i].store(false);
    }
}

int SynthEngine::indexOf(const std::string& id) const
{
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i].id == id)
            return static_cast<int>(i);
    return -1;
}

// The value is stored before its flag: a render that sees the flag reads the new value, and one
// that misses it finds the flag at the next render.
void SynthEngine::set(const std::string& id, double value)
{
    const int i = indexOf(id);
    if (i < 0 || !std::isfinite(value))
        return;
    values[i].exchange(snap(params[i], value));
    dirty[i].exchange(true);
    anyDirty.exchange(true);
}

void SynthEngine::setIndex(int index, double value)
{
    if (index < 0 || !std::isfinite(value) || index >= static_cast<int>(params.size()))
        return;
    values[index].exchange(snap(params[index], value));
    dirty[index].exchange(true);
    anyDirty.exchange(true);
}

// An unknown id reads as 0.0, the same as a stored 0.
double SynthEngine::get(const std::string& id) const
{
    const int i = indexOf(id);
    return i < 0 ? 0.0 : values[i].load();
}

void SynthEngine::resetToDefaults()
{
    for (size_t i = 0; i < params.size(); ++i) {
        values[i].exchange(params[i].defaultValue);
        dirty[i].exchange(true);
    }
    anyDirty.exchange(true);
}

float SynthEngine::trimGainFor(double value01)
{
    // 0.75 gives +12 dB, about 3.98; 0 gives about 0.063.
    return static_cast<float>(tv8::glibc_pow(10.0, ((value01 - 0.5) * 2.0 * 24.0) / 20.0));
}

void SynthEngine::push(int index, double value)
{
    if (index == trimIndex)
        trimGain = trimGainFor(value);
    else
        apply(index, value);
}

void SynthEngine::take(int index, double value)
{
    push(index, value);
}

// Pushes every row whatever its flag; anyDirty stays set, so the next render scans once and finds
// nothing.
void SynthEngine::applyAll()
{
    for (size_t i = 0; i < params.size(); ++i) {
        dirty[i].exchange(false);
        push(static_cast<int>(i), values[i].load());
    }
}

void SynthEngine::render(float* left, float* right, int frames)
{
    // Flags are cleared before the value is read, so a set landing in between is at worst pushed
    // again next render, never lost.
    if (anyDirty.exchange(false) && !params.empty()) {
        for (size_t i = 0; i < params.size(); ++i)
            if (dirty[i].exchange(false))
                push(static_cast<int>(i), values[i].load());
    }
    process(left, right, frames);
    // While an engine records parts, the trim waits for it to call applyTrim on the finished
    // spans.
    if (!recordingParts)
        applyTrim(left, right, frames, trimGain);
}

void SynthEngine::applyTrim(float* left, float* right, int frames, float gain)
{
    if (gain != 1.0f && frames > 0) {
        for (int i = 0; i < frames; ++i)
            left[i] *= gain;
        for (int i = 0; i < frames; ++i)
            right[i] *= gain;
    }
}

} // namespace tv8::synths
