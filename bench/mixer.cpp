// The whole mixer in three scenes, each with the calling thread alone and with
// three helper threads (and at rest: BM_MixerAtRest, fresh and after playing, and
// BM_MixerRestingPad, six "brown" voices that played and rest, with and without helpers):
//   typical    a groove on the analog kit, four slots at their factory
//              defaults playing bass, stabs, a melody and a pad;
//   busy       all eleven drums every eighth note as hybrid voices (analog
//              nodes and FM processors), the tape echo on, and four-note
//              chords struck on every slot each quarter note;
//   busy-poly  the busy scene with brown and ulvara switched to poly, so the
//              chords really sound four voices.
// Each run renders 10,000 quanta and reports the per-quantum render time as a
// share of the quantum's real-time budget (median, p99, p99.9). Back to back
// it also reports the real-time factor (seconds of audio per second of wall
// clock); paced, each quantum starts on the quantum period as in the program,
// so helpers fall asleep between quanta and must be woken; where the system
// allows it, a paced run's threads are real-time as the program's are. Every
// run hashes every output sample and says whether the hash is the pinned one:
// a change that moves a sample shows here.
#include "audio/AudioEngine.h"
#include "audio/ChainThreads.h"
#include "audio/ChainWorkers.h"
#include "synths/EngineFactory.h"
#include "synths/SlotSynth.h"

#include "Realtime.h"

#include <benchmark/benchmark.h>

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using tv8::mix::AudioEngine;
using tv8::synths::SynthEvent;
constexpr double kRate = 48000.0;
constexpr int kQuantum = tv8::wa::kQuantum;
constexpr long kQuanta = 10000;
constexpr double kBudgetUs = 1e6 * kQuantum / kRate;

enum Scene { Typical = 0, Busy = 1, BusyPoly = 2 };
const char* const kSceneNames[] = {"typical", "busy", "busy-poly"};

// FNV-1a over the bits of every sample of the 10,000 quanta, left then right.
// Pinned when the scenes were written; an optimisation must leave them as
// they are.
constexpr std::uint64_t kPinned[] = {0x9f7face237ea23b9ull, 0x7511d73a2aaf04b5ull, 0xa648179d9dd7cc0dull};

struct Hash {
    std::uint64_t h = 14695981039346656037ull;
    void add(const float* x, int n)
    {
        for (int i = 0; i < n; ++i) {
            std::uint32_t bits;
            std::memcpy(&bits, &x[i], 4);
            for (int b = 0; b < 4; ++b) {
                h ^= (bits >> (8 * b)) & 0xFFu;
                h *= 1099511628211ull;
            }
        }
    }
};

// Four slot synths, one per slot, each feeding its chain.
struct Slots {
    std::vector<std::unique_ptr<tv8::synths::SlotSynth>> synths;

    void setUp(AudioEngine& e, Scene scene)
    {
        const char* engines[AudioEngine::kSlots] = {"brown", "vudid", "ulvara", "ulvara"};
        const auto& ids = tv8::synths::engineIds();
        std::lock_guard<std::mutex> lock(e.graph.mutex());
        for (int s = 0; s < AudioEngine::kSlots; ++s) {
            auto synth = std::make_unique<tv8::synths::SlotSynth>(kRate);
            const int index = static_cast<int>(std::find(ids.begin(), ids.end(), engines[s]) - ids.begin());
            synth->selectEngine(index);
            if (scene == BusyPoly) {
                auto& engine = *synth->engines[static_cast<std::size_t>(index)];
                if (std::strcmp(engines[s], "brown") == 0)
                    engine.set("poly", 1.0);
                else if (std::strcmp(engines[s], "ulvara") == 0)
                    engine.set("poly_mode", 1.0);
            }
            tv8::synths::SlotSynth* raw = synth.get();
            tv8::wa::Graph* graph = &e.graph;
            e.setSlotSource(
                s, [raw, graph](float* const* ch, int channels) { raw->render(ch, channels, graph->clock().currentTime()); },
                raw);
            synths.push_back(std::move(synth));
        }
        if (scene != Typical)
            for (int d = 0; d < 11; ++d)
                e.kit->fm[static_cast<std::size_t>(d)].engine = static_cast<tv8::mix::DrumEngine>(2);
    }

