// The TRANSFORM lens as heard: a slot pattern with DIV, DENSITY or PROB set, rendered
// through the offline harness, starts exactly the notes the lens functions pick, at their
// step times, on every pass. Onsets are read from the samples and from the played-event
// recorder, which must agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "app/InitSoundsTestUtil.h"
#include "app/TransportTestUtil.h"
#include "app/core/OfflineHarness.h"
#include "app/drums/Drums.h"
#include "model/LensPlay.h"
#include "model/XfHash.h"

using tv8::app::OfflineHarness;
using tv8test::note;

namespace {

constexpr int kQ = OfflineHarness::kQuantum;
constexpr double kRate = 48000;
constexpr long kLimiterLookAhead = 288; // frames the sum limiter delays the mix
constexpr double kStep = 6 * 60.0 / 120 / 24;
constexpr double kLead = 0.03;          // a step's notes are timed this far after its tick
constexpr int kSlot = 1;                // slot 2: slot 1's pattern runs on beside it
constexpr long kQuiet = 256;            // frames of silence that mark the next sound as an onset

// The frame at which the host plays a message timed t: its frame inside the quantum that
// holds t, then the limiter's look-ahead.
long heardFrame(double t)
{
    const long quantumStart = static_cast<long>(std::floor(t * kRate / kQ)) * kQ;
    const double quantumTime = static_cast<double>(quantumStart) / kRate;
    return quantumStart + static_cast<long>(std::floor((t - quantumTime) * kRate)) + kLimiterLookAhead;
}

long stepFrame(int pass, double step) { return heardFrame((pass * 16 + step) * kStep + kLead); }

// Frames where sound starts after at least kQuiet silent frames (or at the start).
std::vector<long> onsets(const std::vector<float>& left)
{
    std::vector<long> out;
    long quiet = kQuiet;
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (left[i] == 0.0f) {
            ++quiet;
            continue;
        }
        if (quiet >= kQuiet)
            out.push_back(static_cast<long>(i));
        quiet = 0;
    }
    return out;
}

struct Heard {
    std::vector<long> fromSamples;
    std::vector<long> fromRecorder; // heard frame of each note-on of the slot
};

// Plays `passes` passes of slot 2's pattern 1 after `setUp` (run under the hub's lock) has
// given it notes and a lens.
Heard play(int passes, const std::function<void(tv8::model::Pattern&)>& setUp)
{
    OfflineHarness h;
    h.start();
    tv8test::playInitSounds(*h.hub);
    Heard heard;
    h.hub->playedHook = [&](const tv8::app::Tavrin::PlayedEvent& e) {
        if (e.kind == 0 && e.slot == kSlot)
            heard.fromRecorder.push_back(heardFrame(e.time));
    };
    {
        std::lock_guard lock(h.hub->mutex);
        setUp(*h.hub->slots[kSlot].song[0]);
        for (int v = 0; v < 11; ++v) // only the slot's notes, not the default beat
            h.hub->drums().putVoiceMute(v, true);
        h.hub->startSequencer();
    }
    std::vector<float> inter;
    h.render(passes * 16 * kStep, inter); // ends before the next pass's first note is heard
    std::vector<float> left;
    for (std::size_t i = 0; i < inter.size(); i += 2)
        left.push_back(inter[i]);
    heard.fromSamples = onsets(left);
    // The player schedules ahead: keep the note-ons due within what was rendered.
    std::erase_if(heard.fromRecorder, [&](long f) { return f >= static_cast<long>(left.size()); });
    return heard;
}

void expectHeardAt(const Heard& heard, const std::vector<long>& expected)
{
    ASSERT_EQ(heard.fromSamples.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "onset " << i);
        EXPECT_TRUE(heard.fromSamples[i] >= expected[i] - 1 && heard.fromSamples[i] <= expected[i] + 1)
            << heard.fromSamples[i] << " vs " << expected[i];
    }
    ASSERT_EQ(heard.fromRecorder.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(heard.fromRecorder[i], expected[i], 1) << "note-on " << i;
    EXPECT_EQ(heard.fromSamples, heard.fromRecorder); // what was sent is what was heard
}

void putNotes(tv8::model::Pattern& p, const std::vector<double>& steps)
{
    p.part.usesNotes = true;
    p.part.notes.clear();
    for (double s : steps)
        p.part.notes.push_back(std::make_shared<tv8::model::Note>(note(s, 60, 1, 0.9)));
}

} // namespace

TEST(LensRender, DivPlaysEachPieceAtItsStepOnEveryPass)
{
    // Notes at 0 and 4 cut in two: pieces at 0, 2, 4 and 10.
    const Heard heard = play(2, [](tv8::model::Pattern& p) {
        putNotes(p, {0, 4});
        p.xf.emplace();
        p.xf->div = 2;
    });
    std::vector<long> expected;
    for (int pass = 0; pass < 2; ++pass)
        for (double s : {0.0, 2.0, 4.0, 10.0})
            expected.push_back(stepFrame(pass, s));
    expectHeardAt(heard, expected);
}

TEST(LensRender, DensityKeepsTheSameNotesOnEveryPassAndSilencesTheRest)
{
    const std::vector<double> steps{0, 2, 4, 6, 8, 10, 12, 14};
    std::vector<double> kept;
    const Heard heard = play(2, [&](tv8::model::Pattern& p) {
        putNotes(p, steps);
        p.xf.emplace();
        p.xf->density = 50;
        p.xf->seed = 7;
        const auto keep = tv8::seq::xfDensityKeep(p);
        ASSERT_TRUE(keep.has_value());
        for (const auto& n : tv8::seq::xfPlayNotes(p))
            if (keep->count(n.get()))
                kept.push_back(n->s);
    });
    std::sort(kept.begin(), kept.end());
    ASSERT_EQ(kept.size(), steps.size() / 2);
    std::vector<long> expected;
    for (int pass = 0; pass < 2; ++pass)
        for (double s : kept)
            expected.push_back(stepFrame(pass, s));
    expectHeardAt(heard, expected);
}

TEST(LensRender, ProbHitsOverFourPassesAreTheHashesOfCounts1000To1003)
{
    const std::vector<double> steps{0, 4, 8, 12};
    const double seed = 3;
    const Heard heard = play(4, [&](tv8::model::Pattern& p) {
        putNotes(p, steps);
        p.xf.emplace();
        p.xf->prob = 50;
        p.xf->seed = seed;
    });
    std::vector<long> expected;
    int misses = 0;
    for (int pass = 0; pass < 4; ++pass)
        for (double s : steps) {
            if (50 > 100 * tv8::seq::xfHash(seed, s, 60, 1000 + pass))
                expected.push_back(stepFrame(pass, s));
            else
                ++misses;
        }
    ASSERT_GT(misses, 0);
    ASSERT_LT(misses, 16);
    expectHeardAt(heard, expected);
}
