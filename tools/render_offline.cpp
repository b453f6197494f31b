// Renders a scripted groove through the mixer into a WAV file, so the sound of
// the whole engine can be listened to and measured outside the program:
//
//   render_offline [-o out.wav] [--seconds S] [--rate HZ] [--pcm16] [--helpers N]
//                  [--store FILE] [--song]
//
// Bars at 120 bpm of all eleven drums (analog, then FM and hybrid, then chip
// voices) over the four slots, which play notes on the three synth engines.
// With --store, a hub starts from that store file (its session, slot mix and
// settings) and plays through the offline harness instead of the script.
// With --song, a small song of four chained patterns is written into the hub
// (over the store's, when given) and its transport plays it: the path the
// program's notes and drums take.
// The same arguments give the same file; the number of helper threads does
// not change a sample.
#include "app/core/OfflineHarness.h"
#include "app/edit/Edit.h"
#include "app/transport/Selection.h"
#include "audio/AudioEngine.h"
#include "audio/ChainThreads.h"
#include "audio/ChainWorkers.h"
#include "model/Store.h"
#include "synths/EngineFactory.h"
#include "synths/SlotSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using tv8::mix::AudioEngine;
constexpr int kQuantum = tv8::wa::kQuantum;

// ------------------------------------------------------------------ WAV

void put16(std::vector<unsigned char>& b, std::uint32_t v)
{
    b.push_back(static_cast<unsigned char>(v & 0xFF));
    b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

void put32(std::vector<unsigned char>& b, std::uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

void putTag(std::vector<unsigned char>& b, const char* tag)
{
    b.insert(b.end(), tag, tag + 4);
}

// Interleaved stereo, as IEEE float (format 3, with the fact chunk that
// non-PCM files carry) or as 16-bit PCM (rounded, clipped at full scale).
bool writeWav(const std::string& path, const std::vector<float>& interleaved, std::uint32_t rate, bool pcm16)
{
    const std::uint32_t channels = 2;
    const std::uint32_t frames = static_cast<std::uint32_t>(interleaved.size() / channels);
    const std::uint32_t bytesPerSample = pcm16 ? 2 : 4;
    const std::uint32_t dataBytes = frames * channels * bytesPerSample;

    std::vector<unsigned char> b;
    b.reserve(64 + dataBytes);
    putTag(b, "RIFF");
    put32(b, 0); // patched below
    putTag(b, "WAVE");
    putTag(b, "fmt ");
    put32(b, pcm16 ? 16 : 18);
    put16(b, pcm16 ? 1 : 3);
    put16(b, channels);
    put32(b, rate);
    put32(b, rate * channels * bytesPerSample);
    put16(b, channels * bytesPerSample);
    put16(b, bytesPerSample * 8);
    if (!pcm16) {
        put16(b, 0);
        putTag(b, "fact");
        put32(b, 4);
        put32(b, frames);
    }
    putTag(b, "data");
    put32(b, dataBytes);
    for (float x : interleaved) {
        if (pcm16) {
            const double c = std::clamp(static_cast<double>(x), -1.0, 1.0);
            const long v = std::lround(c * 32767.0);
            put16(b, static_cast<std::uint32_t>(static_cast<std::uint16_t>(static_cast<std::int16_t>(v))));
        } else {
            std::uint32_t bits;
            std::memcpy(&bits, &x, 4);
            put32(b, bits);
        }
    }
    const std::uint32_t riffSize = static_cast<std::uint32_t>(b.size() - 8);
    for (int i = 0; i < 4; ++i)
        b[4 + static_cast<std::size_t>(i)] = static_cast<unsigned char>((riffSize >> (8 * i)) & 0xFF);

    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    return std::fclose(f) == 0 && ok;
}

// ------------------------------------------------------------------ script

constexpr double kBpm = 120.0;
constexpr double kStep = 60.0 / kBpm / 4.0; // a sixteenth
constexpr int kStepsPerBar = 16;

struct Hit {
    double time;
    int drum;
    double velocity;
};

enum Drum { BD, SD, LT, MT, HT, RS, HC, CH, OH, CY, RD };

// One bar's lanes: a character per step, '.' rest, 'x' hit, 'X' accent.
struct Lane {
    int drum;
    const char* steps;
};

const Lane kGroove[] = {
    {BD, "x.....x...x....."}, {SD, "....X.......X..."}, {CH, "x.x.x.x.x.x.x.x."},
    {OH, "..............x."},  {RS, "...x......x....."}, {HC, "............x..."},
};
const Lane kFill[] = {
    {BD, "x.....x...x....."}, {SD, "....X..........."}, {CH, "x.x.x.x.x.x....."},
    {HT, "..........x.x..."}, {MT, "............x.x."}, {LT, "..............xx"},
};
const Lane kAccents[] = {{CY, "X..............."}, {RD, "x...x...x...x..."}};

void addBar(std::vector<Hit>& hits, int bar, const Lane* lanes, std::size_t n)
{
    for (std::size_t l = 0; l < n; ++l)
        for (int s = 0; s < kStepsPerBar; ++s) {
            const char c = lanes[l].steps[s];
            if (c == '.')
                continue;
            const double t = (bar * kStepsPerBar + s) * kStep;
            hits.push_back({t, lanes[l].drum, c == 'X' ? 1.0 : 0.7 + 0.05 * (s % 4)});
        }
}

std::vector<Hit> drumScript(int bars)
{
    std::vector<Hit> hits;
    for (int bar = 0; bar < bars; ++bar) {
        if (bar % 4 == 3)
            addBar(hits, bar, kFill, std::size(kFill));
        else
            addBar(hits, bar, kGroove, std::size(kGroove));
        addBar(hits, bar, kAccents, bar % 2 == 0 ? 1 : 2);
    }
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.time < b.time; });
    return hits;
}

