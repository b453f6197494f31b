#include "audio/ChainWorkers.h"
#include "audio/FlushToZero.h"
#include "audio/HelperThreads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include <pthread.h>
#include <time.h>

using tv8::mix::ChainWorkers;
using tv8::wa::Graph;
using tv8::wa::Node;
using tv8test::HelperThreads;
using tv8test::waitFor;

namespace {

// A source that always processes, counts how often and notes on which thread
// and under which float control state it ran.
class WorkNode : public Node {
public:
    WorkNode(Graph& g, int id, std::vector<int>* order) : Node(g, 0, 1, 1), id(id), order(order) {}
    bool propagatesSilence() const override { return false; }
    void process() override
    {
        count.fetch_add(1, std::memory_order_relaxed);
        thread = std::this_thread::get_id();
        const std::uint64_t state = tv8::mix::floatControlState();
        flushing = state == tv8::mix::withFlushToZero(state);
        if (order)
            order->push_back(id);
        // A little work of varying length so that claims interleave.
        float* out = output(0)->bus.channel(0).data();
        float acc = 0.0f;
        for (int i = 0; i < 64 * (1 + id % 5); ++i)
            acc = acc * 0.5f + static_cast<float>(i);
        out[0] = acc;
    }

    int id;
    std::vector<int>* order;
    std::atomic<int> count{0};
    std::thread::id thread;
    bool flushing = false;
};

struct Pool {
    explicit Pool(int n, std::vector<int>* order = nullptr) : graph(48000.0)
    {
        std::lock_guard<std::mutex> lock(graph.mutex());
        for (int i = 0; i < n; ++i)
            nodes.push_back(graph.add<WorkNode>(i, order));
    }
    void nextQuantum() { graph.clock().framesRendered.fetch_add(tv8::wa::kQuantum); }

    Graph graph;
    std::vector<WorkNode*> nodes;
};

} // namespace

TEST(ChainWorkers, FewJobsOrNoHelpersRunInOrderOnTheCallingThread)
{
    struct Case {
        int jobs;
        int helpers;
        int expected;
    };
    // More nodes than a list holds, so that the cap is put to work.
    constexpr int kPool = ChainWorkers::kMaxJobsPerQuantum + 4;
    const Case cases[] = {{0, 0, 0}, {1, 0, 1}, {3, 0, 3}, {kPool, 0, ChainWorkers::kMaxJobsPerQuantum}, {1, 2, 1}, {0, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.jobs << " jobs, " << c.helpers << " helpers");
        std::vector<int> order;
        Pool pool(kPool, &order);
        ChainWorkers workers;
        HelperThreads helpers(workers, c.helpers);
        ASSERT_TRUE(waitFor([&] { return workers.helperCount() == c.helpers; }));

        std::vector<Node*> list(pool.nodes.rbegin(), pool.nodes.rend());
        workers.run(list.data(), c.jobs);

        std::vector<int> expected;
        for (int i = 0; i < c.expected; ++i)
            expected.push_back(kPool - 1 - i);
        EXPECT_EQ(order, expected);
        for (int i = 0; i < c.expected; ++i)
            EXPECT_EQ(pool.nodes[static_cast<std::size_t>(kPool - 1 - i)]->thread, std::this_thread::get_id());
        // Nothing was published: no generation has a job to claim.
        EXPECT_FALSE(workers.take(1));
        EXPECT_FALSE(workers.take(0));
    }
}

