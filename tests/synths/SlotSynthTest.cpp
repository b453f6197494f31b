// The slot host: timed events from the ring played at their own frame, the
// ring and pending limits, the output guard, engine and tempo changes, and
// the real engines played sample-exactly without allocation.

#include "synths/SlotSynth.h"

#include "support/AllocCounter.h"
#include "synths/EngineFactory.h"
#include "synths/SlotTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace tv8::synths;
using tv8test::ev;
using tv8test::RecordingEngine;

namespace {

constexpr double kRate = 48000.0;
constexpr double kFrame = 1.0 / kRate;
constexpr int Q = SlotSynth::kQuantum;

// The start time of quantum q, computed as the renders compute it.
double quantumStart(long q) { return static_cast<double>(q) * Q / kRate; }

struct Out {
    std::vector<float> l, r;
};

// Renders quanta first .. first + count - 1 and returns them end to end.
Out renderQuanta(SlotSynth& host, long first, int count)
{
    Out o{std::vector<float>(static_cast<std::size_t>(count) * Q), std::vector<float>(static_cast<std::size_t>(count) * Q)};
    for (int i = 0; i < count; ++i)
        tv8test::renderQuantum(host, first + i, o.l.data() + i * Q, o.r.data() + i * Q);
    return o;
}

std::vector<int> onNotes(const RecordingEngine& rec)
{
    std::vector<int> notes;
    for (const auto& c : rec.of(RecordingEngine::On)) notes.push_back(c.a);
    return notes;
}

} // namespace

TEST(SlotSynth, EventsPlayAtTheirOwnFrame)
{
    struct Case {
        const char* what;
        double time;     // event time, seconds
        long firstQ;     // first quantum rendered
        long wantFrame;  // absolute frame of the note on
    } cases[] = {
        {"at the quantum's start", 0.0, 0, 0},
        {"inside the first quantum", 10.5 * kFrame, 0, 10},
        {"on the last frame", 127.9 * kFrame, 0, 127},
        {"exactly at the quantum's end waits", quantumStart(1), 0, 128},
        {"inside a later quantum", 1000.25 * kFrame, 0, 1000},
        {"late: frame 0 of the next quantum rendered", 0.001, 10, 1280},
        {"late by a fraction of a frame", 1279.5 * kFrame, 10, 1280},
    };
    for (const Case& c : cases) {
        SlotSynth host(kRate);
        RecordingEngine& rec = tv8test::installRecorder(host);
        ASSERT_TRUE(host.post(ev(SynthEvent::NoteOn, 60, 0.5, c.time)));
        const Out o = renderQuanta(host, c.firstQ, 12);
        const auto ons = rec.of(RecordingEngine::On);
        ASSERT_EQ(ons.size(), 1u) << c.what;
        EXPECT_EQ(c.firstQ * Q + ons[0].frame, c.wantFrame) << c.what;
        // The stand-in outputs 1 from the note on, so the samples show it too.
        const long local = c.wantFrame - c.firstQ * Q;
        EXPECT_EQ(o.l[static_cast<std::size_t>(local)], 1.0f) << c.what;
        if (local > 0) {
            EXPECT_EQ(o.l[static_cast<std::size_t>(local - 1)], 0.0f) << c.what;
        }
    }
}

TEST(SlotSynth, EqualTimesKeepTheirOrderAndLaterPostsSortIn)
{
    SlotSynth host(kRate);
    RecordingEngine& rec = tv8test::installRecorder(host);
    const double t100 = 100.5 * kFrame, t200 = 200.5 * kFrame;
    const std::pair<int, double> posts[] = {{1, t200}, {2, t100}, {3, t200}, {4, t100}, {5, 0.0}, {6, t100}};
    for (auto [note, time] : posts) host.post(ev(SynthEvent::NoteOn, note, 1.0, time));
    renderQuanta(host, 0, 3);
    EXPECT_EQ(onNotes(rec), (std::vector<int>{5, 2, 4, 6, 1, 3}));
    const auto ons = rec.of(RecordingEngine::On);
    const long frames[] = {0, 100, 100, 100, 200, 200};
    for (std::size_t i = 0; i < ons.size(); ++i) EXPECT_EQ(ons[i].frame, frames[i]) << i;
}