// Drum voices by bar: analog, then FM and hybrid, then analog again, then the
// chip voices.
void setDrumVoices(AudioEngine& e, int bar)
{
    const int phase = bar % 4;
    for (int d = 0; d < 11; ++d)
        e.kit->fm[static_cast<std::size_t>(d)].engine =
            static_cast<tv8::mix::DrumEngine>(phase == 1 ? (d % 2 == 0 ? 1 : 2) : 0);
    tv8::mix::DrumChipState chip = e.kit->chip;
    chip.on = phase == 3;
    e.kit->setChip(chip);
}

// ------------------------------------------------------------------ slots

// The four slots play through slot synth hosts: a bass line on "brown",
// chord stabs on "vudid", a lead and a pad on "ulvara", over A minor, F, C, G.
struct Note {
    double time;
    double length;
    int note;
    double velocity;
};

struct SlotPart {
    const char* engine;
    std::vector<Note> notes;
};

std::vector<SlotPart> slotScript(int bars)
{
    const int roots[4] = {57, 53, 48, 55}; // A3, F3, C3, G3
    const int thirds[4] = {3, 4, 4, 4};
    const int melody[4][4] = {{76, 72, 74, 71}, {72, 69, 72, 74}, {76, 79, 76, 72}, {74, 71, 67, 71}};
    std::vector<SlotPart> parts{{"brown", {}}, {"vudid", {}}, {"ulvara", {}}, {"ulvara", {}}};
    const double bar = kStep * kStepsPerBar;
    for (int b = 0; b < bars; ++b) {
        const int i = b % 4;
        const int root = roots[i];
        const double t0 = b * bar;
        const int triad[3] = {root, root + thirds[i], root + 7};
        for (int s : {0, 2, 3, 6, 8, 10, 11, 14})
            parts[0].notes.push_back({t0 + s * kStep, 0.1, root - 24 + (s == 6 || s == 14 ? 12 : 0), 0.8});
        for (int s : {2, 6, 10, 14})
            for (int n : triad)
                parts[1].notes.push_back({t0 + s * kStep, 0.15, n, 0.7});
        for (int q = 0; q < 4; ++q)
            parts[2].notes.push_back({t0 + q * 4 * kStep, 0.4, melody[i][q], 0.75});
        for (int n : triad)
            parts[3].notes.push_back({t0, bar - 0.1, n + 12, 0.5});
    }
    return parts;
}

struct SlotPlayer {
    std::unique_ptr<tv8::synths::SlotSynth> synth;
    std::vector<tv8::synths::SynthEvent> events; // in time order
    std::size_t next = 0;
};

SlotPlayer makePlayer(const SlotPart& part, double rate)
{
    SlotPlayer p;
    p.synth = std::make_unique<tv8::synths::SlotSynth>(rate);
    const auto& ids = tv8::synths::engineIds();
    p.synth->selectEngine(static_cast<int>(std::find(ids.begin(), ids.end(), part.engine) - ids.begin()));
    for (const Note& n : part.notes) {
        tv8::synths::SynthEvent on;
        on.type = tv8::synths::SynthEvent::NoteOn;
        on.note = n.note;
        on.value = n.velocity;
        on.time = n.time;
        tv8::synths::SynthEvent off = on;
        off.type = tv8::synths::SynthEvent::NoteOff;
        off.value = 0.0;
        off.time = n.time + n.length;
        p.events.push_back(on);
        p.events.push_back(off);
    }
    std::stable_sort(p.events.begin(), p.events.end(),
                     [](const tv8::synths::SynthEvent& a, const tv8::synths::SynthEvent& b) { return a.time < b.time; });
    return p;
}

// ------------------------------------------------------------------ main

