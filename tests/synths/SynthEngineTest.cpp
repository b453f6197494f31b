/*
 * Exercises the shared parameter machinery of SynthEngine through FakeEngine, which records each
 * apply call and each process block size and writes a constant 0.5 on both channels. The free
 * functions snap and choiceIndex are checked first. The rest follows the path a value takes: set
 * or setIndex stores a snapped value and raises that row's dirty flag and anyDirty. The next
 * render then passes each dirty row once to apply, except the trim row, which only changes
 * trimGain. Reset, applyAll, take, a concurrent writer and allocation during render come last.
 */
#include "synths/SynthEngine.h"

#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

using namespace tv8::synths;

namespace {

// Records what reaches the wrapped engine; renders a constant so the trim shows.
class FakeEngine : public SynthEngine {
public:
    // init gets the rows here, so every FakeEngine already has trim appended and its defaults
    // snapped before a test reads them.
    explicit FakeEngine(std::vector<ParamDesc> rows) { init(std::move(rows)); }
    const char* id() const override { return "fake"; }
    const char* name() const override { return "FAKE"; }
    // prepare pushes every row through applyAll; none of these tests calls it, which is why
    // applied starts empty.
    void prepare(double, int) override { applyAll(); }
    void noteOn(int, int) override {}
    void noteOff(int) override {}
    void pitchBend(int) override {}
    void allNotesOff() override {}
    void setTempo(double) override {}
    // Calls are kept in arrival order, so a test can check that each dirty row reaches apply once
    // and in index order.
    void apply(int index, double v) override { applied.emplace_back(index, v); }
    void process(float* l, float* r, int frames) override
    {
        // Block sizes are kept so the zero-frame render can be checked.
        processCalls.push_back(frames);
        for (int i = 0; i < frames; ++i)
            l[i] = r[i] = 0.5f;
    }
    std::vector<std::pair<int, double>> applied;
    std::vector<int> processCalls;
};

// id and label share the given text, and kind and both choice lists stay at their defaults, so the
// row behaves as continuous with no choices.
ParamDesc cont(const char* id, double def)
{
    ParamDesc d;
    d.id = id;
    d.group = "G";
    d.label = id;
    d.defaultValue = def;
    d.engineParam = 7;
    return d;
}

std::vector<ParamDesc> sampleTable()
{
    // Three rows, one of each kind, so init leaves four with trim at index 3. The choice default
    // 0.3 and the toggle default 0.9 are not listed values, so init has to snap them.
    return {cont("cut", 0.25),
            choice("mode", "G", "Mode", 3, 0.3, {"A", "B", "C"}, {0.0, 0.5, 1.0}),
            toggle("on", "G", "On", 4, 0.9, 0.0, 1.0)};
}

} // namespace

