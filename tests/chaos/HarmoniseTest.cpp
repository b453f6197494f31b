/*
 * Tests chHarmonise, which takes new notes, the source line, a 16-step window, a context, a key
 * and keep flags, and returns the fitted notes while adding counts to a report. Role moves are
 * checked case by case: BASS onsets go to kicks and LEAD onsets step around tone onsets. Pitch
 * fitting is checked too: sounding classes on the beat, key tones off it, clashes with held tones,
 * KEEP RANGE, and colour notes given by moved and before. Further tests cover the contour guard
 * against a reference line, empty input with null pointers, and properties over 4000 seeded random
 * rounds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <tuple>
#include <vector>

#include "chaos/Harmonise.h"

using namespace tv8::chaos;

namespace {

using Notes = std::vector<ChNote>;
using Ds = std::vector<double>;
// The C major pitch classes, used both as a context's keyPcs and as a Key's pcs.
const Ds kCMajor = {0, 2, 4, 5, 7, 9, 11};

// Velocity is fixed at 0.8 because check compares only s, l and p.
ChNote N(double s, double l, double p)
{
    return {s, l, p, 0.8};
}

// A context tone with weight 1; bass marks it as a bass tone, which matters for the unison case.
Context::Tone T(double s, double l, double p, bool bass = false)
{
    return {s, l, p, 1, bass};
}

// Sets only role, tones, keyPcs and kicks; every other Context field keeps its default.
Context ctxOf(const char* role, std::vector<Context::Tone> tones = {}, Ds keyPcs = {}, Ds kicks = {})
{
    Context c;
    c.role = role;
    c.tones = std::move(tones);
    c.keyPcs = std::move(keyPcs);
    c.kicks = std::move(kicks);
    return c;
}

Key keyOf(Ds pcs)
{
    Key k;
    k.pcs = std::move(pcs);
    return k;
}

// One expected call. moved and before run parallel to notes and are left empty by most cases; want
// is the exact output in order, and report holds the expected counters.
struct Case {
    const char* name;
    Notes notes, src;
    Context ctx;
    Key key;
    Keep keep;
    std::vector<bool> moved;
    Ds before;
    Notes want;
    HarmReport report;
};

Keep keepPitch()
{
    Keep k;
    k.pitch = true;
    return k;
}

Keep keepRange()
{
    Keep k;
    k.range = true;
    return k;
}

// The report starts from start, and the counters are compared after the call. So expected counters
// are start plus what this call adds, as the free case shows by going from 5 to 6.
void check(const Case& c, const Notes* reference = nullptr, HarmReport start = {})
{
    HarmReport r = start;
    const Notes out = chHarmonise(c.notes, c.src, 16, c.ctx, c.key, c.keep, c.moved, c.before, &r, reference);
    ASSERT_EQ(out.size(), c.want.size()) << c.name;
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].s, c.want[i].s) << c.name << " note " << i;
        EXPECT_EQ(out[i].l, c.want[i].l) << c.name << " note " << i;
        EXPECT_EQ(out[i].p, c.want[i].p) << c.name << " note " << i;
    }
    EXPECT_EQ(r.fitted, c.report.fitted) << c.name;
    EXPECT_EQ(r.colourKept, c.report.colourKept) << c.name;
    EXPECT_EQ(r.colourDropped, c.report.colourDropped) << c.name;
}

TEST(ChHarmonise, RolesChordsAndColour)
{
    // The note at step 6 is absent from leadSrc, which makes it the one new note that the LEAD
    // cases move.
    const Notes lead = {N(0, 1, 72), N(6, 1, 74), N(12, 1, 72)};
    const Notes leadSrc = {N(0, 1, 72), N(12, 1, 72)};
    // The pad holds classes 0, 4, 7 and 2 for steps 0 to 8, so the new 61 at step 4 sounds against
    // them.
    const std::vector<Context::Tone> pad = {T(0, 8, 60), T(0, 8, 64), T(0, 8, 67), T(0, 8, 74)};
    const Notes chordsIn = {N(0, 1, 60), N(4, 1, 61), N(8, 1, 64)};
    const Notes chordsSrc = {N(0, 1, 60), N(8, 1, 64)};
    // offIn repeats chordsIn but puts the new note at step 5 instead of 4, so the key-tone cases
    // apply in place of the chord cases.
    const Notes offIn = {N(0, 1, 60), N(5, 1, 61), N(8, 1, 64)};
    // all3 marks every note as moved for the colour cases.
    const std::vector<bool> all3(3, true);
    // Worked example from the first case: kicks 4 and 6 are both one step from onset 5, and the
    // earlier one, 4, wins. The pitch 61 stays under KEEP PITCH even though it lies outside C
    // major. In the window case, onset 14 moves to kick 15 and its length 3 is cut to 1, ending at
    // 16. In the clash pair, a tone ending at 6.5 (1.5 steps after onset 5) leaves 61 alone, while
    // one ending at 7 moves it to 62.
    const Case cases[] = {
        {"BASS: equal distance takes the earlier kick, KEEP PITCH leaves the pitch",
         {N(0, 1, 40), N(5, 1, 61), N(8, 1, 40)}, {N(0, 1, 40), N(8, 1, 40)},
         ctxOf("BASS", {}, kCMajor, {4, 6}), keyOf(kCMajor), keepPitch(), {}, {},
         {N(0, 1, 40), N(4, 1, 61), N(8, 1, 40)}, {}},
        {"BASS: a note already at the kick keeps the new note where it is",
         {N(0, 1, 40), N(4, 1, 45), N(5, 1, 43), N(8, 1, 40)}, {N(0, 1, 40), N(8, 1, 40)},
         ctxOf("BASS", {}, {}, {4, 6}), {}, {}, {}, {},
         {N(0, 1, 40), N(4, 1, 45), N(5, 1, 43), N(8, 1, 40)}, {}},
        {"BASS: a move to the last kick shortens the note to the window",
         {N(0, 1, 40), N(14, 3, 43)}, {N(0, 1, 40)}, ctxOf("BASS", {}, {}, {15}), {}, {}, {}, {},
         {N(0, 1, 40), N(15, 1, 43)}, {}},
        {"BASS: a kick past the window is no target",
         {N(0, 1, 40), N(15.5, 0.5, 43)}, {N(0, 1, 40)}, ctxOf("BASS", {}, {}, {16}), {}, {}, {}, {},
         {N(0, 1, 40), N(15.5, 0.5, 43)}, {}},
        {"LEAD: steps after an off-beat onset of another slot, KEEP PITCH leaves the pitch",
         lead, leadSrc, ctxOf("LEAD", {T(6, 1, 60)}, kCMajor), keyOf(kCMajor), keepPitch(), {}, {},
         {N(0, 1, 72), N(7, 1, 74), N(12, 1, 72)}, {}},
        {"LEAD: steps before when a tone starts after",
         lead, leadSrc, ctxOf("LEAD", {T(6, 1, 60), T(7, 1, 60)}), {}, keepPitch(), {}, {},
         {N(0, 1, 72), N(5, 1, 74), N(12, 1, 72)}, {}},
        {"LEAD: steps before when another new note starts after",
         {N(0, 1, 72), N(6, 1, 74), N(7, 0.5, 76), N(12, 1, 72)}, leadSrc, ctxOf("LEAD", {T(6, 1, 60)}), {},
         keepPitch(), {}, {}, {N(0, 1, 72), N(5, 1, 74), N(7, 0.5, 76), N(12, 1, 72)}, {}},
        {"LEAD: on the beat stays",
         {N(0, 1, 72), N(8, 1, 74), N(12, 1, 72)}, leadSrc, ctxOf("LEAD", {T(8, 1, 60)}), {}, keepPitch(), {}, {},
         {N(0, 1, 72), N(8, 1, 74), N(12, 1, 72)}, {}},
        {"CHORDS on the beat takes a sounding class", chordsIn, chordsSrc, ctxOf("CHORDS", pad), {}, {}, {}, {},
         {N(0, 1, 60), N(4, 1, 62), N(8, 1, 64)}, {1, 0, 0}},
        {"BASS on the beat takes the chord root, down first", chordsIn, chordsSrc, ctxOf("BASS", pad), {}, {}, {}, {},
         {N(0, 1, 60), N(4, 1, 60), N(8, 1, 64)}, {1, 0, 0}},
        {"CHORDS off the beat takes a key tone", offIn, chordsSrc, ctxOf("CHORDS", {}, kCMajor), keyOf(kCMajor), {},
         {}, {}, {N(0, 1, 60), N(5, 1, 62), N(8, 1, 64)}, {1, 0, 0}},
        {"LEAD off the beat takes a key tone", offIn, chordsSrc, ctxOf("LEAD", {}, kCMajor), keyOf(kCMajor), {},
         {}, {}, {N(0, 1, 60), N(5, 1, 62), N(8, 1, 64)}, {1, 0, 0}},
        {"PAD off the beat takes a key tone", offIn, chordsSrc, ctxOf("PAD", {}, kCMajor), keyOf(kCMajor), {},
         {}, {}, {N(0, 1, 60), N(5, 1, 62), N(8, 1, 64)}, {1, 0, 0}},
        {"BASS off the beat takes a key tone, down first", offIn, chordsSrc, ctxOf("BASS", {}, kCMajor),
         keyOf(kCMajor), {}, {}, {}, {N(0, 1, 60), N(5, 1, 60), N(8, 1, 64)}, {1, 0, 0}},
        {"a semitone against a tone ending 1.5 steps later is no clash", offIn, chordsSrc,
         ctxOf("CHORDS", {T(4, 2.5, 60)}), {}, {}, {}, {}, {N(0, 1, 60), N(5, 1, 61), N(8, 1, 64)}, {}},
        {"a semitone against a tone lasting 2 steps more clashes", offIn, chordsSrc,
         ctxOf("CHORDS", {T(4, 3, 60)}), {}, {}, {}, {}, {N(0, 1, 60), N(5, 1, 62), N(8, 1, 64)}, {1, 0, 0}},
        {"a unison with the bass is a clash for other roles", offIn, chordsSrc,
         ctxOf("CHORDS", {T(4, 3, 61, true)}), {}, {}, {}, {}, {N(0, 1, 60), N(5, 1, 63), N(8, 1, 64)}, {1, 0, 0}},
        {"KEEP RANGE rejects every candidate above the source range",
         {N(0, 1, 60), N(5, 1, 68), N(8, 1, 67)}, {N(0, 1, 60), N(8, 1, 67)}, ctxOf("CHORDS", {}, {9}), keyOf({9}),
         keepRange(), {}, {}, {N(0, 1, 60), N(5, 1, 68), N(8, 1, 67)}, {}},
        {"without KEEP RANGE the same note finds its key tone above",
         {N(0, 1, 60), N(5, 1, 68), N(8, 1, 67)}, {N(0, 1, 60), N(8, 1, 67)}, ctxOf("CHORDS", {}, {9}), keyOf({9}),
         {}, {}, {}, {N(0, 1, 60), N(5, 1, 69), N(8, 1, 67)}, {1, 0, 0}},
        {"colour outside the key is set back whole",
         {N(0, 1, 61), N(4, 1, 73), N(8, 1, 49)}, {N(0, 1, 60), N(4, 1, 72), N(8, 1, 48)},
         ctxOf("LEAD", {}, kCMajor), keyOf(kCMajor), {}, all3, {60, 72, 48},
         {N(0, 1, 60), N(4, 1, 72), N(8, 1, 48)}, {0, 0, 3}},
        {"colour inside the key is kept and never refitted",
         {N(0, 1, 62), N(4, 1, 66), N(8, 1, 48)}, {N(0, 1, 60), N(4, 1, 65), N(8, 1, 48)},
         ctxOf("LEAD", {}, kCMajor), keyOf(kCMajor), {}, all3, {60, 65, std::nan("")},
         {N(0, 1, 62), N(4, 1, 65), N(8, 1, 48)}, {0, 1, 1}},
    };
    // Each case starts from an empty report, so its expected counters are this call's counts
    // alone.
    for (const auto& c : cases)
        check(c);
}

TEST(ChHarmonise, TheContourGuardUndoesTheWholeFitting)
{
    // The mirrored line rises 126 -> 127; the first note fits up to 127 and leaves the second
    // no room to rise, so the fitting is undone and fitted goes back to what it was.
    const Notes mirrored = {N(0, 1, 126), N(4, 1, 127)};
    // 126 has class 6, which is outside C major, so it fits up to 127, class 7. The second note,
    // already at 127, can then no longer rise above it, which breaks the reference's rising sign.
    // The whole fitting is undone and fitted stays at 5.
    const Case c{"guard", mirrored, {N(0, 1, 60), N(4, 1, 50)}, ctxOf("CHORDS", {}, kCMajor), keyOf(kCMajor), {},
                 {true, true}, {}, mirrored, {5, 0, 0}};
    check(c, &mirrored, {5, 0, 0});

    // Without the reference, the same line is fitted freely.
    const Case free{"free", mirrored, {N(0, 1, 60), N(4, 1, 50)}, ctxOf("CHORDS", {}, kCMajor), keyOf(kCMajor), {},
                    {true, true}, {}, {N(0, 1, 127), N(4, 1, 127)}, {6, 0, 0}};
    // Without a reference nothing checks the rise, so the first note becomes 127 and fitted goes
    // from 5 to 6.
    check(free, nullptr, {5, 0, 0});
}

TEST(ChHarmonise, ContourModeKeepsTheReferenceSigns)
{
    // KEEP CONTOUR with src as the reference: 60, 61, 62 rises twice, so the fitted line must too.
    Keep k;
    k.contour = true;
    const Notes notes = {N(0, 1, 60), N(1, 1, 61), N(2, 1, 62)};
    // 61 is outside the key and fits to 62. The third note is already 62 but must still rise above
    // the new second note, so it goes to 64, for two fits in all.
    const Case c{"contour", notes, notes, ctxOf("CHORDS", {}, kCMajor), keyOf(kCMajor), k, {true, true, true}, {},
                 {N(0, 1, 60), N(1, 1, 62), N(2, 1, 64)}, {2, 0, 0}};
    check(c);
}

TEST(ChHarmonise, EmptyInputAndNullReport)
{
    // Empty notes give empty output even with a kick on step 0, and a null report and null
    // reference are both accepted.
    EXPECT_TRUE(chHarmonise({}, {N(0, 1, 60)}, 16, ctxOf("BASS", {}, kCMajor, {0}), keyOf(kCMajor), {}, {}, {},
                            nullptr, nullptr).empty());
    // With an empty src, the unsorted input comes back ordered by onset, and the off-beat 61 at
    // step 5 becomes the key tone 62.
    const auto out = chHarmonise({N(5, 1, 61), N(0, 1, 60)}, {}, 16, ctxOf("LEAD", {}, kCMajor), keyOf(kCMajor), {},
                                 {}, {}, nullptr, nullptr);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].s, 0);
    EXPECT_EQ(out[1].p, 62);
}

// Random notes, sources and contexts, with a fixed seed.
TEST(ChHarmonise, PropertiesOverRandomInput)
{
    // A fixed seed, so a failing round number names the same input on a rerun with the same
    // standard library.
    std::mt19937 gen(35103);
    // NaN, both infinities and pitches outside 0..127, including a fractional one, are substituted
    // for fields in wild rounds.
    const double odd[] = {std::nan(""), INFINITY, -INFINITY, -1, 130, 127.5};
    const char* roles[] = {"BASS", "LEAD", "CHORDS", "PAD", ""};
    auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(gen); };
    auto grid = [&](int steps) { return static_cast<double>(gen() % static_cast<unsigned>(steps)); };
    for (int round = 0; round < 4000; ++round) {
        // Every fourth round is wild; in it each num call has a 1 in 8 chance of swapping its
        // value for one of the odd entries.
        const bool wild = round % 4 == 3;
        auto num = [&](double usual) { return wild && gen() % 8 == 0 ? odd[gen() % std::size(odd)] : usual; };
        Notes notes(gen() % 10), src(gen() % 10);
        for (auto* list : {&notes, &src})
            for (auto& n : *list)
                n = {num(grid(32) / 2), num(0.25 + grid(8) / 4), num(30 + grid(70)), real(0, 1)};
        Context ctx = ctxOf(roles[gen() % std::size(roles)]);
        // About one round in five gets no tones, key classes or kicks, and the Key below is then
        // empty too.
        const bool emptyCtx = gen() % 5 == 0;
        if (!emptyCtx) {
            for (unsigned i = gen() % 8; i > 0; --i)
                ctx.tones.push_back({num(grid(16)), num(grid(8) + 0.5), num(30 + grid(70)), 1, gen() % 3 == 0});
            if (gen() % 2)
                ctx.keyPcs = kCMajor;
            for (double s = 0; s < 16; s += 4)
                if (gen() % 2)
                    ctx.kicks.push_back(s);
        }
        Keep keep;
        keep.pitch = gen() % 6 == 0;
        keep.contour = gen() % 4 == 0;
        keep.range = gen() % 4 == 0;
        keep.ends = gen() % 4 == 0;
        const Key key = emptyCtx ? Key{} : keyOf(gen() % 2 ? kCMajor : Ds{});
        // The reference is a copy of src and is passed in about a third of the rounds.
        const Notes reference = src;
        const Notes out = chHarmonise(notes, src, 16, ctx, key, keep, {}, {}, nullptr,
                                      gen() % 3 == 0 ? &reference : nullptr);
        ASSERT_EQ(out.size(), notes.size());
        for (std::size_t i = 1; i < out.size(); ++i) {
            // Written as not-less-than rather than greater-or-equal, so a NaN onset makes the
            // check pass instead of failing.
            EXPECT_FALSE(out[i].s < out[i - 1].s) << "round " << round;
        }
        // Pitches stay or land in 0..127; with an empty context every pitch stays.
        auto pitches = [](const Notes& l) {
            std::vector<double> p;
            for (const auto& n : l)
                p.push_back(n.p);
            return p;
        };
        // Each output pitch must equal an input pitch (NaN matching NaN) or lie in 0..127, so odd
        // pitches may pass through but fitting never leaves the MIDI range.
        for (const auto& n : out) {
            const auto in = pitches(notes);
            const bool kept = std::any_of(in.begin(), in.end(), [&](double p) { return p == n.p || (std::isnan(p) && std::isnan(n.p)); });
            EXPECT_TRUE(kept || (n.p >= 0 && n.p <= 127)) << "round " << round << " pitch " << n.p;
        }
        if (emptyCtx) {
            auto a = pitches(notes), b = pitches(out);
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            // Skipped when any pitch is NaN, since NaN breaks both the sort order and vector
            // equality.
            if (std::none_of(a.begin(), a.end(), [](double p) { return std::isnan(p); })) {
                EXPECT_EQ(a, b) << "round " << round;
            }
        }
        // Without the role moves, onsets, lengths and velocities are only reordered.
        if (ctx.role != "BASS" && ctx.role != "LEAD") {
            auto timing = [](const Notes& l) {
                std::vector<std::tuple<double, double, double>> t;
                for (const auto& n : l)
                    if (!std::isnan(n.s) && !std::isnan(n.l))
                        t.emplace_back(n.s, n.l, n.v);
                std::sort(t.begin(), t.end());
                return t;
            };
            EXPECT_EQ(timing(out), timing(notes)) << "round " << round;
        }
    }
}

} // namespace