struct Options {
    std::string out = "render.wav";
    double seconds = 8.0;
    double rate = 48000.0;
    bool pcm16 = false;
    int helpers = 0;
    std::string store; // a store file to start the hub from; empty: the script
    bool song = false; // the hub plays the small song of writeSong
};

bool parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", what);
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "-o") {
            const char* v = next("-o");
            if (!v)
                return false;
            o.out = v;
        } else if (a == "--seconds") {
            const char* v = next("--seconds");
            if (!v)
                return false;
            o.seconds = std::atof(v);
        } else if (a == "--rate") {
            const char* v = next("--rate");
            if (!v)
                return false;
            o.rate = std::atof(v);
        } else if (a == "--helpers") {
            const char* v = next("--helpers");
            if (!v)
                return false;
            o.helpers = std::atoi(v);
        } else if (a == "--pcm16") {
            o.pcm16 = true;
        } else if (a == "--song") {
            o.song = true;
        } else if (a == "--store") {
            const char* v = next("--store");
            if (!v)
                return false;
            o.store = v;
        } else {
            std::fprintf(stderr, "usage: render_offline [-o out.wav] [--seconds S] [--rate HZ] [--pcm16] "
                                 "[--helpers 0-3] [--store FILE] [--song]\n");
            return false;
        }
    }
    if (!(o.seconds > 0.0 && o.seconds <= 600.0) || !(o.rate >= 8000.0 && o.rate <= 192000.0) || o.helpers < 0
        || o.helpers > 3) {
        std::fprintf(stderr, "seconds must be in (0, 600], rate in [8000, 192000], helpers in 0..3\n");
        return false;
    }
    return true;
}

tv8::model::Note songNote(double s, double p, double l, double v, double r = 0)
{
    tv8::model::Note n;
    n.s = s;
    n.p = p;
    n.l = l;
    n.v = v;
    n.r = r;
    return n;
}

// Four patterns chained in a LOOP: a bass line, chords, a lead with ratchets and timed
// notes, a pad, and drums; each pattern moves the harmony to another root.
void writeSong(tv8::app::Tavrin& hub)
{
    const double roots[] = {0, 5, 7, 3};
    for (int pat = 1; pat <= 4; ++pat) {
        const double root = roots[pat - 1];
        for (int s = 0; s < 16; s += 2)
            hub.edit().putNote(0, pat, songNote(s, 36 + root + (s % 8 == 6 ? 7 : 0), 1, 0.9));
        for (int s = 0; s < 16; s += 4)
            for (double d : {0.0, 4.0, 7.0})
                hub.edit().putNote(1, pat, songNote(s, 60 + root + d, 3, 0.6));
        for (int s = 0; s < 16; s += 3)
            hub.edit().putNote(2, pat, songNote(s + (s % 2 ? 0.5 : 0), 72 + root + (s % 5), 1, 0.7, s % 6 == 0 ? 3 : 0));
        hub.edit().putNote(3, pat, songNote(0, 48 + root, 16, 0.5));
        auto& p = *hub.slots[0].song[static_cast<std::size_t>(pat - 1)];
        p.part.scale = 1;
        for (int s = 0; s < 16; ++s) {
            const auto i = static_cast<std::size_t>(s);
            if (s % 4 == 0)
                tv8::model::ensureDrumLane(p.drums, 0).pattern[i] = true;
            if (s % 8 == 4)
                tv8::model::ensureDrumLane(p.drums, 1).pattern[i] = true;
            if (s % 2 == 0)
                tv8::model::ensureDrumLane(p.drums, 7).pattern[i] = true;
        }
    }
    hub.selection().putChain(true);
    hub.selection().putLoop(1, 4);
}

