#pragma once

// The sound source of one instrument slot. It owns one engine of every kind
// and plays the selected one; timed note events arrive through a fixed ring
// (several producers behind a mutex, one lock-free consumer: the thread that
// renders the slot) and are played at their own frame inside each 128-frame
// quantum. After the engine come CHIP MODE's post stage, the slot reverb and
// a guard against runaway output.

#include "audio/EventRing.h"
#include "audio/ProcessorNode.h"
#include "synths/SlotReverb.h"
#include "synths/SlotSettings.h"
#include "synths/SynthEngine.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace tv8::synths {

struct SynthEvent {
    enum Type : std::int32_t {
        NoteOn = 0,       // value: velocity 0..1
        NoteOff = 1,
        AllNotesOff = 2,
        DropPending = 3,  // drop pending events timed after the quantum's start
        Reset = 4,        // all notes off and empty the pending list
        PitchBend = 5,    // value: -1..1
        ModWheel = 6,     // carried, no effect on the engines
        Sustain = 7,      // carried, no effect on the engines
    };
    std::int32_t type = 0;
    std::int32_t note = 0;
    double value = 0.0;
    double time = 0.0; // engine seconds
};

// The pitch-bend value sent to an engine for a bend of -1..1: lround(b x 8191
// + 8192) within 0..16383, so -1 gives 1, 0 gives 8192 and +1 gives 16383.
int slotBendValue(double b);
// The velocity sent for a note-on value 0..1: lround(v x 127) within 1..127.
int slotVelocityValue(double v);

class SlotSynth final : public wa::RenderParts {
public:
    static constexpr int kQuantum = wa::kQuantum;
    static constexpr std::uint32_t kRingSize = 2048;
    static constexpr int kMaxHeld = 16;

    explicit SlotSynth(double sampleRate);
    ~SlotSynth();
    SlotSynth(const SlotSynth&) = delete;
    SlotSynth& operator=(const SlotSynth&) = delete;

    // Editing side: each setting is picked up by the next render.
    void selectEngine(int index);
    void setReverb(const SlotReverb& r);
    void setChip(const SlotChip& c);

    // Producer side, any thread: queues one event. False when the ring was
    // full and the event was dropped.
    bool post(const SynthEvent& ev);

    // Consumer side: renders one quantum starting at engine time `time`
    // (seconds) and copies it to out[0] (channels >= 1) and out[1] (>= 2).
    // After planParts and the parts, it completes the planned quantum.
    void render(float* const* out, int channels, double time);
    // A quantum in parts, when the engine renders its voices apart: the events
    // are played into the engine's plan here, the parts render the voices, and
    // render sums them and runs the stages after the engine.
    int planParts(double time, int maxParts) override;
    void renderPart(int part) override;
    void apply(const SynthEvent& ev);
    void renderSpan(SynthEngine& engine, int from, int to);

    // CHIP MODE, consumer side.
    void chipTransitions();
    void chipReset();
    void chipNote(SynthEngine& engine, const SynthEvent& ev);
    void arpTick(SynthEngine& engine);
    void vibTick(SynthEngine& engine);
    void chipPost();

    // Reverb.
    fx::Reverb reverb;
    std::atomic<double> reverbMix{0.0};
    std::atomic<double> reverbSize{0.6};
    std::atomic<double> reverbDecay{0.4};
    std::atomic<std::uint32_t> reverbSerial{0};
    std::uint32_t reverbSeen = 0xFFFFFFFFu;

    // CHIP MODE settings (editing side; chipOn is stored last).
    std::atomic<bool> chipOn{false};
    std::atomic<std::int32_t> arpMode{0};
    std::atomic<double> arpSpeed{0.6};
    std::atomic<double> vibrato{0.0};
    std::atomic<double> bits{0.0};
    std::atomic<double> rate{0.0};
    std::atomic<double> steps{0.0};
    std::atomic<double> width{0.5};

    // CHIP MODE play state (render side only).
    struct Held {
        std::int32_t note;
        double velocity;
    };
    std::array<Held, kMaxHeld> held{};
    std::int32_t heldCount = 0;
    std::int32_t sounding = -1;
    std::int32_t arpIndex = -1;
    std::int32_t arpDirection = 1;
    std::int32_t arpCountdown = 0;
    std::int32_t controlCountdown = 0;
    bool arpActive = false;
    bool postActive = false;
    double vibPhase = 0.0;
    double sinceNoteOn = 0.0;
    double bend = 0.0;
    double sentBend = 0.0;
    double holdPhase = 0.0;
    double heldLeft = 0.0, heldRight = 0.0;
    double envelope = 0.0;
    double stepLevel = 1.0;
    std::int32_t stepCountdown = 0;

    const double sampleRate;
    std::vector<std::unique_ptr<SynthEngine>> engines; // engineIds() order

    // Event ring: one entry stays free, so at most kRingSize - 1 unread events.
    EventRing<SynthEvent, kRingSize> ring;

    std::vector<SynthEvent> pending; // capacity kRingSize, sorted by time at render

    std::atomic<std::int32_t> requested{0};
    std::atomic<double> tempo{120.0}; // BPM, written directly by the hub's engine port
    std::int32_t current = 0;
    double appliedTempo = 0.0;
    float buffer[2][kQuantum] = {};
    // Set by planParts until the planned quantum is complete.
    bool planned = false;
    bool inParts = false;

private:
    // The engine switch at the start of a quantum.
    void selectCurrent();
    // Everything of a quantum up to the engine's output: returns the engine's
    // parts still to render (0 when it rendered as it went).
    int plan(double time, int maxParts);
    // Everything after: the engine's sums, the chip stage, reverb and guard.
    void finish(float* const* out, int channels);
    void sortPending();
    void sendBend(SynthEngine& engine, double b);
    // lround of a frame count, at least 1 (and bounded, for absurd settings).
    static std::int32_t framesFor(double frames);
    std::int32_t arpFrames() const;
    std::vector<SynthEvent> sortScratch; // capacity kRingSize, for the stable sort
};

} // namespace tv8::synths
