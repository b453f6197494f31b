// Live recording through the offline harness: MIDI note on and off bytes (made with
// python-mido, tests/data/app/gen_rec_input.py) sent while the transport plays land at
// their steps with their held lengths, stay silent in the sequencer while held, and sound
// at those steps on the next pass, read from the samples.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/core/OfflineHarness.h"
#include "app/input/Input.h"
#include "app/transport/Tempo.h"
#include "app/transport/Transport.h"
#include "model/Json.h"

using tv8::app::OfflineHarness;

namespace {

constexpr double kRate = 48000;
constexpr double kTick = 60.0 / 120 / 24;

tv8::json::Value loadFixture()
{
    std::ifstream in(std::string(TV8_TEST_DATA_DIR) + "/app/rec_input.json");
    std::stringstream text;
    text << in.rdbuf();
    tv8::json::Value v;
    std::string error;
    EXPECT_TRUE(tv8::json::parse(text.str(), v, &error)) << error;
    return v;
}

double num(const tv8::json::Value& v, const char* key)
{
    const tv8::json::Value* x = v.get(key);
    return x ? x->num : NAN;
}

// The first frame from `from` on that follows at least `gap` frames of silence and sounds.
long onsetAfter(const std::vector<float>& v, long from, long gap)
{
    long quiet = 0;
    for (long i = from; i < static_cast<long>(v.size()); ++i) {
        if (v[static_cast<std::size_t>(i)] == 0.0f) {
            ++quiet;
        } else {
            if (quiet >= gap)
                return i;
            quiet = 0;
        }
    }
    return -1;
}

struct Recorded {
    std::vector<float> left;
    std::vector<tv8::app::Tavrin::PlayedEvent> noteOns;
    std::vector<tv8::model::Note> notes; // pattern 1 after the first pass
};

Recorded play(const tv8::json::Value& fx, bool velocityMode)
{
    Recorded run;
    OfflineHarness h;
    h.start();
    auto& hub = *h.hub;
    const double div = num(fx, "div");
    const double pass = 16 * div;
    {
        std::lock_guard lock(hub.mutex);
        hub.playedHook = [&run](const tv8::app::Tavrin::PlayedEvent& e) {
            if (e.kind == 0)
                run.noteOns.push_back(e);
        };
        // The fresh bank's drum beat would hide the notes' onsets.
        for (auto& p : hub.slots[0].song)
            for (auto& lane : p->drums)
                lane = {};
        hub.tempo().setClockDiv(div);
        hub.input().putVelocityMode(velocityMode);
        hub.input().setRecArmed(true);
        hub.startSequencer();
    }
    const auto& events = fx.get("events")->arr;
    std::size_t next = 0;
    float l[OfflineHarness::kQuantum], r[OfflineHarness::kQuantum];
    // Two passes and a little more, so that the second pass's last note has sounded.
    while (h.engine->now() < 2 * pass * kTick + 0.2) {
        h.step(l, r);
        run.left.insert(run.left.end(), l, l + OfflineHarness::kQuantum);
        std::lock_guard lock(hub.mutex);
        while (next < events.size() && hub.transport().tickCount() >= num(events[next], "tick")) {
            std::vector<unsigned char> bytes;
            for (const auto& b : events[next].get("bytes")->arr)
                bytes.push_back(static_cast<unsigned char>(b.num));
            hub.input().handleMIDIMessage(bytes.data(), static_cast<int>(bytes.size()));
            ++next;
        }
        if (run.notes.empty() && hub.transport().tickCount() >= pass)
            for (const auto& n : hub.slots[0].song[0]->part.notes)
                run.notes.push_back(*n);
    }
    EXPECT_EQ(next, events.size());
    return run;
}

} // namespace

TEST(RecordRender, MidiPlayedWhileRunningIsWrittenAndSoundsOnTheNextPass)
{
    const tv8::json::Value fx = loadFixture();
    const auto& expected = fx.get("notes")->arr;
    const double stepSeconds = num(fx, "div") * kTick;
    const double passStart = 16 * stepSeconds;

    for (const bool velocityMode : {true, false}) {
        SCOPED_TRACE(velocityMode ? "velocity mode on" : "velocity mode off");
        const Recorded run = play(fx, velocityMode);

        ASSERT_EQ(run.notes.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            const tv8::model::Note& n = run.notes[i];
            EXPECT_EQ(n.s, num(expected[i], "s"));
            EXPECT_EQ(n.p, num(expected[i], "p"));
            EXPECT_EQ(n.l, num(expected[i], "l"));
            EXPECT_EQ(n.v, velocityMode ? num(expected[i], "v") : 1.0);
            EXPECT_FALSE(n.rec);
        }

        // The sequencer played nothing in the first pass: the notes were held or behind
        // the playhead. In the second it plays each at its step (the render runs on into
        // the third).
        ASSERT_GE(run.noteOns.size(), expected.size());
        EXPECT_GE(run.noteOns[expected.size()].time, 2 * passStart);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(run.noteOns[i].time, passStart + num(expected[i], "s") * stepSeconds + 0.03, 1e-9);
            EXPECT_EQ(run.noteOns[i].note, num(expected[i], "p"));
        }

        // Onsets in the samples of the second pass, relative to its first note.
        const long gap = static_cast<long>(0.05 * kRate);
        long from = static_cast<long>(passStart * kRate) - gap; // silent since the first pass
        std::vector<long> onsets;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const long o = onsetAfter(run.left, from, gap);
            ASSERT_GE(o, 0) << i;
            onsets.push_back(o);
            from = o + 1;
        }
        for (std::size_t i = 1; i < expected.size(); ++i) {
            const double want = (num(expected[i], "s") - num(expected[0], "s")) * stepSeconds * kRate;
            EXPECT_NEAR(static_cast<double>(onsets[i] - onsets[0]), want, 1) << i;
        }
    }
}