// The hub started from a store file (or an empty store), played through the offline
// harness with its transport running; with --song it plays the small song.
bool renderStore(const Options& opt, tv8::mix::ChainWorkers& workers, std::vector<float>& interleaved)
{
    std::string storeText;
    if (!opt.store.empty()) {
        std::ifstream in(opt.store, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        tv8::model::Store check("");
        if (!in || !check.fromJson(text.str())) {
            std::fprintf(stderr, "%s is not a store file (a JSON object of texts)\n", opt.store.c_str());
            return false;
        }
        storeText = text.str();
    }
    tv8::app::OfflineHarness::Options h;
    h.sampleRate = opt.rate;
    h.storeText = storeText;
    h.workers = &workers;
    tv8::app::OfflineHarness harness(h);
    harness.start();
    {
        // The transport plays from the start, as a press of play would: the store's
        // patterns and drum beat, or the small song written over them.
        std::lock_guard lock(harness.hub->mutex);
        if (opt.song)
            writeSong(*harness.hub);
        harness.hub->startSequencer();
    }
    const long totalQuanta = std::lround(std::ceil(opt.seconds * opt.rate / kQuantum));
    float left[kQuantum], right[kQuantum];
    interleaved.reserve(static_cast<std::size_t>(totalQuanta) * kQuantum * 2);
    for (long q = 0; q < totalQuanta; ++q) {
        harness.step(left, right);
        for (int i = 0; i < kQuantum; ++i) {
            interleaved.push_back(left[i]);
            interleaved.push_back(right[i]);
        }
    }
    return true;
}

// The fixed script straight into an engine; returns the number of drum hits.
std::size_t renderScript(const Options& opt, tv8::mix::ChainWorkers& workers, std::vector<float>& interleaved)
{
    AudioEngine engine(opt.rate, kBpm);
    const int barsTotal = static_cast<int>(std::ceil(opt.seconds / (kStep * kStepsPerBar)));
    std::vector<SlotPlayer> players;
    for (const SlotPart& part : slotScript(barsTotal))
        players.push_back(makePlayer(part, opt.rate));
    {
        std::lock_guard<std::mutex> lock(engine.graph.mutex());
        for (int s = 0; s < AudioEngine::kSlots; ++s) {
            tv8::synths::SlotSynth* synth = players[static_cast<std::size_t>(s)].synth.get();
            tv8::wa::Graph* graph = &engine.graph;
            engine.setSlotSource(
                s, [synth, graph](float* const* ch, int channels) { synth->render(ch, channels, graph->clock().currentTime()); },
                synth);
        }
    }

    const long totalQuanta = std::lround(std::ceil(opt.seconds * opt.rate / kQuantum));
    const std::vector<Hit> hits = drumScript(barsTotal);
    std::size_t nextHit = 0;
    int voicesForBar = -1;
    const double lookAhead = 0.05; // hits are posted this far ahead, like the sequencer does
    const int tickEvery = std::max(1, static_cast<int>(opt.rate / kQuantum / 30.0)); // about 30 Hz

    interleaved.reserve(static_cast<std::size_t>(totalQuanta) * kQuantum * 2);
    float left[kQuantum], right[kQuantum];

    for (long q = 0; q < totalQuanta; ++q) {
        {
            std::lock_guard<std::mutex> lock(engine.graph.mutex());
            const double now = engine.now();
            const int bar = static_cast<int>((now + lookAhead) / (kStep * kStepsPerBar));
            if (bar != voicesForBar) {
                setDrumVoices(engine, bar);
                voicesForBar = bar;
            }
            while (nextHit < hits.size() && hits[nextHit].time < now + lookAhead) {
                engine.kit->trigger(hits[nextHit].drum, hits[nextHit].time, hits[nextHit].velocity);
                ++nextHit;
            }
            for (SlotPlayer& p : players)
                while (p.next < p.events.size() && p.events[p.next].time < now + lookAhead)
                    p.synth->post(p.events[p.next++]);
            if (q % tickEvery == 0)
                engine.tick(now);
        }
        engine.renderQuantum(left, right, &workers);
        for (int i = 0; i < kQuantum; ++i) {
            interleaved.push_back(left[i]);
            interleaved.push_back(right[i]);
        }
    }

    return nextHit;
}

} // namespace

int main(int argc, char** argv)
{
    Options opt;
    if (!parse(argc, argv, opt))
        return 2;

    // Every quantum shared, so that a render with helpers puts the shared path
    // to work rather than the program's choice of when sharing pays off.
    tv8::mix::ChainWorkers workers(tv8::mix::ChainWorkers::Sharing::always);
    tv8::mix::ChainThreads helpers(workers);
    helpers.start(opt.helpers);
    helpers.waitUntilIn(std::chrono::hours(1));

    std::vector<float> interleaved;
    std::size_t hits = 0;
    const bool rendered = opt.store.empty() && !opt.song ? (hits = renderScript(opt, workers, interleaved), true)
                                            : renderStore(opt, workers, interleaved);

    helpers.stop();
    if (!rendered)
        return 2;

    const long frames = static_cast<long>(interleaved.size() / 2);
    double peak = 0.0, sum = 0.0;
    for (float x : interleaved) {
        peak = std::max(peak, std::fabs(static_cast<double>(x)));
        sum += static_cast<double>(x) * x;
    }
    const double rms = interleaved.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(interleaved.size()));
    if (!writeWav(opt.out, interleaved, static_cast<std::uint32_t>(std::lround(opt.rate)), opt.pcm16)) {
        std::fprintf(stderr, "cannot write %s\n", opt.out.c_str());
        return 1;
    }
    std::printf("%s: %ld frames (%.3f s) at %.0f Hz, %zu drum hits, peak %.4f, rms %.4f\n", opt.out.c_str(), frames,
                static_cast<double>(frames) / opt.rate, opt.rate, hits, peak, rms);
    return 0;
}
