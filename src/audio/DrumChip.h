#pragma once
// The chip-mode voice of one drum: a lo-fi voice in the manner of early
// console sound chips (a 16-step triangle, two-level pulses and a 15-bit noise
// shift register) whose pitch and 15-step volume move at a 240 Hz frame rate,
// then a sample-and-hold rate reducer and a bit-depth quantiser. Monophonic:
// a new hit restarts the voice.
#include "audio/EventRing.h"
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace tv8::drumchip {

struct HitParams {
    std::uint8_t type = 0; // voice type 0-8
    double pitch = 50;     // Hz
    double tone = 1;       // factor on the noise clock
    double decay = 1;      // factor on the length
    double gain = 1;
};

class Processor {
public:
    static constexpr std::uint32_t kRingSize = 128;
    static constexpr int kMaxPending = 128;

    struct Event {
        enum Kind : std::uint8_t { Hit = 0, Choke = 1, Panic = 2 };
        std::uint8_t kind = Hit;
        double time = 0; // engine seconds
        HitParams params;
    };

    struct Voice {
        bool active = false;
        std::uint8_t type = 0;
        double pitch = 50, tone = 1, decay = 1, gain = 1;
        double age = 0;       // seconds since the hit
        double countdown = 0; // samples until the next frame
        double phase = 0;
        double frequency = 0;
        double volume = 0;
        double noiseClock = 0;
        double noiseRate = 0;
        std::uint16_t shiftRegister = 1;
        bool shortMode = false;
        int noiseOut = 1;
        double releaseLevel = 1;
        bool releasing = false;
    };

    explicit Processor(double sampleRate);
    Processor(const Processor&) = delete;
    Processor& operator=(const Processor&) = delete;

    // Editing side, any thread: queues an event under the producer mutex.
    // Returns false when the ring is full and the event was dropped.
    bool post(const Event& e);

    // Rendering thread: adds this processor's sound into out.
    void process(float* out, int frames, double startTime);
    // Rendering thread, in place of process(): true when process() would add
    // nothing (no event waits, no voice, nothing held), which it then need
    // not be called for.
    bool quietQuantum() const;

    void start(const HitParams& p);
    void frame(Voice& v);
    double sample(Voice& v);

    const Voice& currentVoice() const { return voice; }
    int pendingCount() const { return pending; }

    // Written by the drum kit at any time; read once per process call.
    std::atomic<double> bitDepth{16.0};
    std::atomic<double> holdRate{48000.0};
    // The last captured sample, which the processor goes on adding until the
    // next capture.
    std::atomic<double> held{0.0};

private:
    void takeIn();

    double sampleRate;
    Voice voice;
    std::array<Event, kMaxPending> pendingEvents;
    int pending = 0;
    EventRing<Event, kRingSize> ring;
    double holdPhase = 1.0;
};

} // namespace tv8::drumchip