    void note(int slot, SynthEvent::Type type, int key, double velocity, double time)
    {
        SynthEvent ev;
        ev.type = type;
        ev.note = key;
        ev.value = velocity;
        ev.time = time;
        synths[static_cast<std::size_t>(slot)]->post(ev);
    }

    // busy: a four-note chord on every slot, struck again each quarter note.
    void strike(double time, int round)
    {
        const int root = 36 + 12 * (round % 3);
        for (int s = 0; s < static_cast<int>(synths.size()); ++s) {
            note(s, SynthEvent::AllNotesOff, 0, 0.0, time);
            for (int n : {0, 3, 7, 10})
                note(s, SynthEvent::NoteOn, root + s * 12 + n, 0.8, time);
        }
    }

    // typical, one sixteenth step of a bar of four chords: bass eighths,
    // off-beat stabs, a melody on the quarters and a pad per bar.
    void groove(int step, double time)
    {
        const int roots[4] = {57, 53, 48, 55};
        const int melody[4] = {76, 72, 74, 71};
        const int s = step % 16;
        const int root = roots[(step / 16) % 4];
        if (s % 2 == 0) {
            note(0, SynthEvent::NoteOff, root - 24, 0.0, time);
            note(0, SynthEvent::NoteOn, root - 24, 0.8, time + 0.001);
        }
        if (s % 4 == 2)
            for (int n : {0, 4, 7})
                note(1, SynthEvent::NoteOn, root + n, 0.7, time);
        if (s % 4 == 3)
            for (int n : {0, 4, 7})
                note(1, SynthEvent::NoteOff, root + n, 0.0, time);
        if (s % 4 == 0) {
            note(2, SynthEvent::AllNotesOff, 0, 0.0, time);
            note(2, SynthEvent::NoteOn, melody[s / 4], 0.75, time + 0.001);
        }
        if (s == 0) {
            note(3, SynthEvent::AllNotesOff, 0, 0.0, time);
            for (int n : {12, 16, 19})
                note(3, SynthEvent::NoteOn, root + n, 0.5, time + 0.001);
        }
    }
};

// Kick on the beats, snare on two and four, closed hats on the eighths with an
// open one at the end of the bar (drum order of the kit: BD SD LT MT HT RS HC
// CH OH CY RD).
void grooveDrums(AudioEngine& e, int step, double time)
{
    const int s = step % 16;
    if (s % 4 == 0 || s == 10)
        e.kit->trigger(0, time, 0.9);
    if (s == 4 || s == 12)
        e.kit->trigger(1, time, 0.8);
    if (s % 2 == 0 && s != 14)
        e.kit->trigger(7, time, 0.6);
    if (s == 14)
        e.kit->trigger(8, time, 0.6);
}

// A paced run's threads get the program's real-time scheduling where they
// may: time-shared, its tail shows the neighbours that preempt a helper in the
// middle of a job rather than the mixer. Only with a processor for every
// thread: the rendering thread spins until the last job is done, and a
// real-time spinner never lets an equal thread on its processor finish one.
using tv8bench::makeRealtime;
using tv8bench::makeTimeShared;

