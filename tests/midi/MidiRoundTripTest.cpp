/*
 * Checks that reading back what the writer produced gives a predictable File, over 400 seeded
 * random files. randomFile builds files whose fields lie partly out of range. expectedBack applies
 * the clamping, masking, defaults and ordering the writer must apply. sortNotesFully then puts the
 * notes on both sides into one total order before their describe() lines are compared. Tempo BPM
 * are compared exactly afterwards, because describe() rounds them.
 */
#include "midi/MidiFile.h"
#include "MidiTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

using tv8::midi::File;
using tv8::midi::Note;
using tv8::midi::Track;

namespace {

// A file with values out of range on purpose and no two notes of one channel and pitch
// overlapping (those could not pair back the same way).
File randomFile(std::mt19937& rng)
{
    // Both bounds are inclusive. Every draw advances the one shared generator, so the sequence of
    // files depends on the order of calls here.
    auto in = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    File f;
    f.division = in(1, 0x7FFF);
    f.timeSigNum = in(1, 255);
    // A power of two from 1 to 64, so the denominator survives the writer's count of halvings
    // unchanged.
    f.timeSigDen = 1 << in(0, 6);
    f.format = in(0, 1);
    for (int i = in(0, 4); i > 0; --i)
        f.tempos.push_back({in(-50, 20000), 60000000.0 / in(1, 0xFFFFFF)});
    f.tracks.resize(static_cast<std::size_t>(in(0, 3)));
    for (Track& t : f.tracks) {
        t.name = in(0, 3) ? "T" + std::to_string(in(0, 99)) : "";
        std::map<int, std::int64_t> freeFrom; // masked key -> first tick not taken
        for (int i = in(0, 60); i > 0; --i) {
            Note n{0, in(-5, 500), in(-3, 40), in(-10, 300), in(-10, 300)};
            // Notes collide only after masking, so the key uses the masked channel and pitch:
            // channels 17 and 1 share a key.
            const int key = (n.channel & 15) * 128 + (n.pitch & 127);
            const auto it = freeFrom.find(key);
            // A key seen before starts at or after its previous note's end, so no two notes of one
            // key overlap once written. A first note may start as low as -200.
            n.start = (it == freeFrom.end() ? in(-200, 3000) : it->second + in(0, 300));
            const std::int64_t start = std::max<std::int64_t>(n.start, 0);
            // Computes the end the same way expectedBack does. Start -100 with length 50 gives a
            // clamped start of 0 and an end of max(-50, 1) = 1, so the note keeps one tick.
            const std::int64_t end = std::max(n.start + std::max<std::int64_t>(n.length, 1), start + 1);
            freeFrom[key] = end;
            t.notes.push_back(n);
        }
        for (int i = in(0, 20); i > 0; --i)
            t.ccs.push_back({in(-20, 4000), in(-3, 40), in(-10, 300), in(-10, 300)});
        for (int i = in(0, 20); i > 0; --i)
            t.bends.push_back({in(-20, 4000), in(-3, 40), in(-100, 17000)});
    }
    return f;
}

// What a read of the written file must give: values clamped and masked as written, ticks
// below 0 at 0, lengths below 1 as 1.
File expectedBack(const File& f)
{
    // Only the lower bound is clamped; ticks above 0 pass through unchanged.
    auto tick = [](std::int64_t t) { return std::max<std::int64_t>(t, 0); };
    File e;
    e.division = f.division;
    // Masked to the low byte, as the writer does; the numerators drawn here already lie within 1
    // to 255.
    e.timeSigNum = f.timeSigNum & 0xFF;
    e.timeSigDen = f.timeSigDen;
    // Format 0 survives only with exactly one track. Zero tracks or several tracks always come
    // back as format 1.
    e.format = f.format == 0 && f.tracks.size() == 1 ? 0 : 1;
    for (const auto& t : f.tempos)
        e.tempos.push_back({tick(t.tick), t.bpm});
    // A file with no tempo gets one of 120 BPM at tick 0.
    if (e.tempos.empty())
        e.tempos.push_back({0, 120});
    // The sort is stable, so tempos sharing a tick keep their input order.
    std::stable_sort(e.tempos.begin(), e.tempos.end(),
        [](const auto& a, const auto& b) { return a.tick < b.tick; });
    // Format 1 gains a conductor track at the front, with the fixed name and no notes, controls or
    // bends.
    if (e.format == 1)
        e.tracks.push_back(Track{"Tavrin 8", {}, {}, {}});
    for (const Track& t : f.tracks) {
        Track b;
        b.name = t.name;
        for (const Note& n : t.notes) {
            const std::int64_t start = tick(n.start);
            const std::int64_t end = std::max(n.start + std::max<std::int64_t>(n.length, 1), start + 1);
            // A velocity of 0 or below reads back as 1, and anything above 127 reads back as 127.
            b.notes.push_back({start, end - start, n.channel & 15, n.pitch & 127,
                std::clamp(n.velocity, 1, 127)});
        }
        for (const auto& c : t.ccs)
            b.ccs.push_back({tick(c.tick), c.channel & 15, c.controller & 127, std::clamp(c.value, 0, 127)});
        for (const auto& x : t.bends)
            b.bends.push_back({tick(x.tick), x.channel & 15, std::clamp(x.value, 0, 16383)});
        // Controls and bends come back in tick order, with ties in input order. Notes are left for
        // sortNotesFully.
        std::stable_sort(b.ccs.begin(), b.ccs.end(), [](const auto& x, const auto& y) { return x.tick < y.tick; });
        std::stable_sort(b.bends.begin(), b.bends.end(), [](const auto& x, const auto& y) { return x.tick < y.tick; });
        e.tracks.push_back(b);
    }
    return e;
}

// Notes of one start and pitch but different channels may come back in either order.
void sortNotesFully(File& f)
{
    for (Track& t : f.tracks)
        std::sort(t.notes.begin(), t.notes.end(), [](const Note& a, const Note& b) {
            // Every field is in the key, so equal notes on both sides end up in the same position.
            return std::tie(a.start, a.pitch, a.channel, a.length, a.velocity)
                < std::tie(b.start, b.pitch, b.channel, b.length, b.velocity);
        });
}

TEST(MidiRoundTrip, ReadingAWrittenFileGivesEverythingBackAsWritten)
{
    std::mt19937 rng(20261212);
    for (int i = 0; i < 400; ++i) {
        const File f = randomFile(rng);
        File back;
        std::string error;
        // Reading must succeed for every generated file. The iteration number and the reader's
        // message identify any failure.
        ASSERT_TRUE(tv8::midi::read(tv8::midi::write(f), back, error)) << i << ": " << error;
        for (const Track& t : back.tracks)
            EXPECT_TRUE(std::is_sorted(t.notes.begin(), t.notes.end(), [](const Note& a, const Note& b) {
                return a.start != b.start ? a.start < b.start : a.pitch < b.pitch;
            })) << i;
        File expected = expectedBack(f);
        sortNotesFully(back);
        sortNotesFully(expected);
        // Comparing describe() strings prints the whole differing file on failure.
        ASSERT_EQ(tv8test::describe(back), tv8test::describe(expected)) << i;
        // describe() prints tempos to 6 digits; the microseconds must come back whole.
        ASSERT_EQ(back.tempos.size(), expected.tempos.size());
        for (std::size_t k = 0; k < back.tempos.size(); ++k)
            EXPECT_EQ(back.tempos[k].bpm, expected.tempos[k].bpm) << i << " tempo " << k;
    }
}

} // namespace
