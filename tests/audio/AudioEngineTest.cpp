#include "audio/AudioEngine.h"
#include "audio/BiquadFilterNode.h"
#include "audio/OscillatorNode.h"
#include "support/AllocCounter.h"
#include "audio/FlushToZero.h"
#include "audio/HelperThreads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using tv8::mix::AudioEngine;
using tv8::mix::ChainWorkers;
using tv8::wa::Node;
using tv8test::HelperThreads;

namespace {

bool feeds(Node* from, Node* to)
{
    for (const auto& out : from->outputs)
        for (const tv8::wa::Input* in : out->inputs)
            if (&in->node == to)
                return true;
    return false;
}

std::vector<Node*> feeders(Node* to)
{
    std::vector<Node*> v;
    for (const tv8::wa::Output* o : to->input(0)->outputs)
        v.push_back(&o->node);
    return v;
}

bool isFlushing(std::uint64_t state)
{
    return state == tv8::mix::withFlushToZero(state);
}

// A slot source: a sine of its own pitch that counts its calls and notes the
// thread and float control state it ran under. Its state is shared so the
// test can read it after the engine has taken the function.
struct Probe {
    double phase = 0.0;
    double step = 0.0;
    std::atomic<int> calls{0};
    std::atomic<bool> allFlushing{true};
    std::atomic<int> offMainThread{0};
    std::thread::id mainThread = std::this_thread::get_id();
};

AudioEngine::RenderFunction probeSource(const std::shared_ptr<Probe>& p)
{
    return [p](float* const* ch, int channels) {
        p->calls.fetch_add(1, std::memory_order_relaxed);
        if (!isFlushing(tv8::mix::floatControlState()))
            p->allFlushing = false;
        if (std::this_thread::get_id() != p->mainThread)
            p->offMainThread.fetch_add(1, std::memory_order_relaxed);
        for (int i = 0; i < tv8::wa::kQuantum; ++i) {
            const float v = static_cast<float>(0.3 * std::sin(p->phase));
            p->phase += p->step;
            for (int c = 0; c < channels; ++c)
                ch[c][i] += v;
        }
    };
}

struct Rig {
    explicit Rig(double rate = 48000.0) : engine(std::make_unique<AudioEngine>(rate, 120.0)) {}

    // Four sounding slots and a hit on every drum, spread over the first
    // half second.
    void script()
    {
        std::lock_guard<std::mutex> lock(engine->graph.mutex());
        for (int s = 0; s < AudioEngine::kSlots; ++s) {
            auto p = std::make_shared<Probe>();
            p->step = 2.0 * M_PI * (110.0 * (s + 1)) / engine->graph.sampleRate();
            probes.push_back(p);
            engine->setSlotSource(s, probeSource(p));
        }
        for (int d = 0; d < 11; ++d)
            engine->kit->trigger(d, 0.01 + 0.04 * d, 0.5 + 0.04 * d);
    }

    std::vector<float> render(int quanta, ChainWorkers* workers,
                              const std::function<void(int)>& beforeQuantum = nullptr)
    {
        std::vector<float> out;
        float l[tv8::wa::kQuantum], r[tv8::wa::kQuantum];
        for (int q = 0; q < quanta; ++q) {
            if (beforeQuantum)
                beforeQuantum(q);
            engine->renderQuantum(l, r, workers);
            out.insert(out.end(), l, l + tv8::wa::kQuantum);
            out.insert(out.end(), r, r + tv8::wa::kQuantum);
        }
        return out;
    }

    std::unique_ptr<AudioEngine> engine;
    std::vector<std::shared_ptr<Probe>> probes;
};

float peak(const std::vector<float>& v)
{
    float m = 0.0f;
    for (float x : v)
        m = std::max(m, std::fabs(x));
    return m;
}

} // namespace