// The processor time a thread has used so far, in ms.
double threadCpuMs(pthread_t t)
{
    clockid_t clock;
    timespec ts{};
    if (pthread_getcpuclockid(t, &clock) != 0 || clock_gettime(clock, &ts) != 0)
        return 0.0;
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double percentile(std::vector<double>& sorted, double p)
{
    const std::size_t i = std::min(sorted.size() - 1, static_cast<std::size_t>(p * static_cast<double>(sorted.size())));
    return sorted[i];
}

// Starts the helper threads, real-time like the rendering thread when that is, and waits
// until they are in.
void startHelpers(tv8::mix::ChainThreads& threads, int helpers, bool realtime)
{
    tv8::mix::ChainThreads::Options options;
    options.count = helpers;
    options.enter = [realtime](tv8::mix::ChainThreads&) {
        if (realtime)
            makeRealtime();
        return true;
    };
    threads.start(options);
    threads.waitUntilIn(std::chrono::hours(1));
}

void BM_Mixer(benchmark::State& state)
{
    const Scene scene = static_cast<Scene>(state.range(0));
    const int helpers = static_cast<int>(state.range(1));
    const bool paced = state.range(2) != 0;

    std::vector<double> times(static_cast<std::size_t>(kQuanta));
    Hash hash;
    double wall = 0.0;
    bool realtime = false;
    double sharedShare = 0.0, helperCpuMs = 0.0, bellRings = 0.0;
    for (auto _ : state) {
        AudioEngine engine(kRate, 120.0);
        Slots slots;
        slots.setUp(engine, scene);
        tv8::mix::ChainWorkers workers;
        realtime = paced && static_cast<unsigned>(helpers) < std::thread::hardware_concurrency() && makeRealtime();
        tv8::mix::ChainThreads threads(workers);
        startHelpers(threads, helpers, realtime);

        float left[kQuantum], right[kQuantum];
        const long eighth = std::lround(0.25 * kRate / kQuantum);
        const long sixteenth = std::lround(0.125 * kRate / kQuantum);
        const auto period = std::chrono::nanoseconds(static_cast<long>(1e9 * kQuantum / kRate));
        hash = Hash{};
        const auto start = std::chrono::steady_clock::now();
        for (long q = 0; q < kQuanta; ++q) {
            if (paced)
                std::this_thread::sleep_until(start + q * period);
            {
                std::lock_guard<std::mutex> lock(engine.graph.mutex());
                const double now = engine.now();
                if (scene == Typical && q % sixteenth == 0) {
                    const int step = static_cast<int>(q / sixteenth);
                    grooveDrums(engine, step, now + 0.01);
                    slots.groove(step, now + 0.01);
                    engine.tick(now);
                } else if (scene != Typical && q % eighth == 0) {
                    for (int d = 0; d < 11; ++d)
                        engine.kit->trigger(d, now + 0.01, 0.8);
                    if (q % (2 * eighth) == 0)
                        slots.strike(now + 0.01, static_cast<int>(q / (2 * eighth)));
                    engine.tick(now);
                }
            }
            const auto t0 = std::chrono::steady_clock::now();
            engine.renderQuantum(left, right, &workers);
            const auto t1 = std::chrono::steady_clock::now();
            times[static_cast<std::size_t>(q)] = std::chrono::duration<double, std::micro>(t1 - t0).count();
            hash.add(left, kQuantum);
            hash.add(right, kQuantum);
        }
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (int i = 0; i < threads.started(); ++i)
            helperCpuMs += threadCpuMs(threads.handle(i));
        sharedShare = static_cast<double>(workers.sharedQuanta()) / static_cast<double>(kQuanta);
        bellRings = static_cast<double>(workers.bellRings());
        threads.stop();
        if (realtime)
            makeTimeShared();
    }

    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    double total = 0.0;
    for (double t : times)
        total += t;
    state.counters["median%"] = 100.0 * percentile(sorted, 0.5) / kBudgetUs;
    state.counters["p99%"] = 100.0 * percentile(sorted, 0.99) / kBudgetUs;
    state.counters["p99.9%"] = 100.0 * percentile(sorted, 0.999) / kBudgetUs;
    // Quanta that took longer than their budget: paced, the ones the device would have missed.
    state.counters["overruns"] = static_cast<double>(sorted.end() - std::upper_bound(sorted.begin(), sorted.end(), kBudgetUs));
    // Render time alone, so paced runs give a factor too (their wall clock is
    // the audio's own length).
    state.counters["rtf"] = (static_cast<double>(kQuanta) * kBudgetUs) / total;
    // What sharing cost: the share of quanta handed out, the helpers' processor time as a
    // share of one core over the run, and how often the bell woke them.
    state.counters["shared"] = sharedShare;
    state.counters["helpers_cpu%"] = 100.0 * helperCpuMs / 1e3 / wall;
    state.counters["rings"] = bellRings;
    if (!paced)
        state.counters["rtf_wall"] = static_cast<double>(kQuanta) * kQuantum / kRate / wall;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash.h));
    const bool same = hash.h == kPinned[scene];
    state.SetLabel(std::string(kSceneNames[scene]) + (paced ? (realtime ? " paced real-time, " : " paced time-shared, ") : " back to back, ")
                   + std::to_string(helpers) + " helper(s), " + (same ? "samples as pinned" : "SAMPLES MOVED ")
                   + (same ? "" : hex));
}

