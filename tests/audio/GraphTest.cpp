/*
 * Tests the audio graph: each node renders once per quantum however many paths pull it, inputs up-
 * and down-mix by count mode and interpretation, silence spreads downstream a quantum late, and
 * removed nodes outlive the audio side's use of them until reap(). Edits are made under g.mutex(),
 * then rendered with renderQuantum or a beginQuantum/finishQuantum pair. A quantum that starts
 * while another thread holds the mutex keeps the previous rendering state. ramp gives every
 * channel and frame a known sample, CountingGain records which nodes actually ran, and MutexHolder
 * plays an editing thread that holds the mutex. The last tests check that bus operations on quiet
 * zeros give the same bits as on live +0.
 */
#include "audio/GainNode.h"
#include "audio/Graph.h"
#include "audio/Param.h"
#include "GraphTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

using namespace tv8::wa;
using tv8test::renderQuantum;
using tv8test::ScriptedSource;

namespace {

// Sample rate for every graph here.
constexpr double kRate = 48000.0;

// Sample for a channel and frame: (frame % 1000) * 0.001 plus the channel index, so channel 1 at
// frame 5 gives 1.005. Channels differ by a whole unit, so a wrong mix shows in the result; the
// pattern repeats every 1000 frames.
float ramp(int channel, std::uint64_t frame)
{
    return static_cast<float>(frame % 1000) * 0.001f + static_cast<float>(channel);
}

// A gain node that counts its process() calls, so a test can tell a node that ran from one skipped
// as silent or already rendered this quantum.
struct CountingGain : GainNode {
    using GainNode::GainNode;
    // The count goes up before delegating, so it counts exactly the calls the graph makes.
    void process() override
    {
        ++processCount;
        GainNode::process();
    }
    int processCount = 0;
};

// Holds the graph mutex on another thread until released, as an editing
// thread would while the audio thread renders.
class MutexHolder {
public:
    // The worker locks m and then waits on its own gate, so m stays held until release(). The
    // constructor spins until locked is set; without that, the test could render before the worker
    // has taken the mutex.
    explicit MutexHolder(std::mutex& m)
        : thread([this, &m] {
              std::unique_lock<std::mutex> held(m);
              locked = true;
              // A separate gate mutex lets the condition wait release gate without releasing m.
              std::unique_lock<std::mutex> lk(gate);
              cv.wait(lk, [this] { return released; });
          })
    {
        while (!locked)
            std::this_thread::yield();
    }
    // Setting released under gate means the wait's predicate cannot miss it. Joining means the
    // worker's lock on m is gone when release() returns, so the next quantum can take the mutex.
    void release()
    {
        {
            std::lock_guard<std::mutex> lk(gate);
            released = true;
        }
        cv.notify_all();
        thread.join();
    }
    // Releasing here avoids destroying a joinable std::thread, which would call std::terminate.
    ~MutexHolder()
    {
        if (thread.joinable())
            release();
    }

private:
    std::mutex gate;
    std::condition_variable cv;
    bool released = false;
    // Atomic because the constructor reads it on the test thread while the worker writes it.
    std::atomic<bool> locked{false};
    std::thread thread;
};

} // namespace

// The source feeds a and b, and both feed the destination. The source is pulled twice and a is
// also rendered early, yet each of the three must run exactly once per quantum.
TEST(Graph, NodePulledFromSeveralPathsProcessesOncePerQuantum)
{
    Graph g(kRate);
    ScriptedSource* src;
    CountingGain* a;
    CountingGain* b;
    {
        std::lock_guard<std::mutex> lock(g.mutex());
        src = g.add<ScriptedSource>(1, ramp);
        a = g.add<CountingGain>();
        b = g.add<CountingGain>();
        g.connect(src, a);
        g.connect(src, b);
        g.connect(a, g.destination());
        g.connect(b, g.destination());
        // Gain 0.5 on b makes its share distinguishable: the destination sums x from a and 0.5x
        // from b.
        b->gain.timeline.setValue(0.5f);
    }
    for (int q = 0; q < 3; ++q) {
        // The quantum is started by hand so that a node can be processed between beginQuantum and
        // finishQuantum.
        g.beginQuantum();
        // Early rendering, as a chain worker does: the pull must not repeat it.
        a->processIfNecessary();
        EXPECT_EQ(a->processCount, q + 1);
        float l[kQuantum], r[kQuantum];
        g.finishQuantum(l, r);
        EXPECT_EQ(src->processCount, q + 1);
        EXPECT_EQ(a->processCount, q + 1);
        EXPECT_EQ(b->processCount, q + 1);
        // Mono output into the stereo destination lands in both sides, so r equals l. For example,
        // q = 1, i = 0 reads frame kQuantum.
        for (int i = 0; i < kQuantum; ++i) {
            const float x = ramp(0, static_cast<std::uint64_t>(q * kQuantum + i));
            ASSERT_EQ(l[i], x + x * 0.5f);
            ASSERT_EQ(r[i], l[i]);
        }
    }
    // The clock advances one quantum per finishQuantum: three quanta give 3 * kQuantum frames.
    EXPECT_EQ(g.clock().currentFrame(), 3u * kQuantum);
}