TEST(AudioEngine, BuildsTheMixerTopologyWithItsSettings)
{
    AudioEngine e(48000.0, 120.0);
    std::lock_guard<std::mutex> lock(e.graph.mutex());

    EXPECT_EQ(e.bpm, 120.0);
    EXPECT_EQ(e.instrumentMaster->name, "instrumentMaster");
    EXPECT_EQ(e.drumBus->name, "drumBus");
    EXPECT_EQ(e.drumLimiter->name, "drumLimiter");
    EXPECT_EQ(e.sumLim->name, "sumLim");
    EXPECT_EQ(e.sumTrim->name, "sumTrim");
    EXPECT_EQ(e.analyser->name, "analyser");

    EXPECT_TRUE(feeds(e.drumBus, e.drumLimiter));
    EXPECT_TRUE(feeds(e.echo->output, e.drumBus));
    for (int d = 0; d < 11; ++d) {
        EXPECT_TRUE(feeds(e.kit->outs[d], e.drumBus)) << d;
        EXPECT_TRUE(feeds(e.kit->sends[d], e.echo->input)) << d;
    }
    std::vector<Node*> intoMaster{e.drumLimiter};
    for (int s = 0; s < AudioEngine::kSlots; ++s) {
        const tv8::mix::SlotChain& c = e.chains[static_cast<std::size_t>(s)];
        const std::string prefix = "slot" + std::to_string(s + 1);
        EXPECT_EQ(c.out->name, prefix + ".out");
        EXPECT_EQ(c.bus->name, prefix + ".bus");
        EXPECT_EQ(c.source, nullptr);
        EXPECT_EQ(c.next, c.bus);
        EXPECT_FALSE(c.asleep);
        EXPECT_EQ(feeders(c.bus), std::vector<Node*>{c.out});
        intoMaster.push_back(c.bus);
    }
    EXPECT_EQ(feeders(e.instrumentMaster), intoMaster);
    EXPECT_EQ(feeders(e.sumLim), std::vector<Node*>{e.instrumentMaster});
    EXPECT_EQ(feeders(e.sumTrim), std::vector<Node*>{e.sumLim});
    EXPECT_EQ(feeders(e.analyser), std::vector<Node*>{e.sumTrim});
    EXPECT_EQ(feeders(e.graph.destination()), std::vector<Node*>{e.analyser});

    // Every setting is a plain value from the start, no glide toward it.
    struct Setting {
        tv8::wa::Param& param;
        float value;
    };
    const Setting settings[] = {
        {e.drumLimiter->threshold, -3.0f}, {e.drumLimiter->knee, 6.0f},  {e.drumLimiter->ratio, 12.0f},
        {e.drumLimiter->attack, 0.001f},   {e.drumLimiter->release, 0.1f}, {e.sumLim->threshold, -2.0f},
        {e.sumLim->knee, 0.0f},            {e.sumLim->ratio, 20.0f},      {e.sumLim->attack, 0.001f},
        {e.sumLim->release, 0.12f},        {e.sumTrim->gain, 0.8770008f}, {e.instrumentMaster->gain, 1.0f},
        {e.drumBus->gain, 1.0f},           {e.chains[0].out->gain, 1.0f}, {e.chains[3].bus->gain, 1.0f},
    };
    for (const Setting& s : settings) {
        EXPECT_EQ(s.param.timeline.intrinsicValue(), s.value);
        std::lock_guard<std::mutex> timelineLock(s.param.timeline.mutex());
        for (const auto& ev : s.param.timeline.events())
            EXPECT_EQ(ev.type, tv8::AudioParam::EventType::SetValue);
    }
}

TEST(AudioEngine, SilentUntilSomethingPlays)
{
    Rig rig;
    const std::vector<float> out = rig.render(40, nullptr);
    EXPECT_EQ(peak(out), 0.0f);
}

TEST(AudioEngine, ASecondSourceReplacesTheFirst)
{
    Rig rig;
    AudioEngine& e = *rig.engine;
    auto first = std::make_shared<Probe>();
    auto second = std::make_shared<Probe>();
    first->step = second->step = 0.05;
    {
        std::lock_guard<std::mutex> lock(e.graph.mutex());
        e.setSlotSource(2, probeSource(first));
        EXPECT_EQ(e.chains[2].source->name, "slot3.source");
    }
    rig.render(3, nullptr);
    EXPECT_EQ(first->calls.load(), 3);
    {
        std::lock_guard<std::mutex> lock(e.graph.mutex());
        e.setSlotSource(2, probeSource(second));
        EXPECT_EQ(feeders(e.chains[2].out), std::vector<Node*>{e.chains[2].source});
    }
    const std::vector<float> out = rig.render(5, nullptr);
    EXPECT_EQ(first->calls.load(), 3);
    EXPECT_EQ(second->calls.load(), 5);
    EXPECT_GT(peak(out), 0.0f);
    // The old node is freed by the next tick after the quantum that applied the
    // change; the first source's function goes with it.
    EXPECT_EQ(first.use_count(), 2);
    {
        std::lock_guard<std::mutex> lock(e.graph.mutex());
        e.tick(e.now());
    }
    EXPECT_EQ(first.use_count(), 1);
}