// The mixer at rest: the four slots at their factory defaults with nothing
// playing and the kit silent, on the calling thread, as the program renders
// while it is stopped. Reports the time per quantum (median and the fastest
// tenth, the machine's noise left out) and whether every sample was zero; where
// some were not, the tail's peak and the time from the start of the render at
// which the output became exact zeros for good (after playing, the kit's tape
// echo can still be fading when the measure opens).
// With rest:1 the rest comes after six notes on the brown slot (poly), a
// chord on each other slot and a hit on every drum (hybrid), all released and
// rung out for ten seconds: the program stopped after playing. With rest:2
// the slots render nothing: the mixer's own cost at rest, after the same hits
// on the drums.
void BM_MixerAtRest(benchmark::State& state)
{
    const bool played = state.range(0) != 0;
    const bool mixerAlone = state.range(0) == 2;
    std::vector<double> times(static_cast<std::size_t>(kQuanta));
    long lastSound = -1; // the last measured quantum with a sample that is not zero
    float peak = 0.0f;
    long before = 0; // quanta rendered before the measure
    for (auto _ : state) {
        AudioEngine engine(kRate, 120.0);
        Slots slots;
        slots.setUp(engine, played ? BusyPoly : Typical);
        if (mixerAlone) {
            std::lock_guard<std::mutex> lock(engine.graph.mutex());
            for (int s = 0; s < AudioEngine::kSlots; ++s)
                engine.setSlotSource(s, [](float* const*, int) {});
        }
        float left[kQuantum], right[kQuantum];
        if (played) {
            {
                std::lock_guard<std::mutex> lock(engine.graph.mutex());
                const double t = engine.now() + 0.01;
                for (int s = 0; s < AudioEngine::kSlots; ++s)
                    for (int k = 0; k < (s == 0 ? 6 : 3); ++k) {
                        slots.note(s, SynthEvent::NoteOn, 48 + 4 * k, 0.8, t + 0.05 * k);
                        slots.note(s, SynthEvent::NoteOff, 48 + 4 * k, 0.0, t + 1.0 + 0.05 * k);
                    }
                for (int d = 0; d < 11; ++d)
                    engine.kit->trigger(d, t + 0.02 * d, 0.8);
            }
            const long rest = std::lround(10.0 * kRate / kQuantum);
            before = rest;
            for (long q = 0; q < rest; ++q) {
                engine.renderQuantum(left, right, nullptr);
                if (q % 100 == 0) {
                    std::lock_guard<std::mutex> lock(engine.graph.mutex());
                    engine.tick(engine.now());
                }
            }
        }
        for (long q = 0; q < kQuanta; ++q) {
            const auto t0 = std::chrono::steady_clock::now();
            engine.renderQuantum(left, right, nullptr);
            const auto t1 = std::chrono::steady_clock::now();
            times[static_cast<std::size_t>(q)] = std::chrono::duration<double, std::micro>(t1 - t0).count();
            for (int i = 0; i < kQuantum; ++i)
                if (left[i] != 0.0f || right[i] != 0.0f) {
                    lastSound = q;
                    peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
                }
        }
    }
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    state.counters["median_us"] = percentile(sorted, 0.5);
    state.counters["p10_us"] = percentile(sorted, 0.1);
    if (lastSound < 0)
        state.SetLabel("silent");
    else if (lastSound == kQuanta - 1)
        state.SetLabel("NOT SILENT: sound to the last quantum");
    else {
        char text[96];
        std::snprintf(text, sizeof text, "a tail at %.0f dBFS at most, exact zeros from %.2f s on",
                      20.0 * std::log10(static_cast<double>(peak)),
                      static_cast<double>((before + lastSound + 1) * kQuantum) / kRate);
        state.SetLabel(text);
    }
}

