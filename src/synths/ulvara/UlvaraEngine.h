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

    struct Slot {
        int note = -1;               // -1: the voice holds no note of this engine
        std::uint64_t onStamp = 0;   // counter at its last note start
        std::uint64_t offStamp = 0;  // counter at its last release
        bool active = false;         // rendered in poly mode
        int silentFrames = 0;        // frames of silence since release
    };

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

    // Derived from the table values.
    bool polyMode() const;
    int polyVoices() const;    // P, 2..8
    int unisonVoices() const;  // U, 1..4

    std::array<std::unique_ptr<ulvara::Synth>, kVoices> voices;
    std::array<Slot, kVoices> slots;
    std::array<bool, 128> keyDown{};
    std::vector<float> scratchLeft, scratchRight;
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
    double value(int index) const;
    void modeCheck();
    void allVoicesOff();
    void setVoicesTune(double v);
};

} // namespace tv8::synths