TEST(SynthSnap, ChoicesAndClamp)
{
    const ParamDesc three = choice("c", "G", "C", 0, 0, {"a", "b", "c"}, {0.0, 0.5, 1.0});
    const ParamDesc four =
        choice("q", "G", "Q", 0, 0, {"a", "b", "c", "d"}, {0.0, 1.0 / 3, 2.0 / 3, 1.0});
    const ParamDesc c = cont("x", 0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { const ParamDesc* row; double in; double out; };
    // Ties go to the lower value: 0.25 sits midway between 0.0 and 0.5 and gives 0.0, and 0.75
    // gives 0.5. Input is clamped to 0..1 first, so 7.0 gives 1.0. NaN on a choice row gives the
    // first value, while on a continuous row it passes through (checked below).
    const Case cases[] = {
        {&three, 0.4, 0.5},  {&three, 0.25, 0.0},      {&three, 0.75, 0.5}, {&three, 7.0, 1.0},
        {&three, nan, 0.0},  {&four, 0.3, 1.0 / 3},    {&c, 1.7, 1.0},      {&c, -3.0, 0.0},
        {&c, 0.123, 0.123},
    };
    for (const Case& k : cases)
        EXPECT_EQ(snap(*k.row, k.in), k.out) << k.row->id << " " << k.in;
    EXPECT_TRUE(std::isnan(snap(c, nan)));

    // A choice kind with no listed values clamps like a continuous row.
    ParamDesc empty = c;
    empty.kind = ParamKind::Choice;
    EXPECT_EQ(snap(empty, 2.0), 1.0);

    // choiceIndex breaks ties the same way: 0.25 gives index 0, and 0.26, nearer 0.5, gives 1.
    EXPECT_EQ(choiceIndex(three, 0.25), 0);
    EXPECT_EQ(choiceIndex(three, 0.26), 1);
    EXPECT_EQ(choiceIndex(three, 0.9), 2);
    EXPECT_EQ(choiceIndex(c, 0.9), 0); // fewer than two choices
    ParamDesc contWithChoices = three;
    contWithChoices.kind = ParamKind::Continuous;
    EXPECT_EQ(choiceIndex(contWithChoices, 1.0), 2); // kind is not consulted
}

TEST(SynthEngine, InitAppendsTrimAndSnapsDefaults)
{
    FakeEngine e(sampleTable());
    // Init appends exactly one row, trim, after the given ones.
    ASSERT_EQ(e.params.size(), 4u);
    EXPECT_EQ(e.trimIndex, 3);
    const ParamDesc& t = e.params[3];
    EXPECT_EQ(t.id, "trim");
    EXPECT_EQ(t.group, "OUT");
    EXPECT_EQ(t.label, "Trim");
    EXPECT_EQ(t.kind, ParamKind::Continuous);
    EXPECT_EQ(t.engineParam, -900);
    EXPECT_EQ(e.params[1].defaultValue, 0.5); // 0.3 lies nearer 0.5
    // The toggle's 0.9 snaps to its On value and the row gets Off/On labels.
    EXPECT_EQ(e.params[2].defaultValue, 1.0);
    EXPECT_EQ(e.params[2].choiceLabels, (std::vector<std::string>{"Off", "On"}));
    EXPECT_EQ(e.get("mode"), 0.5);
    EXPECT_EQ(e.get("trim"), 0.5);
    EXPECT_EQ(e.trimGain, 1.0f);
    // Init stores the defaults without raising any flag, so a first render applies nothing.
    EXPECT_FALSE(e.anyDirty.load());
    EXPECT_TRUE(e.applied.empty());

    EXPECT_EQ(e.indexOf("mode"), 1);
    // Lookup is by exact, case-sensitive id, and get on an unknown id reads 0.0 instead of
    // failing.
    EXPECT_EQ(e.indexOf(""), -1);
    EXPECT_EQ(e.indexOf("Mode"), -1);
    EXPECT_EQ(e.get("nope"), 0.0);
}

TEST(SynthEngine, SettersSnapAndIgnoreBadInput)
{
    FakeEngine e(sampleTable());
    // Stores clamp to 0..1 and snap choice rows; 0.8 on mode goes to 1.0, the nearest listed
    // value.
    e.set("cut", 1.7);
    EXPECT_EQ(e.get("cut"), 1.0);
    e.setIndex(0, -3);
    EXPECT_EQ(e.get("cut"), 0.0);
    e.set("mode", 0.8);
    EXPECT_EQ(e.get("mode"), 1.0);

    FakeEngine f(sampleTable());
    // Non-finite values, unknown ids and indexes outside 0..3 are all dropped. The stored value
    // stays at its default and no flag is raised.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
        f.set("cut", bad);
        f.setIndex(0, bad);
    }
    f.set("unknown", 0.2);
    f.setIndex(-1, 0.2);
    f.setIndex(4, 0.2);
    EXPECT_EQ(f.get("cut"), 0.25);
    EXPECT_FALSE(f.anyDirty.load());
    for (size_t i = 0; i < f.params.size(); ++i)
        EXPECT_FALSE(f.dirty[i].load());
}

TEST(SynthEngine, RenderAppliesEachChangeOnce)
{
    FakeEngine e(sampleTable());
    float l[4], r[4];
    // Nothing is dirty after init, so this render must apply nothing.
    e.render(l, r, 4);
    EXPECT_TRUE(e.applied.empty());

    e.set("cut", 0.4);
    e.set("cut", 0.6); // later store wins, applied once
    e.set("on", 0.0);
    // apply gets the value stored at render time. cut comes before on because rows are applied in
    // index order.
    e.render(l, r, 4);
    const std::vector<std::pair<int, double>> want = {{0, 0.6}, {2, 0.0}};
    EXPECT_EQ(e.applied, want);
    e.render(l, r, 4);
    EXPECT_EQ(e.applied, want);

    e.set("cut", 0.6); // same value again still reaches the engine once
    // Storing an unchanged value still raises the flag, so 0.6 reaches apply a second time.
    e.render(l, r, 4);
    EXPECT_EQ(e.applied.size(), 3u);
    EXPECT_EQ(e.applied.back(), std::make_pair(0, 0.6));
}

TEST(SynthEngine, TrimLaw)
{
    struct Case { double v; float gain; };
    // The five points fit 48 dB across the range with unity at 0.5. For example, 0.25 is -12 dB,
    // 10^(-12/20) = 0.2511886, and 0.0 is -24 dB, 0.0630957.
    const Case cases[] = {{0.0, 0.0630957f}, {0.25, 0.2511886f}, {0.5, 1.0f},
                          {0.75, 3.981072f}, {1.0, 15.84893f}};
    for (const Case& k : cases)
        EXPECT_NEAR(SynthEngine::trimGainFor(k.v), k.gain, k.gain * 1e-6) << k.v;
    // Unity must be exact, so a centred trim leaves samples unchanged bit for bit.
    EXPECT_EQ(SynthEngine::trimGainFor(0.5), 1.0f);

    FakeEngine e(sampleTable());
    float l[3], r[3];
    e.set("trim", 0.0);
    e.render(l, r, 3);
    // render multiplies what process wrote, 0.5, by trimGain on both channels and every frame.
    EXPECT_EQ(l[2], 0.5f * e.trimGain);
    EXPECT_EQ(r[0], 0.5f * e.trimGain);
    EXPECT_NEAR(e.trimGain, 0.0630957f, 1e-7);
    EXPECT_TRUE(e.applied.empty()); // trim never reaches apply

    e.set("trim", 0.5);
    e.render(l, r, 3);
    EXPECT_EQ(l[0], 0.5f);

    // Zero frames: process sees 0 and the buffers are not touched.
    e.set("trim", 1.0);
    float sentinel[1] = {9.0f};
    e.render(sentinel, sentinel, 0);
    EXPECT_EQ(e.processCalls.back(), 0);
    EXPECT_EQ(sentinel[0], 9.0f);
}