// Many quanta with job lists of random length, growing and shrinking from one
// quantum to the next, every other one listed in random chunks while helpers
// already claim: every listed node is processed exactly once before run or
// close returns, and nothing else is touched.
TEST(ChainWorkers, EveryJobRunsExactlyOnceUnderStress)
{
    constexpr int kPool = ChainWorkers::kMaxJobsPerQuantum + 4;
    Pool pool(kPool);
    ChainWorkers workers(tv8::mix::ChainWorkers::Sharing::always);
    HelperThreads helpers(workers, 3);
    ASSERT_TRUE(waitFor([&] { return workers.helperCount() == 3; }));

    std::mt19937 rng(7);
    std::vector<int> expected(kPool, 0);
    std::vector<Node*> list(kPool);
    std::vector<int> indexes(kPool);
    int onHelpers = 0;
    bool helpersFlushed = true;
    const auto self = std::this_thread::get_id();

    for (int q = 0; q < 20000; ++q) {
        pool.nextQuantum();
        for (int i = 0; i < kPool; ++i)
            indexes[static_cast<std::size_t>(i)] = i;
        std::shuffle(indexes.begin(), indexes.end(), rng);
        const int n = static_cast<int>(rng() % (kPool + 1));
        for (int i = 0; i < kPool; ++i)
            list[static_cast<std::size_t>(i)] = pool.nodes[static_cast<std::size_t>(indexes[static_cast<std::size_t>(i)])];

        if (q % 2 == 0) {
            workers.run(list.data(), n);
        } else {
            workers.open();
            for (int at = 0; at < n;) {
                const int chunk = std::min(n - at, 1 + static_cast<int>(rng() % 6));
                ChainWorkers::Job jobs[6];
                for (int i = 0; i < chunk; ++i)
                    jobs[i] = ChainWorkers::nodeJob(list[static_cast<std::size_t>(at + i)]);
                workers.add(jobs, chunk);
                at += chunk;
                // Planning the next chunk takes a moment.
                volatile int planning = 0;
                for (int spin = static_cast<int>(rng() % 200); spin > 0; --spin)
                    planning = spin;
                (void)planning;
            }
            workers.close();
        }

        for (int i = 0; i < std::min(n, ChainWorkers::kMaxJobsPerQuantum); ++i)
            ++expected[static_cast<std::size_t>(indexes[static_cast<std::size_t>(i)])];
        for (int i = 0; i < kPool; ++i) {
            WorkNode* node = pool.nodes[static_cast<std::size_t>(i)];
            ASSERT_EQ(node->count.load(), expected[static_cast<std::size_t>(i)]) << "quantum " << q << " node " << i;
        }
        for (int i = 0; i < std::min(n, ChainWorkers::kMaxJobsPerQuantum); ++i) {
            WorkNode* node = pool.nodes[static_cast<std::size_t>(indexes[static_cast<std::size_t>(i)])];
            if (node->thread != self) {
                ++onHelpers;
                helpersFlushed = helpersFlushed && node->flushing;
            }
        }
    }
    EXPECT_GT(onHelpers, 0) << "the helpers never claimed a job";
    EXPECT_TRUE(helpersFlushed) << "a helper rendered without flush-to-zero";
}