TEST(SlotSynth, VelocityAndBendValuesSentToTheEngine)
{
    SlotSynth host(kRate);
    RecordingEngine& rec = tv8test::installRecorder(host);
    const std::pair<double, int> velocities[] = {{0.0, 1}, {1.0, 127}, {0.5, 64}, {0.003, 1}, {-3.0, 1}, {7.0, 127}, {1e300, 127}};
    const std::pair<double, int> bends[] = {{-1.0, 1}, {0.0, 8192}, {1.0, 16383}, {0.5, 12288}, {-2.0, 0}, {2.0, 16383}};
    for (auto [v, _] : velocities) host.post(ev(SynthEvent::NoteOn, 60, v, 0.0));
    for (auto [b, _] : bends) host.post(ev(SynthEvent::PitchBend, 0, b, 0.0));
    renderQuanta(host, 0, 1);
    const auto ons = rec.of(RecordingEngine::On);
    const auto sent = rec.of(RecordingEngine::Bend);
    ASSERT_EQ(ons.size(), std::size(velocities));
    ASSERT_EQ(sent.size(), std::size(bends));
    for (std::size_t i = 0; i < ons.size(); ++i) EXPECT_EQ(ons[i].b, velocities[i].second) << velocities[i].first;
    for (std::size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(sent[i].a, bends[i].second) << bends[i].first;
    EXPECT_EQ(host.bend, 1.0); // the slot's own bend is the clamped value
}

TEST(SlotSynth, NonFiniteValuesAreIgnoredAndNonFiniteTimesPlayNow)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    SlotSynth host(kRate);
    RecordingEngine& rec = tv8test::installRecorder(host);
    host.post(ev(SynthEvent::NoteOn, 1, nan, 0.0));
    host.post(ev(SynthEvent::PitchBend, 0, inf, 0.0));
    host.post(ev(SynthEvent::NoteOff, 1, -inf, 0.0));
    renderQuanta(host, 0, 1);
    for (const auto& c : rec.calls) EXPECT_EQ(c.kind, RecordingEngine::Tempo);

    // A time that is not a number plays at the start of the next quantum and
    // leaves the order of the others intact (a NaN would break the sort, an
    // infinity would wait forever).
    host.post(ev(SynthEvent::NoteOn, 10, 1.0, 300.5 * kFrame));
    host.post(ev(SynthEvent::NoteOn, 11, 1.0, nan));
    host.post(ev(SynthEvent::NoteOn, 12, 1.0, 200.5 * kFrame));
    host.post(ev(SynthEvent::NoteOn, 13, 1.0, inf));
    host.post(ev(SynthEvent::NoteOn, 14, 1.0, -inf));
    host.post(ev(SynthEvent::NoteOn, 15, 1.0, 250.5 * kFrame));
    renderQuanta(host, 1, 3);
    EXPECT_EQ(onNotes(rec), (std::vector<int>{11, 13, 14, 12, 15, 10}));
    const auto ons = rec.of(RecordingEngine::On);
    const long frames[] = {Q, Q, Q, 200, 250, 300};
    for (std::size_t i = 0; i < ons.size(); ++i) EXPECT_EQ(ons[i].frame, frames[i]) << i;
    EXPECT_TRUE(host.pending.empty());
}

TEST(SlotSynth, DropPendingKeepsDueEventsAndLaterPosts)
{
    SlotSynth host(kRate);
    RecordingEngine& rec = tv8test::installRecorder(host);
    host.post(ev(SynthEvent::NoteOn, 1, 1.0, quantumStart(5)));  // future, drained now
    renderQuanta(host, 0, 1);
    host.post(ev(SynthEvent::NoteOn, 2, 1.0, quantumStart(1)));  // due exactly at quantum 1's start
    host.post(ev(SynthEvent::NoteOn, 3, 1.0, quantumStart(1) / 2));  // late
    host.post(ev(SynthEvent::NoteOn, 4, 1.0, quantumStart(6)));  // future
    host.post(ev(SynthEvent::DropPending, 0, 0.0, 0.0));
    host.post(ev(SynthEvent::NoteOn, 5, 1.0, (7 * Q + 0.5) * kFrame));  // posted after the drop
    renderQuanta(host, 1, 9);
    EXPECT_EQ(onNotes(rec), (std::vector<int>{3, 2, 5}));
    EXPECT_EQ(rec.of(RecordingEngine::On).back().frame, 7 * Q);
}