TEST(AudioEngine, SleepAndWakeAreIdempotentAndShapeTheJobList)
{
    Rig rig;
    AudioEngine& e = *rig.engine;
    auto jobsNow = [&] {
        Node* jobs[AudioEngine::kMaxChainJobs];
        const int n = e.collectJobs(jobs);
        return std::vector<Node*>(jobs, jobs + n);
    };
    rig.render(1, nullptr);
    const std::vector<Node*> all{e.chains[0].out, e.chains[1].out, e.chains[2].out, e.chains[3].out,
                                 e.drumLimiter};
    EXPECT_EQ(jobsNow(), all);

    {
        std::lock_guard<std::mutex> lock(e.graph.mutex());
        e.setChainAwake(1, true); // already awake
        EXPECT_FALSE(e.chains[1].asleep);
        EXPECT_EQ(feeders(e.chains[1].bus).size(), 1u);
        for (int i = 0; i < 2; ++i) {
            e.setChainAwake(1, false);
            EXPECT_TRUE(e.chains[1].asleep);
            EXPECT_TRUE(e.chains[1].out->output(0)->inputs.empty());
        }
        e.setChainAwake(3, false);
    }
    // The job list follows the rendering state: unchanged until a quantum
    // applies the edit.
    EXPECT_EQ(jobsNow(), all);
    rig.render(1, nullptr);
    EXPECT_EQ(jobsNow(), (std::vector<Node*>{e.chains[0].out, e.chains[2].out, e.drumLimiter}));

    {
        std::lock_guard<std::mutex> lock(e.graph.mutex());
        for (int s = 0; s < AudioEngine::kSlots; ++s)
            e.setChainAwake(s, false);
    }
    rig.render(1, nullptr);
    EXPECT_EQ(jobsNow(), std::vector<Node*>{e.drumLimiter});

    {
        std::lock_guard<std::mutex> lock(e.graph.mutex());
        for (int i = 0; i < 2; ++i)
            e.setChainAwake(1, true);
        EXPECT_FALSE(e.chains[1].asleep);
        EXPECT_EQ(feeders(e.chains[1].bus), std::vector<Node*>{e.chains[1].out});
    }
    rig.render(1, nullptr);
    EXPECT_EQ(jobsNow(), (std::vector<Node*>{e.chains[1].out, e.drumLimiter}));
}

// The same script rendered inline, with idle workers and with one or three
// helpers gives the same samples bit for bit; every awake slot renders once
// per quantum, a sleeping one not at all; every thread that renders flushes
// denormals.
TEST(AudioEngine, HelpersChangeNoSample)
{
    constexpr int kQuanta = 400;
    constexpr int kSleepFrom = 100, kWakeAt = 250;
    auto sleepSlot2 = [](Rig& rig) {
        return [&rig](int q) {
            if (q != kSleepFrom && q != kWakeAt)
                return;
            std::lock_guard<std::mutex> lock(rig.engine->graph.mutex());
            rig.engine->setChainAwake(1, q == kWakeAt);
        };
    };
    Rig reference;
    reference.script();
    const std::vector<float> expected = reference.render(kQuanta, nullptr, sleepSlot2(reference));
    ASSERT_GT(peak(expected), 0.05f);

    for (int helpers : {0, 1, 3}) {
        SCOPED_TRACE(testing::Message() << helpers << " helpers");
        ChainWorkers workers(tv8::mix::ChainWorkers::Sharing::always);
        HelperThreads threads(workers, helpers);
        ASSERT_TRUE(threads.waitUntilIn());
        // On a loaded machine the helpers may not get a core during a whole render;
        // render again until one took part, so the comparison covers shared work.
        int offMain = 0;
        for (int attempt = 0; attempt < 20 && (attempt == 0 || (helpers > 0 && offMain == 0)); ++attempt) {
            Rig rig;
            rig.script();
            const std::vector<float> out = rig.render(kQuanta, &workers, sleepSlot2(rig));
            ASSERT_EQ(out.size(), expected.size());
            ASSERT_EQ(std::memcmp(out.data(), expected.data(), out.size() * sizeof(float)), 0);
            for (std::size_t s = 0; s < rig.probes.size(); ++s) {
                const auto& p = rig.probes[s];
                EXPECT_EQ(p->calls.load(), s == 1 ? kQuanta - (kWakeAt - kSleepFrom) : kQuanta) << "slot " << s + 1;
                EXPECT_TRUE(p->allFlushing.load());
                offMain += p->offMainThread.load();
            }
        }
        if (helpers > 0)
            EXPECT_GT(offMain, 0) << "no slot was rendered by a helper";
        else
            EXPECT_EQ(offMain, 0);
    }
}

