// Chord and pad builders: voicings, hits by technique, the added tone, arpeggios, the
// keep test and the draws; the velocity and length tables against node.
#include <gtest/gtest.h>

#include <cmath>

#include "app/genmath/GenChords.h"
#include "app/genmath/GenTestUtil.h"

namespace {

using namespace tv8::app::gen;
using V = std::vector<double>;

// Fixture for the chord builder: every bar holds one major Seg with root 0 that spans the whole
// bar, and the accents start from ACCENT_BASE. Tests can overwrite bars or accents before calling
// run.
struct ChordRig {
    Proj proj;
    Analysis a;

    explicit ChordRig(int nBars, double len = 16)
    {
        proj.nBars = nBars;
        // fill writes every entry of proj.len, including those past nBars, so each bar reads the
        // same length.
        proj.len.fill(len);
        for (int b = 0; b < nBars; ++b)
            a.bars.push_back({Seg{0, len, 0, "maj"}});
        a.accent = ACCENT_BASE;
    }

    // Scripts the random source with draws and builds through devChords with the mood {v, e}, the
    // constant 0.8 and the pad flag. It then checks both how many draws were consumed and that
    // there is one line per bar.
    std::vector<GLine> run(const std::string& t, bool pad, std::vector<double> draws, std::size_t wantDraws,
                           const std::vector<GLine>* source = nullptr, double v = 0, double e = 0)
    {
        auto rng = tv8test::scripted(std::move(draws));
        GenRng fn = rng.fn();
        auto out = devChords(a, {v, e}, proj, source, fn, t, 0.8, pad);
        // Pinning the draw count fixes the order of random calls. A builder that takes one extra
        // draw shifts every later value and fails here, even when its notes still look right.
        EXPECT_EQ(*rng.draws, wantDraws) << t;
        // Each bar gets a line, even when that line is empty, as in the seed tests.
        EXPECT_EQ(out.size(), static_cast<std::size_t>(proj.nBars));
        return out;
    }
};

// The distinct strike starts and the pitches of the first strike.
V starts(const GLine& l)
{
    V out;
    // Only neighbouring equal starts are merged, so this relies on notes grouped by strike. Starts
    // 0,0,0,2,2,2 give {0, 2}, but 0,2,0 would give {0, 2, 0}.
    for (const auto& n : l)
        if (out.empty() || out.back() != n.start)
            out.push_back(n.start);
    return out;
}

// Starts are matched with exact double equality. Pitches come back in the line's own order, so the
// expected vectors also check the voicing order.
V pitchesAt(const GLine& l, double start)
{
    V out;
    for (const auto& n : l)
        if (n.start == start)
            out.push_back(n.pitch);
    return out;
}

} // namespace

// Calls voicing(seg, previous, lo, hi, tone) directly. The cases cover register, leading from a
// previous chord, and the added tone (2 named the ninth, 10 the minor seventh, 0 none).
TEST(GenChords, Voicings)
{
    struct Case {
        const char* name;
        Seg seg;
        V previous;
        double lo, hi, tone;
        V want;
    };
    const Seg c{0, 16, 0, "maj"};
    // In the pad case the 57–81 register moves C major up to 64, 67, 72. The last case keeps the
    // builder's unsorted order, which is why its result is not ascending.
    const Case cases[] = {
        {"chords, no previous: 55 and 60 cost the same, the lower wins", c, {}, 53, 74, 0, {55, 60, 64}},
        {"pad", c, {}, 57, 81, 0, {64, 67, 72}},
        {"chords with the ninth", c, {}, 53, 74, 2, {55, 60, 62, 64}},
        {"pad with the ninth", c, {}, 57, 81, 2, {62, 64, 67, 72}},
        {"A minor with the minor seventh", {0, 16, 9, "min"}, {}, 53, 74, 10, {57, 60, 64, 67}},
        {"led from C to F", {0, 16, 5, "maj"}, {55, 60, 64}, 53, 74, 0, {57, 60, 65}},
        {"led from C to G", {0, 16, 7, "maj"}, {55, 60, 64}, 53, 74, 0, {55, 59, 62}},
        {"a register below 7 semitones falls back, unsorted", c, {}, 60, 65, 0, {60, 64, 55}},
    };
    // An empty previous list stands for no previous voicing and is passed as nullptr.
    for (const auto& x : cases)
        EXPECT_EQ(voicing(x.seg, x.previous.empty() ? nullptr : &x.previous, x.lo, x.hi, x.tone), x.want) << x.name;
}