TEST(SlotSynth, ResetEmptiesPendingBeforeLaterEventsOfTheSameDrain)
{
    SlotSynth host(kRate);
    RecordingEngine& rec = tv8test::installRecorder(host);
    host.post(ev(SynthEvent::NoteOn, 1, 1.0, 0.0));
    host.post(ev(SynthEvent::NoteOn, 2, 1.0, quantumStart(4)));
    renderQuanta(host, 0, 1);
    host.post(ev(SynthEvent::NoteOn, 3, 1.0, 0.0));                // removed by the reset
    host.post(ev(SynthEvent::Reset, 0, 0.0, quantumStart(3)));    // acts when drained, whatever its time
    host.post(ev(SynthEvent::NoteOn, 4, 1.0, quantumStart(2)));
    const Out o = renderQuanta(host, 1, 6);
    EXPECT_EQ(onNotes(rec), (std::vector<int>{1, 4}));
    const auto offs = rec.of(RecordingEngine::AllOff);
    ASSERT_EQ(offs.size(), 1u);
    EXPECT_EQ(offs[0].frame, Q);   // at once, at the start of the quantum
    EXPECT_EQ(o.l[0], 0.0f);       // note 1 silenced
    EXPECT_EQ(o.l[Q], 1.0f);       // note 4 at its own time
}

TEST(SlotSynth, RingHolds2047EventsAndPendingHolds2048)
{
    SlotSynth host(kRate);
    RecordingEngine& rec = tv8test::installRecorder(host);
    for (int i = 0; i < 2047; ++i) ASSERT_TRUE(host.post(ev(SynthEvent::NoteOn, i, 1.0, 100.0))) << i;
    EXPECT_FALSE(host.post(ev(SynthEvent::NoteOn, 9999, 1.0, 100.0)));
    renderQuanta(host, 0, 1);
    EXPECT_EQ(host.pending.size(), 2047u);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(host.post(ev(SynthEvent::NoteOn, 3000 + i, 1.0, 99.0)));
    const std::size_t capacity = host.pending.capacity();
    renderQuanta(host, 1, 1);
    EXPECT_EQ(host.pending.size(), 2048u);       // the four after the first are dropped
    EXPECT_EQ(host.pending.capacity(), capacity);  // and the vector never grew
    EXPECT_EQ(host.pending.front().note, 3000);  // sorted in by time
    EXPECT_TRUE(rec.of(RecordingEngine::On).empty());
}

TEST(SlotSynth, BadOutputSilencesOneQuantumAndReprepares)
{
    const float cases[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 32.5f, -40.0f};
    for (float bad : cases) {
        SlotSynth host(kRate);
        RecordingEngine& rec = tv8test::installRecorder(host);
        host.tempo = 133.0;
        rec.source = [bad](long frame, float& l, float& r) {
            l = 0.5f;
            r = frame == 2 * Q + 77 ? bad : -31.9f; // 31.9 is still fine
        };
        const Out o = renderQuanta(host, 0, 4);
        for (int i = 0; i < 4 * Q; ++i) {
            const bool silent = i / Q == 2;
            ASSERT_EQ(o.l[i], silent ? 0.0f : 0.5f) << bad << " " << i;
            ASSERT_EQ(o.r[i], silent ? 0.0f : -31.9f) << bad << " " << i;
        }
        // Prepared, its tempo restored and the slot's (centred) bend sent again.
        const auto& c = rec.calls;
        ASSERT_GE(c.size(), 3u);
        EXPECT_EQ(c[c.size() - 3].kind, RecordingEngine::Prepare);
        EXPECT_EQ(c[c.size() - 3].x, kRate);
        EXPECT_EQ(c[c.size() - 3].frame, 3 * Q);
        EXPECT_EQ(c[c.size() - 2].kind, RecordingEngine::Tempo);
        EXPECT_EQ(c[c.size() - 2].x, 133.0);
        EXPECT_EQ(c.back().kind, RecordingEngine::Bend);
        EXPECT_EQ(c.back().a, 8192);
    }
}

