#pragma once
// The "ulvara" engine behind the synth engine interface: eight monophonic
// ulvara::Synth voices played either as a poly synth (2..8 voices, one note
// each) or as one melodic line sounded by 1..4 detuned, panned voices, then
// through the stereo delay.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "synths/SynthEngine.h"
#include "synths/ulvara/StereoDelay.h"
#include "synths/ulvara/UlvaraSynth.h"

namespace tv8::synths {

// The engine with the "ulvara" table, every value at its default.
std::unique_ptr<SynthEngine> makeUlvara();

// The adapter class. It is made only by makeUlvara; its state is public so
// that tests can look at the voice allocation.
class Ulvara final : public SynthEngine {
public:
    static constexpr int kVoices = 8;

    // note and the stamps are the voice allocation, decided as events come;
    // held, active and silentFrames belong to the voice's rendering, which a
    // quantum in parts runs later, on the part's thread.
    struct Slot {
        int note = -1;               // -1: the voice holds no note of this engine
        std::uint64_t onStamp = 0;   // counter at its last note start
        std::uint64_t offStamp = 0;  // counter at its last release
        bool held = false;           // between its note start and release, as rendered
        bool active = false;         // rendered in poly mode
        int silentFrames = 0;        // frames of silence since release
    };

    // A quantum in parts: every change to a voice, kept in order with the
    // span before which it happens.
    struct VoiceOp {
        enum Kind : std::uint8_t { NoteOn, Start, NoteOff, Release, Bend, Param, Tempo };
        Kind kind = NoteOn;
        std::int8_t voice = -1;   // -1: every voice
        std::int16_t span = 0;
        int a = 0, b = 0;
        double value = 0;
    };
    struct Span {
        float* left = nullptr;
        float* right = nullptr;
        int frames = 0, offset = 0, polyCount = 0;
        float trim = 1.0f;
        ulvarap::StereoDelay::Settings delay;
    };
    static constexpr int kMaxOps = 512;
    static constexpr int kMaxSpans = 130;
    static constexpr int kPartFrames = 128;

    Ulvara() = default;
    ~Ulvara() override;

    const char* id() const override { return "ulvara"; }
    const char* name() const override { return "ULVARA"; }
    void prepare(double sampleRate, int maxBlock) override;
    void noteOn(int note, int velocity) override;
    void noteOff(int note) override;
    void pitchBend(int value) override;
    void allNotesOff() override;
    void setTempo(double bpm) override;
    void apply(int index, double value01) override;
    void process(float* left, float* right, int frames) override;
    bool partsWanted() const override;
    bool beginParts() override;
    int endParts(int maxParts) override;
    void renderPart(int part) override;
    void finishParts() override;

    // Derived from the table values.
    bool polyMode() const;
    int polyVoices() const;    // P, 2..8
    int unisonVoices() const;  // U, 1..4

    std::array<std::unique_ptr<ulvara::Synth>, kVoices> voices;
    std::array<Slot, kVoices> slots;
    std::array<bool, 128> keyDown{};
    std::vector<float> scratchLeft, scratchRight;
    // The voices' own output in poly mode, voice i at i x partFrames.
    std::vector<float> partLeft, partRight;
    int partFrames = 0;
    ulvarap::StereoDelay delay;
    std::uint64_t counter = 0;
    bool polyActive = false;
    int polyCount = 0;
    int unisonCount = 1;
    double sampleRate = 48000;
    double tempo = 120;
    int tuneIndex = -1, polyModeIndex = -1, polyVoicesIndex = -1, uniVoicesIndex = -1, uniDetuneIndex = -1,
        uniSpreadIndex = -1, dlyOnIndex = -1, dlyTimeIndex = -1, dlyFbIndex = -1, dlyStereoIndex = -1,
        dlyMixIndex = -1;

private:
    // Applies a change to one voice or every voice now, or keeps it while a
    // quantum is recorded.
    void voiceOp(VoiceOp::Kind kind, int voice, int a, int b = 0, double v = 0);
    void applyOp(int voice, const VoiceOp& op);
    void recordPolySpan(float* left, float* right, int frames);
    // Replays the recorded changes and spans for one voice into its buffer.
    void renderVoice(int voice);
    // Sums the voices of every recorded span, in voice order, then the delay
    // and trim of the span; empties the record.
    void sumSpans();
    // Renders everything recorded so far on this thread.
    void flush();
    void sizeParts(int frames);

    std::array<VoiceOp, kMaxOps> ops;
    std::array<Span, kMaxSpans> spans;
    std::array<std::array<bool, kMaxSpans>, kVoices> ran{};
    int opCount = 0, spanCount = 0, recordedFrames = 0;
    bool recording = false;
    // The parts of the quantum: voices in index order, part k from partStart[k].
    std::array<int, kVoices> partVoices{};
    std::array<int, kVoices + 1> partStart{};

    double value(int index) const;
    void modeCheck();
    void allVoicesOff();
    void setVoicesTune(double v);
};

} // namespace tv8::synths