// A single bar takes one draw, the tone draw. At 0.9 it adds nothing, so every strike has three
// pitches.
TEST(GenChords, PulseRepeatsTheFirstVoicing)
{
    ChordRig r(1);
    const GLine l = r.run("pulse", false, {0.9}, 1)[0];
    // 24 notes are 8 strikes at even steps times the 3 pitches of the voicing.
    ASSERT_EQ(l.size(), 24u);
    EXPECT_EQ(starts(l), (V{0, 2, 4, 6, 8, 10, 12, 14}));
    for (const auto& n : l) {
        EXPECT_EQ(n.length, 1.35);
        // Velocity alternates by position: 0.76 where the start is a multiple of 4, and 0.66 on
        // the strikes in between.
        EXPECT_EQ(n.velocity, std::fmod(n.start, 4) == 0 ? 0.76 : 0.66) << n.start;
    }
    EXPECT_EQ(pitchesAt(l, 14), (V{55, 60, 64}));
}

TEST(GenChords, Arpeggios)
{
    // The second scripted draw chooses the shape. 0.5 yields the straight upward cycle and 0.4 the
    // up-and-down one. Both use eight notes of length 1.8.
    for (double draw : {0.5, 0.4}) {
        ChordRig r(1);
        // The tone draw, then one draw per Seg after its voicing.
        const GLine l = r.run("arp", false, {0.9, draw}, 2)[0];
        V p;
        for (const auto& n : l) {
            p.push_back(n.pitch);
            EXPECT_EQ(n.length, 1.8);
            EXPECT_EQ(n.velocity, std::fmod(n.start, 4) == 0 ? 0.72 : 0.62);
        }
        // Up repeats 55, 60, 64 from the bottom. Up-down turns back through 60 without repeating
        // the top or bottom note.
        const V up = {55, 60, 64, 55, 60, 64, 55, 60};
        const V upDown = {55, 60, 64, 60, 55, 60, 64, 60};
        EXPECT_EQ(p, draw >= 0.5 ? up : upDown) << draw;
    }
    // A pad bar split into two Segs takes three draws: the tone draw and one per Seg. It strikes
    // twice per Seg, at 0, 4, 8 and 12.
    ChordRig pad(1);
    pad.a.bars[0] = {Seg{0, 8, 0, "maj"}, Seg{8, 16, 5, "maj"}};
    // Pad: mood tone 0, so the tone draw; then one draw per Seg.
    const GLine l = pad.run("arp", true, {0.9, 0.9, 0.9}, 3)[0];
    EXPECT_EQ(starts(l), (V{0, 4, 8, 12}));
    EXPECT_EQ(l[0].length, 3.92);
}

