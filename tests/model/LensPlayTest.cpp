/*
 * Tests the lens steps that decide what a note pattern plays. xfDiv cuts notes in the loop window
 * into evenly spaced pieces and records each piece's source; xfPlayNotes returns either the
 * pattern's own list or a divided list cached in divView, with divVel velocities applied, and
 * rebuilds it only when something that plays has changed. xfDensityKeep chooses surviving notes by
 * xfPrio, and xfProbHit decides each play from xfHash with a per-note counter. A last test drives
 * every step with non-finite and huge values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "model/LensPlay.h"
#include "model/LensUndo.h"
#include "model/Pattern.h"
#include "model/XfHash.h"

using namespace tv8::model;
using namespace tv8::seq;

namespace {

using NoteList = std::vector<std::shared_ptr<Note>>;

Note mk(double s, double l = 1, double p = 60, double v = 1)
{
    Note n;
    n.s = s;
    n.l = l;
    n.p = p;
    n.v = v;
    return n;
}

// Each note gets its own shared pointer, so results can be compared with inputs by address.
NoteList list(std::vector<Note> notes)
{
    NoteList out;
    for (const Note& n : notes)
        out.push_back(std::make_shared<Note>(n));
    return out;
}

Pattern withNotes(std::vector<Note> notes)
{
    Pattern p;
    p.part.usesNotes = true;
    p.part.notes = list(std::move(notes));
    return p;
}

// "s/l" per note, in order.
std::string shape(const NoteList& notes)
{
    std::string out;
    for (const auto& n : notes)
        out += (out.empty() ? "" : " ") + std::to_string(static_cast<int>(n->s)) + "/"
               + std::to_string(static_cast<int>(n->l));
    return out;
}

TEST(LensDiv, Table)
{
    struct Case {
        const char* name;
        std::vector<Note> notes;
        double start, length, n;
        std::string want; // s/l of the result, in order
    };
    std::vector<Note> everyStep;
    for (int s = 0; s < 16; ++s)
        everyStep.push_back(mk(s));
    // A window from start 1 covers steps 0 on; notes outside it come first, unchanged, and a note
    // whose gap to the next onset or the window end is below DIV stays whole. One 16-step note
    // under DIV 3 gives onsets 0, round(5.33) = 5 and round(10.67) = 11, lasting 5, 6 and 5; a
    // window from 13 for 8 covers steps 12 to 15 and 0 to 3, so output follows window order.
    const Case cases[] = {
        {"DIV 2 on notes at 0 and 4", {mk(0), mk(4)}, 1, 16, 2, "0/1 2/1 4/1 10/1"},
        {"DIV 2 on every step changes nothing", everyStep, 1, 16, 2,
         "0/1 1/1 2/1 3/1 4/1 5/1 6/1 7/1 8/1 9/1 10/1 11/1 12/1 13/1 14/1 15/1"},
        {"DIV 3 on one long note", {mk(0, 16)}, 1, 16, 3, "0/5 5/6 11/5"},
        {"outside the window stays whole and first", {mk(2), mk(10, 4)}, 1, 8, 2, "10/4 2/1 6/1"},
        {"a window from 13 for 8 wraps", {mk(1), mk(13)}, 13, 8, 2, "13/1 15/1 1/1 3/1"},
        {"no note inside: the input as it is", {mk(9), mk(3)}, 1, 3, 2, "9/1 3/1"},
        {"notes sharing an onset are both cut, in input order", {mk(0, 1, 60), mk(0, 1, 64), mk(8)}, 1, 16, 2,
         "0/1 4/1 0/1 4/1 8/1 12/1"},
        {"a DIV above the gap leaves the note", {mk(0), mk(2)}, 1, 16, 3, "0/1 2/1 7/1 11/1"},
    };
    for (const auto& c : cases) {
        const NoteList in = list(c.notes);
        NoteList src;
        // src gets one entry per output note: the input note that piece came from.
        const NoteList out = xfDiv(in, c.start, c.length, c.n, &src);
        EXPECT_EQ(shape(out), c.want) << c.name;
        ASSERT_EQ(src.size(), out.size()) << c.name;
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i]->p, src[i]->p) << c.name;
            const bool found = std::find(in.begin(), in.end(), src[i]) != in.end();
            EXPECT_TRUE(found) << c.name << ": a source that is no input note";
        }
    }
}

TEST(LensDiv, PiecesAreCleanAndUnchangedNotesShared)
{
    Note n = mk(0, 2, 62, 0.7);
    n.r = 3;
    n._fresh = true;
    const NoteList in = list({n, mk(1)});
    const NoteList out = xfDiv(in, 1, 16, 2);
    ASSERT_EQ(out.size(), 3u); // the note at 0 (gap 1) stays, the note at 1 (gap 15) is cut
    // The uncut note is the same shared object, r and _fresh included; the piece at 9 comes from
    // the gap of 15 over DIV 2, round(7.5) = 8, added to 1.
    EXPECT_EQ(out[0], in[0]);
    Note want = mk(1, 1);
    EXPECT_EQ(*out[1], want);
    want.s = 9;
    EXPECT_EQ(*out[2], want);
}

TEST(LensPlayNotes, RecNotesAndStepVelocities)
{
    auto recAt = [](double s) {
        Note n = mk(s);
        n.rec = true;
        n.v = 0.9;
        return n;
    };
    Pattern p = withNotes({recAt(3), mk(0, 1, 60, 1), mk(3, 1, 60, 1), mk(8, 1, 60, 1)});
    xfOf(p).div = 2;
    xfOf(p).divVel = {{3, 0.5}, {4, 0.25}};
    const NoteList& out = xfPlayNotes(p);
    // 0 -> 0, 2 (gap 3: round(1.5) = 2); 3 -> 3, 6 (gap 5: round(2.5) = 3); 8 -> 8, 12; rec last.
    EXPECT_EQ(shape(out), "0/1 2/1 3/1 6/1 8/1 12/1 3/1");
    std::vector<double> v;
    for (const auto& n : out)
        v.push_back(n->v);
    // The piece on step 3 takes divVel[3] = 0.5; no note starts on step 4, so its 0.25 goes
    // unused, and the rec note is not cut and keeps its 0.9.
    EXPECT_EQ(v, (std::vector<double>{1, 1, 0.5, 1, 1, 1, 0.9}));
    EXPECT_EQ(out.back(), p.part.notes[0]);
    EXPECT_EQ(p.divView->src.back(), p.part.notes[0]);
    EXPECT_EQ(p.divView->src[2], p.part.notes[2]);

    xfOf(p).div = 1;
    EXPECT_EQ(&xfPlayNotes(p), &p.part.notes) << "divVel alone changes nothing";
    p.xf.reset();
    EXPECT_EQ(&xfPlayNotes(p), &p.part.notes);
}

TEST(LensPlayNotes, CacheIsKeptUntilWhatPlaysCanChange)
{
    struct Case {
        const char* name;
        std::function<void(Pattern&)> change;
        bool rebuilds;
    };
    // Each note field that plays, the window, div, divVel, and any change of a note pointer or
    // note count force a rebuild; _fresh alone does not.
    const Case cases[] = {
        {"nothing", [](Pattern&) {}, false},
        {"_fresh", [](Pattern& p) { p.part.notes[0]->_fresh = true; }, false},
        {"s", [](Pattern& p) { p.part.notes[0]->s = 1; }, true},
        {"l", [](Pattern& p) { p.part.notes[0]->l = 2; }, true},
        {"p", [](Pattern& p) { p.part.notes[0]->p = 61; }, true},
        {"v", [](Pattern& p) { p.part.notes[0]->v = 0.5; }, true},
        {"r", [](Pattern& p) { p.part.notes[0]->r = 2; }, true},
        {"rec", [](Pattern& p) { p.part.notes[0]->rec = true; }, true},
        {"start", [](Pattern& p) { p.start = 2; }, true},
        {"length", [](Pattern& p) { p.length = 8; }, true},
        {"div", [](Pattern& p) { xfOf(p).div = 3; }, true},
        {"a divVel entry", [](Pattern& p) { xfOf(p).divVel[4] = 0.5; }, true},
        {"a divVel value", [](Pattern& p) { xfOf(p).divVel[2] = 0.25; }, true},
        {"a note replaced by an equal one", [](Pattern& p) { p.part.notes[0] = std::make_shared<Note>(*p.part.notes[0]); },
         true},
        {"a note added", [](Pattern& p) { p.part.notes.push_back(std::make_shared<Note>(mk(12))); }, true},
    };
    for (const auto& c : cases) {
        Pattern p = withNotes({mk(0), mk(4)});
        xfOf(p).div = 2;
        xfOf(p).divVel = {{2, 0.5}};
        const NoteList* first = &xfPlayNotes(p);
        const std::shared_ptr<DivView> cache = p.divView; // kept alive, so a new one has another address
        ASSERT_TRUE(cache) << c.name;
        c.change(p);
        const NoteList* second = &xfPlayNotes(p);
        // A rebuild shows as both a new divView and a new list address.
        EXPECT_EQ(p.divView != cache, c.rebuilds) << c.name;
        EXPECT_EQ(second != first, c.rebuilds) << c.name;
    }
}

TEST(LensPlayNotes, ACopyOfThePatternKeepsItsOwnList)
{
    Pattern a = withNotes({mk(0), mk(4)});
    xfOf(a).div = 2;
    const NoteList& listA = xfPlayNotes(a);
    Pattern b = a; // shares notes and the cache
    b.part.notes[1] = std::make_shared<Note>(mk(6));
    xfPlayNotes(b);
    // b's rebuild gives b a new cache rather than rewriting the shared one, so a's list stays
    // valid and unchanged.
    EXPECT_EQ(shape(listA), "0/1 2/1 4/1 10/1") << "b's rebuild left a's list alone";
    EXPECT_EQ(&xfPlayNotes(a), &listA);
}

TEST(LensRatchet, SetsEveryNote)
{
    // n is stored as given, except that 1 and NaN become 0.
    const std::pair<double, double> cases[] = {{1, 0}, {3, 3}, {0, 0}, {2.5, 2.5}, {std::nan(""), 0}};
    for (const auto& [n, want] : cases) {
        Pattern p = withNotes({mk(0), mk(4)});
        xfRatchet(p, n);
        for (const auto& note : p.part.notes)
            EXPECT_EQ(note->r, want) << n;
    }
    Pattern steps;
    steps.part.notes = list({mk(1)});
    // A pattern not in note mode is switched to it, and its notes are emptied.
    xfRatchet(steps, 2);
    EXPECT_TRUE(steps.part.usesNotes);
    EXPECT_TRUE(steps.part.notes.empty());
}

TEST(LensDensity, Table)
{
    struct Case {
        const char* name;
        double density;
        std::vector<double> onsets;
        int kept;            // -1: no value (keep all)
        std::vector<int> must; // indices that must be kept
    };
    // The kept count is density percent of the notes, rounded half up: 50 of three is 1.5, giving
    // 2, and 12.5 of four is 0.5, giving 1; 100 or more gives no set (keep all), while 0, negative
    // and NaN keep none.
    const Case cases[] = {
        {"100 keeps all", 100, {0, 1, 2}, -1, {}},
        {"above 100 keeps all", 150, {0, 1, 2}, -1, {}},
        {"0 keeps nothing", 0, {0, 1, 2}, 0, {}},
        {"negative keeps nothing", -20, {0, 1, 2}, 0, {}},
        {"NaN keeps nothing", std::nan(""), {0, 1, 2}, 0, {}},
        {"50 of three keeps two", 50, {1, 2, 3}, 2, {}},
        {"12.5 of four rounds half up to one", 12.5, {1, 2, 3, 5}, 1, {}},
        {"25 of steps 0..3 keeps step 0", 25, {0, 1, 2, 3}, 1, {0}},
        {"beats first", 50, {1, 4, 3, 8}, 2, {1, 3}},
        {"no notes", 50, {}, 0, {}},
    };
    for (const auto& c : cases) {
        for (double seed : {1.0, 77.0, 4242.0}) {
            std::vector<Note> notes;
            for (double s : c.onsets)
                notes.push_back(mk(s, 1, 60 + s));
            Pattern p = withNotes(notes);
            xfOf(p).density = c.density;
            xfOf(p).seed = seed;
            const auto kept = xfDensityKeep(p);
            if (c.kept < 0) {
                EXPECT_FALSE(kept) << c.name;
                continue;
            }
            ASSERT_TRUE(kept) << c.name;
            EXPECT_EQ(kept->size(), static_cast<std::size_t>(c.kept)) << c.name << " seed " << seed;
            for (int i : c.must)
                EXPECT_TRUE(kept->count(p.part.notes[static_cast<std::size_t>(i)].get())) << c.name << " seed " << seed;
        }
    }
    EXPECT_FALSE(xfDensityKeep(withNotes({mk(0)})));
    Pattern noLens = withNotes({mk(0)});
    xfDensityKeep(noLens);
    EXPECT_FALSE(noLens.xf) << "reading never makes a lens";
}

TEST(LensDensity, PriorityFavoursBeats)
{
    Xf lens;
    lens.seed = 9;
    // An onset on a multiple of 8 adds 1.5 to the hash, another multiple of 4 adds 1, and anything
    // else adds 0, negative onsets following the same rule.
    const std::pair<double, double> bonus[] = {{0, 1.5}, {8, 1.5}, {4, 1}, {12, 1}, {2, 0}, {3.5, 0}, {-8, 1.5}, {-4, 1}};
    for (const auto& [s, b] : bonus)
        EXPECT_EQ(xfPrio(lens, mk(s, 1, 60)), xfHash(9, s, 60, 7) + b) << s;
}

TEST(LensProb, Decisions)
{
    Pattern p = withNotes({mk(4, 1, 62), mk(9, 1, 50)});
    std::optional<ProbCount> counters;
    xfOf(p).prob = 100;
    EXPECT_TRUE(xfProbHit(counters, p, p.part.notes[0]));
    EXPECT_FALSE(counters) << "PROB 100 leaves the counters alone";

    xfOf(p).prob = 0;
    // Each miss is still counted for that note, 20 in all.
    for (int k = 0; k < 20; ++k)
        EXPECT_FALSE(xfProbHit(counters, p, p.part.notes[0]));
    ASSERT_TRUE(counters);
    EXPECT_EQ(counters->counts.find(p.part.notes[0])->second, 20);

    xfOf(p).prob = 50;
    xfOf(p).seed = 31;
    counters.reset();
    // A note hits when 50 > 100 × xfHash(seed, s, p, 1000 + k), k being the number of decisions
    // that note has already had.
    for (int k = 0; k < 8; ++k)
        for (const auto& n : p.part.notes)
            EXPECT_EQ(xfProbHit(counters, p, n), 50 > 100 * xfHash(31, n->s, n->p, 1000 + k)) << k;
}

TEST(LensProb, CountersFollowTheNoteNotItsAddress)
{
    Pattern p = withNotes({mk(4, 1, 62)});
    xfOf(p).prob = 50;
    std::optional<ProbCount> counters;
    for (int k = 0; k < 5; ++k)
        xfProbHit(counters, p, p.part.notes[0]);
    // Replace the note by an equal one, many times, so that a new note lands at
    // a freed note's address whenever the allocator reuses it.
    for (int round = 0; round < 50; ++round) {
        p.part.notes[0].reset();
        p.part.notes[0] = std::make_shared<Note>(mk(4, 1, 62));
        // Each round decides on a copy of the previous round's counters, so a reused address would
        // show up as a count above zero.
        std::optional<ProbCount> probe = counters;
        const bool hit = xfProbHit(probe, p, p.part.notes[0]);
        // No seed was set, so the lens seed here is 1.
        EXPECT_EQ(hit, 50 > 100 * xfHash(1, 4, 62, 1000)) << "a new note starts from its first decision";
        counters = probe;
    }
}

TEST(LensBadInput, NonFiniteAndHugeValuesStayBounded)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Includes NaN, both infinities, ±1e300, -0 and values just outside the 32-bit int range.
    const double odd[] = {nan, inf, -inf, 1e300, -1e300, -0.0, 0.5, 3, 16, 2147483648.0, -2147483649.0};
    std::mt19937 rng(20261212);
    auto pick = [&] { return odd[rng() % std::size(odd)]; };
    auto any = [&] { return rng() % 2 ? pick() : static_cast<double>(rng() % 20); };
    for (int round = 0; round < 3000; ++round) {
        Pattern p;
        p.part.usesNotes = true;
        for (int i = static_cast<int>(rng() % 8); i > 0; --i) {
            Note n = mk(any(), any(), any(), any());
            n.r = any();
            n.rec = rng() % 5 == 0;
            p.part.notes.push_back(std::make_shared<Note>(n));
        }
        p.start = 1 + rng() % 16;
        p.length = 1 + rng() % 16;
        Xf& lens = xfOf(p);
        lens.density = any();
        lens.prob = any();
        lens.seed = any();
        lens.div = any();
        for (int i = static_cast<int>(rng() % 3); i > 0; --i)
            lens.divVel[static_cast<int>(rng() % 16)] = any();
        const NoteList& played = xfPlayNotes(p);
        // Dividing yields at most 16 entries per note, and the density set never holds more than
        // what plays.
        EXPECT_LE(played.size(), p.part.notes.size() * 16);
        const auto kept = xfDensityKeep(p);
        if (kept) {
            EXPECT_LE(kept->size(), xfPlayNotes(p).size());
        }
        std::optional<ProbCount> counters;
        for (const auto& n : xfPlayNotes(p))
            xfProbHit(counters, p, n);
        XfStamp stamp;
        // xfOp, xfUndo and xfKey of a snapshot must also finish on every such pattern.
        xfOp(p, [&] { p.part.notes.push_back(std::make_shared<Note>(mk(any(), any(), any(), any()))); }, true, stamp);
        xfUndo(p);
        xfKey(xfSnap(p));
    }
    // A direct call with a window no pattern has still ends.
    const NoteList big = list({mk(0), mk(1e300)});
    // A window of 1e300 steps under DIV 1e300 gives at most 16 pieces per note, while a NaN or
    // zero DIV leaves both notes whole.
    EXPECT_LE(xfDiv(big, 1, 1e300, 1e300).size(), 32u);
    EXPECT_EQ(xfDiv(big, 1, 16, nan).size(), 2u);
    EXPECT_EQ(xfDiv(big, 1, 16, 0).size(), 2u);
}

} // namespace
