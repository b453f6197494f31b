/*
 * Builds eleven drum channels in the graph and plays hits on them. The constructor gives each drum
 * an output gain that feeds the dry target directly and the send target through a send gain, then
 * adds an FM processor node and a chip processor node that both feed that output. trigger()
 * chooses chip, FM, hybrid or analog sound. FM and chip hits are posted as events to the drum's
 * processors, while an analog hit builds short-lived oscillator, noise, filter and envelope nodes
 * and records them as a Hit. collect() removes those nodes later, and one xorshift state feeds
 * both the noise buffer and the FM processors' random draws.
 */
#include "audio/DrumKit.h"

#include "audio/BiquadFilterNode.h"
#include "audio/BufferSourceNode.h"
#include "audio/GainNode.h"
#include "audio/GlibcMath.h"
#include "audio/GlibcTrig.h"
#include "audio/OscillatorNode.h"
#include "audio/ProcessorNode.h"

#include <algorithm>
#include <cmath>

namespace tv8::mix {

namespace {

// Used only for the hybrid crossfade angle in trigger().
constexpr double kPi = 3.141592653589793;

// Per-drum character of the FM voice: c0 .. c10.
struct Character {
    // resolve() copies these fields into drumfm::HitParams: freq is scaled by the tune ratio,
    // noiseCut and hpCut by the tone scale, and noiseDec by the decay scale times the FM state's
    // dec.
    double freq, stackRatio;
    int noiseMode;
    double noiseCut, noiseQ, noiseDec, noiseGain, hpCut, gain, bursts, burstGap;
};
// One row per drum index, in the same order as the keys; only the clap row has nonzero bursts and
// burstGap.
constexpr Character kCharacter[kDrumCount] = {
    {48, 2, 0, 2600, 0.8, 0.06, 1.6, 20, 1.1, 0, 0},
    {176, 1.6, 1, 1700, 0.7, 0.8, 1.3, 90, 0.9, 0, 0},
    {95, 2, 0, 1800, 0.8, 0.12, 1.4, 30, 1.0, 0, 0},
    {142, 2, 0, 2100, 0.8, 0.12, 1.4, 40, 0.95, 0, 0},
    {190, 2, 0, 2500, 0.8, 0.12, 1.4, 50, 0.9, 0, 0},
    {900, 2.76, 0, 3200, 1.2, 0.5, 1.4, 400, 0.5, 0, 0},
    {640, 1.33, 0, 1500, 0.8, 1.0, 3.6, 300, 0.7, 3, 0.011},
    {440, 1.4142, 1, 6500, 0.7, 1.0, 1.2, 3200, 0.45, 0, 0},
    {440, 1.4142, 1, 6000, 0.7, 1.0, 1.2, 3000, 0.45, 0, 0},
    {310, 1.7321, 1, 4800, 0.7, 0.9, 1.1, 1600, 0.75, 0, 0},
    {540, 2.41, 1, 5500, 0.7, 0.8, 1.0, 900, 0.35, 0, 0},
};

// The chip tables are indexed by drum; the three toms share chip type 2 and differ only in pitch.
constexpr std::uint8_t kChipType[kDrumCount] = {0, 1, 2, 2, 2, 3, 4, 5, 6, 7, 8};
constexpr double kChipPitch[kDrumCount] = {52, 190, 95, 135, 185, 880, 1000, 1000, 1000, 1000, 2600};
constexpr double kChipTrim[kDrumCount] = {0.9, 0.55, 0.75, 0.75, 0.75, 0.45, 0.5, 0.35, 0.35, 0.35, 0.3};

// These are passed through static_cast to wa::PeriodicWave::Shape and wa::BiquadType, so they are
// those enums' numeric values.
constexpr int kSine = 0;
constexpr int kSquare = 1;
constexpr int kTriangle = 3;
constexpr int kHighpass = 1;
constexpr int kBandpass = 2;

// The six metallic partials of the hats (the crash adds a seventh).
constexpr double kMetal[7] = {205.3, 304.4, 522.7, 540.5, 800, 890.4, 1200};

// The two hats choke each other; every other drum has no partner.
bool isHat(int d) { return d == kClosedHat || d == kOpenHat; }

// Maps a 0..1 knob to a multiplier 3^(2x-1): 0 gives 1/3, 0.5 gives 1 and 1 gives 3.
double scaleOf(double x) { return tv8::glibc_pow(3.0, 2 * (x - 0.5)); }
// Semitones to a frequency ratio: +12 gives 2 and -12 gives 0.5.
double transpose(double tune) { return tv8::glibc_pow(2.0, tune / 12); }

} // namespace

// One xorshift128+ step shifts rng[1] into rng[0] and mixes a new rng[1]. The top 53 bits of the
// new rng[1] plus the old one are then scaled by 2^-53, so the result is a multiple of 2^-53 below
// 1.
double DrumKit::nextRandom()
{
    std::uint64_t s1 = rng[0];
    const std::uint64_t s0 = rng[1];
    s1 ^= s1 << 23;
    rng[0] = s0;
    rng[1] = s1 ^ s0 ^ (s1 >> 17) ^ (s0 >> 26);
    return static_cast<double>((rng[1] + s0) >> 11) * 0x1.0p-53;
}

// Stops at the first processor that reports waiting.
bool DrumKit::fmWaiting() const
{
    for (const auto& p : fmProcessors)
        if (p->waiting())
            return true;
    return false;
}

void DrumKit::holdFmEvents()
{
    for (auto& p : fmProcessors)
        p->holdEvents();
}

void DrumKit::planFmDraws(double time)
{
    // In drum order, the order in which the graph's one pull renders the outs
    // (the echo's input and the drum bus list them so), so each processor
    // gets the values it drew before the drums rendered apart.
    for (auto& p : fmProcessors)
        p->plan(wa::kQuantum, time);
}

// Analog hits are found through the connection count on the out's input, not through the hits
// list, so a hit still wired in counts as busy until collect() removes its nodes.
bool DrumKit::drumBusy(int d) const
{
    const std::size_t i = static_cast<std::size_t>(d);
    // Each out's first two inputs are the drum's FM and chip nodes; any more
    // are analog hits.
    if (outs[i]->input(0)->renderingOutputs.size() > 2)
        return true;
    const drumchip::Processor& chipProcessor = *chipProcessors[i];
    // A chip drum counts as busy while its voice is active or while events are still queued for a
    // later quantum.
    return fmProcessors[i]->busy() || chipProcessor.currentVoice().active || chipProcessor.pendingCount() > 0;
}

// The order matters: params must be filled before the send gains read them, rng must be seeded
// before the noise buffer is drawn, and setChip() must run after the chip processors exist.
DrumKit::DrumKit(wa::Graph& g, wa::Node* dryTarget, wa::Node* sendTarget) : graph(g)
{
    for (int d = 0; d < kDrumCount; ++d) {
        params[static_cast<std::size_t>(d)] = DrumParams{};
        params[static_cast<std::size_t>(d)].send = drumSendDefault(d);
        fm[static_cast<std::size_t>(d)] = drumFmDefaults(d);
    }
    chip = DrumChipState{false, 0.5, 0.33, 0.3};
    // Fixed seeds make the noise buffer and the FM draws repeat identically for each kit built at
    // the same sample rate.
    rng[0] = 0xb14d8d239de3334cULL;
    rng[1] = 0xb2e149ea8e280fa9ULL;

    const double sr = graph.sampleRate();
    // Two seconds of noise (2 × sample rate samples), each value 2r−1 in [−1, 1).
    auto buffer = std::make_shared<std::vector<float>>(static_cast<std::size_t>(2 * sr));
    for (float& x : *buffer)
        x = static_cast<float>(2 * nextRandom() - 1);
    // Held as const and shared, so every noise node of every analog hit plays this one buffer.
    noiseBuffer = std::move(buffer);

    for (int d = 0; d < kDrumCount; ++d) {
        const std::size_t i = static_cast<std::size_t>(d);
        // The output gain stays at 1; the level is applied inside each voice.
        outs[i] = graph.add<wa::GainNode>();
        outs[i]->name = std::string("drum.out.") + drumKey(d);
        outs[i]->gain.timeline.setValue(1.0f);
        sends[i] = graph.add<wa::GainNode>();
        sends[i]->name = std::string("drum.send.") + drumKey(d);
        sends[i]->gain.timeline.setValue(static_cast<float>(params[i].send));
        graph.connect(outs[i], dryTarget);
        graph.connect(outs[i], sends[i]);
        graph.connect(sends[i], sendTarget);
    }
    for (int d = 0; d < kDrumCount; ++d) {
        const std::size_t i = static_cast<std::size_t>(d);
        // Each FM processor draws from the kit's single generator, so the draws interleave with
        // those of the other drums, and that is why planFmDraws fixes the draw order.
        fmProcessors[i] = std::make_unique<drumfm::Processor>(sr, [this] { return nextRandom(); });
        drumfm::Processor* proc = fmProcessors[i].get();
        // The callback ignores its frame-count argument, always renders wa::kQuantum frames into
        // channel 0, and reads the time from the graph clock.
        fmNodes[i] = graph.add<wa::ProcessorNode>(1, [this, proc](float* const* channels, int) {
            proc->process(channels[0], wa::kQuantum, graph.clock().currentTime());
        });
        fmNodes[i]->name = std::string("drum.fm.") + drumKey(d);
        // The quiet hook lets the graph ask the processor whether the coming quantum is silent.
        fmNodes[i]->quiet = [proc] { return proc->quietQuantum(); };
        // The FM node and then the chip node are the out's first two connections, which drumBusy's
        // count of two relies on.
        graph.connect(fmNodes[i], outs[i]);
    }
    for (int d = 0; d < kDrumCount; ++d) {
        const std::size_t i = static_cast<std::size_t>(d);
        chipProcessors[i] = std::make_unique<drumchip::Processor>(sr);
        drumchip::Processor* proc = chipProcessors[i].get();
        wa::ProcessorNode* node = graph.add<wa::ProcessorNode>(1, [this, proc](float* const* channels, int) {
            proc->process(channels[0], wa::kQuantum, graph.clock().currentTime());
        });
        node->name = std::string("drum.chip.") + drumKey(d);
        node->quiet = [proc] { return proc->quietQuantum(); };
        graph.connect(node, outs[i]);
    }
    // Pushes the default chip state's bit depth and hold rate into every chip processor.
    setChip(chip);
}

DrumKit::~DrumKit() = default;

// The state is stored whole, but only bits and rate affect the processors here.
void DrumKit::setChip(const DrumChipState& state)
{
    chip = state;
    const double sr = graph.sampleRate();
    // Negative bits give 16 bits; otherwise 16−12·min(bits,1), so 0 gives 16, the default 0.33
    // gives about 12.04, and 1 or more gives 4.
    const double bitDepth = state.bits < 0 ? 16.0 : 16 - 12 * std::min(state.bits, 1.0);
    const double r = std::clamp(state.rate, 0.0, 1.0);
    // Rate 0 holds at the sample rate and rate 1 at 4000 Hz. At 48 kHz the default 0.3 gives
    // 48000·(1/12)^0.3 ≈ 22.8 kHz.
    const double holdRate = sr * tv8::glibc_pow(4000 / sr, r);
    for (auto& p : chipProcessors) {
        p->bitDepth.store(bitDepth);
        p->holdRate.store(holdRate);
    }
}

// An out-of-range drum is ignored; otherwise both the stored value and the live send gain change.
void DrumKit::setSend(int drum, double value)
{
    if (drum < 0 || drum >= kDrumCount)
        return;
    params[static_cast<std::size_t>(drum)].send = value;
    sends[static_cast<std::size_t>(drum)]->gain.timeline.setValue(static_cast<float>(value));
}

// Only FM and chip voices get the Panic event; analog hits already built keep sounding until their
// envelopes end.
void DrumKit::panic()
{
    drumfm::Processor::Event fmPanic;
    fmPanic.kind = drumfm::Processor::Event::Panic;
    fmPanic.time = 0;
    drumchip::Processor::Event chipPanic;
    chipPanic.kind = drumchip::Processor::Event::Panic;
    chipPanic.time = 0;
    for (auto& p : fmProcessors)
        p->post(fmPanic);
    for (auto& p : chipProcessors)
        p->post(chipPanic);
}

// Example for the kick at velocity 1 with tune 12, tone 0.5, decay 1 and default FM state: freq =
// 2·48 = 96, ampDec = 3·0.5 = 1.5, and index = 1·0.3²·14 = 1.26.
drumfm::HitParams DrumKit::resolve(int d, double velocity, double scale) const
{
    const std::size_t i = static_cast<std::size_t>(d);
    const DrumFmState& f = fm[i];
    const DrumParams& p = params[i];
    const Character& c = kCharacter[i];
    const double T = transpose(p.tune);
    const double N = scaleOf(p.tone);
    const double D = scaleOf(p.decay);
    drumfm::HitParams h;
    h.algo = f.algo;
    h.freq = T * c.freq;
    h.stackRatio = c.stackRatio;
    h.ratio = f.ratio;
    h.pEnv = f.pEnv;
    h.pTime = f.pTime;
    // Velocity moves the FM index only between 55% and 100% of fmAmt²·14.
    h.index = (0.45 * velocity + 0.55) * (f.fmAmt * f.fmAmt) * 14;
    h.fmDec = f.fmDec;
    h.fb = f.fb;
    h.warp = f.warp;
    h.noise = f.noise;
    h.noiseMode = c.noiseMode;
    h.noiseCut = c.noiseCut * N;
    h.noiseQ = c.noiseQ;
    h.noiseDec = c.noiseDec * D * f.dec;
    h.noiseGain = c.noiseGain;
    h.ampDec = D * f.dec;
    h.drive = f.drive;
    h.hpCut = N * c.hpCut;
    h.bursts = c.bursts;
    h.burstGap = c.burstGap;
    // scale is 1 for a pure FM hit and the sine weight of the crossfade for a hybrid hit.
    h.gain = scale * velocity * p.level * c.gain;
    return h;
}

// The chip voice takes tone and decay as 1/3..3 multipliers and trims its gain per drum.
drumchip::HitParams DrumKit::resolveChip(int d, double velocity) const
{
    const std::size_t i = static_cast<std::size_t>(d);
    const DrumParams& p = params[i];
    drumchip::HitParams h;
    h.type = kChipType[i];
    h.pitch = transpose(p.tune) * kChipPitch[i];
    h.tone = scaleOf(p.tone);
    h.decay = scaleOf(p.decay);
    h.gain = velocity * p.level * kChipTrim[i];
    return h;
}

// A timed Hit event carrying parameters resolved now, so later knob changes do not alter a hit
// already posted.
void DrumKit::postFm(int d, double time, double velocity, double scale)
{
    drumfm::Processor::Event e;
    e.kind = drumfm::Processor::Event::Hit;
    e.timed = true;
    e.time = time;
    e.params = resolve(d, velocity, scale);
    fmProcessors[static_cast<std::size_t>(d)]->post(e);
}

// A timed Release event for the drum's FM voice, used by the hats to cut each other.
void DrumKit::chokeFm(int d, double time)
{
    drumfm::Processor::Event e;
    e.kind = drumfm::Processor::Event::Release;
    e.timed = true;
    e.time = time;
    fmProcessors[static_cast<std::size_t>(d)]->post(e);
}

// Does nothing when no analog hat is recorded. Otherwise it clears the hat's future automation,
// pins the gain at the current value and ramps it to zero over 5 ms. Clearing lastHat makes a
// second choke a no-op.
void DrumKit::chokeAnalogHat(double time)
{
    if (!lastHat)
        return;
    AudioParam& g = lastHat->gain.timeline;
    g.cancelScheduledValues(time);
    g.setValueAtTime(g.intrinsicValue(), time);
    g.linearRampToValueAtTime(0.0f, time + 0.005);
    lastHat = nullptr;
}

// Chip mode overrides every drum's engine. An FM or hybrid partner hat is released even when this
// hat plays analog, and an analog partner hat is cut by hat() itself or by chokeAnalogHat() below.
void DrumKit::trigger(int d, double time, double velocity)
{
    // Callers pass 0-10; anything else would index past the tables.
    if (d < 0 || d >= kDrumCount)
        return;
    const std::size_t i = static_cast<std::size_t>(d);
    const bool hatHit = isHat(d);
    // partner is read only on the hat paths.
    const int partner = d == kClosedHat ? kOpenHat : kClosedHat;

    if (chip.on) {
        if (hatHit) {
            drumchip::Processor::Event choke;
            choke.kind = drumchip::Processor::Event::Choke;
            choke.time = time;
            chipProcessors[static_cast<std::size_t>(partner)]->post(choke);
        }
        drumchip::Processor::Event e;
        e.kind = drumchip::Processor::Event::Hit;
        e.time = time;
        e.params = resolveChip(d, velocity);
        chipProcessors[i]->post(e);
        return;
    }

    // An analog-only partner has no FM voice to release.
    if (hatHit && fm[static_cast<std::size_t>(partner)].engine != kDrumAnalog)
        chokeFm(partner, time);

    const DrumFmState& f = fm[i];
    if (f.engine == kDrumFm) {
        if (hatHit)
            chokeAnalogHat(time);
        postFm(d, time, velocity, 1.0);
    } else if (f.engine == kDrumHybrid) {
        // Equal-power weights: blend 0.5 gives about 0.707 for each side, blend 0 gives analog
        // only, and blend 1 gives a cosine near 6e-17, so the analog side is skipped.
        const double s = tv8::glibc_sin(f.blend * kPi * 0.5);
        const double c = tv8::glibc_cos(kPi * f.blend * 0.5);
        if (c > 0.001) {
            DrumParams scaled = params[i];
            scaled.level *= c;
            analogVoice(d, time, velocity, scaled);
        } else if (hatHit) {
            chokeAnalogHat(time);
        }
        if (s > 0.001)
            postFm(d, time, velocity, s);
    } else {
        analogVoice(d, time, velocity, params[i]);
    }
}

// ---- Analog voices -------------------------------------------------------

wa::OscillatorNode* DrumKit::osc(Hit& hit, int shape, double t)
{
    // Added to both lists, so collect() waits for it to finish before removing it.
    auto* o = graph.add<wa::OscillatorNode>(static_cast<wa::PeriodicWave::Shape>(shape));
    hit.nodes.push_back(o);
    hit.sources.push_back(o);
    o->start(t);
    return o;
}

wa::GainNode* DrumKit::gain(Hit& hit)
{
    // Gains go into nodes only and are not checked for finishing.
    auto* g = graph.add<wa::GainNode>();
    hit.nodes.push_back(g);
    return g;
}

wa::GainNode* DrumKit::envelope(Hit& hit, double level, double t, double end)
{
    wa::GainNode* g = gain(hit);
    // The ramp ends at 0.001 rather than zero because an exponential ramp cannot reach zero.
    g->gain.timeline.setValueAtTime(static_cast<float>(level), t);
    g->gain.timeline.exponentialRampToValueAtTime(0.001f, end);
    return g;
}

wa::BiquadFilterNode* DrumKit::biquad(Hit& hit, int type, double frequency, double q)
{
    auto* b = graph.add<wa::BiquadFilterNode>();
    hit.nodes.push_back(b);
    b->setType(static_cast<wa::BiquadType>(type));
    b->frequency.timeline.setValue(static_cast<float>(frequency));
    // Q < 0 leaves the node's own Q untouched.
    if (q >= 0)
        b->Q.timeline.setValue(static_cast<float>(q));
    return b;
}

wa::BufferSourceNode* DrumKit::noise(Hit& hit, double t)
{
    auto* n = graph.add<wa::BufferSourceNode>();
    hit.nodes.push_back(n);
    hit.sources.push_back(n);
    n->setBuffer(noiseBuffer, graph.sampleRate());
    // Looping keeps hits longer than the two-second buffer from running out.
    n->loop = true;
    n->start(t);
    return n;
}

// The hit is kept until collect() finds it over.
void DrumKit::keep(Hit&& hit) { hits.push_back(std::move(hit)); }

// Cases follow the drum indices; each tom passes its base pitch, which tom() maps back to its drum
// index. An index outside 0..10 builds nothing.
void DrumKit::analogVoice(int d, double t, double velocity, const DrumParams& p)
{
    switch (d) {
    case 0: kick(t, velocity, p); break;
    case 1: snare(t, velocity, p); break;
    case 2: tom(t, velocity, p, 100); break;
    case 3: tom(t, velocity, p, 150); break;
    case 4: tom(t, velocity, p, 200); break;
    case 5: rim(t, velocity, p); break;
    case 6: clap(t, velocity, p); break;
    case 7: hat(t, velocity, p, false); break;
    case 8: hat(t, velocity, p, true); break;
    case 9: crash(t, velocity, p); break;
    case 10: ride(t, velocity, p); break;
    default: break;
    }
}

// A sine drops from 200·T to 50·T over 250 ms under a 0.35·D decay, and a 20 ms high-passed noise
// click at 2000·N sits on top.
void DrumKit::kick(double t, double velocity, const DrumParams& p)
{
    const double A = velocity * p.level, T = transpose(p.tune), D = scaleOf(p.decay), N = scaleOf(p.tone);
    Hit hit;
    wa::OscillatorNode* o = osc(hit, kSine, t);
    o->frequency.timeline.setValueAtTime(static_cast<float>(200 * T), t);
    o->frequency.timeline.exponentialRampToValueAtTime(static_cast<float>(50 * T), t + 0.25);
    wa::GainNode* env1 = envelope(hit, A, t, t + 0.35 * D);
    graph.connect(o, env1);
    graph.connect(env1, outs[0]);
    wa::BufferSourceNode* n = noise(hit, t);
    wa::BiquadFilterNode* hp = biquad(hit, kHighpass, 2000 * N);
    wa::GainNode* env2 = envelope(hit, 0.6 * A, t, t + 0.02);
    graph.connect(n, hp);
    graph.connect(hp, env2);
    graph.connect(env2, outs[0]);
    o->stop(t + 0.4 * D);
    n->stop(t + 0.03);
    // The end is whichever source stops last: the 30 ms click or the body at 0.4·D.
    hit.end = t + std::max(0.03, 0.4 * D);
    keep(std::move(hit));
}

// Two fixed triangles at 185·T and 330·T plus high-passed noise; the end at 0.2·D also covers the
// noise stop at 0.15·D.
void DrumKit::snare(double t, double velocity, const DrumParams& p)
{
    const double A = velocity * p.level, T = transpose(p.tune), D = scaleOf(p.decay), N = scaleOf(p.tone);
    Hit hit;
    wa::OscillatorNode* o1 = osc(hit, kTriangle, t);
    o1->frequency.timeline.setValue(static_cast<float>(185 * T));
    wa::OscillatorNode* o2 = osc(hit, kTriangle, t);
    o2->frequency.timeline.setValue(static_cast<float>(330 * T));
    wa::GainNode* env1 = envelope(hit, 0.7 * A, t, t + 0.2 * D);
    graph.connect(o1, env1);
    graph.connect(o2, env1);
    graph.connect(env1, outs[1]);
    wa::BufferSourceNode* n = noise(hit, t);
    wa::BiquadFilterNode* hp = biquad(hit, kHighpass, 1000 * N);
    wa::GainNode* env2 = envelope(hit, 0.5 * A, t, t + 0.15 * D);
    graph.connect(n, hp);
    graph.connect(hp, env2);
    graph.connect(env2, outs[1]);
    o1->stop(t + 0.2 * D);
    o2->stop(t + 0.2 * D);
    n->stop(t + 0.15 * D);
    hit.end = t + 0.2 * D;
    keep(std::move(hit));
}

void DrumKit::tom(double t, double velocity, const DrumParams& p, double base)
{
    const double A = velocity * p.level, T = transpose(p.tune), D = scaleOf(p.decay);
    // Any base other than 100 or 150 lands on the high tom.
    const int drum = base == 100 ? 2 : base == 150 ? 3 : 4;
    Hit hit;
    wa::OscillatorNode* o = osc(hit, kTriangle, t);
    // The pitch starts above base and falls to base in 150 ms. At tone 0.5 and T = 1, the 100 Hz
    // tom starts at 150 Hz; at tone 1 it starts at 1.5·1.8·100 = 270 Hz.
    const double start = 1.5 * tv8::glibc_pow(1.8, 2 * (p.tone - 0.5)) * base * T;
    o->frequency.timeline.setValueAtTime(static_cast<float>(start), t);
    o->frequency.timeline.exponentialRampToValueAtTime(static_cast<float>(base * T), t + 0.15);
    wa::GainNode* env = envelope(hit, 0.8 * A, t, t + 0.3 * D);
    graph.connect(o, env);
    graph.connect(env, outs[static_cast<std::size_t>(drum)]);
    o->stop(t + 0.35 * D);
    hit.end = t + 0.35 * D;
    keep(std::move(hit));
}

// A square at 1800·T plus band-passed noise at 2000·N, both stopped within 0.05·D.
void DrumKit::rim(double t, double velocity, const DrumParams& p)
{
    const double A = velocity * p.level, T = transpose(p.tune), D = scaleOf(p.decay), N = scaleOf(p.tone);
    Hit hit;
    wa::OscillatorNode* o = osc(hit, kSquare, t);
    o->frequency.timeline.setValue(static_cast<float>(1800 * T));
    wa::GainNode* env1 = envelope(hit, 0.5 * A, t, t + 0.04 * D);
    graph.connect(o, env1);
    graph.connect(env1, outs[5]);
    wa::BufferSourceNode* n = noise(hit, t);
    wa::BiquadFilterNode* bp = biquad(hit, kBandpass, 2000 * N);
    wa::GainNode* env2 = envelope(hit, 0.3 * A, t, t + 0.03 * D);
    graph.connect(n, bp);
    graph.connect(bp, env2);
    graph.connect(env2, outs[5]);
    o->stop(t + 0.05 * D);
    n->stop(t + 0.04 * D);
    hit.end = t + 0.05 * D;
    keep(std::move(hit));
}

// Four noise bursts 10 ms apart share one band-pass at 1200·T·N with Q 1, and each burst has its
// own envelope tapping that filter. The first three bursts last 20 ms; the last has a 0.25·D tail.
void DrumKit::clap(double t, double velocity, const DrumParams& p)
{
    const double A = velocity * p.level, T = transpose(p.tune), D = scaleOf(p.decay), N = scaleOf(p.tone);
    Hit hit;
    wa::BiquadFilterNode* bp = biquad(hit, kBandpass, 1200 * T * N, 1);
    double end = t;
    for (int k = 0; k < 4; ++k) {
        const double s = t + 0.01 * k;
        wa::BufferSourceNode* n = noise(hit, s);
        graph.connect(n, bp);
        wa::GainNode* env = envelope(hit, 0.5 * A, s, k < 3 ? s + 0.02 : s + 0.25 * D);
        // The band-pass carries the earlier bursts: a later burst's gain stays
        // shut until its own start instead of passing them at full level.
        if (k > 0)
            env->gain.timeline.setValueAtTime(0.0f, t);
        graph.connect(bp, env);
        graph.connect(env, outs[6]);
        const double stop = k < 3 ? s + 0.03 : s + 0.26 * D;
        n->stop(stop);
        // For D = 1 the last burst starts at t+0.03 and stops at t+0.29, which becomes the hit's
        // end.
        end = std::max(end, stop);
    }
    hit.end = end;
    keep(std::move(hit));
}

// Any new analog hat, open or closed, first cuts the previous one. The open hat decays over 0.35·D
// and the closed one over 0.06·D.
void DrumKit::hat(double t, double velocity, const DrumParams& p, bool open)
{
    const double A = velocity * p.level, T = transpose(p.tune), D = scaleOf(p.decay);
    // The tone spans a factor of 0.5 to 2 on the filter frequency.
    const double H = tv8::glibc_pow(2.0, 2 * (p.tone - 0.5));
    chokeAnalogHat(t);
    const std::size_t drum = open ? kOpenHat : kClosedHat;
    const double e = open ? t + 0.35 * D : t + 0.06 * D;
    Hit hit;
    wa::OscillatorNode* oscs[6];
    for (int k = 0; k < 6; ++k) {
        oscs[k] = osc(hit, kSquare, t);
        oscs[k]->frequency.timeline.setValue(static_cast<float>(kMetal[k] * T));
    }
    // Six tuned squares go through a 6000·H high-pass, then a 9000 Hz band-pass with Q 1.2.
    wa::BiquadFilterNode* hp = biquad(hit, kHighpass, 6000 * H);
    wa::BiquadFilterNode* bp = biquad(hit, kBandpass, 9000, 1.2);
    wa::GainNode* env = envelope(hit, 0.35 * A, t, e);
    for (wa::OscillatorNode* o : oscs)
        graph.connect(o, hp);
    graph.connect(hp, bp);
    graph.connect(bp, env);
    graph.connect(env, outs[drum]);
    for (wa::OscillatorNode* o : oscs)
        o->stop(e + 0.02);
    hit.end = e + 0.02;
    // The envelope is recorded so the next hat, or an FM hat, can choke this hit.
    lastHat = env;
    keep(std::move(hit));
}

// A crash uses all seven partials through a 5000·H high-pass, with a 1.2·D decay.
void DrumKit::crash(double t, double velocity, const DrumParams& p)
{
    const double A = velocity * p.level, T = transpose(p.tune), D = scaleOf(p.decay);
    const double H = tv8::glibc_pow(2.0, 2 * (p.tone - 0.5));
    Hit hit;
    wa::OscillatorNode* oscs[7];
    for (int k = 0; k < 7; ++k) {
        oscs[k] = osc(hit, kSquare, t);
        oscs[k]->frequency.timeline.setValue(static_cast<float>(kMetal[k] * T));
    }
    wa::BiquadFilterNode* hp = biquad(hit, kHighpass, 5000 * H);
    wa::GainNode* env = envelope(hit, 0.3 * A, t, t + 1.2 * D);
    for (wa::OscillatorNode* o : oscs)
        graph.connect(o, hp);
    graph.connect(hp, env);
    graph.connect(env, outs[9]);
    for (wa::OscillatorNode* o : oscs)
        o->stop(t + 1.3 * D);
    hit.end = t + 1.3 * D;
    keep(std::move(hit));
}

void DrumKit::ride(double t, double velocity, const DrumParams& p)
{
    const double A = velocity * p.level, T = transpose(p.tune), D = scaleOf(p.decay);
    const double H = tv8::glibc_pow(2.0, 2 * (p.tone - 0.5));
    // A ride uses four partials through a 4000·H band-pass with Q 2, with a 0.6·D decay.
    static constexpr double kRide[4] = {205.3, 304.4, 522.7, 800};
    Hit hit;
    wa::OscillatorNode* oscs[4];
    for (int k = 0; k < 4; ++k) {
        oscs[k] = osc(hit, kSquare, t);
        oscs[k]->frequency.timeline.setValue(static_cast<float>(kRide[k] * T));
    }
    wa::BiquadFilterNode* bp = biquad(hit, kBandpass, 4000 * H, 2);
    wa::GainNode* env = envelope(hit, 0.25 * A, t, t + 0.6 * D);
    for (wa::OscillatorNode* o : oscs)
        graph.connect(o, bp);
    graph.connect(bp, env);
    graph.connect(env, outs[10]);
    for (wa::OscillatorNode* o : oscs)
        o->stop(t + 0.65 * D);
    hit.end = t + 0.65 * D;
    keep(std::move(hit));
}

// A hit is removed only once its end plus one second has passed and every one of its sources
// reports finished. All of its nodes are then taken out of the graph.
void DrumKit::collect()
{
    const double now = graph.clock().currentTime();
    auto finished = [](const Hit& h) {
        for (const wa::ScheduledSourceNode* s : h.sources)
            if (!s->isFinished())
                return false;
        return true;
    };
    for (auto it = hits.begin(); it != hits.end();) {
        if (it->end + 1.0 < now && finished(*it)) {
            for (wa::Node* n : it->nodes) {
                // The recorded hat is dropped before its node goes, so chokeAnalogHat never
                // touches a removed node.
                if (n == lastHat)
                    lastHat = nullptr;
                graph.remove(n);
            }
            // erase() returns the next element, so the loop does not advance again here.
            it = hits.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace tv8::mix