TEST(SynthEngine, ResetAndApplyAllPushEveryRow)
{
    FakeEngine e(sampleTable());
    e.set("cut", 0.9);
    e.set("trim", 1.0);
    float l[1], r[1];
    e.render(l, r, 1);
    e.applied.clear();

    // resetToDefaults writes every default and raises anyDirty; the values read back at once,
    // before any render.
    e.resetToDefaults();
    EXPECT_TRUE(e.anyDirty.load());
    EXPECT_EQ(e.get("cut"), 0.25);
    e.render(l, r, 1);
    // The next render pushes every row except trim, in index order, with snapped defaults. Trim
    // only brings trimGain back to unity.
    const std::vector<std::pair<int, double>> want = {{0, 0.25}, {1, 0.5}, {2, 1.0}};
    EXPECT_EQ(e.applied, want);
    EXPECT_EQ(e.trimGain, 1.0f);

    // applyAll clears the row flags but leaves anyDirty; the next render finds nothing.
    e.applied.clear();
    e.set("cut", 0.1);
    e.applyAll();
    EXPECT_EQ(e.applied.size(), 3u);
    EXPECT_TRUE(e.anyDirty.load());
    e.render(l, r, 1);
    EXPECT_EQ(e.applied.size(), 3u);
    EXPECT_FALSE(e.anyDirty.load());

    // take forwards a value straight to apply, or to trimGain for the trim row, without changing
    // the stored value or any flag.
    e.take(0, 0.77);
    e.take(e.trimIndex, 0.0);
    EXPECT_EQ(e.applied.back(), std::make_pair(0, 0.77));
    EXPECT_NEAR(e.trimGain, 0.0630957f, 1e-7);
    EXPECT_EQ(e.get("cut"), 0.1); // take does not store
}

TEST(SynthEngine, EmptyTableResetRaisesAnyDirty)
{
    // Even an empty row list gets the trim row.
    FakeEngine e({});
    ASSERT_EQ(e.params.size(), 1u); // only trim
    SynthEngine* base = &e;
    // With no rows, reset has no row flag to raise. It must still raise anyDirty, and render must
    // clear it.
    base->params.clear(); // a table with no rows at all
    base->resetToDefaults();
    EXPECT_TRUE(base->anyDirty.load());
    float l[1], r[1];
    base->render(l, r, 1);
    EXPECT_FALSE(base->anyDirty.load());
}

// A writer thread keeps storing while the audio side renders; the last stored
// value must reach the engine by the render after the writer stops.
TEST(SynthEngine, ConcurrentSetsAreNotLost)
{
    FakeEngine e(sampleTable());
    std::atomic<bool> done{false};
    // Values rise in 20000 steps to exactly 1.0, so the final store is known.
    std::thread writer([&] {
        for (int i = 1; i <= 20000; ++i)
            e.setIndex(0, i / 20000.0);
        done = true;
    });
    float l[1], r[1];
    // Each render here may see any value the writer has reached.
    while (!done)
        e.render(l, r, 1);
    writer.join();
    // One render after join must pick up whatever was stored after the audio side's last look.
    e.render(l, r, 1);
    ASSERT_FALSE(e.applied.empty());
    EXPECT_EQ(e.applied.back(), std::make_pair(0, 1.0));
}

TEST(SynthEngine, RenderDoesNotAllocate)
{
    FakeEngine e(sampleTable());
    // Reserving keeps the fake's own recording vectors from allocating inside the counted render.
    e.applied.reserve(16);
    e.processCalls.reserve(16);
    float l[8], r[8];
    e.set("cut", 0.3);
    e.set("trim", 0.2);
    tv8test::startCountingAllocations();
    e.render(l, r, 8);
    const std::size_t n = tv8test::stopCountingAllocations();
    EXPECT_EQ(n, 0u);
    // Only cut reaches apply; the trim change goes into trimGain instead.
    EXPECT_EQ(e.applied.size(), 1u);

    // The counter itself works.
    tv8test::startCountingAllocations();
    std::vector<int>* volatile p = new std::vector<int>(3); // volatile: keep the pair
    delete p;
    // new vector<int>(3) allocates both the vector object and its three-element buffer, hence at
    // least two.
    EXPECT_GE(tv8test::stopCountingAllocations(), 2u);
}
