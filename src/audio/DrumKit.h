#pragma once
// The drum machine inside the mixer graph: eleven drums, each sounding as an
// analog voice built per hit from graph nodes, as an FM voice, as both with an
// equal-power crossfade, or (in chip mode) as a chip voice. Every drum has an
// output gain feeding the drum bus and, after it, an echo-send gain.
// Every call comes from the editing side under the graph mutex.
#include "audio/DrumChip.h"
#include "audio/DrumFm.h"
#include "audio/DrumValues.h"
#include "audio/Graph.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tv8::wa {
class BiquadFilterNode;
class BufferSourceNode;
class GainNode;
class OscillatorNode;
class ProcessorNode;
class ScheduledSourceNode;
} // namespace tv8::wa

namespace tv8::mix {

class DrumKit {
public:
    struct Hit {
        std::vector<wa::Node*> nodes;                  // in creation order
        std::vector<wa::ScheduledSourceNode*> sources; // oscillators and noise players
        double end = 0;                                // engine seconds
    };

    DrumKit(wa::Graph& graph, wa::Node* dryTarget, wa::Node* sendTarget);
    ~DrumKit();
    DrumKit(const DrumKit&) = delete;
    DrumKit& operator=(const DrumKit&) = delete;

    void trigger(int drum, double time, double velocity);
    void setChip(const DrumChipState& state);
    void setSend(int drum, double value);
    void panic();
    void collect();

    drumfm::HitParams resolve(int drum, double velocity, double scale) const;
    drumchip::HitParams resolveChip(int drum, double velocity) const;

    std::array<DrumParams, kDrumCount> params;
    std::array<DrumFmState, kDrumCount> fm;
    wa::Graph& graph;
    std::array<wa::GainNode*, kDrumCount> outs{};
    std::array<wa::GainNode*, kDrumCount> sends{};
    std::array<std::unique_ptr<drumfm::Processor>, kDrumCount> fmProcessors;
    std::array<wa::ProcessorNode*, kDrumCount> fmNodes{};
    std::array<std::unique_ptr<drumchip::Processor>, kDrumCount> chipProcessors;
    DrumChipState chip;
    std::shared_ptr<const std::vector<float>> noiseBuffer;
    wa::GainNode* lastHat = nullptr;
    std::vector<Hit> hits;
    std::uint64_t rng[2];

    // The next value of the xorshift128+ stream, in [0, 1).
    double nextRandom();
    // Audio side, before anything of the quantum starting at `time` renders:
    // draws the FM processors' values for the quantum (see
    // drumfm::Processor::plan), so that the drums may render in any order.
    void planFmDraws(double time);
    // Audio side: whether any FM processor has a voice or an event, taken in
    // or not. Without one, a quantum's plan would draw nothing.
    bool fmWaiting() const;
    // Audio side, in place of planFmDraws when nothing waits: a plan without
    // draws for every FM processor.
    void holdFmEvents();
    // Audio side: whether anything of drum d may sound this quantum (an FM or
    // chip voice or event, or an analog hit connected to its out). It decides
    // only which thread renders the drum, never what it renders.
    bool drumBusy(int drum) const;

private:
    void analogVoice(int drum, double t, double velocity, const DrumParams& p);
    void kick(double t, double velocity, const DrumParams& p);
    void snare(double t, double velocity, const DrumParams& p);
    void hat(double t, double velocity, const DrumParams& p, bool open);
    void clap(double t, double velocity, const DrumParams& p);
    void tom(double t, double velocity, const DrumParams& p, double base);
    void rim(double t, double velocity, const DrumParams& p);
    void crash(double t, double velocity, const DrumParams& p);
    void ride(double t, double velocity, const DrumParams& p);

    // Node makers: each new node joins the hit; sources start at t.
    wa::OscillatorNode* osc(Hit& hit, int shape, double t);
    wa::GainNode* gain(Hit& hit);
    // A gain set to level at t that falls exponentially to 0.001 at end.
    wa::GainNode* envelope(Hit& hit, double level, double t, double end);
    // Q < 0 leaves the filter's own Q.
    wa::BiquadFilterNode* biquad(Hit& hit, int type, double frequency, double q = -1);
    wa::BufferSourceNode* noise(Hit& hit, double t);
    void keep(Hit&& hit);
    void chokeAnalogHat(double time);
    void chokeFm(int drum, double time);
    void postFm(int drum, double time, double velocity, double scale);
};

} // namespace tv8::mix