// A resting pad, paced: "brown" in poly on slot 1 plays six notes for half a second and
// is released; its voices then render every quantum though silent, as the program's PAD
// slot does after six notes. Over the 3,000 quanta after the release it reports the
// render time per quantum, the processor time of the rendering thread and of the
// helpers (shares of one core), and the share of quanta handed to helpers: helpers that
// do not pay stay asleep.
void BM_MixerRestingPad(benchmark::State& state)
{
    const int helpers = static_cast<int>(state.range(0));
    constexpr long kPlay = 375;
    constexpr long kRest = 3000;
    std::vector<double> times;
    double renderCpuMs = 0.0, helperCpuMs = 0.0, wall = 0.0, sharedShare = 0.0;
    bool realtime = false;
    for (auto _ : state) {
        AudioEngine engine(kRate, 120.0);
        Slots slots;
        slots.setUp(engine, BusyPoly);
        tv8::mix::ChainWorkers workers;
        realtime = static_cast<unsigned>(helpers) < std::thread::hardware_concurrency() && makeRealtime();
        tv8::mix::ChainThreads threads(workers);
        startHelpers(threads, helpers, realtime);
        for (int n : {0, 3, 7, 10, 14, 17})
            slots.note(0, SynthEvent::NoteOn, 48 + n, 0.8, 0.01);
        for (int n : {0, 3, 7, 10, 14, 17})
            slots.note(0, SynthEvent::NoteOff, 48 + n, 0.0, 0.5);
        float left[kQuantum], right[kQuantum];
        const auto period = std::chrono::nanoseconds(static_cast<long>(1e9 * kQuantum / kRate));
        const auto start = std::chrono::steady_clock::now();
        double cpu0 = 0.0, helpers0 = 0.0;
        std::uint64_t shared0 = 0;
        std::chrono::steady_clock::time_point restStart;
        for (long q = 0; q < kPlay + kRest; ++q) {
            std::this_thread::sleep_until(start + q * period);
            if (q == kPlay) {
                cpu0 = threadCpuMs(pthread_self());
                for (int i = 0; i < threads.started(); ++i)
                    helpers0 += threadCpuMs(threads.handle(i));
                shared0 = workers.sharedQuanta();
                restStart = std::chrono::steady_clock::now();
            }
            const auto t0 = std::chrono::steady_clock::now();
            engine.renderQuantum(left, right, &workers);
            if (q >= kPlay)
                times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        }
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - restStart).count();
        renderCpuMs = threadCpuMs(pthread_self()) - cpu0;
        for (int i = 0; i < threads.started(); ++i)
            helperCpuMs += threadCpuMs(threads.handle(i));
        helperCpuMs -= helpers0;
        sharedShare = static_cast<double>(workers.sharedQuanta() - shared0) / static_cast<double>(kRest);
        threads.stop();
        if (realtime)
            makeTimeShared();
    }
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    state.counters["median_us"] = percentile(sorted, 0.5);
    state.counters["render_cpu%"] = 100.0 * renderCpuMs / 1e3 / wall;
    state.counters["helpers_cpu%"] = 100.0 * helperCpuMs / 1e3 / wall;
    state.counters["shared"] = sharedShare;
    state.SetLabel(std::string(realtime ? "paced real-time, " : "paced time-shared, ") + std::to_string(helpers) + " helper(s)");
}

} // namespace

BENCHMARK(BM_MixerRestingPad)->ArgName("helpers")->Arg(0)->Arg(3)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK(BM_MixerAtRest)->ArgName("rest")->DenseRange(0, 2)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK(BM_Mixer)
    ->ArgNames({"scene", "helpers", "paced"})
    ->ArgsProduct({{Typical, Busy, BusyPoly}, {0, 3}, {0, 1}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