// Every drum as analog nodes and an FM voice, all struck together again and
// again: with helpers the drums render apart, in an order of their own, and
// the FM voices still start with the values the one pull would have drawn.
TEST(AudioEngine, DrumsStruckTogetherSoundTheSameRenderedApart)
{
    constexpr int kQuanta = 300;
    auto strike = [](Rig& rig) {
        std::lock_guard<std::mutex> lock(rig.engine->graph.mutex());
        for (int d = 0; d < 11; ++d)
            rig.engine->kit->fm[static_cast<std::size_t>(d)].engine = tv8::mix::kDrumHybrid;
        for (int k = 0; k < 8; ++k)
            for (int d = 0; d < 11; ++d)
                rig.engine->kit->trigger(d, 0.01 + 0.07 * k + 0.0003 * (d % 3), 0.6 + 0.03 * d);
    };
    Rig reference;
    strike(reference);
    const std::vector<float> expected = reference.render(kQuanta, nullptr);
    ASSERT_GT(peak(expected), 0.05f);

    for (int helpers : {0, 1, 3}) {
        SCOPED_TRACE(testing::Message() << helpers << " helpers");
        ChainWorkers workers(tv8::mix::ChainWorkers::Sharing::always);
        HelperThreads threads(workers, helpers);
        ASSERT_TRUE(threads.waitUntilIn());
        Rig rig;
        strike(rig);
        const std::vector<float> out = rig.render(kQuanta, &workers);
        ASSERT_EQ(out.size(), expected.size());
        EXPECT_EQ(std::memcmp(out.data(), expected.data(), out.size() * sizeof(float)), 0);
        EXPECT_EQ(workers.sharedQuanta() > 0, helpers > 0);
    }
}

TEST(AudioEngine, FlushToZeroOnlyForTheQuantum)
{
    const std::uint64_t before = tv8::mix::floatControlState();
    ASSERT_FALSE(isFlushing(before));
    {
        Rig rig;
        rig.script();
        rig.render(2, nullptr);
        EXPECT_TRUE(rig.probes[0]->allFlushing.load());
        EXPECT_EQ(tv8::mix::floatControlState(), before);
    }
    {
        // Also when rendering ends in an exception.
        AudioEngine e(48000.0, 120.0);
        {
            std::lock_guard<std::mutex> lock(e.graph.mutex());
            e.setSlotSource(0, [](float* const*, int) { throw std::runtime_error("render failed"); });
        }
        float l[tv8::wa::kQuantum], r[tv8::wa::kQuantum];
        EXPECT_THROW(e.renderQuantum(l, r, nullptr), std::runtime_error);
        EXPECT_EQ(tv8::mix::floatControlState(), before);
    }
}

TEST(AudioEngine, SteadyRenderingAllocatesNothing)
{
    for (int helpers : {0, 3}) {
        SCOPED_TRACE(testing::Message() << helpers << " helpers");
        ChainWorkers workers(tv8::mix::ChainWorkers::Sharing::always);
        HelperThreads threads(workers, helpers);
        ASSERT_TRUE(threads.waitUntilIn());
        Rig rig;
        rig.script();
        float l[tv8::wa::kQuantum], r[tv8::wa::kQuantum];
        // The first quanta apply the edits, which may allocate.
        for (int q = 0; q < 8; ++q)
            rig.engine->renderQuantum(l, r, &workers);
        tv8test::startCountingAllocations();
        for (int q = 0; q < 400; ++q)
            rig.engine->renderQuantum(l, r, &workers);
        EXPECT_EQ(tv8test::stopCountingAllocations(), 0u);
    }
}