// Each row sets the technique, the pad flag, the bar length and e, then lists the strike starts
// and the length of each strike's first note.
TEST(GenChords, HitsByTechnique)
{
    struct Case {
        const char* name;
        const char* technique;
        bool pad;
        double len, e;
        V starts;
        V lengths; // of the first note of each strike
    };
    const Case cases[] = {
        {"stabs strikes on 0 even with no accent there", "stabs", false, 16, 0, {0}, {1.35}},
        {"offbeat", "offbeat", false, 16, 0, {2, 6, 10, 14}, {0.9, 0.9, 0.9, 0.9}},
        {"offbeat in a 2-step bar strikes on 0", "offbeat", false, 2, 0, {0}, {0.9}},
        {"pad sustain over the bar", "sustain", true, 16, 0, {0}, {15.68}},
        {"pad swell: a second strike at the midpoint", "swell", true, 16, 0, {0, 8}, {15.68, 7.84}},
        {"pad at e > 0.35 swells whatever the name", "open", true, 16, 0.4, {0, 8}, {15.68, 7.84}},
        {"chords with a name no rule takes: nothing", "swell", false, 16, 0, {}, {}},
        {"pulse at e = 0.5", "pulse", false, 16, 0.5, {0, 2, 4, 6, 8, 10, 12, 14}, {1.088, 1.088, 1.088, 1.088, 1.088, 1.088, 1.088, 1.088}},
        {"stabs at e = 1", "stabs", false, 16, 1, {0}, {0.825}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChordRig r(1, c.len);
        // Zeroing the accents leaves only the technique's own positions. Stabs still strike on
        // step 0, which the first case checks.
        r.a.accent.fill(0);
        // Two draws are scripted but only one, the tone draw, may be taken. A technique that draws
        // for its rhythm fails the count.
        const GLine l = r.run(c.technique, c.pad, {0.9, 0.9}, 1, nullptr, 0, c.e)[0];
        EXPECT_EQ(starts(l), c.starts);
        V lengths;
        // For each distinct start, the first note found with that start supplies the strike's
        // length.
        for (double s : starts(l))
            for (const auto& n : l)
                if (n.start == s) {
                    lengths.push_back(n.length);
                    break;
                }
        EXPECT_EQ(lengths, c.lengths);
    }
}

// Both bars are the same C major chord and take one tone draw each. The open form puts the lowest
// note at 43, an octave below the close form's 55.
TEST(GenChords, OpenVoicingSpreadsButLeadsFromTheCloseForm)
{
    ChordRig r(2);
    const auto out = r.run("open", false, {0.9, 0.9}, 2);
    EXPECT_EQ(pitchesAt(out[0], 0), (V{43, 64, 72}));
    // If the second bar were led from the spread voicing rather than the close form, its pitches
    // could differ from the first bar's.
    EXPECT_EQ(pitchesAt(out[1], 0), (V{43, 64, 72})) << "the next chord is led from [55, 60, 64]";
}

// The source bar strikes at 0 (three notes of length 4) and at 8. The output keeps those two
// starts but makes the first strike 3.6 long. Its second strike is voiced on the G major Seg as
// 55, 59, 62.
TEST(GenChords, SeedReplaysTheIdeasRhythm)
{
    ChordRig r(2);
    r.a.bars[0] = {Seg{0, 8, 0, "maj"}, Seg{8, 16, 7, "maj"}};
    // The second source bar is empty, so bar 1 gets no keep draw and no notes, only its tone draw.
    const std::vector<GLine> source = {{{0, 4, 60, 1}, {0, 4, 64, 1}, {0, 4, 67, 1}, {8, 2, 67, 1}}, {}};
    // Bar 0: keep draw (0.9, not kept), tone draw. Bar 1: empty source: no keep draw, tone draw.
    const auto out = r.run("seed", false, {0.9, 0.9, 0.9}, 3, &source);
    EXPECT_EQ(starts(out[0]), (V{0, 8}));
    EXPECT_EQ(out[0][0].length, 3.6);
    EXPECT_EQ(pitchesAt(out[0], 8), (V{55, 59, 62}));
    EXPECT_TRUE(out[1].empty());
    // A null source under "seed" leaves every bar empty.
    const auto none = r.run("seed", false, {0.9, 0.9}, 2);
    EXPECT_TRUE(none[0].empty());
}

// Draw order: bar 0 takes keep 0.9 and tone 0.9, bar 1 takes keep 0.1, and bar 2 has an empty
// source and so takes only its tone draw. That makes four draws.
TEST(GenChords, KeptBarsForgetThePreviousVoicing)
{
    ChordRig r(3);
    r.a.bars[2] = {Seg{0, 16, 7, "maj"}};
    const std::vector<GLine> source = {{{0, 16, 61, 0.5}}, {{0, 16, 62, 0.5}}, {}};
    // Bar 0 built (keep 0.9, tone), bar 1 kept (0.1), bar 2 built without a previous voicing.
    const auto out = r.run("sustain", false, {0.9, 0.9, 0.1, 0.9}, 4, &source);
    ASSERT_EQ(out[1].size(), 1u);
    // The kept bar is copied from the source unchanged: one note, pitch 62.
    EXPECT_EQ(out[1][0].pitch, 62);
    // Bar 2 must equal a voicing with no previous chord, which shows that keeping bar 1 cleared
    // the chain.
    EXPECT_EQ(pitchesAt(out[2], 0), voicing(Seg{0, 16, 7, "maj"}, nullptr, 53, 74, 0));
    // Flipped: never kept, but the keep draw is still taken.
    r.a.flipped = true;
    // The flipped run adds one draw: bar 1's keep draw of 0.1 no longer keeps, so bar 1 also takes
    // a tone draw.
    const auto flipped = r.run("sustain", false, {0.9, 0.9, 0.1, 0.9, 0.9}, 5, &source);
    EXPECT_EQ(pitchesAt(flipped[1], 0).size(), 3u);
}

// v is the valence passed as the mood's first value. Chord runs always draw once. Pad runs draw
// only when the mood gives them no tone.
TEST(GenChords, AddedTone)
{
    // Chords: the tone draw always happens; below 0.35 it takes the mood tone.
    ChordRig r(1);
    // At v 0.5 a draw of 0.2 adds 62 to the C major voicing, and a draw of 0.4 leaves it at three
    // notes.
    EXPECT_EQ(pitchesAt(r.run("sustain", false, {0.2}, 1, nullptr, 0.5)[0], 0), (V{55, 60, 62, 64}));
    EXPECT_EQ(pitchesAt(r.run("sustain", false, {0.4}, 1, nullptr, 0.5)[0], 0), (V{55, 60, 64}));
    // Pad: the mood tone without a draw; with a mood tone of 0, a draw for the ninth.
    EXPECT_EQ(pitchesAt(r.run("sustain", true, {}, 0, nullptr, -0.5)[0], 0).size(), 4u);
    // With a mood tone of 0, a draw of 0.4 adds the ninth (62) and a draw of 0.5 does not.
    EXPECT_EQ(pitchesAt(r.run("sustain", true, {0.4}, 1, nullptr, 0)[0], 0), (V{62, 64, 67, 72}));
    EXPECT_EQ(pitchesAt(r.run("sustain", true, {0.5}, 1, nullptr, 0)[0], 0), (V{64, 67, 72}));
}

// Reads only the rows tagged "chord". Column 1 is e in hex, and each later column is an expected
// double, compared by bit pattern so any rounding difference fails.
TEST(GenChords, TablesAgreeWithNode)
{
    using tv8test::bitsOf;
    using tv8test::fromHex;
    int rows = 0;
    for (const auto& row : tv8test::genRows("bass_chords_vectors.txt")) {
        if (row[0] != "chord")
            continue;
        ++rows;
        const double e = fromHex(row[1]);
        SCOPED_TRACE(e);
        // Strikes of 1.5 (stabs) and 1 (offbeat) at steps 0 and 3 of a 16-step bar: the
        // lengths and velocities of the finished notes.
        ChordRig r(1);
        r.a.accent.fill(0);
        // A single accent on step 3 adds a second stab strike. The stab on step 0 comes from the
        // technique even with no accent there.
        r.a.accent[3] = 1;
        const GLine stabs = r.run("stabs", false, {0.9}, 1, nullptr, 0, e)[0];
        ASSERT_EQ(starts(stabs), (V{0, 3}));
        // The last note belongs to the strike at 3. Its length is checked against column 3, and
        // the velocities of the first and last notes against columns 5 and 6.
        const double cutStabs = stabs.back().length;
        EXPECT_EQ(bitsOf(cutStabs), bitsOf(fromHex(row[3])));
        EXPECT_EQ(bitsOf(stabs.front().velocity), bitsOf(fromHex(row[5])));
        EXPECT_EQ(bitsOf(stabs.back().velocity), bitsOf(fromHex(row[6])));
        const GLine offbeat = r.run("offbeat", false, {0.9}, 1, nullptr, 0, e)[0];
        EXPECT_EQ(bitsOf(offbeat.front().length), bitsOf(fromHex(row[4])));
        // noteVel is checked outside the builder, with the two base levels 0.55 + 0.12e and 0.62 +
        // 0.12e and second arguments 0 and 1.
        EXPECT_EQ(bitsOf(noteVel(0.55 + 0.12 * e, 0)), bitsOf(fromHex(row[7])));
        EXPECT_EQ(bitsOf(noteVel(0.55 + 0.12 * e, 1)), bitsOf(fromHex(row[8])));
        EXPECT_EQ(bitsOf(noteVel(0.62 + 0.12 * e, 0)), bitsOf(fromHex(row[9])));
        EXPECT_EQ(bitsOf(noteVel(0.62 + 0.12 * e, 1)), bitsOf(fromHex(row[10])));
    }
    // Counting the matched rows guards against a missing or cut file, which would otherwise pass
    // with no checks.
    EXPECT_GT(rows, 40);
}