// A bend held through the output guard still bends the notes played after it: the same
// samples as a host that was sent the bend again after the guard, and not those of an
// unbent one.
TEST(SlotSynth, AHeldBendSurvivesTheOutputGuard)
{
    constexpr long kSpoiled = 8, kAfter = 30;
    auto play = [](int index, std::optional<double> bendAgain) {
        SlotSynth host(kRate);
        tv8test::installSpoiler(host, index, kSpoiled * Q + 20, std::numeric_limits<float>::quiet_NaN());
        host.selectEngine(index);
        host.post(ev(SynthEvent::PitchBend, 0, 0.75, 3 * kFrame));
        renderQuanta(host, 0, kSpoiled + 1);
        if (bendAgain)
            host.post(ev(SynthEvent::PitchBend, 0, *bendAgain, 0));
        host.post(ev(SynthEvent::NoteOn, 57, 0.8, ((kSpoiled + 2) * Q) * kFrame));
        return renderQuanta(host, kSpoiled + 1, kAfter).l;
    };
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(engineIds()[static_cast<std::size_t>(index)]);
        const std::vector<float> held = play(index, std::nullopt);
        EXPECT_EQ(held, play(index, 0.75));
        EXPECT_NE(held, play(index, 0.0));
        EXPECT_GT(*std::max_element(held.begin(), held.end()), 0.01f);
    }
}

TEST(SlotSynth, BadOutputClearsTheReverbTail)
{
    SlotSynth host(kRate);
    RecordingEngine& rec = tv8test::installRecorder(host);
    host.setReverb({true, 0.6, 0.8, 0.5});
    rec.source = [](long frame, float& l, float& r) {
        l = r = frame < 40 * Q ? 0.5f * std::sin(0.05f * float(frame)) : 0.0f;
        if (frame == 60 * Q + 3) l = std::numeric_limits<float>::quiet_NaN();
    };
    const Out before = renderQuanta(host, 0, 60);
    EXPECT_GT(std::fabs(before.l.back()), 1e-3f);  // the tail still rings
    const Out after = renderQuanta(host, 60, 3);
    // One silent quantum, then nothing left of the tail: the engine is silent
    // and the reverb starts from empty lines.
    for (float x : after.l) ASSERT_EQ(x, 0.0f);
    for (float x : after.r) ASSERT_EQ(x, 0.0f);
}

TEST(SlotSynth, OneOutputChannelGetsTheLeftHalfOnly)
{
    SlotSynth host(kRate);
    RecordingEngine& rec = tv8test::installRecorder(host);
    rec.source = [](long, float& l, float& r) { l = 0.25f, r = -0.75f; };
    std::vector<float> a(Q, 9.0f), b(Q, 9.0f);
    float* out[2] = {a.data(), b.data()};
    host.render(out, 1, 0.0);
    EXPECT_EQ(a, std::vector<float>(Q, 0.25f));
    EXPECT_EQ(b, std::vector<float>(Q, 9.0f));
    host.render(out, 2, quantumStart(1));
    EXPECT_EQ(b, std::vector<float>(Q, -0.75f));
    host.render(out, 0, quantumStart(2)); // nothing to copy into, nothing written
    EXPECT_EQ(a, std::vector<float>(Q, 0.25f));
}

TEST(SlotSynth, EngineSwitchSilencesTheOldEngineAndStopsRenderingIt)
{
    SlotSynth host(kRate);
    RecordingEngine& first = tv8test::installRecorder(host, 0);
    RecordingEngine& second = tv8test::installRecorder(host, 1);
    host.post(ev(SynthEvent::NoteOn, 60, 1.0, 0.0));
    renderQuanta(host, 0, 2);
    host.selectEngine(1);
    host.selectEngine(3);  // out of range: ignored
    host.selectEngine(-1);
    host.post(ev(SynthEvent::NoteOn, 62, 1.0, 0.0));
    const Out o = renderQuanta(host, 2, 2);
    EXPECT_EQ(first.processCalls, 2);
    EXPECT_EQ(first.calls.back().kind, RecordingEngine::AllOff);
    EXPECT_EQ(onNotes(second), (std::vector<int>{62}));
    EXPECT_EQ(second.frame, 2 * Q);
    EXPECT_EQ(host.current, 1);
    EXPECT_EQ(o.l[0], 1.0f);
}

