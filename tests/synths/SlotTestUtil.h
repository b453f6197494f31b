#pragma once

// A stand-in engine for slot host tests: it records every call with the frame
// at which it arrived and outputs a signal that makes timing visible.

#include "synths/SlotSynth.h"
#include "synths/SynthEngine.h"

#include <functional>
#include <memory>
#include <utility>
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

// Plays a real engine and spoils one sample of its left output, at a chosen
// frame, to drive the host's output guard. Allocates nothing once made.
class SpoilingEngine final : public tv8::synths::SynthEngine {
public:
    SpoilingEngine(std::unique_ptr<tv8::synths::SynthEngine> engine, long atFrame, float badValue)
        : inner(std::move(engine)), at(atFrame), bad(badValue)
    {
        init({});
    }

    const char* id() const override { return inner->id(); }
    const char* name() const override { return inner->name(); }
    void prepare(double sampleRate, int maxBlock) override
    {
        inner->prepare(sampleRate, maxBlock);
        ++prepares;
    }
    void noteOn(int note, int velocity) override { inner->noteOn(note, velocity); }
    void noteOff(int note) override { inner->noteOff(note); }
    void pitchBend(int value) override { inner->pitchBend(value); }
    void allNotesOff() override { inner->allNotesOff(); }
    void setTempo(double bpm) override { inner->setTempo(bpm); }
    void apply(int, double) override {}
    void process(float* left, float* right, int frames) override
    {
        inner->render(left, right, frames);
        if (at >= frame && at < frame + frames) left[at - frame] = bad;
        frame += frames;
    }

    std::unique_ptr<tv8::synths::SynthEngine> inner;
    long at;
    float bad;
    long frame = 0;
    int prepares = 0;
};

// Wraps the host's engine `index` in a spoiling engine and returns it.
inline SpoilingEngine& installSpoiler(tv8::synths::SlotSynth& host, int index, long atFrame, float bad)
{
    auto& slot = host.engines[static_cast<std::size_t>(index)];
    auto sp = std::make_unique<SpoilingEngine>(std::move(slot), atFrame, bad);
    SpoilingEngine& s = *sp;
    slot = std::move(sp);
    return s;
}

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