TEST(ChainWorkers, StopSendsHelpersOutAndRestartLetsNewOnesIn)
{
    Pool pool(4);
    std::vector<Node*> list(pool.nodes.begin(), pool.nodes.end());
    ChainWorkers workers(tv8::mix::ChainWorkers::Sharing::always);
    // Helpers asleep on the bell must leave at the stop's ring, not at some later
    // time-out. Timing on a loaded machine is noisy, so the best of three tries is
    // compared.
    auto best = std::chrono::steady_clock::duration::max();
    for (int attempt = 0; attempt < 3; ++attempt) {
        workers.restart();
        HelperThreads helpers(workers, 3);
        ASSERT_TRUE(waitFor([&] { return workers.helperCount() == 3; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto t0 = std::chrono::steady_clock::now();
        helpers.join();
        best = std::min(best, std::chrono::steady_clock::now() - t0);
        EXPECT_EQ(workers.helperCount(), 0);
    }
    EXPECT_LT(best, std::chrono::milliseconds(50));

    // Stopped: the audio thread renders everything itself.
    pool.nextQuantum();
    workers.run(list.data(), 4);
    for (WorkNode* node : pool.nodes) {
        EXPECT_EQ(node->count.load(), 1);
        EXPECT_EQ(node->thread, std::this_thread::get_id());
    }
    // A helper started before restart leaves at once.
    std::thread early([&] { workers.helperLoop(); });
    early.join();
    EXPECT_EQ(workers.helperCount(), 0);

    workers.restart();
    HelperThreads again(workers, 2);
    ASSERT_TRUE(waitFor([&] { return workers.helperCount() == 2; }));
    // Jobs this small are often all claimed before a helper wakes, so keep
    // rendering quanta until one has helped (bounded in time, for a loaded machine).
    bool helped = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!helped && std::chrono::steady_clock::now() < deadline) {
        pool.nextQuantum();
        workers.run(list.data(), 4);
        for (WorkNode* node : pool.nodes)
            helped = helped || node->thread != std::this_thread::get_id();
    }
    EXPECT_TRUE(helped);
    again.join();
    EXPECT_EQ(workers.helperCount(), 0);
}

namespace {

// A job that keeps its processor busy for a set time, read from the clock, so
// that it is at least that long whatever the machine's load; off the thread
// that made it, `slowOff` times as long (a job whose data is far from the
// helpers' caches).
class BusyNode : public Node {
public:
    explicit BusyNode(Graph& g) : Node(g, 0, 1, 1), owner(std::this_thread::get_id()) {}
    bool propagatesSilence() const override { return false; }
    void process() override
    {
        thread = std::this_thread::get_id();
        const int us = busyUs.load() * (thread == owner ? 1 : slowOff.load());
        const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(us);
        while (std::chrono::steady_clock::now() < end) {
        }
    }
    std::atomic<int> busyUs{0};
    std::atomic<int> slowOff{1};
    std::thread::id owner;
    std::thread::id thread;
};

double threadCpuMs(pthread_t t)
{
    clockid_t clock;
    timespec ts{};
    if (pthread_getcpuclockid(t, &clock) != 0 || clock_gettime(clock, &ts) != 0)
        return -1;
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Four busy jobs a quantum, rendered back to back or at the device's pace.
struct BusyScene {
    explicit BusyScene(ChainWorkers& workers) : workers(workers), graph(48000.0)
    {
        std::lock_guard<std::mutex> lock(graph.mutex());
        for (int i = 0; i < 4; ++i)
            nodes.push_back(graph.add<BusyNode>());
        list.assign(nodes.begin(), nodes.end());
    }
    // Quanta of 4 jobs of busyUs each; returns how many jobs ran off this thread.
    int quanta(int n, int busyUs, bool paced = false, int slowOff = 1)
    {
        for (BusyNode* node : nodes) {
            node->busyUs = busyUs;
            node->slowOff = slowOff;
        }
        int offMain = 0;
        const auto period = std::chrono::nanoseconds(static_cast<long>(1e9 * tv8::wa::kQuantum / 48000.0));
        const tv8test::AsTheDeviceThread realtime(paced);
        for (int q = 0; q < n; ++q) {
            if (paced) {
                const auto now = std::chrono::steady_clock::now();
                next = now - next > period ? now : next + period;
                std::this_thread::sleep_until(next);
            }
            graph.clock().framesRendered.fetch_add(tv8::wa::kQuantum);
            workers.run(list.data(), 4);
            for (BusyNode* node : nodes)
                offMain += node->thread != std::this_thread::get_id();
        }
        return offMain;
    }
    ChainWorkers& workers;
    Graph graph;
    std::chrono::steady_clock::time_point next{};
    std::vector<BusyNode*> nodes;
    std::vector<Node*> list;
};

} // namespace

// Back to back, as an offline render or a device buffer of many quanta: while the
// jobs besides the longest are short the helpers are never woken and use no
// processor, nor after one heavy quantum alone (a preemption looks like one); once
// two quanta in a row are worth sharing every following quantum is shared and the
// helpers come and help; when the work is light again sharing stops within a few
// quanta and stays off.
TEST(ChainWorkers, HelpersAreCalledInOnlyWhileSharingSaves)
{
    ChainWorkers workers;
    HelperThreads helpers(workers, 3);
    ASSERT_TRUE(helpers.waitUntilIn());
    BusyScene scene(workers);
    auto helperCpuMs = [&] {
        double sum = 0;
        for (int i = 0; i < helpers.owner.started(); ++i)
            sum += threadCpuMs(helpers.owner.handle(i));
        return sum;
    };

    const double cpuBefore = helperCpuMs();
    EXPECT_EQ(scene.quanta(500, 0), 0);
    EXPECT_EQ(workers.sharedQuanta(), 0u);
    EXPECT_EQ(workers.bellRings(), 0u);
    EXPECT_LT(helperCpuMs() - cpuBefore, 5.0) << "idle helpers used the processor";

    for (int spike = 0; spike < 3; ++spike) {
        scene.quanta(1, 60);
        scene.quanta(5, 0);
    }
    EXPECT_EQ(workers.sharedQuanta(), 0u) << "a single heavy quantum called the helpers in";

    // 3 x 300 us besides the longest job: the first two heavy quanta are
    // measured on this thread, the following ones are shared, and the helpers,
    // called through the bell, take jobs within milliseconds. (Whether sharing
    // then stays on is the trial's measurement: on a loaded machine helpers that
    // are preempted in the middle of a job may lose it.)
    const int offMain = scene.quanta(200, 300);
    EXPECT_GE(workers.sharedQuanta(), 8u);
    EXPECT_GT(offMain, 0);
    EXPECT_GE(workers.bellRings(), 1u);

    // Light again (the same jobs, now a tenth of the device's period): sharing
    // ends within a few quanta and stays off. On a loaded machine two quanta in
    // a row stretched by preemption look heavy and call the helpers in again,
    // rightly; sharing then ends as quickly, so of 200 light quanta only a few
    // are shared (a rule that kept sharing, or kept starting it, shares most).
    const auto beforeLight = workers.sharedQuanta();
    scene.quanta(40, 60, true);
    const auto afterLight = workers.sharedQuanta();
    EXPECT_LT(afterLight, beforeLight + 20u);
    scene.quanta(200, 60, true);
    EXPECT_LT(workers.sharedQuanta(), afterLight + 20u);
}

// At the device's pace the helpers are called in only for work that takes a
// good part of the quantum's time: four jobs of 60 us (a tenth of the 2.67 ms,
// like a resting pad) stay on the rendering thread although sharing would
// finish them sooner; four of 400 us are shared, and the helpers, on call
// between quanta without being woken, take jobs.
TEST(ChainWorkers, AtTheDevicesPaceOnlyAHeavyQuantumIsShared)
{
    ChainWorkers workers;
    HelperThreads helpers(workers, 3);
    ASSERT_TRUE(helpers.waitUntilIn());
    BusyScene scene(workers);

    EXPECT_EQ(scene.quanta(300, 60, true), 0);
    EXPECT_EQ(workers.sharedQuanta(), 0u);

    const int offMain = scene.quanta(300, 400, true);
    EXPECT_GE(workers.sharedQuanta(), 8u);
    EXPECT_GT(offMain, 0);
}

// Sharing is measured, not assumed: jobs that take ten times as long on a
// helper (as if every job's data had to come from another processor's cache)
// make the shared quanta slower than the same work alone, so the trial ends
// sharing and no other is made for hundreds of quanta.
TEST(ChainWorkers, ATrialThatDoesNotPayEndsSharing)
{
    struct Take {
        bool helpersIn = false;
        int offMain = 0;
        std::uint64_t shared = 0, longestAlone = 0;
    };
    auto take = [] {
        ChainWorkers workers;
        HelperThreads helpers(workers, 3);
        Take t;
        t.helpersIn = helpers.waitUntilIn();
        if (!t.helpersIn)
            return t;
        BusyScene scene(workers);
        std::uint64_t last = 0, alone = 0;
        for (int q = 0; q < 1500; ++q) {
            t.offMain += scene.quanta(1, 60, false, 10);
            const std::uint64_t now = workers.sharedQuanta();
            alone = now != last ? 0 : alone + 1;
            t.longestAlone = std::max(t.longestAlone, alone);
            last = now;
        }
        t.shared = last;
        return t;
    };
    // How many trials pay is the machine's to say: on a loaded one a preempted quantum
    // alone can make a shared one look faster (728 of 1,500 quanta shared in one CI run),
    // so only the hold after a failed trial is held to a figure. When the first trial is
    // the one that looked faster, sharing can stay on for the whole take (a trial that
    // paid is not made again while the work stays heavy): seen once in a CI run beside a
    // parallel build. So a take without a hold gets a second one, on fresh workers.
    Take t = take();
    if (t.longestAlone < 250u)
        t = take();
    ASSERT_TRUE(t.helpersIn);
    EXPECT_GT(t.offMain, 0) << "the helpers were never tried";
    EXPECT_GE(t.longestAlone, 250u) << "sharing came back at once (" << t.shared << " of 1500 quanta shared)";
}

namespace {

using tv8::mix::ShareRule;
constexpr std::int64_t kUs = 1000;

// A quantum back to back (its interval is its wall time) of `total` us of jobs,
// the longest `longest`; shared ones finish in `wall` us with a helper's first
// claim after `handOff` us.
ShareRule::Change alone(ShareRule& rule, std::int64_t total, std::int64_t longest)
{
    return rule.learn({total * kUs, total * kUs, total * kUs, longest * kUs, false, -1});
}
ShareRule::Change shared(ShareRule& rule, std::int64_t wall, std::int64_t total, std::int64_t longest,
                         std::int64_t handOff)
{
    return rule.learn({wall * kUs, wall * kUs, total * kUs, longest * kUs, true, handOff * kUs});
}

} // namespace

// One helper preempted before its first claim (20 ms) must not keep sharing
// off for good once the scene has thinned out and grown heavy again: the
// measured hand-off is held to a plausible figure and returns to the
// assumption while nothing is shared.
TEST(ShareRule, ALateHandOffDoesNotKeepSharingOff)
{
    ShareRule rule;
    EXPECT_EQ(alone(rule, 1000, 400), ShareRule::Change::none);
    EXPECT_EQ(alone(rule, 1000, 400), ShareRule::Change::start);
    for (int q = 0; q < 20; ++q)
        EXPECT_EQ(shared(rule, 500, 1000, 400, 10), ShareRule::Change::none) << q;
    EXPECT_EQ(shared(rule, 500, 1000, 400, 20000), ShareRule::Change::none);
    // Thin: one job is nearly all of it.
    EXPECT_EQ(shared(rule, 998, 1000, 995, 10), ShareRule::Change::none);
    EXPECT_EQ(shared(rule, 998, 1000, 995, 10), ShareRule::Change::end);
    EXPECT_FALSE(rule.on());
    // Heavy again, with 600 us besides the longest job.
    int startedAfter = -1;
    for (int q = 0; q < 200 && startedAfter < 0; ++q)
        if (alone(rule, 1000, 400) == ShareRule::Change::start)
            startedAfter = q;
    EXPECT_GE(startedAfter, 0) << "sharing never came back; hand-off estimate " << rule.handOff() << " ns";
    EXPECT_LE(startedAfter, 2);
}

// A trial whose shared quanta are not an eighth faster ends sharing and holds
// the next trial off for 256 quanta, twice as long after a second failure; a
// trial that pays resets the count.
TEST(ShareRule, AFailedTrialHoldsTheNextOffLongerEachTime)
{
    ShareRule rule;
    auto quantaUntilStart = [&] {
        for (int q = 0; q < 5000; ++q)
            if (alone(rule, 1000, 400) == ShareRule::Change::start)
                return q;
        return -1;
    };
    auto trial = [&](std::int64_t wall) {
        ShareRule::Change last = ShareRule::Change::none;
        for (int q = 0; q < ShareRule::kTrialQuanta && last == ShareRule::Change::none; ++q)
            last = shared(rule, wall, 1000, 400, 10);
        return last;
    };
    EXPECT_EQ(quantaUntilStart(), 1);
    EXPECT_EQ(trial(950), ShareRule::Change::end);
    EXPECT_NEAR(quantaUntilStart(), 256, 2);
    EXPECT_EQ(trial(950), ShareRule::Change::end);
    EXPECT_NEAR(quantaUntilStart(), 512, 2);
    EXPECT_EQ(trial(500), ShareRule::Change::none);
    EXPECT_TRUE(rule.on());
}

namespace {

// A quantum at the device's pace of 2.67 ms (48 kHz, 128 frames): its work alone takes
// `share` of that, half of it in its longest job.
constexpr std::int64_t kBudgetNs = 2666667;
ShareRule::Change pacedAlone(ShareRule& rule, double share)
{
    const auto work = static_cast<std::int64_t>(share * kBudgetNs);
    return rule.learn({kBudgetNs, work, work, work / 2, false, -1, kBudgetNs});
}
// The same shared: it finishes in half the time, a helper's first claim after 20 us.
ShareRule::Change pacedShared(ShareRule& rule, double share)
{
    const auto work = static_cast<std::int64_t>(share * kBudgetNs);
    return rule.learn({kBudgetNs, work / 2, work, work / 2, true, 20 * kUs, kBudgetNs});
}

} // namespace

// At the device's pace finishing a quantum sooner buys nothing while one thread finishes it
// well inside its time. Work below half the quantum's time stays on one thread however long
// it lasts (a resting pad on a machine a few times slower; the rule before called helpers in
// at a quarter); work above it calls them in once the smoothed share has risen past half;
// moments near the deadline call them in when they come back (three heavy beats), not once
// (a cold start: a run of heavy quanta counts as one moment) nor now and then (preemptions
// seconds apart).
TEST(ShareRule, AtTheDevicesPaceOnlyWorkNearTheDeadlineCallsHelpersIn)
{
    struct Case {
        const char* what;
        double usual; // the share of most quanta
        double heavy; // and of `run` quanta in a row every `every` quanta from the first
        int every;
        int run;
        int from, to; // the quantum that calls helpers in lies in [from, to]; -1: none in 5,000
    };
    const Case cases[] = {
        {"a resting pad on a slow machine", 0.45, 0.45, 1, 1, -1, -1},
        {"light playing, a chord now and then", 0.10, 0.40, 94, 2, -1, -1},
        {"a cold start, then a resting pad", 0.40, 4.00, 100000, 4, -1, -1},
        {"heavy quanta three seconds apart (preemptions)", 0.10, 1.50, 1125, 1, -1, -1},
        {"heavy throughout", 0.60, 0.60, 1, 1, 20, 40},
        {"a heavy beat on every eighth note at 120 bpm", 0.30, 0.80, 94, 2, 188, 188},
        {"a heavy beat on every quarter note at 40 bpm", 0.30, 0.90, 562, 1, 1124, 1124},
    };
    for (const Case& c : cases) {
        ShareRule rule;
        int startsAt = -1;
        for (int q = 0; q < 5000 && startsAt < 0; ++q)
            if (pacedAlone(rule, q % c.every < c.run ? c.heavy : c.usual) == ShareRule::Change::start)
                startsAt = q;
        if (c.from < 0)
            EXPECT_EQ(startsAt, -1) << c.what;
        else {
            EXPECT_GE(startsAt, c.from) << c.what;
            EXPECT_LE(startsAt, c.to) << c.what;
        }
    }
}

// Once called in at the device's pace, helpers stay while heavy beats keep coming (every 94
// quanta, the quanta between them light), and go back to sleep about two beats after the last
// one, however much the light work would still gain from them; work that is heavy throughout
// keeps them until it falls well below half the quantum's time.
TEST(ShareRule, AtTheDevicesPaceHelpersLeaveWhenTheWorkFallsWellInside)
{
    {
        ShareRule rule;
        int q = 0;
        for (; q < 1000 && !rule.on(); ++q)
            pacedAlone(rule, q % 94 < 2 ? 0.8 : 0.3);
        ASSERT_TRUE(rule.on());
        for (int beat = 0; beat < 30; ++beat)
            for (int i = 0; i < 94; ++i)
                ASSERT_EQ(pacedShared(rule, i < 2 ? 0.8 : 0.3), ShareRule::Change::none) << beat << " " << i;
        int endsAfter = -1;
        for (int i = 0; i < 2000 && endsAfter < 0; ++i)
            if (pacedShared(rule, 0.3) == ShareRule::Change::end)
                endsAfter = i;
        // Two beats after the last one, 93 quanta of which passed in the loop above.
        EXPECT_GE(endsAfter, 2 * 94 - 94);
        EXPECT_LE(endsAfter, 2 * 94 - 94 + 2);
    }
    {
        ShareRule rule;
        for (int q = 0; q < 100 && !rule.on(); ++q)
            pacedAlone(rule, 0.7);
        ASSERT_TRUE(rule.on());
        for (int q = 0; q < 2000; ++q)
            ASSERT_EQ(pacedShared(rule, 0.45), ShareRule::Change::none) << q;
        int endsAfter = -1;
        for (int q = 0; q < 2000 && endsAfter < 0; ++q)
            if (pacedShared(rule, 0.2) == ShareRule::Change::end)
                endsAfter = q;
        EXPECT_GE(endsAfter, 5);
        EXPECT_LE(endsAfter, 40);
    }
}
