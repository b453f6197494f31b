#pragma once
// The FM voice of one drum: up to four overlapping three-operator FM voices
// with pitch envelope, feedback, waveshaping or crushing, a filtered noise
// layer with optional repeated bursts, saturation and a closing high-pass.
// The drum kit posts timed events from the editing side; process() takes them
// in on the rendering thread and starts each at its exact sample.
#include "audio/EventRing.h"
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

namespace tv8::drumfm {

struct HitParams {
    int algo = 0;
    double freq = 48;
    double stackRatio = 2;
    double ratio = 1;
    double pEnv = 0;
    double pTime = 0.01;
    double index = 0;
    double fmDec = 0.03;
    double fb = 0;
    double warp = 0;
    double noise = 0;
    int noiseMode = 0;
    double noiseCut = 1000;
    double noiseQ = 0.7;
    double noiseDec = 0.1;
    double noiseGain = 1;
    double ampDec = 0.5;
    double drive = 0;
    double hpCut = 20;
    double bursts = 0;
    double burstGap = 0;
    double gain = 1;
};

// Cache-line aligned: the drums render on different threads, and a neighbour's
// per-sample writes in a shared line would bounce it between processors.
class alignas(64) Processor {
public:
    static constexpr std::uint32_t kRingSize = 256;
    static constexpr int kMaxPending = 256;
    static constexpr int kVoices = 4;

    struct Event {
        enum Kind : std::uint8_t { Hit = 0, Release = 1, Panic = 2 };
        std::uint8_t kind = Hit;
        bool timed = false; // when false the event is due at once
        double time = 0;    // engine seconds
        HitParams params;
    };

    // State-variable filter in the trapezoidal form.
    struct Svf {
        double s1 = 0, s2 = 0;
        double g = 0, k = 0, a = 0;
        double hp = 0, bp = 0;

        void set(double cutoff, double q, double sampleRate);
        double tick(double x);
    };

    struct Voice {
        double sampleRate = 48000;
        bool active = false;
        bool releasing = false;
        double releaseLevel = 1, releaseCoef = 1;
        Svf noiseFilter, outFilter;
        std::uint32_t noiseState = 1;
        HitParams params;
        double phase1 = 0, phase2 = 0, phase3 = 0;
        double fb1 = 0, fb2 = 0;
        double ampLevel = 0, ampCoef = 0;
        double fmLevel = 0, fmCoef = 0;
        double pitchLevel = 0, pitchCoef = 0;
        double noiseLevel = 0, noiseCoef = 0;
        double attack = 0, attackStep = 0;
        double driveGain = 1, driveNorm = 1, silence = 0;
        double fbAmount = 0;
        double holdLength = 1, crushLevels = 0, holdCount = 0, heldValue = 0;
        double sampleCount = 0;
        double burstLength = 0, burstSpacing = 1, burstLevel = 0, burstCoef = 0;

        void start(const HitParams& p, double randomValue);
        void release(double seconds);
        void render(float* out, int from, int to);
        // The sample loop of render, built plain and for FMA and SSE4.1.
        void renderSamples(float* out, int from, int to);
        void renderHardware(float* out, int from, int to);
    };

    Processor(double sampleRate, std::function<double()> random);
    Processor(const Processor&) = delete;
    Processor& operator=(const Processor&) = delete;

    // Editing side, any thread: queues an event under the producer mutex.
    // Returns false when the ring is full and the event was dropped.
    bool post(const Event& e);

    // Rendering thread: adds this processor's sound for frames samples that
    // begin at engine time startTime into out.
    void process(float* out, int frames, double startTime);
    // Rendering thread, before process() of the same quantum: takes the posted
    // events in and draws now, from the shared generator, the value of every
    // hit the quantum will start. Processors that share one generator and are
    // planned in the order they would process may then process in any order,
    // on any thread, with the values they would have drawn. Events posted
    // after the plan wait for the next quantum.
    void plan(int frames, double startTime);
    // The plan of a quantum for which nothing waits (see waiting()): no
    // draws, and events posted from now on wait for the next quantum.
    void holdEvents()
    {
        drawCount = 0;
        drawNext = 0;
    }
    // Carries out one due hit or release.
    void apply(const Event& e);
    // Rendering thread: whether a voice sounds or an event waits.
    bool busy() const;
    // Rendering thread: busy, or an event waits in the ring to be taken in.
    bool waiting() const { return busy() || !ring.empty(); }
    // Rendering thread, in place of process(): true when process() would add
    // nothing this quantum, after ending the quantum's plan as process()
    // would; process() then need not be called.
    bool quietQuantum();

    const Voice& voice(int i) const { return voices[static_cast<std::size_t>(i)]; }
    int pendingCount() const { return pending; }

private:
    void takeIn();
    // The body of process(): renders the voices, starting each due event at its sample.
    void renderEvents(float* out, int frames, double startTime);
    double offsetOf(const Event& e, double startTime) const;

    double sampleRate;
    std::function<double()> random;
    std::array<Voice, kVoices> voices;
    std::array<Event, kMaxPending> pendingEvents;
    int pending = 0;
    // The values plan() drew for the quantum's hits, in the order they start;
    // drawCount is -1 while no plan is in force.
    std::array<double, kMaxPending> draws{};
    int drawCount = -1;
    int drawNext = 0;
    EventRing<Event, kRingSize> ring;
};

} // namespace tv8::drumfm