TEST(SlotSynth, TempoReachesAllThreeEngines)
{
    SlotSynth host(kRate);
    RecordingEngine* recs[3];
    for (int i = 0; i < 3; ++i) recs[i] = &tv8test::installRecorder(host, i);
    renderQuanta(host, 0, 1);  // the first render sets the tempo once more
    host.tempo = 97.5;
    renderQuanta(host, 1, 1);
    renderQuanta(host, 2, 1);  // unchanged: not sent again
    for (RecordingEngine* r : recs) {
        const auto t = r->of(RecordingEngine::Tempo);
        ASSERT_EQ(t.size(), 2u);
        EXPECT_EQ(t[0].x, 120.0);
        EXPECT_EQ(t[1].x, 97.5);
    }
}

// The host plays a real engine exactly as the engine itself would play with
// the note at that frame: same samples, bit for bit.
TEST(SlotSynth, RealEnginesPlayNotesAtTheExactFrame)
{
    for (int index = 0; index < 3; ++index) {
        const std::string id = engineIds()[static_cast<std::size_t>(index)];
        SlotSynth host(kRate);
        host.selectEngine(index);
        host.post(ev(SynthEvent::NoteOn, 57, 100.0 / 127.0, 37.5 * kFrame));
        host.post(ev(SynthEvent::NoteOff, 57, 0.0, (3 * Q + 5.5) * kFrame));
        const Out got = renderQuanta(host, 0, 40);

        auto ref = makeEngine(id);
        ref->prepare(kRate, Q);
        ref->setTempo(120.0);
        ref->setTempo(120.0);
        Out want{std::vector<float>(40 * Q), std::vector<float>(40 * Q)};
        auto span = [&](int from, int to) { ref->render(want.l.data() + from, want.r.data() + from, to - from); };
        span(0, 37);
        ref->noteOn(57, 100);
        span(37, Q);
        span(Q, 2 * Q);
        span(2 * Q, 3 * Q);
        span(3 * Q, 3 * Q + 5);
        ref->noteOff(57);
        span(3 * Q + 5, 4 * Q);
        for (int qn = 4; qn < 40; ++qn) span(qn * Q, (qn + 1) * Q);

        EXPECT_EQ(got.l, want.l) << id;
        EXPECT_EQ(got.r, want.r) << id;
        // Silence up to the note, sound from it on.
        EXPECT_TRUE(std::all_of(got.l.begin(), got.l.begin() + 37, [](float x) { return x == 0.0f; })) << id;
        EXPECT_GT(*std::max_element(got.l.begin(), got.l.end()), 0.01f) << id;
    }
}

TEST(SlotSynth, RenderingAllocatesNothing)
{
    SlotSynth host(kRate);
    SlotChip chip;
    chip.on = true;
    chip.arp = 3;
    chip.vibrato = 0.8;
    host.setChip(chip);
    host.setReverb({true, 0.7, 0.5, 0.4});
    auto play = [&](long first, int count) {
        for (long q = first; q < first + count; ++q) {
            if (q % 50 == 0) host.selectEngine(static_cast<int>((q / 50) % 3));
            if (q % 7 == 0) {
                const double t = (q * Q + 40) * kFrame;
                host.post(ev(SynthEvent::NoteOn, 48 + static_cast<int>(q % 24), 0.8, t));
                host.post(ev(SynthEvent::NoteOff, 48 + static_cast<int>((q + 10) % 24), 0.0, t + 0.01));
                host.post(ev(SynthEvent::PitchBend, 0, std::sin(q * 0.1), t));
                host.engines[static_cast<std::size_t>(host.current)]->set("trim", 0.4 + 0.001 * (q % 10));
            }
            float l[Q], r[Q];
            tv8test::renderQuantum(host, q, l, r);
        }
    };
    play(0, 300);
    tv8test::startCountingAllocations();
    play(300, 600);
    EXPECT_EQ(tv8test::stopCountingAllocations(), 0u);
}

