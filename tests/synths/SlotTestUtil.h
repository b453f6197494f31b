#pragma once

// A stand-in engine for slot host tests: it records every call with the frame
// at which it arrived and outputs a signal that makes timing visible.

#include "synths/SlotSynth.h"
#include "synths/SynthEngine.h"

#include <functional>
#include <memory>
#include <vector>

namespace tv8test {

class RecordingEngine final : public tv8::synths::SynthEngine {
public:
    enum Kind { On, Off, Bend, AllOff, Tempo, Prepare };
    struct Call {
        Kind kind;
        int a;       // note, bend value
        int b;       // velocity
        double x;    // tempo, sample rate
        long frame;  // frames rendered by this engine before the call
    };

    RecordingEngine() { init({}); }

    const char* id() const override { return "test"; }
    const char* name() const override { return "TEST"; }
    void prepare(double sampleRate, int) override { log(Prepare, 0, 0, sampleRate); held = 0; }
    void noteOn(int note, int velocity) override { log(On, note, velocity); ++held; }
    void noteOff(int note) override { log(Off, note); if (held > 0) --held; }
    void pitchBend(int value) override { log(Bend, value); }
    void allNotesOff() override { log(AllOff, 0); held = 0; }
    void setTempo(double bpm) override { log(Tempo, 0, 0, bpm); }
    void apply(int, double) override {}
    void process(float* left, float* right, int frames) override
    {
        for (int i = 0; i < frames; ++i) {
            float l = held > 0 ? 1.0f : 0.0f, r = l;
            if (source) source(frame + i, l, r);
            left[i] = l;
            right[i] = r;
        }
        frame += frames;
        ++processCalls;
    }

    std::vector<Call> of(Kind k) const
    {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.kind == k) out.push_back(c);
        return out;
    }

    std::vector<Call> calls;
    // Replaces the default output (1 while any note is held, else 0).
    std::function<void(long frame, float& l, float& r)> source;
    long frame = 0;
    int held = 0;
    int processCalls = 0;

private:
    void log(Kind k, int a, int b = 0, double x = 0.0) { calls.push_back({k, a, b, x, frame}); }
};

// Puts a recording engine in place of the host's engine `index` and returns it.
inline RecordingEngine& installRecorder(tv8::synths::SlotSynth& host, int index = 0)
{
    auto rec = std::make_unique<RecordingEngine>();
    RecordingEngine& r = *rec;
    host.engines[static_cast<std::size_t>(index)] = std::move(rec);
    return r;
}

// Renders quantum number q (time q * 128 / rate) into l and r.
inline void renderQuantum(tv8::synths::SlotSynth& host, long q, float* l, float* r)
{
    float* out[2] = {l, r};
    host.render(out, 2, static_cast<double>(q) * tv8::synths::SlotSynth::kQuantum / host.sampleRate);
}

inline tv8::synths::SynthEvent ev(int type, int note, double value, double time)
{
    tv8::synths::SynthEvent e;
    e.type = type;
    e.note = note;
    e.value = value;
    e.time = time;
    return e;
}

} // namespace tv8test
