/*
 * Tests the live driver chaosLive and its one-group step chLiveStepWith. Most step tests hand
 * chLiveStepWith a logging table, whose recipes record each call's id and amount and return
 * whatever a test lambda builds. That lets each test pin down which ids are tried, in what order,
 * how often and at what amounts, and when a step counts as failed, blocked or kept. The driver
 * tests cover failure and success sentences, register folding, the KEEP options, identity scores
 * and fitting to a context key. Two sweeps seeded with a fixed mt19937 check repeatability, group
 * invariants and non-finite inputs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "chaos/ChRand.h"
#include "chaos/ChaosTestUtil.h"
#include "chaos/Identity.h"
#include "chaos/Live.h"
#include "chaos/Recipe.h"

using namespace tv8::chaos;
using tv8test::lineAnalysis;
using tv8test::lineNotes;

namespace {

using Ds = std::vector<double>;
// Pitch classes of C major, used both as a key and as a vocabulary.
const Ds kCMajor = {0, 2, 4, 5, 7, 9, 11};

// Switches on only the middle of the three groups, which is melody; other fields keep their
// Options defaults.
Options melodyOnly(const std::string& algo, double amount = 0.5)
{
    Options o;
    o.groups = {false, true, false};
    o.algo["melody"] = algo;
    o.amount = amount;
    return o;
}

// A table whose recipes log their calls and give what `make` returns.
struct LoggingTable {
    // Ids in call order, one entry per recipe call, including repeated attempts.
    std::vector<std::string> calls;
    // The amount each call received, in parallel with calls.
    std::vector<double> amounts;
    // Each entry captures this, so the object must stay where it was built while its table is
    // used; a copy would still log into the original.
    RecipeTable table;

    // One entry per id, in the given order; each entry ignores the rng, vocab, corpus and keep
    // arguments and hands the analysis and its own id to make.
    LoggingTable(const std::vector<std::string>& ids,
                 std::function<std::optional<Recipe>(const Analysis&, const std::string&)> make)
    {
        for (const auto& id : ids)
            table.emplace_back(id, [this, id, make](const Analysis& a, Rng&, double amount, const std::vector<double>&,
                                                    const Corpus&, const Keep&) {
                calls.push_back(id);
                amounts.push_back(amount);
                return make(a, id);
            });
    }
};

// The seven melody ids; the auto test below expects widen and mirror never to be tried.
const std::vector<std::string> kMelodyIds = {"respace", "colour", "scale", "markov", "neighbour", "widen", "mirror"};

TEST(ChaosLive, NothingToDoAndTooFewNotes)
{
    // Two pitches at the default onsets make only two events, one short of the minimum.
    const auto two = lineNotes({60, 64});
    // Default options with amount 1 still report the input as unchanged.
    Options off;
    off.amount = 1;
    EXPECT_TRUE(chaosLive(two, 16, off).same);
    // Amount 0 with a group on is also reported as unchanged, and not as a failure.
    auto zero = melodyOnly("respace", 0);
    const Result r0 = chaosLive(two, 16, zero);
    EXPECT_TRUE(r0.same);
    EXPECT_FALSE(r0.failed);

    // A chord is one event: five notes, two events.
    auto chordy = lineNotes({60, 64, 67, 72, 62}, {0, 0, 0, 0, 4});
    // The four notes at onset 0 count as one event, so the line has two events and the run fails
    // with no notes.
    const Result r = chaosLive(chordy, 16, melodyOnly("respace"));
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.error, "Too few notes here for TWIST IT (it needs at least 3).");
    EXPECT_FALSE(r.hasNotes);
}

TEST(ChLiveStep, AutoOrderDependsOnlyOnSeedAndGroup)
{
    auto nothing = [](const Analysis&, const std::string&) { return std::optional<Recipe>(); };
    LoggingTable t1(kMelodyIds, nothing), t2(kMelodyIds, nothing), t3(kMelodyIds, nothing);
    // All three runs get recipes that never produce, so every candidate uses all its attempts and
    // the logs show the full trial order.
    chLiveStepWith(t1.table, lineAnalysis({60, 62, 64}), "melody", "auto", 0.5, {}, 7, {});
    // A different line, a higher amount and an empty id with the same seed 7 must give the same
    // order as the first run.
    chLiveStepWith(t2.table, lineAnalysis({50, 70, 52, 51, 49}), "melody", "", 0.9, {}, 7, {});
    // Seed 8 must give another order.
    chLiveStepWith(t3.table, lineAnalysis({60, 62, 64}), "melody", "no such id", 0.5, {}, 8, {});
    // Five of the seven melody ids are candidates, and each fails three times: 5 x 3 = 15 calls.
    ASSERT_EQ(t1.calls.size(), 15u); // five candidates, three attempts each
    EXPECT_EQ(t1.calls, t2.calls);
    EXPECT_NE(t1.calls, t3.calls);
    for (const auto& id : t1.calls)
        EXPECT_TRUE(id != "widen" && id != "mirror") << id;

    // Seven motif ids; auto must skip reverse.
    std::vector<std::string> motifIds = {"sequence", "invert", "retro", "fragment", "shift", "stretch", "reverse"};
    LoggingTable m(motifIds, nothing);
    chLiveStepWith(m.table, lineAnalysis({60, 62, 64}), "motif", "auto", 0.5, {}, 7, {});
    // Six candidates with three attempts each: 18 calls.
    EXPECT_EQ(m.calls.size(), 18u);
    EXPECT_EQ(std::count(m.calls.begin(), m.calls.end(), "reverse"), 0);
}

TEST(ChLiveStep, AnExplicitIdRunsWhereAutoWouldNot)
{
    auto nothing = [](const Analysis&, const std::string&) { return std::optional<Recipe>(); };
    LoggingTable t(kMelodyIds, nothing);
    // Mirror is tried because it is named, even though auto never picks it.
    const LiveStep s = chLiveStepWith(t.table, lineAnalysis({60, 62, 64}), "melody", "mirror", 0.5, {}, 7, {});
    EXPECT_EQ(t.calls, (std::vector<std::string>{"mirror", "mirror", "mirror"}));
    // All attempts returned nothing, so the step failed without being blocked, and the id is still
    // reported.
    EXPECT_TRUE(s.failed);
    EXPECT_EQ(s.id, "mirror");
    EXPECT_FALSE(s.blocked);
}

TEST(ChLiveStep, AnUnchangedResultIsRetriedAtLowerAmountsThenDropped)
{
    // Returns the analysis events untouched, so every attempt produces but changes nothing.
    auto same = [](const Analysis& a, const std::string&) { return std::optional<Recipe>(Recipe{a.ev, "same"}); };
    LoggingTable t(kMelodyIds, same);
    const LiveStep s = chLiveStepWith(t.table, lineAnalysis({60, 62, 64}), "melody", "respace", 0.5, {}, 7, {});
    // Attempts run at the amount and then at x0.66 and x0.33: 0.5, 0.33 and 0.165.
    EXPECT_EQ(t.amounts, (Ds{0.5, 0.5 * 0.66, 0.5 * 0.33}));
    EXPECT_TRUE(s.failed);
    EXPECT_FALSE(s.blocked);
    EXPECT_EQ(s.id, "respace");
}

TEST(ChLiveStep, ResultsPastTheWindowAreBlocked)
{
    // The rhythm recipe pushes the last onset past len - 0.25 at every amount.
    auto late = [](const Analysis& a, const std::string&) {
        Recipe r{a.ev, "late"};
        // With len 16 the last onset becomes 15.8, past the limit of 15.75.
        r.events->back().s = a.len - 0.2;
        return std::optional<Recipe>(r);
    };
    std::vector<std::string> ids = {"swap", "rotate", "retro", "displace", "even", "push"};
    LoggingTable t(ids, late);
    const auto a = lineAnalysis({60, 62, 64});
    LiveStep s = chLiveStepWith(t.table, a, "rhythm", "auto", 0.5, {}, 7, {});
    // Every attempt produced a result outside the window, so the step is blocked rather than just
    // failed.
    EXPECT_TRUE(s.failed && s.blocked && !s.kept);
    EXPECT_EQ(s.id, t.calls.front()); // the first that produced is the reason
    Keep ends;
    ends.ends = true;
    LoggingTable t2(ids, late);
    s = chLiveStepWith(t2.table, a, "rhythm", "auto", 0.5, ends, 7, {});
    // With the last onset restored the result equals the input, so it counts as no change and not
    // as blocked.
    EXPECT_TRUE(s.failed && !s.blocked); // KEEP ENDS puts the last onset back: no change at all
    Keep pitch;
    pitch.pitch = true;
    LoggingTable t3(ids, late);
    s = chLiveStepWith(t3.table, a, "rhythm", "auto", 0.5, pitch, 7, {});
    // KEEP PITCH does not undo the late onset, so the step stays blocked and also reports kept,
    // which the failure sentence turns into the KEEP wording.
    EXPECT_TRUE(s.failed && s.blocked && s.kept);
}

TEST(ChLiveStep, TheGroupDecidesWhatARecipeMayChange)
{
    // A recipe that moves every onset and pitch: rhythm keeps the pitches, melody the timing.
    auto both = [](const Analysis& a, const std::string&) {
        Recipe r{a.ev, "both"};
        for (Ev& e : *r.events) {
            e.s += 1;
            e.p += 2;
        }
        return std::optional<Recipe>(r);
    };
    // Onsets 0, 4, 8: event 1 starts at 4 with pitch 62.
    const auto a = lineAnalysis({60, 62, 64}, {0, 4, 8});
    LoggingTable t({"swap"}, both);
    const LiveStep rs = chLiveStepWith(t.table, a, "rhythm", "swap", 0.5, {}, 7, {});
    ASSERT_FALSE(rs.failed);
    // Rhythm takes the moved onset 4 + 1 = 5 and restores the pitch 62.
    EXPECT_EQ(rs.events[1].s, 5);
    EXPECT_EQ(rs.events[1].p, 62);
    LoggingTable m({"respace"}, both);
    const LiveStep ms = chLiveStepWith(m.table, a, "melody", "respace", 0.5, {}, 7, {});
    ASSERT_FALSE(ms.failed);
    // Melody restores onset 4 and takes the moved pitch 62 + 2 = 64.
    EXPECT_EQ(ms.events[1].s, 4);
    EXPECT_EQ(ms.events[1].p, 64);
}

TEST(ChVocab, AddsTheKeyFromAmountPoint34UnlessKeepPitch)
{
    // The line's pitch classes in order of appearance are 0, 4, 1.
    Analysis a = lineAnalysis({60, 64, 61});
    a.key.pcs = kCMajor;
    Keep pitch;
    pitch.pitch = true;
    EXPECT_EQ(chVocab(a, 0.33, {}), (Ds{0, 4, 1}));
    // From 0.34 the key's classes not yet present (2, 5, 7, 9, 11) follow the line's own, in key
    // order.
    EXPECT_EQ(chVocab(a, 0.34, {}), (Ds{0, 4, 1, 2, 5, 7, 9, 11}));
    EXPECT_EQ(chVocab(a, 0.34, pitch), (Ds{0, 4, 1}));
}

TEST(ChaosLive, FailureSentences)
{
    // Builds a bare step with only the fields that choose the sentence set.
    auto step = [](bool blocked, bool kept, const char* id) {
        LiveStep s;
        s.blocked = blocked;
        s.kept = kept;
        s.id = id;
        return s;
    };
    struct Case {
        const char* group;
        LiveStep step;
        const char* sentence;
    };
    // Blocked with kept gives the KEEP sentence, and blocked alone gives "no room". Otherwise a
    // non-empty id is named by its display name, such as retro as Backwards and push as
    // Anticipate, and an empty id gives the plain sentence.
    const Case cases[] = {
        {"rhythm", step(true, true, "swap"), "RHYTHM: KEEP holds it back."},
        {"melody", step(true, false, ""), "MELODY: no room for it here."},
        {"melody", step(false, false, "respace"), "MELODY: Respace has nothing to do here."},
        {"motif", step(false, false, "retro"), "MOTIF: Backwards has nothing to do here."},
        {"rhythm", step(false, false, "push"), "RHYTHM: Anticipate has nothing to do here."},
        {"motif", step(false, false, ""), "MOTIF: nothing to do here."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chFailureSentence(c.group, c.step), c.sentence);

    // The same sentences out of whole runs.
    Options widenHigh = melodyOnly("widen", 1);
    // The same run under KEEP ENDS must give the KEEP sentence instead.
    Options widenHighKept = widenHigh;
    widenHighKept.keep.ends = true;
    struct Run {
        const char* name;
        Ds pitches;
        Options options;
        std::string desc;
    };
    // Three equal pitches leave respace nothing to re-space.
    const Run runs[] = {
        {"a recipe that does not apply", {60, 60, 60}, melodyOnly("respace"), "MELODY: Respace has nothing to do here."},
        {"above the playable range", {100, 108, 100, 108}, widenHigh, "MELODY: no room for it here."},
        {"above the playable range under KEEP", {100, 108, 100, 108}, widenHighKept, "MELODY: KEEP holds it back."},
    };
    for (const auto& c : runs) {
        const Result r = chaosLive(lineNotes(c.pitches), 16, c.options);
        // A failed group leaves the notes as they were.
        EXPECT_TRUE(r.same) << c.name;
        EXPECT_EQ(r.desc, c.desc) << c.name;
    }
}

TEST(ChaosLive, SentencesJoinAndTheRegisterFolds)
{
    // Rhythm succeeds, melody finds nothing: both sentences, one space apart, and the
    // rhythm change stays.
    Options rm = melodyOnly("respace", 1);
    // Rhythm is switched on next to melody, with retro chosen.
    rm.groups[0] = true;
    rm.algo["rhythm"] = "retro";
    // The gaps between onsets are 2, 1, 5 and 8 to the end; reversed they give onsets 0, 8, 13,
    // 14, hence notes[1].s == 8.
    const Result joined = chaosLive(lineNotes({60, 60, 60, 60}, {0, 2, 3, 8}), 16, rm);
    ASSERT_TRUE(joined.hasNotes);
    EXPECT_EQ(joined.desc, "Same notes; the rhythm played backwards. MELODY: Respace has nothing to do here.");
    // Both groups are listed in group order, including melody, which found nothing.
    EXPECT_EQ(joined.used, (std::vector<std::pair<std::string, std::string>>{{"rhythm", "retro"}, {"melody", "respace"}}));
    EXPECT_EQ(joined.notes[1].s, 8);

    Options o = melodyOnly("widen", 1);
    // The BASS role sets the register the widened line is folded into.
    o.role = "BASS";
    const auto notes = lineNotes({60, 72, 60, 72});
    const Result r = chaosLive(notes, 16, o);
    ASSERT_TRUE(r.hasNotes);
    EXPECT_EQ(r.used, (std::vector<std::pair<std::string, std::string>>{{"melody", "widen"}}));
    // Widened x1.5 gives 60 77 59 77 (snapped to the key); the BASS register, widened to
    // the source, is 24..72.
    EXPECT_EQ(r.desc, "Rhythm kept; your intervals widened \xC3\x97" "1.5. 2 notes folded into the BASS register.");
    // Both 77s lie above 72 and drop an octave to 65, which is why the sentence counts 2 folded
    // notes.
    EXPECT_EQ(r.notes[1].p, 65);

    // KEEP CONTOUR skips the fold.
    Options kc = o;
    // With KEEP CONTOUR the 77 stays above the register.
    kc.keep.contour = true;
    const Result rc = chaosLive(notes, 16, kc);
    EXPECT_EQ(rc.desc.find("folded"), std::string::npos) << rc.desc;
    EXPECT_EQ(rc.notes[1].p, 77);

    // Mirrored, the line drops an octave on average and moves back up, unless KEEP RANGE or
    // KEEP ENDS is set.
    const auto hill = lineNotes({60, 72, 72, 72, 72, 60});
    struct Case {
        const char* name;
        bool range, ends;
        Ds pitches;
        const char* desc;
    };
    const Case cases[] = {
        {"no KEEP", false, false, {72, 60, 60, 60, 60, 72},
         "Rhythm kept; your intervals mirrored (every interval upside down). The line moved back up into its register."},
        {"KEEP RANGE", true, false, {60, 60, 60, 60, 60, 60},
         "Rhythm kept; your intervals mirrored (every interval upside down)."},
        {"KEEP ENDS", false, true, {60, 48, 48, 48, 48, 60},
         "Rhythm kept; your intervals mirrored (every interval upside down)."},
    };
    for (const auto& c : cases) {
        // Each case starts from fresh options and sets only the two KEEP flags it tests.
        Options m = melodyOnly("mirror", 1);
        m.keep.range = c.range;
        m.keep.ends = c.ends;
        const Result res = chaosLive(hill, 16, m);
        Ds got;
        for (const auto& n : res.notes)
            got.push_back(n.p);
        EXPECT_EQ(got, c.pitches) << c.name;
        EXPECT_EQ(res.desc, c.desc) << c.name;
    }
}

TEST(ChaosLive, TheIdentityGroupNameAndHarmonising)
{
    const auto notes = lineNotes({60, 62, 64, 65, 67, 65, 64, 62}, {0, 2, 4, 6, 8, 10, 12, 14});
    Options one = melodyOnly("scale", 0.8);
    const Result r1 = chaosLive(notes, 16, one);
    ASSERT_TRUE(r1.hasNotes);
    // Both identity checks compare analyses of the input and of the result over length 16.
    const auto a0 = chAnalyze(notes, 16), af = chAnalyze(r1.notes, 16);
    // With one group on, the identity is scored for that group's name.
    EXPECT_DOUBLE_EQ(r1.identity, chIdentity(a0, af, "melody"));
    Options two = one;
    two.groups[0] = true;
    const Result r2 = chaosLive(notes, 16, two);
    // With two groups on, the identity is scored for the empty group name.
    EXPECT_DOUBLE_EQ(r2.identity, chIdentity(a0, chAnalyze(r2.notes, 16), ""));

    // With a context whose key lacks the line's C-sharp, the moved C-sharps are fitted.
    Options ctx = melodyOnly("scale", 0.8);
    Context c;
    // C major has no pitch class 1, while the line below repeats 61.
    c.keyPcs = {0, 2, 4, 5, 7, 9, 11};
    c.role = "LEAD";
    ctx.context = c;
    ctx.role = "LEAD";
    const Result rh = chaosLive(lineNotes({61, 66, 61, 68, 61}, {0, 2, 4, 6, 8}), 16, ctx);
    ASSERT_TRUE(rh.hasNotes);
    for (const ChNote& n : rh.notes)
        EXPECT_TRUE(n.p == 61 || std::count(c.keyPcs.begin(), c.keyPcs.end(), pitchClass(n.p))) << n.p;
    EXPECT_NE(rh.desc.find(" fitted to the other slots."), std::string::npos) << rh.desc;
}

// Random lists, lengths, options and seeds.
TEST(ChaosLive, PropertiesOverRandomRuns)
{
    // A fixed seed makes every round repeatable.
    std::mt19937 gen(37106);
    const Corpus song = {{2, 2, -4, 5, -1}, {7, -5, -2, 0, 3}};
    for (int round = 0; round < 1500; ++round) {
        // Every fifth round uses length 12 and the rest use 16.
        const double len = round % 5 == 0 ? 12 : 16;
        // Between 3 and 10 notes per round.
        std::vector<ChNote> notes(3 + gen() % 8);
        for (auto& n : notes)
            n = {static_cast<double>(gen() % static_cast<unsigned>(len * 2)) / 2, 0.5 + (gen() % 6) / 2.0,
                 40.0 + gen() % 40, 0.8};
        Options o;
        o.groups = {gen() % 2 == 0, gen() % 2 == 0, gen() % 2 == 0};
        for (const char* g : kGroups) {
            const auto& names = algoNames(g);
            // A pick one past the last name selects auto, so each name and auto are equally
            // likely.
            const std::size_t pick = gen() % (names.size() + 1);
            o.algo[g] = pick == names.size() ? "auto" : names[pick].first;
        }
        o.corpus = song;
        o.amount = std::uniform_real_distribution<double>(0, 1)(gen);
        o.seed = 1 + gen() % 9999;
        o.keep.pitch = gen() % 5 == 0;
        o.keep.contour = gen() % 5 == 0;
        o.keep.range = gen() % 5 == 0;
        o.keep.ends = gen() % 5 == 0;
        o.role = gen() % 2 ? "BASS" : "LEAD";
        const Result r = chaosLive(notes, len, o);
        // The same notes and options must give the same sentence and the same notes.
        const Result again = chaosLive(notes, len, o);
        EXPECT_EQ(r.desc, again.desc);
        ASSERT_EQ(r.notes.size(), again.notes.size());
        for (std::size_t i = 0; i < r.notes.size(); ++i) {
            EXPECT_EQ(r.notes[i].p, again.notes[i].p);
            EXPECT_EQ(r.notes[i].s, again.notes[i].s);
            EXPECT_FALSE(std::isnan(r.notes[i].p) || std::isnan(r.notes[i].s) || std::isnan(r.notes[i].l));
        }
        EXPECT_FALSE(std::isnan(r.identity));
        if (!r.hasNotes)
            continue;
        // Without a context the melody group never moves an onset or a length, and the rhythm
        // group never changes a pitch (the register steps may move whole octaves).
        const auto a0 = chAnalyze(notes, len), af = chAnalyze(r.notes, len);
        // Rhythm alone may move whole octaves, so each pitch difference must be a multiple of 12.
        if (o.groups[0] && !o.groups[1] && !o.groups[2]) {
            ASSERT_EQ(af.n, a0.n);
            for (int i = 0; i < a0.n; ++i) {
                const double d = af.pitch[static_cast<std::size_t>(i)] - a0.pitch[static_cast<std::size_t>(i)];
                EXPECT_EQ(std::fmod(d, 12), 0) << "round " << round;
            }
        }
        if (!o.groups[0] && o.groups[1] && !o.groups[2]) {
            ASSERT_EQ(af.n, a0.n);
            for (int i = 0; i < a0.n; ++i) {
                const auto u = static_cast<std::size_t>(i);
                EXPECT_EQ(af.ev[u].s, a0.ev[u].s) << "round " << round;
                // Melody alone keeps each onset, and each length is clipped to the window with a
                // floor of 0.25.
                EXPECT_EQ(af.ev[u].l, std::max(0.25, std::min(a0.ev[u].l, len - a0.ev[u].s))) << "round " << round;
            }
        }
        // Every result onset lies in 0..len - 0.25 and is more than 0.01 above the one before.
        for (int i = 0; i < af.n; ++i) {
            const auto u = static_cast<std::size_t>(i);
            EXPECT_GE(af.onsets[u], 0);
            EXPECT_LE(af.onsets[u], len - 0.25);
            if (i > 0) {
                EXPECT_GT(af.onsets[u], af.onsets[u - 1] + 0.01);
            }
        }
        // Any analysis scored against itself must give identity 1.
        EXPECT_DOUBLE_EQ(chIdentity(a0, a0, ""), 1);
    }
}

} // namespace

namespace {

// Not-a-number and infinite amounts, onsets, lengths and pitches: no exception and no hang,
// through the driver and through every recipe on short analyses. Run under
// -fsanitize=undefined to check that nothing non-finite reaches an integer conversion.
TEST(ChaosLive, NonFiniteInputSweep)
{
    // A separate fixed seed for the non-finite sweep.
    std::mt19937 gen(37111);
    const double odd[] = {std::nan(""), INFINITY, -INFINITY, -0.0, 1e300, -7};
    // About one value in six is swapped for one of the odd values.
    auto num = [&](double usual) { return gen() % 6 == 0 ? odd[gen() % std::size(odd)] : usual; };
    for (int round = 0; round < 1500; ++round) {
        // 0 to 8 notes, so empty and too-short lines occur too.
        std::vector<ChNote> notes(gen() % 9);
        for (auto& n : notes)
            n = {num(static_cast<double>(gen() % 32) / 2), num(1), num(40.0 + gen() % 40), 0.8};
        Options o;
        o.groups = {gen() % 2 == 0, gen() % 2 == 0, gen() % 2 == 0};
        o.amount = num(std::uniform_real_distribution<double>(0, 1)(gen));
        // The seed itself may be NaN or infinite.
        o.seed = num(1 + gen() % 100);
        o.corpus = {{num(2), num(-1), 3}};
        o.role = "BASS";
        // Half the rounds add a context whose tone and kick may also be non-finite.
        if (gen() % 2) {
            Context c;
            c.tones.push_back({num(0), num(4), num(48), 1, true});
            c.keyPcs = {0, 2, 4, 5, 7, 9, 11};
            c.kicks = {num(0), 4};
            c.role = "BASS";
            o.context = c;
        }
        // The length passed to the driver may be non-finite as well.
        const Result r = chaosLive(notes, num(16), o);
        // This holds trivially when hasNotes is true, so it checks only that a run without
        // hasNotes returns no notes.
        EXPECT_EQ(r.hasNotes, !r.notes.empty() || r.hasNotes);

        // Each recipe is also called directly on an analysis of at most the first two notes.
        const Analysis a = chAnalyze(std::vector<ChNote>(notes.begin(), notes.begin() + static_cast<long>(std::min<std::size_t>(notes.size(), gen() % 3))), num(16));
        for (const RecipeTable* table : {&rhythmRecipes(), &melodyRecipes(), &motifRecipes()}) {
            for (const auto& [id, fn] : *table) {
                // The recipe rng is seeded from the round number, so a failing round can be
                // replayed.
                Rng rng = chRand(static_cast<double>(round));
                // Recipes get what the driver passes: AMOUNT clamped to 0..1 (or NaN) times a factor.
                const double amount = std::isnan(o.amount) ? o.amount : std::clamp(o.amount, 0.0, 1.0) * 0.66;
                const auto out = fn(a, rng, amount, kCMajor, o.corpus, o.keep);
                // Any recipe that returns events must return one per analysed event.
                if (out && out->events) {
                    EXPECT_EQ(out->events->size(), a.ev.size()) << id;
                }
            }
        }
    }
}

} // namespace