// The guard's own work (silence, prepare, reverb reset, tempo) happens on
// the rendering thread: with each real engine it allocates nothing, in the
// guard quantum or after, and the engine plays on.
TEST(SlotSynth, OutputGuardAllocatesNothingWithRealEngines)
{
    constexpr long kSpoiled = 30, kCount = 20;
    for (int index = 0; index < 3; ++index) {
        for (float bad : {std::numeric_limits<float>::quiet_NaN(), 1000.0f}) {
            const std::string id = engineIds()[static_cast<std::size_t>(index)];
            SCOPED_TRACE(id + " " + std::to_string(bad));
            SlotSynth host(kRate);
            host.setReverb({true, 0.5, 0.7, 0.5});
            host.tempo = 133.0;
            tv8test::SpoilingEngine& sp = tv8test::installSpoiler(host, index, kSpoiled * Q + 50, bad);
            host.selectEngine(index);
            host.post(ev(SynthEvent::NoteOn, 57, 0.8, 10 * kFrame));
            const Out warm = renderQuanta(host, 0, kSpoiled);
            ASSERT_GT(*std::max_element(warm.l.begin(), warm.l.end()), 0.01f);

            // A note after the guard: the prepared engine must sound again.
            host.post(ev(SynthEvent::NoteOn, 64, 0.8, ((kSpoiled + 3) * Q + 5) * kFrame));
            std::vector<float> l(kCount * Q), r(kCount * Q);
            tv8test::startCountingAllocations();
            for (long i = 0; i < kCount; ++i)
                tv8test::renderQuantum(host, kSpoiled + i, l.data() + i * Q, r.data() + i * Q);
            EXPECT_EQ(tv8test::stopCountingAllocations(), 0u);

            EXPECT_EQ(sp.prepares, 1);
            for (int i = 0; i < Q; ++i) {
                ASSERT_EQ(l[i], 0.0f) << i;
                ASSERT_EQ(r[i], 0.0f) << i;
            }
            float peak = 0.0f;
            for (std::size_t i = Q; i < l.size(); ++i) {
                ASSERT_TRUE(std::fabs(l[i]) <= 32.0f && std::fabs(r[i]) <= 32.0f) << i;
                peak = std::max(peak, std::fabs(l[i]));
            }
            EXPECT_GT(peak, 0.01f);
        }
    }
}

// Several producers post while the rendering thread drains and the editing
// side changes settings: every event arrives once, in each producer's order.
// Also run under ThreadSanitizer.
TEST(SlotSynth, RingUnderConcurrentProducers)
{
    SlotSynth host(kRate);
    RecordingEngine& rec = tv8test::installRecorder(host);
    rec.calls.reserve(1 << 17);
    constexpr int kProducers = 3, kEach = 20000;
    std::atomic<int> done{0};
    std::atomic<long> dropped{0};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&, p] {
            for (int i = 0; i < kEach; ++i) {
                while (!host.post(ev(SynthEvent::NoteOn, p * 1000000 + i, 1.0, 0.0))) {
                    dropped.fetch_add(1);
                    std::this_thread::yield();
                }
            }
            done.fetch_add(1);
        });
    // Meanwhile the editing side changes the settings the render reads.
    std::thread editor([&] {
        for (int i = 0; done.load() < kProducers; ++i) {
            host.tempo = 100.0 + i % 50;
            host.setReverb({i % 2 == 0, 0.5, 0.3, 0.4});
            SlotChip chip;
            chip.on = i % 3 != 0;
            chip.vibrato = 0.5;
            host.setChip(chip);  // no arpeggio: notes still go straight to the engine
            std::this_thread::yield();
        }
    });
    long q = 0;
    while (done.load() < kProducers || !host.ring.empty()) {
        float l[Q], r[Q];
        tv8test::renderQuantum(host, q++, l, r);
    }
    for (auto& t : producers) t.join();
    editor.join();
    std::vector<int> next(kProducers, 0);
    int total = 0;
    for (const auto& c : rec.of(RecordingEngine::On)) {
        const int p = c.a / 1000000, i = c.a % 1000000;
        ASSERT_EQ(i, next[static_cast<std::size_t>(p)]) << "producer " << p;
        ++next[static_cast<std::size_t>(p)];
        ++total;
    }
    EXPECT_EQ(total, kProducers * kEach);
}