// A gain node with nothing connected still has a one-channel input, and it is flagged silent.
TEST(Graph, UnconnectedInputIsSilentMono)
{
    Graph g(kRate);
    GainNode* gain;
    {
        std::lock_guard<std::mutex> lock(g.mutex());
        gain = g.add<GainNode>();
        g.connect(gain, g.destination());
    }
    auto q = renderQuantum(g);
    EXPECT_EQ(gain->input(0)->numberOfChannels(), 1);
    EXPECT_EQ(gain->input(0)->bus().numberOfChannels(), 1);
    EXPECT_TRUE(gain->input(0)->bus().isSilent());
    for (float x : q.left)
        ASSERT_EQ(x, 0.0f);
}

// Up- and down-mixing through an input whose computed count differs from what
// it receives.
TEST(Graph, ChannelMixingFollowsModeAndInterpretation)
{
    // One row per mixing situation. left and right give the expected input sample from source
    // samples a (left) and b (right). right is null when the input is mono. rightSilent is checked
    // only when two channels are expected.
    struct Case {
        const char* what;
        int sourceChannels;
        ChannelCountMode mode;
        int channelCount;
        Interpretation interpretation;
        bool sourceSilent;
        int expectChannels;
        // Expected output sample for the source samples a (left) and b (right).
        float (*left)(float, float);
        float (*right)(float, float);
        bool rightSilent;
    };
    // For example, stereo to clamped mono with speakers at i = 0 has a = 0 and b = 1, so the input
    // holds 0.5. Discrete mono to stereo copies a to the left and leaves the right zero and
    // silent.
    const Case cases[] = {
        {"mono to explicit stereo, speakers", 1, ChannelCountMode::Explicit, 2, Interpretation::Speakers, false, 2,
         [](float a, float) { return a; }, [](float a, float) { return a; }, false},
        {"mono to explicit stereo, discrete", 1, ChannelCountMode::Explicit, 2, Interpretation::Discrete, false, 2,
         [](float a, float) { return a; }, [](float, float) { return 0.0f; }, true},
        {"stereo to clamped mono, speakers", 2, ChannelCountMode::ClampedMax, 1, Interpretation::Speakers, false, 1,
         [](float a, float b) { return a * 0.5f + b * 0.5f; }, nullptr, false},
        {"stereo to clamped mono, discrete", 2, ChannelCountMode::ClampedMax, 1, Interpretation::Discrete, false, 1,
         [](float a, float) { return a; }, nullptr, false},
        {"silent stereo to clamped mono, speakers", 2, ChannelCountMode::ClampedMax, 1, Interpretation::Speakers, true,
         1, [](float, float) { return 0.0f; }, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Graph g(kRate);
        ScriptedSource* src;
        GainNode* gain;
        {
            std::lock_guard<std::mutex> lock(g.mutex());
            src = g.add<ScriptedSource>(c.sourceChannels, ramp);
            // A silent source still makes the mix run. This is the row for the note below that a
            // speakers down-mix is marked non-silent.
            src->silent = c.sourceSilent;
            gain = g.add<GainNode>();
            gain->channelCountMode = c.mode;
            gain->channelCount = c.channelCount;
            gain->channelInterpretation = c.interpretation;
            g.connect(src, gain);
            g.connect(gain, g.destination());
        }
        renderQuantum(g);
        const Bus& in = gain->input(0)->bus();
        ASSERT_EQ(in.numberOfChannels(), c.expectChannels);
        ASSERT_EQ(gain->output(0)->channelCount, c.expectChannels);
        // A stereo-to-mono speakers mix is marked non-silent even from silence.
        EXPECT_FALSE(in.channel(0).isSilent());
        // Exact float equality: the mix is expected to use these very operations in this order.
        for (int i = 0; i < kQuantum; ++i) {
            const float a = c.sourceSilent ? 0.0f : ramp(0, static_cast<std::uint64_t>(i));
            const float b = c.sourceSilent ? 0.0f : ramp(1, static_cast<std::uint64_t>(i));
            ASSERT_EQ(in.channel(0).data()[i], c.left(a, b)) << i;
            if (c.right) {
                ASSERT_EQ(in.channel(1).data()[i], c.right(a, b)) << i;
            }
        }
        if (c.expectChannels == 2) {
            EXPECT_EQ(in.channel(1).isSilent(), c.rightSilent);
        }
    }
}

// Two sources on one input: the input takes the larger count, 2, and speakers up-mixing adds the
// mono signal to both sides. At i = 0 the left is 0.25 + 0 and the right is 0.25 + 1.
TEST(Graph, MonoAndStereoIntoOneInputGiveStereoWithMonoInBoth)
{
    Graph g(kRate);
    GainNode* gain;
    GainNode* after;
    {
        std::lock_guard<std::mutex> lock(g.mutex());
        auto* mono = g.add<ScriptedSource>(1, [](int, std::uint64_t f) { return 0.25f + static_cast<float>(f); });
        auto* stereo = g.add<ScriptedSource>(2, ramp);
        gain = g.add<GainNode>();
        after = g.add<GainNode>();
        g.connect(mono, gain);
        g.connect(stereo, gain);
        g.connect(gain, after);
        g.connect(after, g.destination());
    }
    auto q = renderQuantum(g);
    // The count travels downstream through the following gain node.
    EXPECT_EQ(gain->output(0)->channelCount, 2);
    EXPECT_EQ(after->output(0)->channelCount, 2);
    for (int i = 0; i < kQuantum; ++i) {
        const float m = 0.25f + static_cast<float>(i);
        ASSERT_EQ(q.left[static_cast<std::size_t>(i)], m + ramp(0, static_cast<std::uint64_t>(i)));
        ASSERT_EQ(q.right[static_cast<std::size_t>(i)], m + ramp(1, static_cast<std::uint64_t>(i)));
    }
}

// Quantum by quantum, second runs in quanta 1 to 3, is skipped in 4, and runs again in 5 once the
// gain is back to 1. When the source goes silent, first still runs in quantum 6 (its sixth run)
// and is skipped from quantum 7.
TEST(Graph, SilencePropagatesOneQuantumAfterInputFallsSilent)
{
    Graph g(kRate);
    ScriptedSource* src;
    CountingGain* first;
    CountingGain* second;
    {
        std::lock_guard<std::mutex> lock(g.mutex());
        src = g.add<ScriptedSource>(1, ramp);
        first = g.add<CountingGain>();
        second = g.add<CountingGain>();
        g.connect(src, first);
        g.connect(first, second);
        g.connect(second, g.destination());
    }
    renderQuantum(g);
    EXPECT_EQ(second->processCount, 1);
    {
        std::lock_guard<std::mutex> lock(g.mutex());
        first->gain.timeline.setValue(0.0f);
    }
    // The set-value event lies in this quantum: values per frame, zeros written.
    renderQuantum(g);
    EXPECT_FALSE(first->output(0)->bus.isSilent());
    // Gain 0 for the whole quantum marks the output silent instead.
    renderQuantum(g);
    EXPECT_TRUE(first->output(0)->bus.isSilent());
    EXPECT_EQ(second->processCount, 3); // silent input, but not yet for a full quantum
    renderQuantum(g);
    EXPECT_EQ(second->processCount, 3); // now it propagates silence

    {
        std::lock_guard<std::mutex> lock(g.mutex());
        first->gain.timeline.setValue(1.0f);
    }
    renderQuantum(g);
    EXPECT_EQ(second->processCount, 4);
    src->silent = true;
    renderQuantum(g);
    EXPECT_EQ(first->processCount, 6); // one more quantum with silent input...
    EXPECT_EQ(second->processCount, 5);
    renderQuantum(g);
    EXPECT_EQ(first->processCount, 6); // ...then silence by flag only
    EXPECT_EQ(second->processCount, 5);
    EXPECT_TRUE(second->output(0)->bus.isSilent());
}

// The audio side only drops the node from its rendering lists; the editing side's reap()
// frees it, and only once that has happened.
TEST(Graph, RemovedNodeLivesUntilABeginQuantumGetsTheMutexAndReapFreesIt)
{
    // Sets the flag from its destructor, so the test sees the moment the graph frees the node.
    struct Tracked : GainNode {
        Tracked(Graph& g, bool* flag) : GainNode(g), destroyed(flag) {}
        ~Tracked() override { *destroyed = true; }
        bool* destroyed;
    };
    Graph g(kRate);
    bool destroyed = false;
    Tracked* node;
    {
        std::lock_guard<std::mutex> lock(g.mutex());
        auto* src = g.add<ScriptedSource>(1, [](int, std::uint64_t) { return 1.0f; });
        node = g.add<Tracked>(&destroyed);
        g.connect(src, node);
        g.connect(node, g.destination());
    }
    // One rendered quantum builds the rendering lists that still hold the node after remove().
    renderQuantum(g);
    {
        MutexHolder holder(g.mutex());
        g.remove(node); // the editing thread holds the mutex
        // While the holder has the mutex, every quantum renders with the old lists: the node still
        // passes 1.0 through and the clock still advances.
        const std::uint64_t before = g.clock().currentFrame();
        for (int i = 0; i < 3; ++i) {
            auto q = renderQuantum(g);
            EXPECT_EQ(q.left[0], 1.0f); // previous rendering state still in force
        }
        EXPECT_EQ(g.clock().currentFrame(), before + 3 * kQuantum);
        EXPECT_FALSE(destroyed);
        holder.release();
    }
    // reap() runs under the mutex, like any edit.
    auto reap = [&g] {
        std::lock_guard<std::mutex> lock(g.mutex());
        g.reap();
    };
    // No quantum has yet taken the mutex since the removal, so the rendering lists still point at
    // the node and reap() must keep it.
    reap(); // the rendering lists still hold it
    EXPECT_FALSE(destroyed);
    // This quantum gets the mutex and drops the node from its lists. The output goes silent, and
    // the node waits in the removed list for the next reap().
    auto q = renderQuantum(g);
    EXPECT_EQ(q.left[0], 0.0f);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(g.removedCount(), 1u);
    reap();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(g.removedCount(), 0u);
}

// A connection made while another thread holds the mutex takes effect only in the first quantum
// after the mutex is released. Until then the destination renders zeros.
TEST(Graph, EditsWaitForTheMutex)
{
    Graph g(kRate);
    ScriptedSource* src;
    {
        std::lock_guard<std::mutex> lock(g.mutex());
        src = g.add<ScriptedSource>(1, [](int, std::uint64_t) { return 0.5f; });
    }
    renderQuantum(g);
    MutexHolder holder(g.mutex());
    g.connect(src, g.destination());
    EXPECT_EQ(renderQuantum(g).left[0], 0.0f);
    EXPECT_EQ(renderQuantum(g).left[0], 0.0f);
    holder.release();
    EXPECT_EQ(renderQuantum(g).left[0], 0.5f);
}

// The whole test holds the mutex and calls updateRenderingState itself, so the dirty flag and
// fan-out counts can be read directly.
TEST(Graph, ConnectionEditsAndDirtyFlag)
{
    Graph g(kRate);
    std::lock_guard<std::mutex> lock(g.mutex());
    auto* a = g.add<GainNode>();
    auto* b = g.add<GainNode>();
    auto* c = g.add<GainNode>();
    g.connect(a, b);
    g.connect(a, c);
    g.connect(a, c->gain);
    g.updateRenderingState();
    EXPECT_FALSE(g.isDirty());

    g.connect(a, b); // duplicate: ignored and not dirty
    g.connect(a, c->gain);
    EXPECT_FALSE(g.isDirty());
    // Duplicates are not stored twice: b has one incoming output, and a lists two inputs (b and c)
    // plus one parameter (c's gain).
    EXPECT_EQ(b->input(0)->outputs.size(), 1u);
    EXPECT_EQ(a->output(0)->inputs.size(), 2u);
    EXPECT_EQ(a->output(0)->renderingFanOut, 2);
    EXPECT_EQ(a->output(0)->renderingParamFanOut, 1);

    g.disconnect(b, c); // nothing connected, still dirty
    EXPECT_TRUE(g.isDirty());
    g.disconnect(a, b);
    EXPECT_TRUE(b->input(0)->outputs.empty());
    ASSERT_EQ(a->output(0)->inputs.size(), 1u);
    EXPECT_EQ(a->output(0)->inputs[0], c->input(0));

    // Disconnecting every output of a also clears the back links held by c's input and c's gain
    // parameter.
    g.disconnect(a);
    EXPECT_TRUE(a->output(0)->inputs.empty());
    EXPECT_TRUE(a->output(0)->params.empty());
    EXPECT_TRUE(c->gain.outputs.empty());
    EXPECT_TRUE(c->input(0)->outputs.empty());
}

// The removed target's gain keeps a's output entry until reap() destroys the target. The quantum
// in between lets the audio side release the node, as the removal test requires.
TEST(Graph, DestroyingANodeDetachesOutputsFeedingItsParameters)
{
    Graph g(kRate);
    GainNode* mod;
    {
        std::lock_guard<std::mutex> lock(g.mutex());
        mod = g.add<GainNode>();
        auto* target = g.add<GainNode>();
        g.connect(mod, target->gain);
        g.connect(target, g.destination());
        g.remove(target);
        // The modulator still lists the removed node's parameter until it dies.
        EXPECT_EQ(mod->output(0)->params.size(), 1u);
    }
    renderQuantum(g);
    {
        std::lock_guard<std::mutex> lock(g.mutex());
        g.reap();
    }
    EXPECT_TRUE(mod->output(0)->params.empty());
}

namespace {

// A channel in one of the three states, for the quiet-zeros table below: live
// holding `data`, silent, or quiet.
enum class Kind { Live, Silent, Quiet };

// The silent flag is cleared first, so the channel is writable and holds a single state. The data
// is always written, with a -0 at index 3, so a silent or quiet channel still has bits that an
// operation must not read through.
void fill(Channel& ch, Kind kind, float value)
{
    ch.clearSilent();
    std::fill(ch.data(), ch.data() + kQuantum, value);
    ch.data()[3] = -0.0f; // a -0, which adding +0 would turn into +0
    if (kind == Kind::Silent)
        ch.setSilent();
    else if (kind == Kind::Quiet)
        ch.setQuiet();
}

// Compares with memcmp, so +0 differs from -0 and each NaN payload counts as distinct.
bool sameBits(const Channel& a, const Channel& b)
{
    return std::memcmp(a.data(), b.data(), sizeof(float) * kQuantum) == 0;
}

// Requires the sign bit clear, so a -0 sample makes this false.
bool allPositiveZero(const Channel& ch)
{
    return std::all_of(ch.data(), ch.data() + kQuantum,
                       [](float x) { return x == 0.0f && !std::signbit(x); });
}

} // namespace

// For each length, a 1.0 placed just past the end must be ignored. Each odd value must be seen at
// every position: -0 sets only the sign bit, denorm_min only the lowest bit, and NaN and 1.0 set
// exponent bits.
TEST(Graph, AllPositiveZeroSeesOneSetBitAnywhere)
{
    // Lengths around the eight-word groups, one odd sample at every place.
    const float odd[] = {-0.0f, std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::quiet_NaN(), 1.0f};
    for (int n : {0, 1, 7, 8, 9, 16, 127, kQuantum, kQuantum + 3}) {
        std::vector<float> x(static_cast<std::size_t>(n) + 1, 0.0f);
        x[static_cast<std::size_t>(n)] = 1.0f; // past the end: never looked at
        EXPECT_TRUE(tv8::wa::allPositiveZero(x.data(), n)) << n;
        for (int at = 0; at < n; ++at)
            for (float v : odd) {
                x[static_cast<std::size_t>(at)] = v;
                EXPECT_FALSE(tv8::wa::allPositiveZero(x.data(), n)) << n << " " << at << " " << v;
                x[static_cast<std::size_t>(at)] = 0.0f;
            }
    }
}

// Quiet zeros stand for a channel that carries +0 as sound: whatever a bus
// operation makes of them must be, bit for bit, what it makes of live +0
// zeros, and a result it marks quiet must be what live +0 would have given as
// live +0 (and silent only where that would have been silent too).
TEST(Graph, QuietZerosGiveWhatLiveZerosGive)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::function<void(Bus& dst, const Bus& src)> op;
    };
    // Gain curves for the sample-accurate case. A negative gain at index 9 or a -0 gain at index
    // 40 turns a +0 sample into -0, so a quiet result is not allowed there.
    float positive[kQuantum], oneNegative[kQuantum], oneMinusZero[kQuantum];
    std::fill(positive, positive + kQuantum, 0.7f);
    std::fill(oneNegative, oneNegative + kQuantum, 0.7f);
    oneNegative[9] = -0.2f;
    std::fill(oneMinusZero, oneMinusZero + kQuantum, 0.7f);
    oneMinusZero[40] = -0.0f;
    std::vector<Case> cases = {
        {"sum", [](Bus& d, const Bus& s) { d.sumFrom(s, Interpretation::Speakers); }},
        {"copy", [](Bus& d, const Bus& s) { d.copyFrom(s, Interpretation::Speakers); }},
        {"gain 1", [](Bus& d, const Bus& s) { d.copyWithGainFrom(s, 1.0f); }},
        {"gain 0.5", [](Bus& d, const Bus& s) { d.copyWithGainFrom(s, 0.5f); }},
        {"gain 0", [](Bus& d, const Bus& s) { d.copyWithGainFrom(s, 0.0f); }},
        {"gain -0", [](Bus& d, const Bus& s) { d.copyWithGainFrom(s, -0.0f); }},
        {"gain -0.5", [](Bus& d, const Bus& s) { d.copyWithGainFrom(s, -0.5f); }},
        {"gain NaN", [nan](Bus& d, const Bus& s) { d.copyWithGainFrom(s, nan); }},
        {"gain inf", [inf](Bus& d, const Bus& s) { d.copyWithGainFrom(s, inf); }},
        {"gains positive", [&](Bus& d, const Bus& s) { d.copyWithSampleAccurateGainValuesFrom(s, positive, kQuantum); }},
        {"gains one negative",
         [&](Bus& d, const Bus& s) { d.copyWithSampleAccurateGainValuesFrom(s, oneNegative, kQuantum); }},
        {"gains one -0", [&](Bus& d, const Bus& s) { d.copyWithSampleAccurateGainValuesFrom(s, oneMinusZero, kQuantum); }},
    };
    // Every operation runs over 1 or 2 source and destination channels, with each state for the
    // source's second channel and for the destination. The trace prints Kind as a number: 0 is
    // live, 1 silent, 2 quiet.
    for (const Case& c : cases)
        for (int srcCount : {1, 2})
            for (int dstCount : {1, 2})
                for (Kind other : {Kind::Silent, Kind::Quiet, Kind::Live}) // the source's second channel
                    for (Kind dstKind : {Kind::Silent, Kind::Quiet, Kind::Live}) {
                        SCOPED_TRACE(testing::Message() << c.name << ", " << srcCount << " into " << dstCount
                                                        << ", other " << static_cast<int>(other) << ", destination "
                                                        << static_cast<int>(dstKind));
                        // The same operation on the source with quiet zeros and with live +0 zeros.
                        Bus quietSrc(srcCount), liveSrc(srcCount), quietDst(dstCount), liveDst(dstCount);
                        fill(quietSrc.channel(0), Kind::Quiet, 0.0f);
                        fill(liveSrc.channel(0), Kind::Live, 0.0f);
                        // The live twin of a quiet channel holds only +0, so the -0 that fill put
                        // at index 3 is overwritten.
                        liveSrc.channel(0).data()[3] = 0.0f;
                        if (srcCount == 2) {
                            fill(quietSrc.channel(1), other, 0.25f);
                            // A quiet second channel becomes live zeros in the twin. Silent and
                            // live channels stay as they are.
                            fill(liveSrc.channel(1), other == Kind::Quiet ? Kind::Live : other, 0.25f);
                            if (other == Kind::Quiet)
                                std::fill(liveSrc.channel(1).data(), liveSrc.channel(1).data() + kQuantum, 0.0f);
                        }
                        for (int i = 0; i < dstCount; ++i) {
                            fill(quietDst.channel(i), dstKind, 0.5f);
                            fill(liveDst.channel(i), dstKind == Kind::Quiet ? Kind::Live : dstKind, 0.5f);
                            if (dstKind == Kind::Quiet)
                                std::fill(liveDst.channel(i).data(), liveDst.channel(i).data() + kQuantum, 0.0f);
                        }
                        c.op(quietDst, quietSrc);
                        c.op(liveDst, liveSrc);
                        // Both runs must give the same bits. A channel that ends quiet must match
                        // a live result of all +0 that is not flagged as holding zeros; any other
                        // channel must match the twin's silent flag.
                        for (int i = 0; i < dstCount; ++i) {
                            const Channel& q = quietDst.channel(i);
                            const Channel& l = liveDst.channel(i);
                            EXPECT_TRUE(sameBits(q, l)) << "channel " << i;
                            if (q.isQuiet())
                                EXPECT_TRUE(!l.holdsZeros() && allPositiveZero(l)) << "channel " << i;
                            else
                                EXPECT_EQ(q.isSilent(), l.isSilent()) << "channel " << i;
                        }
                    }
}