// While the editing side holds the graph mutex the audio side keeps
// rendering the previous state; the edit lands with the next quantum that
// gets the mutex.
TEST(AudioEngine, AHeldMutexDelaysEditsWithoutBlocking)
{
    Rig rig;
    rig.script();
    AudioEngine& e = *rig.engine;
    rig.render(2, nullptr);
    auto jobCount = [&] {
        Node* jobs[AudioEngine::kMaxChainJobs];
        return e.collectJobs(jobs);
    };
    std::unique_lock<std::mutex> lock(e.graph.mutex());
    e.setChainAwake(0, false);
    std::thread audio([&] { rig.render(3, nullptr); });
    audio.join();
    EXPECT_EQ(jobCount(), 5);
    EXPECT_EQ(e.graph.clock().currentFrame(), 5u * tv8::wa::kQuantum);
    EXPECT_EQ(rig.probes[0]->calls.load(), 5);
    lock.unlock();
    rig.render(1, nullptr);
    EXPECT_EQ(jobCount(), 4);
    EXPECT_EQ(rig.probes[0]->calls.load(), 5);
}

// At rest the drums, the gains, both limiters, the analyser and the echo's
// delay, filters and shaper pass silence and quiet zeros on without
// computing (the low-pass's tone glide, a target approach that has arrived,
// keeps its coefficients), and the wow that the quiet delay's time reads
// moves on without computing. What still computes: the slot sources. Before
// quiet zeros every node of the mixer computed each quantum, 74 of them here.
TEST(AudioEngine, AtRestOnlyTheSlotSourcesCompute)
{
    Rig rig;
    AudioEngine& e = *rig.engine;
    {
        std::lock_guard<std::mutex> lock(e.graph.mutex());
        for (int s = 0; s < AudioEngine::kSlots; ++s)
            e.setSlotSource(s, [](float* const*, int) {});
    }
    std::vector<const Node*> expected;
    for (const auto& chain : e.chains)
        expected.push_back(chain.source);
    std::sort(expected.begin(), expected.end());
    auto computed = [&e] {
        std::vector<const Node*> v = e.graph.computedIn(e.graph.clock().currentFrame() - tv8::wa::kQuantum);
        std::sort(v.begin(), v.end());
        return v;
    };

    EXPECT_EQ(peak(rig.render(400, nullptr)), 0.0f);
    EXPECT_EQ(computed(), expected);

    // Every drum as analog, FM and chip voice, with the echo: once all has
    // rung out the mixer is back at rest, with or without helpers.
    for (int helpers : {0, 3}) {
        SCOPED_TRACE(testing::Message() << helpers << " helpers");
        ChainWorkers workers(tv8::mix::ChainWorkers::Sharing::always);
        HelperThreads threads(workers, helpers);
        ASSERT_TRUE(threads.waitUntilIn());
        {
            std::lock_guard<std::mutex> lock(e.graph.mutex());
            const double t = e.now() + 0.01;
            for (int d = 0; d < 11; ++d) {
                e.kit->fm[static_cast<std::size_t>(d)].engine = tv8::mix::kDrumHybrid;
                e.kit->trigger(d, t + 0.01 * d, 0.8);
            }
            tv8::mix::DrumChipState chip = e.kit->chip;
            chip.on = true;
            e.kit->setChip(chip);
            for (int d = 0; d < 11; ++d)
                e.kit->trigger(d, t + 0.3 + 0.01 * d, 0.8);
        }
        EXPECT_GT(peak(rig.render(200, &workers)), 0.01f);
        EXPECT_GT(e.graph.computedIn(e.graph.clock().currentFrame() - tv8::wa::kQuantum).size(), expected.size());
        // The echo rings out, then its two-second line fills with +0.
        for (int q = 0; q < 60; ++q) {
            rig.render(100, &workers);
            std::lock_guard<std::mutex> lock(e.graph.mutex());
            e.tick(e.now());
        }
        EXPECT_EQ(computed(), expected);
        std::lock_guard<std::mutex> lock(e.graph.mutex());
        tv8::mix::DrumChipState chip = e.kit->chip;
        chip.on = false;
        e.kit->setChip(chip);
    }
}
