/*
 * Tests the note-grouping and analysis functions on small hand-made lines, on onsets that sit near
 * rounding ties, on empty and non-finite input, and on thousands of random lists. chEvents groups
 * notes into events, chToNotes turns events back into notes, and chAnalyze builds its pitch,
 * interval, onset, key and motif data from those events. A note is written here as {onset, length,
 * pitch, velocity}. An event holds onset s, length l, lowest pitch p, and tones whose dp is the
 * step up from p, v is the velocity and lr is the tone's length as a share of l.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "chaos/Analysis.h"
#include "model/ScriptNumber.h"

using namespace tv8::chaos;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
using Ds = std::vector<double>;

// One note per pitch, on steps 0, 1, 2, ...
std::vector<ChNote> line(const Ds& pitches)
{
    std::vector<ChNote> out;
    // Each note gets length 1 and velocity 0.8, so only the pitch differs from step to step.
    for (std::size_t i = 0; i < pitches.size(); ++i)
        out.push_back({static_cast<double>(i), 1, pitches[i], 0.8});
    return out;
}

TEST(ChEvents, GroupsByThousandthAndSortsChords)
{
    // Onsets are grouped by rounding s * 1000: 0.4 rounds to 0 and 0.6 rounds to 1, so these are
    // two events, while 0.4 and 0.49 both round to 0 and make one.
    EXPECT_EQ(chEvents({{0.0004, 1, 60, 1}, {0.0006, 1, 62, 1}}).size(), 2u);
    EXPECT_EQ(chEvents({{0.0004, 1, 60, 1}, {0.00049, 1, 62, 1}}).size(), 1u);

    // The chord traced: the lowest pitch 60 becomes p and the longest length 2 becomes l. The
    // tones are sorted by pitch into dp 0, 4, 7, and lr is each length over 2, giving 0.5, 1, 1.
    const auto chord = chEvents({{0, 2, 64, 0.5}, {0, 1, 60, 0.6}, {0, 2, 67, 0.7}});
    ASSERT_EQ(chord.size(), 1u);
    EXPECT_EQ(chord[0].p, 60);
    EXPECT_EQ(chord[0].l, 2);
    ASSERT_EQ(chord[0].tones.size(), 3u);
    const double dps[] = {0, 4, 7}, vs[] = {0.6, 0.5, 0.7}, lrs[] = {0.5, 1, 1};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(chord[0].tones[i].dp, dps[i]);
        EXPECT_EQ(chord[0].tones[i].v, vs[i]);
        EXPECT_EQ(chord[0].tones[i].lr, lrs[i]);
    }
    // Events come out by onset whatever the note order; a length that is not a number spreads.
    const auto evs = chEvents({{4, 1, 60, 1}, {0, kNaN, 62, 1}, {0, 1, 64, 1}});
    ASSERT_EQ(evs.size(), 2u);
    EXPECT_EQ(evs[0].s, 0);
    EXPECT_TRUE(std::isnan(evs[0].l));
    EXPECT_EQ(evs[0].tones[1].lr, 1); // NaN is not above 0
    EXPECT_EQ(evs[1].s, 4);
}

// tests/data/chaos/group_keys.txt: onsets near thousandth ties and node's Math.round(s * 1000).
TEST(ChEvents, GroupKeysMatchNodeNearTies)
{
    // Each line of the file holds an onset and the key it should group under. Both are parsed with
    // parseFloatJs so the doubles match the ones the JavaScript side read.
    std::ifstream in(TV8_TEST_DATA_DIR "/chaos/group_keys.txt");
    std::vector<ChNote> notes;
    Ds keys;
    std::string s, k;
    while (in >> s >> k) {
        // The pitch is set to the note's line index, so e.p + t.dp later leads back to that note's
        // expected key.
        notes.push_back({tv8::model::parseFloatJs(s), 1, static_cast<double>(notes.size()), 1});
        keys.push_back(tv8::model::parseFloatJs(k));
    }
    ASSERT_GT(notes.size(), 1000u);
    const auto evs = chEvents(notes);
    double last = -kInf;
    std::size_t seen = 0;
    for (const Ev& e : evs) {
        const double key = keys[static_cast<std::size_t>(e.p)];
        // Keys must rise strictly from event to event, and every tone must share its event's key.
        // Counting the tones checks that no note was dropped or counted twice.
        EXPECT_GT(key, last) << "event at " << e.s;
        for (const ChTone& t : e.tones)
            EXPECT_EQ(keys[static_cast<std::size_t>(e.p + t.dp)], key) << "note " << e.p + t.dp;
        last = key;
        seen += e.tones.size();
    }
    EXPECT_EQ(seen, notes.size());
}

TEST(ChToNotes, RoundsToThousandthsWithAShortestLength)
{
    // 1.23456 rounds to 1.235, and the length 0.05 is raised to the 0.1 minimum. The second tone
    // comes out at pitch 60 + 7 = 67. The event with no tones adds no note, which is why two notes
    // are expected.
    Ev e{1.23456, 0.05, 60, {{0, 0.9, 1}, {7, 0.5, 0.5}}};
    const auto notes = chToNotes({e, Ev{3, 1, 50, {}}});
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].s, 1.235);
    EXPECT_EQ(notes[0].l, 0.1);
    EXPECT_EQ(notes[1].p, 67);
    EXPECT_EQ(notes[1].v, 0.5);
    EXPECT_FALSE(std::signbit(chToNotes({Ev{-0.0001, 1, 60, {{0, 1, 1}}}})[0].s)); // no -0
}

TEST(ChAnalyze, MotifSearch)
{
    struct Case {
        const char* name;
        Ds pitches;
        bool hasMotif;
        int len;
        std::vector<int> starts;
        Ds intervals;
        bool fallback;
    };
    // With eight events, fours at 0 and 3 would overlap, so the search settles on threes at 0 and
    // 3. When nothing repeats, the opening figure comes back with fallback set: three events for a
    // three-event line, four for a five-event line. A two-event line gets no motif.
    const Case cases[] = {
        {"figure of four twice", {60, 62, 64, 65, 60, 62, 64, 65}, true, 4, {0, 4}, {2, 2, 1}, false},
        {"overlapping fours fall back to threes", {60, 62, 64, 60, 62, 64, 60, 62}, true, 3, {0, 3}, {2, 2}, false},
        {"six equal pitches", {60, 60, 60, 60, 60, 60}, true, 3, {0, 3}, {0, 0}, false},
        {"transposed repeat counts", {60, 62, 64, 70, 72, 74}, true, 3, {0, 3}, {2, 2}, false},
        {"no repeat: the opening", {60, 67, 61}, true, 3, {0}, {7, -6}, true},
        {"no repeat, longer: four events", {60, 67, 61, 70, 50}, true, 4, {0}, {7, -6, 9}, true},
        {"two events: none", {60, 62}, false, 0, {}, {}, false},
    };
    for (const auto& c : cases) {
        const auto a = chAnalyze(line(c.pitches), 16);
        ASSERT_EQ(a.motif.has_value(), c.hasMotif) << c.name;
        if (!c.hasMotif)
            continue;
        EXPECT_EQ(a.motif->len, c.len) << c.name;
        EXPECT_EQ(a.motif->starts, c.starts) << c.name;
        EXPECT_EQ(a.motif->intervals, c.intervals) << c.name;
        EXPECT_EQ(a.motif->fallback, c.fallback) << c.name;
    }
}

TEST(ChAnalyze, MotifKeysPrintMinusZeroAsZero)
{
    // Intervals -0, 0, 5, 0, 0: the figures at 0 and 3 are both "0,0".
    const auto a = chAnalyze(line({0, -0.0, 0, 5, 5, 5}), 16);
    ASSERT_TRUE(a.motif.has_value());
    EXPECT_FALSE(a.motif->fallback);
    EXPECT_EQ(a.motif->starts, (std::vector<int>{0, 3}));
}

TEST(ChAnalyze, LineOnsetsAndOffbeat)
{
    // The notes at step 8 form one event with p 62, so n is 4. Pitch classes still include the
    // chord tone 67 (7), and hi is 67.
    std::vector<ChNote> notes = {{0, 1, 60, 1}, {1, 1, 64, 1}, {4.5, 1, 62, 1}, {8, 1, 62, 1}, {8, 1, 67, 1}};
    const auto a = chAnalyze(notes, 16);
    EXPECT_EQ(a.n, 4);
    EXPECT_EQ(a.pitch, (Ds{60, 64, 62, 62}));
    EXPECT_EQ(a.intervals, (Ds{4, -2, 0}));
    EXPECT_EQ(a.contour, (Ds{1, -1, 0}));
    EXPECT_EQ(a.pcs, (Ds{0, 4, 2, 7}));
    EXPECT_EQ(a.onsets, (Ds{0, 1, 4.5, 8}));
    // The last gap wraps to the loop length: 16 - 8 + 0 = 8 here, and with length 14 the even line
    // gives 14 - 12 + 0 = 2.
    EXPECT_EQ(a.iois, (Ds{1, 3.5, 3.5, 8}));
    EXPECT_EQ(a.lo, 60);
    EXPECT_EQ(a.hi, 67);
    // Offbeat is the share of events counted as off the beat; 0.5 here is two of the four.
    EXPECT_EQ(a.offbeat, 0.5);
    EXPECT_EQ(a.key.root, chKey(notes).root);
    EXPECT_FALSE(a.keyFirm);

    std::vector<ChNote> even = {{0, 1, 60, 1}, {4, 1, 60, 1}, {8, 1, 60, 1}, {12, 1, 60, 1}};
    EXPECT_EQ(chAnalyze(even, 16).iois, (Ds{4, 4, 4, 4}));
    EXPECT_EQ(chAnalyze(even, 14).iois, (Ds{4, 4, 4, 2}));
    EXPECT_EQ(chAnalyze(even, 14).len, 14);
}

TEST(ChAnalyze, EmptyAndNonFiniteInput)
{
    const auto empty = chAnalyze({}, 16);
    EXPECT_EQ(empty.n, 0);
    EXPECT_TRUE(empty.ev.empty() && empty.pitch.empty() && empty.iois.empty() && empty.pcs.empty());
    // With no events, lo and hi keep their starting values, +inf and -inf.
    EXPECT_EQ(empty.lo, kInf);
    EXPECT_EQ(empty.hi, -kInf);
    EXPECT_EQ(empty.offbeat, 0);
    EXPECT_EQ(empty.key.score, 0);
    EXPECT_FALSE(empty.motif.has_value());

    // All five onsets differ, including the NaN and infinite ones, so each note forms its own
    // event and n is 5. A NaN pitch makes the contours on both sides of it NaN and carries into lo
    // and hi.
    const auto bad = chAnalyze({{0, 1, 60, 1}, {1, 1, kNaN, 1}, {2, 1, 62, 1}, {kNaN, 1, 64, 1}, {kInf, kInf, kInf, 1}}, 16);
    EXPECT_EQ(bad.n, 5);
    EXPECT_TRUE(std::isnan(bad.contour[0]));
    EXPECT_TRUE(std::isnan(bad.contour[1]));
    EXPECT_TRUE(std::isnan(bad.lo));
    EXPECT_TRUE(std::isnan(bad.hi));
    EXPECT_EQ(bad.onsets[3], kInf); // infinite onsets sort before the NaN group
    EXPECT_TRUE(std::isnan(bad.onsets[4]));
    EXPECT_EQ(bad.offbeat, 1.0 / 5); // step 1; the non-finite onsets count as neither
}

// Random lists with every kind of bad number: no exception, and the invariants hold.
// Run under -fsanitize=undefined to check that nothing non-finite reaches an integer cast.
TEST(ChAnalyze, RandomSweepKeepsItsInvariants)
{
    // The fixed seed makes any failing round reproducible.
    std::mt19937 gen(35102);
    const double odd[] = {kNaN, kInf, -kInf, -0.0, 1e300, -1e300, 0.0005, 2147483648.0};
    auto pick = [&](double usual) {
        // Roughly one field in ten is swapped for a NaN, an infinity, -0, a huge value, a value
        // near a rounding tie or 2^31.
        return gen() % 10 == 0 ? odd[gen() % std::size(odd)] : usual;
    };
    for (int round = 0; round < 3000; ++round) {
        std::vector<ChNote> notes(gen() % 14);
        for (auto& n : notes)
            n = {pick((gen() % 64) / 4.0), pick((gen() % 16) / 4.0), pick(36.0 + gen() % 48), 1};
        const double len = pick(16);
        const auto a = chAnalyze(notes, len);
        // The checks: one event per entry of ev, every note kept as exactly one tone, one gap per
        // event, and chToNotes giving back as many notes as went in. A motif, when present, has
        // len - 1 intervals and at least one start.
        ASSERT_EQ(static_cast<std::size_t>(a.n), a.ev.size());
        std::size_t tones = 0;
        for (const Ev& e : a.ev)
            tones += e.tones.size();
        EXPECT_EQ(tones, notes.size());
        EXPECT_EQ(a.iois.size(), a.ev.size());
        EXPECT_EQ(chToNotes(a.ev).size(), notes.size());
        if (a.motif) {
            EXPECT_EQ(a.motif->intervals.size(), static_cast<std::size_t>(a.motif->len - 1));
            EXPECT_FALSE(a.motif->starts.empty());
        }
    }
}

} // namespace
